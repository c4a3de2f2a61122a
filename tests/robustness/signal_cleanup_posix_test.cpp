// Ctrl-C and SIGTERM part way through a run, sent by strace at a chosen
// system call of the built tool: the run's temporary files (a trim's copy, a
// trader file not yet in place, a backup's ".part") are removed before it
// ends, and every data file is as it was or as the whole run leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "output/log.h"
#include "platform/ascii_case.h"
#include "support/damaged_universe.h"
#include "support/directory_snapshot.h"
#include "support/game_dir.h"
#include "support/process_run.h"
#include "support/program_path.h"
#include "support/small_tmpfs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::FileMap;
using testing::GameDir;
using testing::Snapshot;
using testing::Output;
using testing::RunProcess;
using testing::ToolBinary;
using Bytes = std::vector<std::uint8_t>;

bool IsTemporaryName(const std::string& path) {
  const std::string last = fs::path(path).filename().string();
  for (const char* ending : {".NEW", ".part"}) {
    const std::string end = ending;
    if (last.size() > end.size() && last.compare(last.size() - end.size(), end.size(), end) == 0) {
      return true;
    }
  }
  return false;
}

struct StopCase {
  const char* what;
  FileMap files;
  std::vector<std::string> arguments;
  const char* call;  // the system call at whose entry the signal is sent
  int when;          // its first, second, ... call of the run
  int signal;
};

// Whether strace can stop the tool here; else why not.
std::string StraceRefusal(const std::string& strace) {
  if (strace.empty()) return "strace is not installed";
  GameDir probe;
  auto traced = RunProcess(probe.path(), strace, {"-o", "/dev/null", "/bin/true"}, Output::kPipe);
  return traced.exit_code == 0 ? std::string() : "strace cannot trace here: " + traced.err;
}

// Runs the tool with `arguments` in `dir` under strace, which sends `signal`
// at the entry of the run's `when`th `call`, and checks that the run ended by
// it.
void RunStoppedBySignal(const std::string& strace, const GameDir& dir,
                        const std::vector<std::string>& arguments, const char* call, int when,
                        int signal) {
  std::vector<std::string> traced = {
      "-o", "/dev/null", "-e", std::string("trace=") + call,
      "-e", std::string("inject=") + call + ":signal=" + std::to_string(signal) +
                ":when=" + std::to_string(when),
      ToolBinary()};
  traced.insert(traced.end(), arguments.begin(), arguments.end());
  auto stopped = RunProcess(dir.path(), strace, traced, Output::kPipe);
  // strace ends as its tool did: by the same signal, or with 128 + it.
  EXPECT_TRUE(stopped.signal == signal || stopped.exit_code == 128 + signal)
      << "exit " << stopped.exit_code << ", signal " << stopped.signal << ": " << stopped.err;
}

// What a case may arrange in a game directory after its files are written;
// it returns whatever must live until the directory is checked.
using Arrange = std::function<std::shared_ptr<void>(GameDir& dir)>;

// Runs the case's command line once whole and once stopped by its signal,
// and checks what the stopped run left: no temporary file, each data file as
// it was or as the whole run leaves it, each backup that took its name whole.
void ExpectAStopLeavesNoTemporaryFile(const std::string& strace, const StopCase& c,
                                      const Arrange& arrange = nullptr) {
  SCOPED_TRACE(c.what);
  GameDir whole;
  whole.WriteFiles(c.files);
  std::shared_ptr<void> whole_kept = arrange ? arrange(whole) : nullptr;
  auto finished = RunProcess(whole.path(), ToolBinary(), c.arguments, Output::kPipe);
  ASSERT_EQ(finished.exit_code, 0) << finished.err;
  const std::map<std::string, Bytes> after = Snapshot(whole);

  GameDir dir;
  dir.WriteFiles(c.files);
  std::shared_ptr<void> kept = arrange ? arrange(dir) : nullptr;
  const std::map<std::string, Bytes> before = Snapshot(dir);
  RunStoppedBySignal(strace, dir, c.arguments, c.call, c.when, c.signal);

  auto is_data_file = [](const std::string& name) {
    return name.rfind("kvmedic-backup", 0) != 0 &&
           EqualIgnoringCase(fs::path(name).extension().string(), ".DAT");
  };
  for (const auto& [name, bytes] : Snapshot(dir)) {
    EXPECT_FALSE(IsTemporaryName(name)) << name << " is left";
    if (!is_data_file(name) || (before.count(name) == 0 && after.count(name) == 0)) continue;
    const bool as_before = before.count(name) > 0 && before.at(name) == bytes;
    const bool as_after = after.count(name) > 0 && after.at(name) == bytes;
    EXPECT_TRUE(as_before || as_after) << name << " is neither as before nor as after";
  }
  // A backup that took its name is a whole copy of its file as it was.
  if (!fs::exists(dir.PathOf("kvmedic-backup"))) return;
  for (const auto& entry : fs::recursive_directory_iterator(dir.PathOf("kvmedic-backup"))) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || c.files.count(name) == 0) continue;
    EXPECT_EQ(dir.ReadFile(fs::relative(entry.path(), dir.path()).string()), c.files.at(name))
        << entry.path();
  }
}

TEST(SignalCleanup, AStoppedRunLeavesNoTemporaryFileAndEveryFileWhole) {
  const std::string strace = testing::ProgramPath("strace");
  if (std::string refusal = StraceRefusal(strace); !refusal.empty()) GTEST_SKIP() << refusal;
  const StopCase cases[] = {
      {"a trim's copy, flushed, not yet in place", testing::GrownFiles(), {"-B"}, "fdatasync", 1,
       SIGINT},
      {"both trims' copies as the second is flushed", testing::GrownFiles(), {"-B"}, "fdatasync",
       2, SIGTERM},
      {"a trim's copy as it is written", testing::GrownFiles(), {"-B"}, "pwrite64", 1, SIGINT},
      {"a trader file not yet in place", testing::WithoutTraderFiles(testing::DamagedFiles()),
       {"-L"}, "fdatasync", 1, SIGINT},
      {"a mended file's copy before its backup", testing::DamagedFiles(), {"-K", "-D"},
       "fdatasync", 1, SIGINT},
      {"a backup folder's list being written", testing::DamagedFiles(),
       {"-K", "-Orun.log", "-D"}, "fdatasync", 2, SIGTERM},
  };
  for (const StopCase& c : cases) ExpectAStopLeavesNoTemporaryFile(strace, c);
}

// The log's lines, each with its CR LF taken off; a last line without one is
// kept as it is, so that a test can see it.
std::vector<std::string> LogLines(const Bytes& bytes) {
  std::vector<std::string> lines;
  std::string text(bytes.begin(), bytes.end());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(SignalCleanup, AStoppedRunsLogEndsSayingSo) {
  const std::string strace = testing::ProgramPath("strace");
  if (std::string refusal = StraceRefusal(strace); !refusal.empty()) GTEST_SKIP() << refusal;
  struct LogStop {
    const char* what;
    std::vector<std::string> arguments;
    const char* call;
    int when;
    int signal;
    const char* last_line;
  };
  const LogStop cases[] = {
      {"as the log is flushed, after a backup was written", {"-K", "-Orun.log", "-D"},
       "fdatasync", 3, SIGTERM,
       "KVMedic was stopped by a signal (SIGTERM) before it finished; files not yet put in "
       "place are unchanged"},
      {"as a mended file's copy is flushed", {"-K", "-Orun.log", "-D"}, "fdatasync", 1, SIGINT,
       "KVMedic was stopped by a signal (SIGINT) before it finished; files not yet put in "
       "place are unchanged"},
  };
  for (const LogStop& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir whole;
    whole.WriteFiles(testing::DamagedFiles());
    auto finished = RunProcess(whole.path(), ToolBinary(), c.arguments, Output::kPipe);
    ASSERT_EQ(finished.exit_code, 0) << finished.err;
    const std::vector<std::string> whole_lines = LogLines(whole.ReadFile("run.log"));
    ASSERT_FALSE(whole_lines.empty());
    EXPECT_EQ(whole_lines.back().find("stopped by a signal"), std::string::npos);

    GameDir dir;
    dir.WriteFiles(testing::DamagedFiles());
    dir.WriteFile("run.log", Bytes{'o', 'l', 'd', '\r', '\n'});
    RunStoppedBySignal(strace, dir, c.arguments, c.call, c.when, c.signal);
    const Bytes log = dir.ReadFile("run.log");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], '\r');
    EXPECT_EQ(log.back(), '\n');
    const std::vector<std::string> lines = LogLines(log);
    // The old contents stay first, the run's header follows, and the stop's
    // line is last, on a line of its own, after no more lines than the
    // whole run writes.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "old");
    EXPECT_EQ(lines[1], kLogBanner);
    EXPECT_EQ(lines.back(), c.last_line);
    EXPECT_LE(lines.size() - 2, whole_lines.size());
  }
}

TEST(SignalCleanup, ABackupCopiedInBlocksLeavesNoPart) {
  // A data file linked to another file system cannot be kept by a hard link
  // in the backup folder: its backup is a copy, made as NAME.part first.
  const std::string strace = testing::ProgramPath("strace");
  if (std::string refusal = StraceRefusal(strace); !refusal.empty()) GTEST_SKIP() << refusal;
  bool mounted = true;
  std::string refusal;
  const Arrange on_another_disk = [&](GameDir& dir) -> std::shared_ptr<void> {
    fs::create_directory(dir.PathOf("elsewhere"));
    auto disk = std::make_shared<testing::SmallTmpfs>(dir.PathOf("elsewhere"), 2048);
    if (!disk->mounted()) {
      mounted = false;
      refusal = disk->refusal();
      return disk;
    }
    fs::copy_file(dir.PathOf(kMainFile.name), dir.PathOf("elsewhere/KVDATA.DAT"));
    fs::remove(dir.PathOf(kMainFile.name));
    fs::create_symlink("elsewhere/KVDATA.DAT", dir.PathOf(kMainFile.name));
    return disk;
  };
  GameDir probe;
  probe.WriteFiles(testing::DamagedFiles());
  on_another_disk(probe);
  if (!mounted) GTEST_SKIP() << "no tmpfs could be mounted: " << refusal;
  ExpectAStopLeavesNoTemporaryFile(
      strace, {"a backup copy being flushed", testing::DamagedFiles(), {"-K", "-D"}, "fdatasync", 2,
               SIGINT},
      on_another_disk);
}

}  // namespace
}  // namespace kv
