// The log runs ahead of the game's files: every report line of a run is in
// the log file, flushed, before the first changed file is put in place, and
// a log that cannot be written stops the change it describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/config_record.h"
#include "database/game_files.h"
#include "support/game_dir.h"
#include "support/pass_journal.h"
#include "support/tool_run.h"

namespace kv::testing {
namespace {

constexpr const char* kLogName = "repair.log";
constexpr Real48 kNegative{{0x80, 0x00, 0x00, 0x00, 0x00, 0x80}};  // -0.5, for -E to clear

// A blank game whose records `indexes` of KVDATA.DAT hold a negative real.
void WriteGameWithBadReals(GameDir& dir, const std::vector<int>& indexes) {
  dir.WriteBlankGame();
  for (int index : indexes) {
    Bytes record = dir.ReadRecord(kMainFile, index);
    std::copy(kNegative.bytes.begin(), kNegative.bytes.end(),
              record.begin() + static_cast<std::ptrdiff_t>(kRealsRegister.offset));
    dir.WriteRecord(kMainFile, index, record);
  }
}

// A blank game whose start-up has nothing left to fill in.
void WriteSettledGame(GameDir& dir) {
  dir.WriteBlankGame();
  ToolRun settle(dir);
  ASSERT_EQ(settle.Run({"-B"}), 0);
}

std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The bytes that the journal's writes to `name` before entry `end` put down.
std::uint64_t WrittenBefore(const std::vector<Operation>& journal, const std::string& name,
                            std::size_t end) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (journal[i].type == OpType::kWrite && journal[i].name == name) bytes += journal[i].size;
  }
  return bytes;
}

// Where the `nth` write to `name` stands among all the writes of a run: the
// number a Fault on writes needs.
int WritePosition(const std::vector<Operation>& journal, const std::string& name, int nth) {
  int position = 0;
  int seen = 0;
  for (const Operation& op : journal) {
    if (op.type != OpType::kWrite) continue;
    ++position;
    if (op.name == name && ++seen == nth) return position;
  }
  ADD_FAILURE() << "no write " << nth << " to " << name;
  return 0;
}

int WritesTo(const std::vector<Operation>& journal, const std::string& name) {
  return static_cast<int>(std::count_if(journal.begin(), journal.end(), [&](const Operation& op) {
    return op.type == OpType::kWrite && op.name == name;
  }));
}

TEST(LogAhead, EveryLineAboutARecordIsInTheLogFileBeforeTheRecordIsWritten) {
  const std::vector<int> bad = {5, 700, 1701};
  GameDir dir;
  WriteGameWithBadReals(dir, bad);
  ToolRun run(dir);
  ASSERT_EQ(run.Run({std::string("-O") + kLogName, "-E"}), 0);

  const std::string log = TextOf(dir.ReadFile(kLogName));
  const std::vector<Operation>& journal = run.files().journal();
  const std::size_t log_opened = static_cast<std::size_t>(
      std::find_if(journal.begin(), journal.end(),
                   [](const Operation& op) { return op.name == kLogName; }) -
      journal.begin());
  int renames = 0;
  for (std::size_t i = log_opened; i < journal.size(); ++i) {
    const Operation& op = journal[i];
    if (op.type != OpType::kRename || op.name != kMainFile.temporary_name) continue;
    ++renames;
    for (int index : bad) {
      const std::string line = "LOG-> Reals register cleared for record#" + std::to_string(index) + "\r\n";
      const std::size_t at = log.find(line);
      ASSERT_NE(at, std::string::npos) << line;
      EXPECT_LE(at + line.size(), WrittenBefore(journal, kLogName, i))
          << "record " << index << " was put in place before its line";
    }
    // And flushed.
    const auto flushed = std::find_if(journal.begin() + static_cast<std::ptrdiff_t>(log_opened),
                                      journal.begin() + static_cast<std::ptrdiff_t>(i),
                                      [](const Operation& o) {
                                        return o.type == OpType::kSync && o.name == kLogName;
                                      });
    EXPECT_NE(flushed, journal.begin() + static_cast<std::ptrdiff_t>(i)) << "the log is not flushed";
  }
  EXPECT_EQ(renames, 1);  // the mended file, once
  // The header and every line of the pass went down with one write, just
  // before the file is put in place.
  EXPECT_EQ(WritesTo(journal, kLogName), 1);
}

struct LogFailure {
  const char* name;
  bool partial;  // half the write is done
  bool sticky;   // the disk takes no write from then on
};

const LogFailure kLogFailures[] = {
    {"write error", false, false},
    {"short write", true, false},
    {"short write, disk full", true, true},
};

TEST(LogAhead, ALogWriteThatFailsStopsTheChangeAndLeavesTheLogAtItsLastWholeLine) {
  for (const LogFailure& failure : kLogFailures) {
    SCOPED_TRACE(failure.name);
    GameDir dir;
    WriteGameWithBadReals(dir, {5});
    const std::string old_lines = "an older run's line\r\n";
    dir.WriteFile(kLogName, Bytes(old_lines.begin(), old_lines.end()));
    const std::vector<std::string> arguments = {std::string("-O") + kLogName, "-E"};
    int first_log_write = 0;
    std::string clean_lines;
    {
      GameDir clean_dir;
      WriteGameWithBadReals(clean_dir, {5});
      ToolRun clean(clean_dir);
      ASSERT_EQ(clean.Run(arguments), 0);
      first_log_write = WritePosition(clean.files().journal(), kLogName, 1);
      clean_lines = TextOf(clean_dir.ReadFile(kLogName));
    }
    const Bytes damaged = dir.ReadRecord(kMainFile, 5);

    ToolRun run(dir);
    run.files().SetFault({OpType::kWrite, first_log_write, 101, failure.partial, failure.sticky});
    EXPECT_EQ(run.Run(arguments), 101);
    ASSERT_FALSE(run.console().error_lines().empty());
    EXPECT_EQ(run.console().error_lines()[0], "KVMedic has ended in error, the errorcode is 101");
    // The change the lines told of was not made, and the log holds its old
    // lines and no more than the whole lines that the failed write put
    // down: the part line it left is cut off.
    EXPECT_EQ(dir.ReadRecord(kMainFile, 5), damaged);
    const std::string log = TextOf(dir.ReadFile(kLogName));
    ASSERT_EQ(log.substr(0, old_lines.size()), old_lines);
    const std::string added = log.substr(old_lines.size());
    EXPECT_EQ(clean_lines.substr(0, added.size()), added);
    EXPECT_TRUE(added.empty() || added.ends_with("\r\n")) << added;
    if (failure.partial) {
      EXPECT_FALSE(added.empty()) << "the whole lines before the part line are kept";
    } else {
      EXPECT_EQ(added, "");
    }
    const std::vector<Operation>& journal = run.files().journal();
    EXPECT_EQ(WritesTo(journal, kMainFile.name), 0) << "a game file was written in place";
    EXPECT_EQ(run.files().CountOf(OpType::kRename, kMainFile.temporary_name), 0)
        << "a game file was put in place after the log failed";
    EXPECT_FALSE(dir.Exists(kMainFile.temporary_name));
  }
}

TEST(LogAhead, AFailureOfTheRunsLastLinesEndsWith101) {
  const std::vector<std::string> arguments = {"-R", "-B", std::string("-O") + kLogName};
  for (const LogFailure& failure : kLogFailures) {
    SCOPED_TRACE(failure.name);
    int last_log_write = 0;
    {
      GameDir clean_dir;
      WriteSettledGame(clean_dir);
      ToolRun clean(clean_dir);
      ASSERT_EQ(clean.Run(arguments), 0);
      const std::vector<Operation>& journal = clean.files().journal();
      last_log_write = WritePosition(journal, kLogName, WritesTo(journal, kLogName));
    }
    GameDir dir;
    WriteSettledGame(dir);
    ToolRun run(dir);
    run.files().SetFault({OpType::kWrite, last_log_write, 101, failure.partial, failure.sticky});
    EXPECT_EQ(run.Run(arguments), 101);
    ASSERT_FALSE(run.console().error_lines().empty());
    EXPECT_EQ(run.console().error_lines()[0], "KVMedic has ended in error, the errorcode is 101");
    // The lines written before are there whole, the failed ones not at all.
    const std::string log = TextOf(dir.ReadFile(kLogName));
    EXPECT_EQ(log.find("Report only"), std::string::npos);
    EXPECT_TRUE(log.empty() || log.ends_with("\r\n")) << log;
  }
}

// A report-only run foresees the stop of a log that cannot be written: with
// its log failing at the same write of the same lines, it ends where the real
// run ends, with the same lines on the screen and the same error lines.
TEST(LogAhead, AReportOnlyRunWhoseLogFailsStopsWhereTheRealRunStops) {
  struct Outcome {
    int exit_code;
    std::vector<std::string> report_lines;
    std::vector<std::string> error_lines;
  };
  // The run of `arguments` on a game with bad reals in every pass's reach,
  // its `nth` log write failing as `failure` says (0: none).
  auto run_with = [](std::vector<std::string> arguments, int nth, const LogFailure& failure,
                     std::vector<Operation>* journal) {
    GameDir dir;
    WriteGameWithBadReals(dir, {5, 700, 1701});
    ToolRun run(dir);
    if (nth > 0) {
      GameDir clean_dir;
      WriteGameWithBadReals(clean_dir, {5, 700, 1701});
      ToolRun clean(clean_dir);
      EXPECT_NE(clean.Run(arguments), 101);
      run.files().SetFault({OpType::kWrite, WritePosition(clean.files().journal(), kLogName, nth),
                            101, failure.partial, failure.sticky});
    }
    Outcome outcome{run.Run(arguments), run.ReportLines(), run.console().error_lines()};
    if (journal != nullptr) *journal = run.files().journal();
    return outcome;
  };
  const std::vector<std::string> real = {std::string("-O") + kLogName, "-A"};
  std::vector<std::string> report_only = real;
  report_only.push_back("-R");
  std::vector<Operation> journal;
  run_with(real, 0, kLogFailures[0], &journal);
  const int log_writes = WritesTo(journal, kLogName);
  ASSERT_GE(log_writes, 1);
  for (const LogFailure& failure : kLogFailures) {
    for (int nth = 1; nth <= log_writes; ++nth) {
      SCOPED_TRACE(std::string(failure.name) + ", log write " + std::to_string(nth));
      const Outcome stopped = run_with(real, nth, failure, nullptr);
      const Outcome foreseen = run_with(report_only, nth, failure, nullptr);
      EXPECT_EQ(stopped.exit_code, 101);
      EXPECT_EQ(foreseen.exit_code, stopped.exit_code);
      EXPECT_EQ(foreseen.report_lines, stopped.report_lines);
      EXPECT_EQ(foreseen.error_lines, stopped.error_lines);
    }
  }
}

}  // namespace
}  // namespace kv::testing
