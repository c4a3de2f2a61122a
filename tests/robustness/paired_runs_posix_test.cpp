// Two runs of the built tool on one game directory at once: one works, the
// other refuses and changes nothing, and the files end as one run leaves
// them.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "platform/errors.h"
#include "safeguards/run_alone.h"
#include "support/backup_names.h"
#include "support/child_process.h"
#include "support/damaged_universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FileMap;
using testing::GameDir;
using testing::Output;
using testing::RunProcess;
using testing::StartChild;
using testing::ToolBinary;
using testing::WaitForChild;

// Every file under the directory, folders included, with its bytes.
using Snapshot = std::map<std::string, Bytes>;
Snapshot SnapshotOf(const GameDir& dir) {
  Snapshot entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
    std::string name = fs::relative(entry.path(), dir.path()).string();
    entries[name] = entry.is_regular_file() ? dir.ReadFile(name) : Bytes();
  }
  return entries;
}

// The game as a board keeps it: the group may write the data files.
void WriteGame(GameDir& dir, const FileMap& files) {
  for (const auto& [name, bytes] : files) {
    dir.WriteFile(name, bytes);
    if (name != "vslstat.dat") fs::permissions(dir.PathOf(name), fs::perms(0664));
  }
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether process `pid` holds an flock lock, as the system lists them.
bool HoldsFlock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string id, kind, mode, access, holder;
    words >> id >> kind >> mode >> access >> holder;
    if (kind == "FLOCK" && holder == std::to_string(pid)) return true;
  }
  return false;
}

// Starts the tool with `arguments` in `dir` and waits until it holds the
// game directory's lock. False when it ended first (it may then be waited
// for no more).
bool StartHolder(const GameDir& dir, const std::vector<std::string>& arguments, pid_t* pid) {
  *pid = StartChild(dir.path(), ToolBinary(), arguments);
  for (;;) {
    if (HoldsFlock(*pid)) return true;
    int status = 0;
    if (::waitpid(*pid, &status, WNOHANG) == *pid) return false;
  }
}

class PairedRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see the lock by";
  }
};

TEST_F(PairedRuns, ASecondRunWhileTheFirstWorksRefusesAndChangesNothing) {
  const FileMap files = testing::DamagedFiles();
  const std::vector<std::string> arguments = {"-K", "-A", "-Orun.log"};
  GameDir alone;
  WriteGame(alone, files);
  ASSERT_EQ(RunProcess(alone.path(), ToolBinary(), arguments, Output::kPipe).exit_code, 0);

  for (int attempt = 0; attempt < 50; ++attempt) {
    GameDir dir;
    WriteGame(dir, files);
    pid_t first;
    if (!StartHolder(dir, arguments, &first)) continue;  // done before it was seen
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    const Snapshot meanwhile = SnapshotOf(dir);
    for (const std::vector<std::string>& second :
         {arguments, std::vector<std::string>{"-R", "-A"}, std::vector<std::string>{}}) {
      auto refused = RunProcess(dir.path(), ToolBinary(), second, Output::kPipe);
      EXPECT_EQ(refused.exit_code, kLockViolation) << refused.out << refused.err;
      EXPECT_EQ(refused.err, std::string(kAnotherRunLine) + "\n");
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(SnapshotOf(dir), meanwhile);
    }
    ASSERT_EQ(::kill(first, SIGCONT), 0);
    EXPECT_EQ(WaitForChild(first).exit_code, 0);
    for (const DataFileLayout* layout : kDataFiles) {
      EXPECT_EQ(dir.ReadFile(layout->name), alone.ReadFile(layout->name)) << layout->name;
    }
    return;
  }
  FAIL() << "the first run was never seen holding the lock";
}

TEST_F(PairedRuns, AKilledHolderDoesNotBlockTheNextRun) {
  const FileMap files = testing::DamagedFiles();
  GameDir alone;
  WriteGame(alone, files);
  ASSERT_EQ(RunProcess(alone.path(), ToolBinary(), {"-A"}, Output::kPipe).exit_code, 0);
  for (int attempt = 0; attempt < 50; ++attempt) {
    GameDir dir;
    WriteGame(dir, files);
    pid_t first;
    if (!StartHolder(dir, {"-A"}, &first)) continue;
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // A run seen holding the lock may still end by itself before the signal
    // comes; only a killed holder shows what this test is for.
    if (WaitForChild(first).signal != SIGKILL) continue;
    auto next = RunProcess(dir.path(), ToolBinary(), {"-A"}, Output::kPipe);
    EXPECT_EQ(next.exit_code, 0) << next.err;
    for (const DataFileLayout* layout : kDataFiles) {
      EXPECT_EQ(dir.ReadFile(layout->name), alone.ReadFile(layout->name)) << layout->name;
    }
    return;
  }
  FAIL() << "the first run was never killed holding the lock";
}

// Pairs started together: whichever way they meet, the files end as one run
// leaves them, with their mode, and every backup holds the file as it was
// before either run.
TEST_F(PairedRuns, PairsStartedTogetherEndWithOneRunsResult) {
  struct Case {
    const char* what;
    FileMap files;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"-K -A", testing::DamagedFiles(), {"-K", "-A"}},
      {"-B on a grown universe", testing::GrownFiles(), {"-B"}},
  };
  constexpr int kRounds = 25;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir alone;
    WriteGame(alone, c.files);
    ASSERT_EQ(RunProcess(alone.path(), ToolBinary(), c.arguments, Output::kPipe).exit_code, 0);
    std::map<std::string, int> ends;  // "0 33" and the like, by count
    for (int round = 0; round < kRounds; ++round) {
      GameDir dir;
      GameDir output;
      WriteGame(dir, c.files);
      pid_t one = StartChild(dir.path(), ToolBinary(), c.arguments, "/dev/null",
                             output.PathOf("one.err"));
      pid_t two = StartChild(dir.path(), ToolBinary(), c.arguments, "/dev/null",
                             output.PathOf("two.err"));
      int codes[2] = {WaitForChild(one).exit_code, WaitForChild(two).exit_code};
      const std::string errors[2] = {ReadText(output.PathOf("one.err")),
                                     ReadText(output.PathOf("two.err"))};
      ++ends[std::to_string(std::min(codes[0], codes[1])) + " " +
             std::to_string(std::max(codes[0], codes[1]))];
      for (int i = 0; i < 2; ++i) {
        // Refused, or a whole run (the second finds nothing left to mend).
        EXPECT_TRUE(codes[i] == 0 || codes[i] == kLockViolation) << codes[i] << errors[i];
        if (codes[i] == kLockViolation) {
          EXPECT_EQ(errors[i], std::string(kAnotherRunLine) + "\n");
        }
      }
      EXPECT_TRUE(codes[0] == 0 || codes[1] == 0);
      for (const auto& [name, bytes] : SnapshotOf(dir)) {
        if (testing::InBackupFolder(name)) {
          const std::string original = testing::LastPart(name);
          if (!IsDataFileName(original)) continue;  // the folders, their lists
          ASSERT_TRUE(c.files.count(original)) << name;
          EXPECT_EQ(bytes, c.files.at(original)) << name << " is not the file before the runs";
          continue;
        }
        EXPECT_EQ(name.find(".NEW"), std::string::npos) << name << " left behind";
        if (!IsDataFileName(name)) continue;
        EXPECT_EQ(bytes, alone.ReadFile(name)) << name;
        EXPECT_EQ(fs::status(dir.PathOf(name)).permissions(), fs::perms(0664)) << name;
      }
    }
    std::string seen;
    for (const auto& [end, count] : ends) seen += " [" + end + "] x" + std::to_string(count);
    std::cout << c.what << ", " << kRounds << " pairs, exit codes:" << seen << "\n";
  }
}

// The lines of a log file, without the date line of each header, which
// tells the runs apart by their time only.
std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = text.substr(start, end - start);
    if (line.rfind("       ", 0) != 0) lines.push_back(line);
  }
  EXPECT_EQ(start, text.size()) << "the log ends in part of a line";
  return lines;
}

TEST_F(PairedRuns, TwoGamesSharingOneLogKeepEveryLineOfBoth) {
  const FileMap games[2] = {testing::DamagedFiles(), testing::GrownFiles()};
  // Both games' directories are in one folder, and the log beside them. Its
  // name holds no dash: a switch letter after one would be a switch.
  const std::string name = "kvmedicshared" + std::to_string(::getpid()) + ".log";
  const std::string shared = (fs::temp_directory_path() / name).string();
  // What each game's run alone logs.
  std::vector<std::string> alone[2];
  for (int g = 0; g < 2; ++g) {
    GameDir dir;
    WriteGame(dir, games[g]);
    fs::remove(shared);
    ASSERT_EQ(RunProcess(dir.path(), ToolBinary(), {"-A", "-O../" + name}, Output::kPipe).exit_code,
              0);
    alone[g] = LogLines(ReadText(shared));
  }
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    fs::remove(shared);
    GameDir dirs[2];
    pid_t runs[2];
    for (int g = 0; g < 2; ++g) WriteGame(dirs[g], games[g]);
    for (int g = 0; g < 2; ++g) {
      ASSERT_EQ(fs::path(dirs[g].path()).parent_path(), fs::temp_directory_path());
      runs[g] = StartChild(dirs[g].path(), ToolBinary(), {"-A", "-O../" + name});
    }
    for (pid_t run : runs) EXPECT_EQ(WaitForChild(run).exit_code, 0);
    // Every line of both, each game's in its order, none torn.
    std::vector<std::string> both = LogLines(ReadText(shared));
    std::vector<std::string> all = alone[0];
    all.insert(all.end(), alone[1].begin(), alone[1].end());
    std::sort(all.begin(), all.end());
    std::vector<std::string> sorted = both;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> lost, added;
    std::set_difference(all.begin(), all.end(), sorted.begin(), sorted.end(),
                        std::back_inserter(lost));
    std::set_difference(sorted.begin(), sorted.end(), all.begin(), all.end(),
                        std::back_inserter(added));
    EXPECT_EQ(lost, std::vector<std::string>{}) << "lines lost or torn";
    EXPECT_EQ(added, std::vector<std::string>{});
  }
  fs::remove(shared);
}

}  // namespace
}  // namespace kv
