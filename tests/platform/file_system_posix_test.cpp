/*
 * These tests run PosixFileSystem on real files. Each one puts files, folders and links straight
 * into a GameDir, calls a file system rooted there, and then checks both the status that came back
 * and what the directory now holds, read without going through that file system. Expectations are
 * written as error numbers, with the status's action, words and cause checked where those matter.
 * Two tests fork, because they change the user or the limits of a whole process; the child reports
 * through its exit code, since a failed expectation there would not reach the parent's test run.
 */
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "platform/errors.h"
#include "support/game_dir.h"
#include "support/status_testing.h"
#include "support/process_run.h"
#include "support/small_tmpfs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using testing::Bytes;
using testing::GameDir;
using testing::UserCanReach;

// Uses lstat, so a link is described itself and not its target. A failure is recorded against the
// test but does not stop it, and the caller then gets an all-zero struct.
struct stat StatOf(const GameDir& dir, const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::lstat(dir.PathOf(name).c_str(), &st), 0) << name;
  return st;
}

// The number depends on the operation as well as on errno: EINVAL is 5 from an open, 100 from a
// read and 101 from a write.
TEST(ErrorNumberOf, FollowsTheTable) {
  struct Case {
    int error;
    Operation operation;
    int number;
  };
  const Case cases[] = {
      {ENOENT, Operation::kOpen, 2},       {ENOTDIR, Operation::kOpen, 3},
      {ENAMETOOLONG, Operation::kOpen, 3}, {ELOOP, Operation::kOpen, 3},
      {EMFILE, Operation::kOpen, 4},       {ENFILE, Operation::kOpen, 4},
      {EACCES, Operation::kOpen, 5},       {EPERM, Operation::kOpen, 5},
      {EROFS, Operation::kOpen, 5},        {EISDIR, Operation::kOpen, 5},
      {ETXTBSY, Operation::kOpen, 5},      {EBUSY, Operation::kOpen, 5},
      {ENOSPC, Operation::kWrite, 101},    {EDQUOT, Operation::kWrite, 101},
      {EFBIG, Operation::kWrite, 101},     {EIO, Operation::kWrite, 101},
      {EINVAL, Operation::kOpen, 5},       {EINVAL, Operation::kRead, 100},
      {EINVAL, Operation::kWrite, 101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberOf(c.error, c.operation), c.number) << c.error;
  }
}

// The disk must tell case apart, as three spellings of one name lie side by side here. An exact
// match wins even when other spellings are there.
TEST(PosixFileSystem, FindsAFileByExactNameThenIgnoringCase) {
  GameDir dir;
  PosixFileSystem files(dir.path());
  EXPECT_EQ(files.Find("KVDATA.DAT").result, Lookup::Result::kNotThere);
  dir.WriteFile("kvdata.DAT", Bytes{1});
  dir.WriteFile("KvData.dat", Bytes{2});
  // Capitals sort before small letters in byte order, so KvData.dat comes ahead of kvdata.DAT
  // although it was made later.
  EXPECT_EQ(files.Find("KVDATA.DAT").name, "KvData.dat");  // first in sorted order
  dir.WriteFile("KVDATA.DAT", Bytes{3});
  EXPECT_EQ(files.Find("KVDATA.DAT").name, "KVDATA.DAT");
}

// A caller may take kNotThere as proof that the name is free, so a failure of any other kind has
// to come back as kCouldNotTell with its error. Only that result carries a status other than 0.
TEST(PosixFileSystem, ALookupSaysNotThereOnlyWhenTheSystemSaysSo) {
  GameDir dir;
  dir.WriteFile("plain", Bytes{1});
  dir.WriteFile("vashtari.dat", Bytes{2});
  // The target "gone" is never made, so a lookup that followed the link would miss it.
  fs::create_symlink("gone", dir.PathOf("dangling"));
  PosixFileSystem files(dir.path());
  struct Case {
    const char* name;
    Lookup::Result result;
    const char* found;
    int error;
  };
  const Case cases[] = {
      {"missing", Lookup::Result::kNotThere, "", 0},
      {"missing/inside", Lookup::Result::kNotThere, "", 0},
      // A path through a file: the stat fails, but not with "no such name".
      {"plain/inside", Lookup::Result::kCouldNotTell, "", kBadPath},
      {"dangling", Lookup::Result::kFound, "dangling", 0},  // the link itself
      {"VASHTARI.DAT", Lookup::Result::kFound, "vashtari.dat", 0},
      {"PLAIN/inside", Lookup::Result::kNotThere, "", 0},  // folders keep their case
  };
  for (const Case& c : cases) {
    Lookup found = files.Find(c.name);
    EXPECT_EQ(found.result, c.result) << c.name;
    // The name found is the spelling on the disk, and it is empty for both of the other results.
    EXPECT_EQ(found.name, c.found) << c.name;
    EXPECT_EQ(found.status, c.error) << c.name;
  }
}

TEST(PosixFileSystem, ALookupThatCannotListTheDirectoryCouldNotTell) {
  GameDir dir;
  // A game directory that may be searched but not listed, looked at by a
  // user other than root (root may list any directory).
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  // The umask may take bits away from the mode given to mkdir, so the chmod below sets it again
  // exactly. 0311 lets the owner write and search but lets nobody list.
  ASSERT_EQ(::mkdir(dir.PathOf("game").c_str(), 0311), 0);
  dir.WriteFile("game/vashtari.dat", Bytes{2});
  ASSERT_EQ(::chmod(dir.PathOf("game").c_str(), 0311), 0);
  // Root has to become uid 65534 for the refusal to happen, and that user must be able to search
  // every folder on the way to the game directory. Where it cannot, the lookup would fail for
  // another reason, so the test is skipped.
  if (::geteuid() == 0 && !UserCanReach(65534, 65534, dir.PathOf("game"))) {
    GTEST_SKIP() << "nobody (uid 65534) cannot reach " << dir.path() << " on this machine";
  }
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the uid is no longer root, setgid would be refused.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(9);
    PosixFileSystem files(dir.PathOf("game"));
    Lookup listed = files.Find("VASHTARI.DAT");  // only a listing finds it
    Lookup exact = files.Find("vashtari.dat");   // the stat answers
    // Each check owns one bit, so a single exit code names all the checks that failed: 6 would
    // mean a wrong number (2) and no words (4).
    int failures = 0;
    if (listed.result != Lookup::Result::kCouldNotTell) failures |= 1;
    if (listed.status != kAccessDenied) failures |= 2;
    if (listed.status.words().empty()) failures |= 4;
    if (listed.status.action() != "looking up VASHTARI.DAT") failures |= 16;
    if (!exact.found()) failures |= 8;
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code to read, so this is asserted before the code is
  // looked at.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: not could-not-tell, 2: not 5, 4: no words, 8: exact lost, 16: not named";
  ::chmod(dir.PathOf("game").c_str(), 0755);
}

// Any kind of entry counts as taken: a file, a folder, a link, a link to nothing or a second hard
// link. Creating must neither empty what is there nor write through a link.
TEST(PosixFileSystem, CreateNewRefusesEveryNameThatIsThere) {
  GameDir dir;
  dir.WriteFile("KVDATA.DAT", Bytes(4, 9));
  ASSERT_EQ(::mkdir(dir.PathOf("folder").c_str(), 0755), 0);
  fs::create_symlink("KVDATA.DAT", dir.PathOf("link"));
  fs::create_symlink("made-through-the-link", dir.PathOf("dangling"));
  fs::create_hard_link(dir.PathOf("KVDATA.DAT"), dir.PathOf("hard"));
  PosixFileSystem files(dir.path());
  for (const char* name : {"KVDATA.DAT", "folder", "link", "dangling", "hard"}) {
    std::unique_ptr<File> file;
    const Status made = files.CreateNew(name, &file);
    EXPECT_EQ(made, kAccessDenied) << name;
    EXPECT_EQ(made.action(), std::string("creating ") + name);
    EXPECT_EQ(file, nullptr) << name;
    // Its own hint: the name is there, not read-only.
    EXPECT_EQ(made.cause(), FailureCause::kNameExists) << name;
  }
  EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), Bytes(4, 9));
  // An ordinary creating open follows a dangling link and makes its target, so a target appearing
  // here would show that the link had been followed.
  EXPECT_FALSE(dir.Exists("made-through-the-link"));
  std::unique_ptr<File> made;
  EXPECT_EQ(files.CreateNew("folder/new", &made), 0);
  // One link means that the new file has this name only, with no second hard link left over from
  // making it.
  EXPECT_EQ(StatOf(dir, "folder/new").st_nlink, 1u);
}

// A plain rename would silently replace the target. A dangling link counts as taken too, although
// nothing lies behind it.
TEST(PosixFileSystem, RenameNoReplaceNeverReplaces) {
  GameDir dir;
  dir.WriteFile("new", Bytes{1});
  dir.WriteFile("taken", Bytes{2});
  fs::create_symlink("gone", dir.PathOf("dangling"));
  PosixFileSystem files(dir.path());
  const Status taken = files.RenameNoReplace("new", "taken");
  EXPECT_EQ(taken, kAccessDenied);
  EXPECT_EQ(taken.action(), "renaming new to taken");
  EXPECT_EQ(taken.cause(), FailureCause::kNameExists);
  EXPECT_EQ(files.RenameNoReplace("new", "dangling"), kAccessDenied);
  // Both refusals must leave the source in place, as the later rename to "free" still needs it.
  EXPECT_EQ(dir.ReadFile("new"), Bytes{1});
  EXPECT_EQ(dir.ReadFile("taken"), Bytes{2});
  EXPECT_EQ(files.RenameNoReplace("new", "free"), 0);
  EXPECT_FALSE(dir.Exists("new"));
  EXPECT_EQ(dir.ReadFile("free"), Bytes{1});
  // The source went away with the successful rename, so this failure is about the old name and has
  // the cause kNameGone, not kNameExists.
  const Status gone = files.RenameNoReplace("new", "other");
  EXPECT_EQ(gone, kFileNotFound);
  EXPECT_EQ(gone.cause(), FailureCause::kNameGone);
}

TEST(PosixFileSystem, AShortWriteOnAFullDiskIsNoSpaceLeft) {
  GameDir dir;
  ASSERT_EQ(::mkdir(dir.PathOf("disk").c_str(), 0755), 0);
  testing::SmallTmpfs disk(dir.PathOf("disk"), 64);
  // Mounting needs rights that the runner may not have, so a refusal skips the test and does not
  // fail it.
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted: " << disk.refusal();
  PosixFileSystem files(dir.PathOf("disk"));
  std::unique_ptr<File> file;
  ASSERT_EQ(files.CreateNew("big", &file), 0);
  // One call for more than the disk holds: the system writes what fits and
  // says nothing more.
  const Bytes block(100 * 1024, 7);
  // A short write returns a count and no error, so the ENOSPC words expected below cannot come
  // from the errno of that first call.
  const Status written = file->WriteAt(0, block);
  EXPECT_EQ(written, kWriteError);
  EXPECT_EQ(written.What(), std::string("writing big: ") + std::strerror(ENOSPC));
  EXPECT_EQ(written.cause(), FailureCause::kNoRoom);
}

TEST(PosixFileSystem, AShortWriteWithRoomLeftHasNoWords) {
  // A file size limit cuts a write short with room left on the disk.
  GameDir dir;
  // The size limit holds for the whole process, and a lowered hard limit cannot be raised again
  // without privilege, so it is set in a child. Without ignoring SIGXFSZ, a write starting at the
  // limit would end the child by that signal.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(9);
    PosixFileSystem files(dir.path());
    std::unique_ptr<File> file;
    if (!files.CreateNew("big", &file).ok()) ::_exit(8);
    // Asks for 8192 bytes where 4096 may be written, so half of the block fits and the call comes
    // back short.
    const Status written = file->WriteAt(0, Bytes(8192, 7));
    // The exit codes tell the steps apart: 9 the limit, 8 the creation, 1 a wrong number, 2 words
    // added to the bare operation.
    if (written != kWriteError) ::_exit(1);
    ::_exit(written.What() == "writing big" ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixFileSystem, AFileNobodyMayWriteIsNotOpenedForUpdate) {
  GameDir dir;
  PosixFileSystem files(dir.path());
  struct Case {
    mode_t mode;
    int number;
  };
  // Root may write any file; a file without a single write bit is frozen
  // on purpose and stays so, whoever runs the tool.
  const Case cases[] = {{0444, kAccessDenied}, {0000, kAccessDenied}, {0644, kNoError},
                        {0464, ::geteuid() == 0 ? kNoError : kAccessDenied}};
  // Each case makes its own file and gives it back a writable mode before removing it, so no mode
  // carries over to the next.
  for (const Case& c : cases) {
    dir.WriteFile("f", Bytes{1});
    ASSERT_EQ(::chmod(dir.PathOf("f").c_str(), c.mode), 0);
    std::unique_ptr<File> file;
    EXPECT_EQ(files.OpenForUpdate("f", &file), c.number) << std::oct << c.mode;
    // The handle is filled exactly when the open succeeds; a refusal leaves it null.
    EXPECT_EQ(file != nullptr, c.number == kNoError) << std::oct << c.mode;
    file.reset();
    ::chmod(dir.PathOf("f").c_str(), 0644);
    dir.Remove("f");
  }
}

// Identity follows symbolic links and sees hard links as one file. "other" holds the same byte as
// KVDATA.DAT, so equal contents must not make two files equal.
TEST(PosixFileSystem, IdentityTellsFilesApartWhateverTheirNames) {
  GameDir dir;
  dir.WriteFile("KVDATA.DAT", Bytes{1});
  dir.WriteFile("other", Bytes{1});
  fs::create_hard_link(dir.PathOf("KVDATA.DAT"), dir.PathOf("hard"));
  fs::create_symlink("KVDATA.DAT", dir.PathOf("link"));
  PosixFileSystem files(dir.path());
  FileIdentity main, hard, link, other;
  ASSERT_EQ(files.Identity("KVDATA.DAT", &main), 0);
  ASSERT_EQ(files.Identity("hard", &hard), 0);
  ASSERT_EQ(files.Identity("link", &link), 0);
  ASSERT_EQ(files.Identity("other", &other), 0);
  EXPECT_EQ(main, hard);
  EXPECT_EQ(main, link);
  EXPECT_FALSE(main == other);
  std::unique_ptr<File> file;
  // An identity taken from an open handle has to match one taken by name, even when the handle was
  // opened through a link.
  ASSERT_EQ(files.OpenForUpdate("link", &file), 0);
  FileIdentity opened;
  ASSERT_EQ(file->Identity(&opened), 0);
  EXPECT_EQ(opened, main);
  EXPECT_EQ(files.Identity("missing", &other), kFileNotFound);
}

// KVDATA.DAT leads to store/inner, whose text KVDATA.DAT is read from store/ and gives
// store/KVDATA.DAT. Read from the game directory instead, it would lead back to the first link and
// go round for ever.
TEST(PosixFileSystem, ResolveLinkFollowsAChainFromEachLinksFolder) {
  GameDir dir;
  ASSERT_EQ(::mkdir(dir.PathOf("store").c_str(), 0755), 0);
  dir.WriteFile("store/KVDATA.DAT", Bytes{1});
  fs::create_symlink("KVDATA.DAT", dir.PathOf("store/inner"));  // relative to store/
  fs::create_symlink("store/inner", dir.PathOf("KVDATA.DAT"));
  fs::create_symlink(dir.PathOf("store/KVDATA.DAT"), dir.PathOf("absolute"));
  fs::create_symlink("loop-b", dir.PathOf("loop-a"));
  fs::create_symlink("loop-a", dir.PathOf("loop-b"));
  fs::create_symlink("gone", dir.PathOf("dangling"));
  PosixFileSystem files(dir.path());
  struct Case {
    const char* name;
    int error;
    std::string target;
  };
  // A link to nothing still resolves to the name it points at, with no error; only a first name
  // that is missing, or a loop, fails. An absolute link gives an absolute path.
  const Case cases[] = {
      {"KVDATA.DAT", 0, "store/KVDATA.DAT"},
      {"absolute", 0, dir.PathOf("store/KVDATA.DAT")},
      {"store/KVDATA.DAT", 0, "store/KVDATA.DAT"},  // no link: itself
      {"dangling", 0, "gone"},
      {"loop-a", kBadPath, ""},
      {"missing", kFileNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string target;
    EXPECT_EQ(files.ResolveLink(c.name, &target), c.error) << c.name;
    if (c.error == 0) { EXPECT_EQ(target, c.target) << c.name; }
  }
}

// The last argument of SetAttributes says whether the modification time is given as well as the
// mode.
TEST(PosixFileSystem, SetAttributesGivesTheModeAndTimeButNeverThroughALink) {
  GameDir dir;
  dir.WriteFile("from", Bytes{1});
  dir.WriteFile("to", Bytes{2});
  // The mode includes the set-group-ID bit, so a copy limited to the nine permission bits would
  // fail; hence also the 07777 masks below.
  ASSERT_EQ(::chmod(dir.PathOf("from").c_str(), 02640), 0);
  fs::create_symlink("from", dir.PathOf("link"));
  PosixFileSystem files(dir.path());
  FileAttributes attributes;
  ASSERT_EQ(files.Attributes("from", &attributes), 0);
  EXPECT_TRUE(attributes.known);
  EXPECT_EQ(attributes.mode, 02640u);
  // A time far in the past, which a file written just now cannot have by chance. The 5 nanoseconds
  // show that the fraction is not dropped.
  attributes.modified_seconds = 1000000000;
  attributes.modified_nanoseconds = 5;
  ASSERT_EQ(files.SetAttributes("to", attributes, false), 0);
  struct stat to = StatOf(dir, "to");
  EXPECT_EQ(to.st_mode & 07777, 02640u);
  EXPECT_NE(to.st_mtim.tv_sec, 1000000000);
  ASSERT_EQ(files.SetAttributes("to", attributes, true), 0);
  to = StatOf(dir, "to");
  EXPECT_EQ(to.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(to.st_mtim.tv_nsec, 5);
  // A link is never followed: its target keeps its mode.
  attributes.mode = 0600;
  EXPECT_EQ(files.SetAttributes("link", attributes, false), kBadPath);
  EXPECT_EQ(StatOf(dir, "from").st_mode & 07777, 02640u);
  EXPECT_EQ(files.Attributes("missing", &attributes), kFileNotFound);
}

TEST(PosixFileSystem, SetAttributesGivesTheOwnerWhereTheRunnerMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "owners can be given only by root";
  GameDir dir;
  dir.WriteFile("to", Bytes{2});
  PosixFileSystem files(dir.path());
  FileAttributes attributes;
  // These attributes are filled in by hand and not read from a file, so they have to be marked as
  // known here.
  attributes.known = true;
  attributes.owner = 4242;  // a second uid and gid, whether named or not
  attributes.group = 4343;
  attributes.mode = 0664;
  ASSERT_EQ(files.SetAttributes("to", attributes, false), 0);
  struct stat to = StatOf(dir, "to");
  EXPECT_EQ(to.st_uid, 4242u);
  EXPECT_EQ(to.st_gid, 4343u);
  EXPECT_EQ(to.st_mode & 07777, 0664u);
}

// The name itself need not exist, since a change may be its creation; a missing folder is what
// fails. Asking must leave nothing behind.
TEST(PosixFileSystem, CheckChangeAsksTheFolderOfTheName) {
  GameDir dir;
  ASSERT_EQ(::mkdir(dir.PathOf("folder").c_str(), 0755), 0);
  PosixFileSystem files(dir.path());
  EXPECT_EQ(files.CheckChange("KVDATA.NEW"), 0);
  EXPECT_EQ(files.CheckChange("folder/KVDATA.DAT"), 0);
  EXPECT_EQ(files.CheckChange("missing/KVDATA.DAT"), kFileNotFound);
  EXPECT_EQ(dir.Exists("KVDATA.NEW"), false);
}

TEST(PosixFileSystem, TruncateCutsAndExtends) {
  GameDir dir;
  dir.WriteFile("f", Bytes{1, 2, 3, 4});
  PosixFileSystem files(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenForUpdate("f", &file), 0);
  EXPECT_EQ(file->Truncate(2), 0);
  EXPECT_EQ(dir.ReadFile("f"), (Bytes{1, 2}));
  // Growing from 2 to 3 bytes gives a zero, not the 3 that was cut off before.
  EXPECT_EQ(file->Truncate(3), 0);
  EXPECT_EQ(dir.ReadFile("f"), (Bytes{1, 2, 0}));
}

// A read fills the whole block or fails. In a file of 10 bytes, 4 bytes from 6 end exactly at the
// end, while 4 from 7 would need an eleventh.
TEST(PosixFileSystem, ReadsAndWritesWholeBlocks) {
  GameDir dir;
  dir.WriteFile("f", Bytes(10, 7));
  PosixFileSystem files(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenForUpdate("f", &file), 0);
  Bytes block(4);
  EXPECT_EQ(file->ReadAt(6, block), 0);
  EXPECT_EQ(file->ReadAt(7, block), kReadError);  // ends short
  EXPECT_EQ(file->ReadAt(10, block), kReadError);  // at the end
  const Bytes data = {1, 2, 3};
  // Covers bytes 2 to 4 only, so the length stays 10 and the bytes on both sides keep their 7s.
  EXPECT_EQ(file->WriteAt(2, data), 0);
  std::uint64_t length = 0;
  EXPECT_EQ(file->Length(&length), 0);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(file->Sync(), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.ReadFile("f"), (Bytes{7, 7, 1, 2, 3, 7, 7, 7, 7, 7}));
}

// A missing folder on the way is reported like a missing file, but a plain file used as a folder
// is a bad path. A folder exists and cannot be opened for writing, so it counts as access denied.
TEST(PosixFileSystem, OpenFailuresCarryTheirNumbers) {
  GameDir dir;
  PosixFileSystem files(dir.path());
  std::unique_ptr<File> file;
  EXPECT_EQ(files.OpenForUpdate("missing", &file), kFileNotFound);
  EXPECT_EQ(files.OpenForUpdate("missing/inside", &file), kFileNotFound);
  dir.WriteFile("plain", Bytes{1});
  EXPECT_EQ(files.OpenForUpdate("plain/inside", &file), kBadPath);
  ASSERT_EQ(::mkdir(dir.PathOf("folder").c_str(), 0755), 0);
  EXPECT_EQ(files.OpenForUpdate("folder", &file), kAccessDenied);
  EXPECT_EQ(file, nullptr);
}

TEST(PosixFileSystem, CreateNewMakesAnEmptyFileAndRenameReplaces) {
  GameDir dir;
  dir.WriteFile("old", Bytes(5, 1));
  PosixFileSystem files(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.CreateNew("new", &file), 0);
  // Starts at a wrong value, so a call that reported success without setting the length would
  // show.
  std::uint64_t length = 99;
  EXPECT_EQ(file->Length(&length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(file->Close(), 0);
  // Unlike RenameNoReplace, this takes over a name in use: "old" had 5 bytes and afterwards has
  // the 0 of the new file.
  EXPECT_EQ(files.Rename("new", "old"), 0);
  EXPECT_EQ(files.SyncDirectory(""), 0);
  EXPECT_FALSE(dir.Exists("new"));
  EXPECT_EQ(dir.SizeOf("old"), 0u);
  EXPECT_EQ(files.Remove("old"), 0);
  EXPECT_EQ(files.Remove("old"), kFileNotFound);
}

}  // namespace
}  // namespace kv
