// The file protocols where POSIX gives names more shapes: hard and symbolic
// links under temporary names and log names, data files that are links,
// files frozen with chmod a-w, and the owner and mode a made file takes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "platform/errors.h"
#include "safeguards/backup_lists.h"
#include "support/tool_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using testing::Bytes;
using testing::GameDir;
using testing::ToolRun;

// The "?" run lets start-up make its own writes, so bytes read afterwards differ later only
// through the run under test. The ASSERT leaves this helper alone: a caller goes on even when
// settling failed.
void WriteSettledGame(GameDir& dir) {
  dir.WriteBlankGame();
  ToolRun settle(dir);
  ASSERT_EQ(settle.Run({"?"}), 0);
}

// `layout`'s file grown by three records of 0x55, and what its trim leaves.
struct Grown {
  Bytes trimmed;
  Bytes grown;
};

// The bytes are read before the file grows, so `trimmed` is what a correct trim must restore.
// `name` may be a path below the game directory, while `layout` gives only the record size.
Grown Grow(const GameDir& dir, const std::string& name, const DataFileLayout& layout) {
  Grown file{dir.ReadFile(name), {}};
  file.grown = file.trimmed;
  // Whole records are added, so the file holds more records than it should and not a broken one.
  // With the 126 bytes of a KVDATA.DAT record, that is 378 bytes.
  file.grown.insert(file.grown.end(), 3 * layout.record_size, 0x55);
  dir.WriteFile(name, file.grown);
  return file;
}

struct stat StatOf(const GameDir& dir, const std::string& name) {
  struct stat st {};
  // lstat reports on the name itself and not on what a link leads to. If it fails, the test is
  // marked failed and the caller gets a zeroed struct.
  EXPECT_EQ(::lstat(dir.PathOf(name).c_str(), &st), 0) << name;
  return st;
}

TEST(FileProtocolPosix, ALinkUnderATemporaryNameIsRemovedNotFollowed) {
  struct Case {
    const char* what;
    const DataFileLayout* made;  // the file whose temporary name is a link
    const char* linked;        // the data file the link leads to
    bool hard;
  };
  const Case cases[] = {
      {"KVDATA.NEW a hard link to KVDATA.DAT", &kMainFile, "KVDATA.DAT", true},
      {"KVDATA.NEW a symbolic link to KVDATA.DAT", &kMainFile, "KVDATA.DAT", false},
      {"XENOS.NEW a symbolic link to VESSELS.DAT", &kXenosFile, "VESSELS.DAT", false},
      {"XENOS.NEW a hard link to VESSELS.DAT", &kXenosFile, "VESSELS.DAT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    WriteSettledGame(dir);
    // The main file is grown and trimmed by -B. The trader file is removed instead, so that -L has
    // to make it through its temporary name.
    const bool trims = c.made == &kMainFile;
    Grown main_file = trims ? Grow(dir, kMainFile.name, kMainFile) : Grown{};
    if (!trims) dir.Remove(c.made->name);
    // Read after any growth, so in the trim cases this holds the grown bytes, and the check below
    // uses `trimmed` instead.
    const Bytes linked = dir.ReadFile(c.linked);
    if (c.hard) {
      fs::create_hard_link(dir.PathOf(c.linked), dir.PathOf(c.made->temporary_name));
    } else {
      // The target is a bare name, which resolves from the directory the link stands in, here the
      // game directory.
      fs::create_symlink(c.linked, dir.PathOf(c.made->temporary_name));
    }
    ToolRun run(dir);
    EXPECT_EQ(run.Run({trims ? "-B" : "-L"}), 0);
    EXPECT_FALSE(dir.Exists(c.made->temporary_name));
    // Writing through the link would put the new file's bytes into VESSELS.DAT, which has to keep
    // its own. In the trim cases the linked file is the trimmed one.
    EXPECT_EQ(dir.ReadFile(c.linked), trims ? main_file.trimmed : linked);
    // Had the hard link been reused and renamed into place, the made file would still share its
    // storage with the linked file and count 2 links.
    EXPECT_EQ(StatOf(dir, c.made->name).st_nlink, 1u);
    // symlink_status does not follow links, so a symbolic link renamed to the data file's name
    // would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.PathOf(c.made->name))));
    if (!trims) { EXPECT_EQ(dir.ReadFile(c.made->name), Bytes(c.made->ExpectedSize(), 0)); }
  }
}

TEST(FileProtocolPosix, ALogThatIsAGameFileByAnotherNameIsRefused) {
  struct Case {
    const char* what;
    const char* log;
    const char* game_file;
    bool hard;
    std::vector<std::string> more;
  };
  const Case cases[] = {
      {"a symbolic link to KVDATA.DAT", "run.log", "KVDATA.DAT", false, {"-D"}},
      {"a hard link to KVDATA.DAT", "run.log", "KVDATA.DAT", true, {"-D"}},
      {"a hard link to XENOS.DAT, under -R", "x.log", "XENOS.DAT", true, {"-R", "-L"}},
      {"a link to a stale trim copy", "new.log", "KVDATA.NEW", false, {"-D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    WriteSettledGame(dir);
    // A settled game has no KVDATA.NEW, so ten filler bytes stand in for the stale copy. The real
    // data files keep their contents.
    if (!dir.Exists(c.game_file)) dir.WriteFile(c.game_file, Bytes(10, 3));
    if (c.hard) {
      fs::create_hard_link(dir.PathOf(c.game_file), dir.PathOf(c.log));
    } else {
      fs::create_symlink(c.game_file, dir.PathOf(c.log));
    }
    const Bytes game_file = dir.ReadFile(c.game_file);
    std::vector<std::string> arguments = {std::string("-O") + c.log};
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    ToolRun run(dir);
    // A refused log name does not stop the run: the remaining switches are carried out and it ends
    // with 0.
    EXPECT_EQ(run.Run(arguments), 0);
    std::vector<std::string> lines = run.ReportLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::string("Invalid filename for log: ") + c.log);
    EXPECT_EQ(dir.ReadFile(c.game_file), game_file);
  }
}

// Root may open a file whatever its write bits say, so the refusal cannot rest on a failed open
// alone. The mode has to count as well.
TEST(FileProtocolPosix, AFileWithoutWriteBitsIsReadOnlyForEveryRunner) {
  struct Case {
    const DataFileLayout* layout;
    const char* argument;
    int exit_code;
    const char* shown;
  };
  const Case cases[] = {
      {&kXenosFile, "-L", kAccessDenied, ""},
      {&kVashtariFile, "-F", kAccessDenied, ""},
      {&kMainFile, "-A", kAccessDenied, "The file KVDATA.DAT is not located in the current subdir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout->name);
    GameDir dir;
    WriteSettledGame(dir);
    const Bytes before = dir.ReadFile(c.layout->name);
    ASSERT_EQ(::chmod(dir.PathOf(c.layout->name).c_str(), 0444), 0);
    ToolRun run(dir);
    EXPECT_EQ(run.Run({c.argument}), c.exit_code);
    if (*c.shown != '\0') {
      EXPECT_NE(run.console().Text().find(c.shown), std::string::npos);
    }
    EXPECT_EQ(dir.ReadFile(c.layout->name), before);
    // The mask drops the file type and keeps the permission and set-id bits, so a run that lifted
    // the freeze and left it off would show.
    EXPECT_EQ(StatOf(dir, c.layout->name).st_mode & 07777, 0444u);
  }
}

TEST(FileProtocolPosix, ADataFileThatIsASymbolicLinkIsTrimmedWhereItPoints) {
  for (bool absolute : {false, true}) {
    SCOPED_TRACE(absolute ? "absolute link" : "relative link");
    GameDir dir;
    WriteSettledGame(dir);
    fs::create_directory(dir.PathOf("store"));
    fs::rename(dir.PathOf(kMainFile.name), dir.PathOf("store/KVDATA.DAT"));
    const std::string target = absolute ? dir.PathOf("store/KVDATA.DAT") : "store/KVDATA.DAT";
    fs::create_symlink(target, dir.PathOf(kMainFile.name));
    Grown main_file = Grow(dir, "store/KVDATA.DAT", kMainFile);
    ToolRun run(dir);
    EXPECT_EQ(run.Run({"-B"}), 0);
    // A trim that renamed its copy over KVDATA.DAT would turn the link into a regular file and
    // leave the grown one in the store.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.PathOf(kMainFile.name))));
    EXPECT_EQ(fs::read_symlink(dir.PathOf(kMainFile.name)).string(), target);
    EXPECT_EQ(dir.ReadFile("store/KVDATA.DAT"), main_file.trimmed);
    EXPECT_FALSE(dir.Exists("KVDATA.NEW"));
    // The temporary copy may be made beside the link or beside its target, so both places are
    // checked for leftovers.
    EXPECT_FALSE(dir.Exists("store/KVDATA.NEW"));
  }
}

TEST(FileProtocolPosix, ASymbolicLinkToADataFileIsBackedUpBeforeItsTargetIsTrimmed) {
  GameDir dir;
  WriteSettledGame(dir);
  fs::create_directory(dir.PathOf("store"));
  fs::rename(dir.PathOf(kMainFile.name), dir.PathOf("store/KVDATA.DAT"));
  fs::create_symlink("store/KVDATA.DAT", dir.PathOf(kMainFile.name));
  Grown main_file = Grow(dir, "store/KVDATA.DAT", kMainFile);
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-K", "-B"}), 0);
  EXPECT_EQ(dir.ReadFile("store/KVDATA.DAT"), main_file.trimmed);
  std::vector<std::string> backups;
  // The search goes into subfolders because backups are not kept directly in the top folder. The
  // list of sums stands among them and is not a backup, so it is skipped.
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(dir.PathOf("kvmedic-backup"))) {
    if (entry.is_regular_file() && entry.path().filename() != kSumsListName) {
      backups.push_back(entry.path().string());
    }
  }
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(fs::path(backups[0]).filename(), kMainFile.name);
  // ReadFile takes names relative to the game directory, so its path and one slash are cut off:
  // with "/tmp/g", seven characters go. Finding the grown bytes proves the copy was taken before
  // the trim.
  EXPECT_EQ(dir.ReadFile(backups[0].substr(dir.path().size() + 1)), main_file.grown);
}

// The owner, group and mode a file ends with: those of the file it replaces
// (the trim), or of KVDATA.DAT (a trader file made where none was). As root
// the owner is given too; another runner cannot give it, and keeps going.
TEST(FileProtocolPosix, AMadeFileTakesTheOwnerAndModeItShould) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* argument;
    const DataFileLayout* made;
    mode_t main_mode;
    mode_t made_mode;  // before the run, of a file that is trimmed
  };
  const Case cases[] = {
      {"-B", &kMainFile, 0640, 0640},
      {"-B", &kShipFile, 0600, 0604},
      {"-L", &kXenosFile, 0660, 0},
      {"-F", &kVashtariFile, 02664, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made->name);
    GameDir dir;
    WriteSettledGame(dir);
    const bool trims = std::string(c.argument) == "-B";
    if (trims) {
      Grow(dir, c.made->name, *c.made);
    } else {
      dir.Remove(c.made->name);
    }
    // A second owner, named or not: the board's user. The modes come after
    // it, since a change of owner clears the set-id bits.
    if (root) {
      ASSERT_EQ(::chown(dir.PathOf(kMainFile.name).c_str(), 4242, 4343), 0);
      if (trims) { ASSERT_EQ(::chown(dir.PathOf(c.made->name).c_str(), 4242, 4343), 0); }
    }
    ASSERT_EQ(::chmod(dir.PathOf(kMainFile.name).c_str(), c.main_mode), 0);
    if (trims) { ASSERT_EQ(::chmod(dir.PathOf(c.made->name).c_str(), c.made_mode), 0); }
    ToolRun run(dir);
    EXPECT_EQ(run.Run({c.argument}), 0);
    struct stat made = StatOf(dir, c.made->name);
    EXPECT_EQ(static_cast<std::uint64_t>(made.st_size), c.made->ExpectedSize());
    // A trader file made by -F beside a KVDATA.DAT of 02664 must end with 02664, set-group-id bit
    // included, whatever the umask would have left.
    EXPECT_EQ(made.st_mode & 07777, trims ? c.made_mode : c.main_mode);
    EXPECT_EQ(made.st_uid, root ? 4242u : ::geteuid());
    // Checked for root alone, since the group of a file made by another runner can depend on the
    // directory it is in.
    if (root) { EXPECT_EQ(made.st_gid, 4343u); }
  }
}

}  // namespace
}  // namespace kv
