#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/pass_entries.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::GameDir;
using testing::ToolRun;

// Entries that only record the log opened and each pass called (the date
// reset with its parameter).
class RecordingEntries : public PassEntries {
 public:
  std::vector<std::string> calls;

  void OpenLog(const std::string& name) override { calls.push_back("O:" + name); }
  // A pass as its letter; the date reset with the parameter it was given.
  void RunPass(const PassRow& row, std::string_view parameter) override {
    std::string call(1, row.letter);
    if (row.letter == 'C') call += ":" + std::string(parameter);
    calls.push_back(call);
  }
};

using Calls = std::vector<std::string>;
const Calls kAllPasses = {"B", "C:1", "D", "E", "T", "N", "S", "P", "L", "F"};

Calls Concat(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.WriteBlankGame(); }

  Calls CallsFor(const std::vector<std::string>& arguments) {
    ToolRun run(dir_);
    RecordingEntries entries;
    EXPECT_EQ(run.Run(arguments, &entries), 0);
    return entries.calls;
  }

  GameDir dir_;
};

TEST_F(DispatchTest, JobsRunInTableOrderWhateverTheArgumentOrder) {
  EXPECT_EQ(CallsFor({"-l", "-F", "-n", "-T", "-s", "-P", "-e", "-D", "-C5", "-b"}),
            (Calls{"B", "C:-C5", "D", "E", "P", "S", "T", "N", "F", "L"}));
  EXPECT_EQ(CallsFor({"-T", "-B"}), (Calls{"B", "T"}));
}

TEST_F(DispatchTest, AllPassesThenTheSizeCheckAgain) {
  EXPECT_EQ(CallsFor({"-A", "-B"}), Concat(kAllPasses, {"B"}));
  EXPECT_EQ(CallsFor({"-a"}), kAllPasses);
}

// Entries that also note, as "|", where the output of a pass is written.
class PassEndEntries : public RecordingEntries {
 public:
  void EndOfPass() override { calls.push_back("|"); }
};

TEST_F(DispatchTest, TheWaitingOutputIsWrittenAfterEveryPassButNotAfterTheLogIsOpened) {
  ToolRun run(dir_);
  PassEndEntries entries;
  ASSERT_EQ(run.Run({"-Orepair.log", "-E", "-A"}, &entries), 0);
  EXPECT_EQ(entries.calls, (Calls{"O:repair.log", "B", "|", "C:1", "|", "D", "|", "E", "|", "T",
                                  "|", "N", "|", "S", "|", "P", "|", "L", "|", "F", "|", "E",
                                  "|"}));
}

TEST_F(DispatchTest, SubstringRule) {
  struct Case {
    std::vector<std::string> arguments;
    Calls calls;
  };
  const Case cases[] = {
      {{"-D", "-d"}, {"D", "D"}},         // one run per parameter
      {{"-D-d"}, {"D"}},                  // both forms in one parameter: once
      {{"-DS"}, {"D"}},                   // "-S" is not a substring of it
      {{"D", "-P"}, {"P"}},               // no dash, no switch
      {{"-Olog-T.txt"}, {"O:log-T.txt", "T"}},
      {{"x-C5"}, {"C:x-C5"}},             // handed over whole
      {{"-P", "?"}, {"P"}},               // "?" only counts as the first
      {{"-P", "/?"}, {"P"}},
      {{"-O"}, {"O:"}},
      {{"junk", "-x", "-P"}, {"P"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallsFor(c.arguments), c.calls) << ::testing::PrintToString(c.arguments);
  }
}

TEST_F(DispatchTest, UsageScreenForNoParameterOrAQuestionMarkFirst) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"?"}, {"/?", "-P"}}) {
    ToolRun run(dir_);
    RecordingEntries entries;
    EXPECT_EQ(run.Run(arguments, &entries), 0);
    EXPECT_TRUE(entries.calls.empty());
    std::string text = run.console().Text();
    EXPECT_NE(text.find("Usage:  KVMEDIC  [options]   Sample: KVMEDIC -C -D -T"),
              std::string::npos);
    EXPECT_NE(text.find("  -Ofilename Write log: filename    -L   Repair Xenos"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace kv
