// What the built tool asks of the real system, seen from outside: the order
// of its flushes and renames, recorded by a preloaded library, and what it
// leaves when the system refuses to let a file grow.
//
// A file put in the place of another must be flushed after its last write and
// before the rename, and the folder that holds the new name flushed after the
// rename, before the run ends: else a power cut can leave the new name on an
// empty or half-written file, or the old file back after the run said it was
// done. A log must be flushed after its last write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "safeguards/backups.h"
#include "support/damaged_universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using testing::FileMap;
using testing::GameDir;

// How the tool is started: the environment it is given beside its own, and
// the largest file it may write (RLIMIT_FSIZE), with SIGXFSZ ignored, so that
// a write past it fails with EFBIG as a full disk would.
struct Launch {
  std::vector<std::pair<std::string, std::string>> environment;
  std::optional<rlim_t> file_size_limit;
};

// Runs the built tool in `directory` with its output thrown away; returns
// its exit code, or -1 when a signal ended it.
int RunTool(const std::string& directory, const std::vector<std::string>& arguments,
            const Launch& launch) {
  std::vector<std::string> strings = {testing::ToolBinary()};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -2;
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    for (const auto& [name, value] : launch.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (launch.file_size_limit) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteFiles(const GameDir& dir, const FileMap& files) {
  for (const auto& [name, bytes] : files) dir.WriteFile(name, bytes);
}

std::string RealPath(const std::string& path) { return fs::canonical(path).string(); }

// ---------------------------------------------------------------------------
// A file-size limit below one copy of KVDATA.DAT.

struct LimitCase {
  const char* what;
  std::vector<std::string> arguments;
  FileMap (*universe)();
};

TEST(SystemCallsPosix, AFileSizeLimitBelowOneCopyEndsWith101AndLeavesKvdataWhole) {
  const LimitCase cases[] = {
      {"-A on a damaged universe", {"-A"}, testing::DamagedUniverse},
      {"-B on grown files", {"-B"}, testing::GrownFiles},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    const FileMap files = c.universe();
    WriteFiles(dir, files);
    Launch launch;
    launch.file_size_limit = 200000;  // KVDATA.DAT's records alone are 214 452 bytes
    EXPECT_EQ(RunTool(dir.path(), c.arguments, launch), 101);
    EXPECT_TRUE(dir.ReadFile(kMainFile.name) == files.at(kMainFile.name))
        << "KVDATA.DAT is not as it was";
  }
}

// ---------------------------------------------------------------------------
// The calls of a run, as the preloaded library recorded them.

struct Call {
  std::string type;  // as tests/shim/call_recorder.cpp names the call
  std::string path;
  std::string to;  // of a rename or a link
};

std::vector<Call> ReadCalls(const std::string& record) {
  std::vector<Call> calls;
  std::ifstream in(record);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Call call;
    words >> call.type >> call.path >> call.to;
    calls.push_back(call);
  }
  return calls;
}

bool IsFlush(const Call& call) { return call.type == "fsync" || call.type == "fdatasync"; }

bool PutsInPlace(const Call& call) {
  return call.type == "rename" || call.type == "rename-noreplace" || call.type == "link";
}

std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// The faults of `calls` in putting files in place: each file put in place
// that the run wrote flushed after its last write and before the rename, and
// the folder of its new name flushed after the rename; each backup's folder
// flushed after the backup was made and before the next data file of the
// game's directory `game` is put in place.
std::vector<std::string> FaultsOfPuttingInPlace(const std::vector<Call>& calls,
                                                const std::string& game) {
  std::vector<std::string> faults;
  std::vector<std::size_t> backups;  // the calls that made backups not yet flushed
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    if (IsFlush(call)) {
      std::erase_if(backups, [&](std::size_t made) { return FolderOf(calls[made].to) == call.path; });
    }
    if (!PutsInPlace(call)) continue;
    const Call& put = call;
    bool unflushed = false;
    for (std::size_t j = i; j-- > 0;) {
      if (calls[j].path != put.path) continue;
      if (IsFlush(calls[j])) break;
      if (calls[j].type == "write") {  // written after its last flush
        unflushed = true;
        break;
      }
    }
    if (unflushed) faults.push_back(put.path + " was put in place unflushed");
    const std::string backup_root = game + "/" + kBackupRoot + "/";
    if (put.to.rfind(backup_root, 0) == 0) {
      backups.push_back(i);
    } else if (FolderOf(put.to) == game && IsDataFileName(fs::path(put.to).filename().string())) {
      for (std::size_t made : backups) {
        faults.push_back("the backup " + calls[made].to + " was not flushed before " + put.to +
                         " was put in place");
      }
      backups.clear();
    }
    const std::string folder = FolderOf(put.to);
    bool folder_flushed = false;
    for (std::size_t j = i + 1; j < calls.size() && !folder_flushed; ++j) {
      folder_flushed = IsFlush(calls[j]) && calls[j].path == folder;
    }
    if (!folder_flushed) {
      faults.push_back("the folder " + folder + " was not flushed after " + put.to +
                       " was put in place");
    }
  }
  return faults;
}

struct CallsCase {
  const char* what;
  std::vector<std::string> arguments;
  FileMap (*universe)();
  // The data file to keep in another folder, behind a link of its name.
  const char* linked;
  // The data files that must be put in place by a rename.
  std::vector<std::string> put_in_place;
  // Whether a first run, not recorded, mends the universe, so that the
  // recorded run has nothing to put in place and only writes its log.
  bool mended_first = false;
};

FileMap TraderFilesMissing() { return testing::WithoutTraderFiles(testing::DamagedFiles()); }

constexpr const char* kLogName = "calls.log";

TEST(SystemCallsPosix, EachFileIsFlushedBeforeItsRenameAndItsFolderAfter) {
  const std::string log = std::string("-O") + kLogName;
  const CallsCase cases[] = {
      {"-B on grown files", {"-B", log}, testing::GrownFiles, nullptr,
       {kMainFile.name, kShipFile.name}},
      {"-B on a grown ship file that is a link into another folder",
       {"-B", log},
       testing::GrownFiles,
       kShipFile.name,
       {kMainFile.name, kShipFile.name}},
      {"-F -L creating both trader files", {"-F", "-L", log}, TraderFilesMissing, nullptr,
       {kVashtariFile.name, kXenosFile.name}},
      {"-A on a damaged universe", {"-A", log}, testing::DamagedUniverse, nullptr,
       {kMainFile.name, testing::kDamagedShipFileName, kVashtariFile.name, kXenosFile.name}},
      {"-K -A on a damaged universe", {"-K", "-A", log}, testing::DamagedUniverse, nullptr,
       {kMainFile.name, testing::kDamagedShipFileName, kVashtariFile.name, kXenosFile.name}},
      {"-A on a universe that a first run mended", {"-A", log}, testing::DamagedUniverse,
       nullptr, {}, true},
  };
  for (const CallsCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    GameDir elsewhere;
    FileMap files = c.universe();
    WriteFiles(dir, files);
    std::string linked_path;
    if (c.linked != nullptr) {
      fs::rename(dir.PathOf(c.linked), elsewhere.PathOf(c.linked));
      fs::create_symlink(elsewhere.PathOf(c.linked), dir.PathOf(c.linked));
      linked_path = RealPath(elsewhere.PathOf(c.linked));
    }
    if (c.mended_first) {
      ASSERT_EQ(RunTool(dir.path(), c.arguments, Launch{}), 0);
    }
    GameDir records;
    const std::string record = records.PathOf("calls.txt");
    Launch launch;
    launch.environment = {{"LD_PRELOAD", KVMEDIC_CALL_RECORDER}, {"KVMEDIC_CALL_RECORD", record}};
    ASSERT_EQ(RunTool(dir.path(), c.arguments, launch), 0);
    const std::vector<Call> calls = ReadCalls(record);
    ASSERT_FALSE(calls.empty()) << "the recorder saw no call";

    const std::string game = RealPath(dir.path());
    EXPECT_EQ(FaultsOfPuttingInPlace(calls, game), std::vector<std::string>{});
    // Each file named was put in place, where its data lives.
    for (const std::string& name : c.put_in_place) {
      const std::string target = name == (c.linked ? c.linked : "") ? linked_path
                                                                     : game + "/" + name;
      EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                              [&](const Call& call) { return PutsInPlace(call) && call.to == target; }))
          << target << " was not put in place";
    }
    if (c.linked != nullptr) {
      EXPECT_TRUE(fs::is_symlink(dir.PathOf(c.linked))) << "the link was replaced";
    }
    // The log is flushed after its last write.
    const std::string log_path = game + "/" + kLogName;
    auto last_write = std::find_if(calls.rbegin(), calls.rend(), [&](const Call& call) {
      return call.type == "write" && call.path == log_path;
    });
    ASSERT_NE(last_write, calls.rend()) << "the log was never written";
    EXPECT_TRUE(std::any_of(calls.rbegin(), last_write,
                            [&](const Call& call) { return IsFlush(call) && call.path == log_path; }))
        << "the log was not flushed after its last write";
  }
}

TEST(SystemCallsPosix, TheCheckOfTheCallsFindsEachMissingFlush) {
  const std::vector<Call> sound = {{"write", "/g/KVDATA.NEW", ""},
                                   {"fdatasync", "/g/KVDATA.NEW", ""},
                                   {"rename", "/g/KVDATA.NEW", "/g/KVDATA.DAT"},
                                   {"fsync", "/g", ""}};
  EXPECT_EQ(FaultsOfPuttingInPlace(sound, "/g"), std::vector<std::string>{});
  const std::string backups = std::string("/g/") + kBackupRoot + "/1";
  const Call backup = {"link", "/g/KVDATA.DAT", backups + "/KVDATA.DAT"};
  const Call backup_flush = {"fsync", backups, ""};
  struct Fault {
    const char* what;
    std::vector<Call> calls;
    const char* found;
  };
  const Fault faults[] = {
      {"no flush of the file", {sound[0], sound[2], sound[3]},
       "/g/KVDATA.NEW was put in place unflushed"},
      {"a write after the flush", {sound[0], sound[1], sound[0], sound[2], sound[3]},
       "/g/KVDATA.NEW was put in place unflushed"},
      {"no flush of the folder", {sound[0], sound[1], sound[2]},
       "the folder /g was not flushed after /g/KVDATA.DAT was put in place"},
      {"the folder flushed before the rename only", {sound[0], sound[1], sound[3], sound[2]},
       "the folder /g was not flushed after /g/KVDATA.DAT was put in place"},
      {"another folder flushed", {sound[0], sound[1], sound[2], {"fsync", "/h", ""}},
       "the folder /g was not flushed after /g/KVDATA.DAT was put in place"},
      {"a backup's folder flushed after the data file was put in place",
       {backup, sound[0], sound[1], sound[2], sound[3], backup_flush},
       "the backup /g/kvmedic-backup/1/KVDATA.DAT was not flushed before /g/KVDATA.DAT was put "
       "in place"},
  };
  for (const Fault& fault : faults) {
    EXPECT_EQ(FaultsOfPuttingInPlace(fault.calls, "/g"), std::vector<std::string>{fault.found})
        << fault.what;
  }
  // A backup linked to a file the run never wrote needs no flush of that
  // file, only of the backup's folder before the data file is replaced.
  EXPECT_EQ(FaultsOfPuttingInPlace({backup, backup_flush, sound[0], sound[1], sound[2], sound[3]},
                                   "/g"),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace kv
