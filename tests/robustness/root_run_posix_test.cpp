// The built tool run by root, as a nightly job runs it, in a game directory
// that the game's own user may write: whatever that user plants there, the
// run changes nothing outside the game that the user could not change.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "database/game_files.h"
#include "output/log.h"
#include "support/damaged_universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using testing::Output;
using testing::RunProcess;
using testing::ToolBinary;

// What a name in a tree is: its kind, owner, group, mode, and its bytes or
// where it links to. Two snapshots are equal when nothing in the tree was
// made, removed, written, moved or given other rights.
struct Entry {
  unsigned type = 0;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::string content;

  friend bool operator==(const Entry&, const Entry&) = default;
};
using Snapshot = std::map<std::string, Entry>;

Entry EntryOf(const fs::path& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) ADD_FAILURE() << "cannot look at " << path;
  Entry entry{status.st_mode & S_IFMT, status.st_uid, status.st_gid, status.st_mode & 07777, ""};
  if (S_ISLNK(status.st_mode)) {
    entry.content = fs::read_symlink(path).string();
  } else if (S_ISREG(status.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    entry.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return entry;
}

Snapshot SnapshotOf(const std::string& root) {
  Snapshot snapshot{{".", EntryOf(root)}};
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    snapshot[fs::relative(item.path(), root).string()] = EntryOf(item.path());
  }
  return snapshot;
}

// The names of a snapshot, for a message.
std::string NamesOf(const Snapshot& snapshot) {
  std::string names;
  for (const auto& [name, entry] : snapshot) names += name + " ";
  return names;
}

// Runs a command of the system's user tools quietly: its exit code.
int RunQuietly(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The game's user of these tests, made for them and removed after them, with
// a group of its own.
class RootRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) {
      skip_reason_ = "these runs need root, and this test runs as uid " +
                     std::to_string(::geteuid());
      return;
    }
    user_ = "kvbbs" + std::to_string(::getpid());
    // Other tests may change the user files meanwhile: useradd then finds
    // them locked and fails, and a moment later succeeds.
    int code = -1;
    for (int attempt = 0; attempt < 20 && code != 0; ++attempt) {
      code = RunQuietly("useradd -M -U -s /usr/sbin/nologin " + user_);
      if (code != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const passwd* entry = code == 0 ? ::getpwnam(user_.c_str()) : nullptr;
    if (entry == nullptr) {
      skip_reason_ = "useradd cannot make a second user on this machine (exit code " +
                     std::to_string(code) + ")";
      user_.clear();
      return;
    }
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
  }

  static void TearDownTestSuite() {
    if (user_.empty()) return;
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (RunQuietly("userdel " + user_) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    RunQuietly("groupdel " + user_);  // where userdel leaves the group
    user_.clear();
  }

  void SetUp() override {
    if (user_.empty()) GTEST_SKIP() << skip_reason_;
  }

  // Gives `path` and everything in it to `uid` and `gid`, links included.
  static void GiveTree(const std::string& path, uid_t uid, gid_t gid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
    for (const auto& item : fs::recursive_directory_iterator(path)) {
      ASSERT_EQ(::lchown(item.path().c_str(), uid, gid), 0) << item.path();
    }
  }

  // A link at `name` in `dir` to `target`, made by `uid` as far as anyone
  // can tell.
  static void PlantLink(const GameDir& dir, const std::string& name, const std::string& target,
                        uid_t uid, gid_t gid) {
    fs::create_symlink(target, dir.PathOf(name));
    ASSERT_EQ(::lchown(dir.PathOf(name).c_str(), uid, gid), 0);
  }

  // A damaged game in `dir`: the game's user's own directory (bbs:bbs 2775)
  // or root's, shared with the game's group (root:bbs 2775).
  enum class Owner { kGameUser, kRootShared };
  void WriteGame(const GameDir& dir, Owner owner) {
    for (const auto& [name, bytes] : testing::DamagedFiles()) dir.WriteFile(name, bytes);
    if (owner == Owner::kGameUser) {
      GiveTree(dir.path(), uid_, gid_);
    } else {
      ASSERT_EQ(::chown(dir.path().c_str(), 0, gid_), 0);
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
  }

  static std::string user_;
  static std::string skip_reason_;
  static uid_t uid_;
  static gid_t gid_;
};

std::string RootRun::user_;
std::string RootRun::skip_reason_;
uid_t RootRun::uid_ = 0;
gid_t RootRun::gid_ = 0;

// The reproductions: what the game's user plants, and how a run as the
// owner of its directory ends with it, where it fails as that user would.
struct Reproduction {
  const char* name;
  const char* link;       // the name the game's user puts in the game's directory
  bool to_folder;         // at a folder of root's that holds a backup folder whose
                          // KVDATA.DAT only root may read; else at that file itself
  std::size_t file_size;  // of that file; 214 452 is a damaged KVDATA.DAT
  std::vector<std::string> arguments;
  int exit_as_owner;
  const char* shown_as_owner;  // what that run shows or gives as its error
};

const Reproduction kReproductions[] = {
    {"KVDATA.DAT linked to a root-only file, -K -A", "KVDATA.DAT", false, 214452, {"-K", "-A"},
     5, "The file KVDATA.DAT is not located in the current subdir"},
    {"KVDATA.DAT linked to a 236-byte root-only file, a bare run", "KVDATA.DAT", false, 236, {},
     5, "The file KVDATA.DAT is not located in the current subdir"},
    {"kvmedic-backup linked to a folder of root's, -K -A", "kvmedic-backup", true, 0,
     {"-K", "-A"}, 5, "While creating kvmedic-backup/"},
    {"KVDATA.DAT linked to a root-only file, -R -A", "KVDATA.DAT", false, 214452, {"-R", "-A"},
     5, "The file KVDATA.DAT is not located in the current subdir"},
    {"the log linked to a root-only file, -Orun.log -D", "run.log", false, 236,
     {"-Orun.log", "-D"}, 0, "Invalid filename for log: run.log"},
    // Restored as root, the root-only copy would become the game user's.
    {"kvmedic-backup linked to a folder of root's, -U", "kvmedic-backup", true, 214452, {"-U"}, 5,
     "While opening kvmedic-backup/20260101-000000/KVDATA.DAT"},
};

TEST_F(RootRun, APlantedLinkChangesNothingOutsideTheGame) {
  for (const Reproduction& c : kReproductions) {
    for (Owner owner : {Owner::kGameUser, Owner::kRootShared}) {
      const std::string label = std::string(c.name) +
                                (owner == Owner::kGameUser ? ", in bbs:bbs 2775"
                                                           : ", in root:bbs 2775");
      GameDir game;
      WriteGame(game, owner);
      // Root's: a folder that anyone may search, and in it a file that only
      // root may read or write.
      GameDir outside;
      ASSERT_EQ(::chmod(outside.path().c_str(), 0755), 0);
      Bytes secret = game.ReadFile(kMainFile.name);
      secret.resize(c.file_size, 0x5a);
      outside.WriteFile("secret", secret);
      ASSERT_EQ(::chmod(outside.PathOf("secret").c_str(), 0600), 0);
      fs::create_directories(outside.PathOf("folder/20260101-000000"));
      outside.WriteFile("folder/20260101-000000/KVDATA.DAT", secret);
      ASSERT_EQ(::chmod(outside.PathOf("folder/20260101-000000/KVDATA.DAT").c_str(), 0600), 0);
      if (std::string(c.link) == kMainFile.name) {
        fs::rename(game.PathOf(kMainFile.name), game.PathOf("KVDATA.real"));
      }
      PlantLink(game, c.link, outside.PathOf(c.to_folder ? "folder" : "secret"), uid_, gid_);
      const Snapshot outside_before = SnapshotOf(outside.path());
      const Snapshot game_before = SnapshotOf(game.path());

      auto result = RunProcess(game.path(), ToolBinary(), c.arguments, Output::kPipe);
      const std::string shown = result.out + result.err;

      EXPECT_EQ(SnapshotOf(outside.path()), outside_before) << label << "\n" << shown;
      if (owner == Owner::kGameUser) {
        EXPECT_EQ(result.exit_code, c.exit_as_owner) << label << "\n" << shown;
        EXPECT_NE(shown.find(c.shown_as_owner), std::string::npos) << label << "\n" << shown;
        // Whatever the run made or changed in the game's directory is the
        // game's user's.
        for (const auto& [name, entry] : SnapshotOf(game.path())) {
          EXPECT_EQ(entry.owner, uid_) << label << ": " << name;
        }
      } else {
        EXPECT_EQ(result.exit_code, kAccessDenied) << label << "\n" << shown;
        EXPECT_EQ(result.out, "") << label;
        EXPECT_EQ(result.err, std::string("Stopped before any change: ") + c.link +
                                  " is a link of user " + user_ + " (" + std::to_string(uid_) +
                                  ") in a folder that others may write, and a run as root"
                                  " follows only root's links there\n")
            << label;
        const Snapshot game_after = SnapshotOf(game.path());
        EXPECT_EQ(game_after, game_before)
            << label << ": " << NamesOf(game_before) << "/ " << NamesOf(game_after);
      }
    }
  }
}

// A link that leads where the game's user may write stays usable: the game's
// user's own (in its directory), or root's (in root's).
TEST_F(RootRun, ALegitimateLinkStillWorks) {
  struct Case {
    const char* name;
    bool users_directory;  // the game directory is the game's user's; else root's 0755
  };
  const Case cases[] = {
      {"the game's user's link, in its own directory", true},
      {"root's link, in root's own directory", false},
  };
  for (const Case& c : cases) {
    GameDir game;
    WriteGame(game, Owner::kGameUser);
    if (!c.users_directory) {
      GiveTree(game.path(), 0, 0);
      ASSERT_EQ(::chmod(game.path().c_str(), 0755), 0);
    }
    // The game's user's folder on "another disk", with the real file.
    GameDir other;
    const Bytes main = game.ReadFile(kMainFile.name);
    other.WriteFile(kMainFile.name, main);
    GiveTree(other.path(), uid_, gid_);
    fs::remove(game.PathOf(kMainFile.name));
    const uid_t link_owner = c.users_directory ? uid_ : 0;
    PlantLink(game, kMainFile.name, other.PathOf(kMainFile.name), link_owner,
              c.users_directory ? gid_ : 0);

    auto result = RunProcess(game.path(), ToolBinary(), {"-A"}, Output::kPipe);
    EXPECT_EQ(result.exit_code, 0) << c.name << "\n" << result.out << result.err;
    EXPECT_NE(other.ReadFile(kMainFile.name), main) << c.name << ": nothing was mended";
    EXPECT_TRUE(fs::is_symlink(game.PathOf(kMainFile.name))) << c.name;
    EXPECT_EQ(EntryOf(other.PathOf(kMainFile.name)).owner, uid_) << c.name;
  }
}

// The nightly job: root runs -K -A with a log in the game's directory and one
// in a folder only root may enter. Every file and folder in the game's
// directory is the game's user's afterwards, the data files keep their mode,
// and the log outside, which the game's user could not have opened, is
// root's and holds the run's lines.
TEST_F(RootRun, TheNightlyRunLeavesEveryFileTheGameUsers) {
  GameDir game;
  WriteGame(game, Owner::kGameUser);
  for (const DataFileLayout* layout : kDataFiles) {
    ASSERT_EQ(::chmod(game.PathOf(layout->name).c_str(), 0640), 0);
  }
  // Root's, 0700. Its path holds no dash: a switch letter after one, as in
  // a random folder name, would be a switch of the run.
  const fs::path outside =
      fs::temp_directory_path() / ("kvmedicnightly" + std::to_string(::getpid()));
  fs::remove_all(outside);
  ASSERT_TRUE(fs::create_directory(outside));
  ASSERT_EQ(::chmod(outside.c_str(), 0700), 0);
  struct RemoveAfter {
    fs::path path;
    ~RemoveAfter() { fs::remove_all(path); }
  } remove_after{outside};
  const std::string nightly = (outside / "nightly.log").string();

  auto result = RunProcess(game.path(), ToolBinary(), {"-K", "-A", "-Orun.log", "-O" + nightly},
                           Output::kPipe);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;

  const Snapshot after = SnapshotOf(game.path());
  ASSERT_TRUE(after.count("kvmedic-backup")) << NamesOf(after);
  ASSERT_TRUE(after.count("run.log")) << NamesOf(after);
  int backups = 0;
  for (const auto& [name, entry] : after) {
    EXPECT_EQ(entry.owner, uid_) << name;
    EXPECT_EQ(entry.group, gid_) << name;
    const std::string last = fs::path(name).filename().string();
    if (IsDataFileName(last)) {
      EXPECT_EQ(entry.mode, 0640u) << name;
    }
    if (name.rfind("kvmedic-backup/", 0) == 0 && IsDataFileName(last)) ++backups;
  }
  EXPECT_GT(backups, 0) << NamesOf(after);
  const Entry log = EntryOf(nightly);
  EXPECT_EQ(log.owner, 0u);
  EXPECT_EQ(log.content.rfind(std::string(kLogBanner) + "\r\n", 0), 0u) << log.content;
  EXPECT_NE(log.content.find("\r\nLOG-> "), std::string::npos) << log.content;
}

}  // namespace
}  // namespace kv
