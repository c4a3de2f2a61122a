/*
 * Checks the Windows file system against real files on disk. The tests build a Win32FileSystem on
 * the path of a GameDir, act through it, and look at the outcome through the GameDir or direct
 * Win32 calls where the state on disk matters. Calls return a status that compares equal to an
 * error number, 0 for success, and hand results back through pointers. The test of
 * ErrorNumberOfWin32 stands apart and covers how system codes become such numbers. The test of
 * link chains stops early where the system makes no symbolic links.
 */
#include "platform/win32/win32_file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/errors.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#include "support/game_dir.h"
#include "support/status_testing.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;

// Setting FILE_ATTRIBUTE_NORMAL clears the other settable attributes too, not just the read-only
// one. A failed assertion here leaves only this helper; the calling test carries on.
void SetReadOnly(const GameDir& dir, const std::string& name, bool read_only) {
  ASSERT_TRUE(::SetFileAttributesW(WideOf(dir.PathOf(name)).c_str(),
                                   read_only ? FILE_ATTRIBUTE_READONLY
                                             : FILE_ATTRIBUTE_NORMAL));
}

TEST(ErrorNumberOfWin32, FollowsTheTable) {
  struct Case {
    unsigned long error;
    Win32Operation operation;
    int number;
  };
  // A code the table names keeps its number whatever the call was doing: ERROR_IO_DEVICE gives 101
  // even for an open. ERROR_INVALID_PARAMETER is not named, so it gives 5, 100 or 101 for an open,
  // a read or a write.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, Win32Operation::kOpen, 2},
      {ERROR_PATH_NOT_FOUND, Win32Operation::kOpen, 3},
      {ERROR_INVALID_NAME, Win32Operation::kOpen, 3},
      {ERROR_FILENAME_EXCED_RANGE, Win32Operation::kOpen, 3},
      {ERROR_DIRECTORY, Win32Operation::kOpen, 3},
      {ERROR_TOO_MANY_OPEN_FILES, Win32Operation::kOpen, 4},
      {ERROR_ACCESS_DENIED, Win32Operation::kOpen, 5},
      {ERROR_SHARING_VIOLATION, Win32Operation::kOpen, 5},
      {ERROR_WRITE_PROTECT, Win32Operation::kOpen, 5},
      {ERROR_DISK_FULL, Win32Operation::kWrite, 101},
      {ERROR_HANDLE_DISK_FULL, Win32Operation::kWrite, 101},
      {ERROR_FILE_TOO_LARGE, Win32Operation::kWrite, 101},
      {ERROR_IO_DEVICE, Win32Operation::kOpen, 101},
      // Codes the table does not name: by what the call was doing.
      {ERROR_INVALID_PARAMETER, Win32Operation::kOpen, 5},
      {ERROR_INVALID_PARAMETER, Win32Operation::kRead, 100},
      {ERROR_INVALID_PARAMETER, Win32Operation::kWrite, 101},
      {ERROR_HANDLE_EOF, Win32Operation::kRead, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberOfWin32(c.error, c.operation), c.number) << c.error;
  }
}

// The lookup ignores letter case but answers with the spelling on disk, so a caller that goes on
// with the returned name does not change the file's case.
TEST(Win32FileSystem, FindsTheNameAsItStandsInTheDirectory) {
  GameDir dir;
  Win32FileSystem files(dir.path());
  EXPECT_EQ(files.Find("KVDATA.DAT").result, Lookup::Result::kNotThere);
  dir.WriteFile("KvData.dat", Bytes{1});
  // Windows would open it by either name; the tool keeps to the one on disk,
  // which a trim then keeps too.
  EXPECT_EQ(files.Find("KVDATA.DAT").name, "KvData.dat");
  EXPECT_EQ(files.Find("KvData.dat").name, "KvData.dat");
  // A trailing dot, which Windows drops, still finds the file.
  EXPECT_EQ(files.Find("KvData.dat.").name, "KvData.dat.");
  // A missing folder, or a plain file used as one, counts as not there in a lookup. Opening such a
  // name gives kBadPath instead, as a later test shows.
  EXPECT_EQ(files.Find("sub\\KVDATA.DAT").result, Lookup::Result::kNotThere);
  EXPECT_EQ(files.Find("KvData.dat\\inside").result, Lookup::Result::kNotThere);
}

TEST(Win32FileSystem, ReadsAndWritesWholeBlocksAtTheirOffsets) {
  GameDir dir;
  dir.WriteFile("f", Bytes(10, 7));
  Win32FileSystem files(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenForUpdate("f", &file), 0);
  // The block's size is the number of bytes asked for. With ten bytes in the file, a read of four
  // at offset 6 ends exactly at the end and succeeds, while one at offset 7 lacks a single byte
  // and is an error, not a short read.
  Bytes block(4);
  EXPECT_EQ(file->ReadAt(6, block), 0);
  EXPECT_EQ(block, Bytes(4, 7));
  EXPECT_EQ(file->ReadAt(7, block), kReadError);   // ends short
  EXPECT_EQ(file->ReadAt(10, block), kReadError);  // at the end
  EXPECT_EQ(file->ReadAt(99, block), kReadError);  // past it
  // Replaces bytes 2 to 4 in place and leaves the length alone; the write at offset 10 then adds
  // the eleventh byte.
  EXPECT_EQ(file->WriteAt(2, Bytes{1, 2, 3}), 0);
  EXPECT_EQ(file->WriteAt(10, Bytes{9}), 0);  // writing at the end grows it
  std::uint64_t length = 0;
  EXPECT_EQ(file->Length(&length), 0);
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(file->Sync(), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.ReadFile("f"), (Bytes{7, 7, 1, 2, 3, 7, 7, 7, 7, 7, 9}));
}

// Whether another program could open `name` for writing now.
bool AnotherWriterGetsIn(const GameDir& dir, const std::string& name) {
  // The probe shares reading, writing and deleting, so it does not itself object to handles
  // already open. A refusal then comes from the sharing mode of the other handle.
  HANDLE handle = ::CreateFileW(WideOf(dir.PathOf(name)).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Any failure counts as being kept out, a missing file included, so the name must exist for the
  // answer to mean anything.
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

// A data file held for update keeps other writers out, in any letter case,
// while readers (the run's own backup copy among them) still get in; any
// other file, such as a log that other runs append to, stays shared.
TEST(Win32FileSystem, AHeldDataFileKeepsOtherWritersOutAndOtherFilesStayShared) {
  GameDir dir;
  dir.WriteFile("kvdata.dat", Bytes(10, 7));
  dir.WriteFile("repair.log", Bytes(3, 7));
  Win32FileSystem files(dir.path());
  // Given in upper case while the file on disk is in lower case, so the match has to ignore case.
  // The log is not listed and serves as the counterexample.
  files.KeepOtherWritersFrom({"KVDATA.DAT"});
  std::unique_ptr<File> data;
  std::unique_ptr<File> log;
  ASSERT_EQ(files.OpenForUpdate("kvdata.dat", &data), 0);
  ASSERT_EQ(files.OpenForUpdate("repair.log", &log), 0);
  EXPECT_FALSE(AnotherWriterGetsIn(dir, "kvdata.dat"));
  EXPECT_TRUE(AnotherWriterGetsIn(dir, "repair.log"));
  std::unique_ptr<File> reader;
  EXPECT_EQ(files.OpenForReading("kvdata.dat", &reader), 0);
  reader.reset();
  // Dropping the File object is enough to let go of the hold; no Close is called before the next
  // probe gets in.
  data.reset();
  EXPECT_TRUE(AnotherWriterGetsIn(dir, "kvdata.dat"));
  // A data file that another program has open for writing is not taken.
  HANDLE other = ::CreateFileW(WideOf(dir.PathOf("kvdata.dat")).c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // The sharing rule works both ways: an open that shuts out writers fails while a writer is
  // already there, even one that shares everything. Only failure is checked, not its number.
  EXPECT_NE(files.OpenForUpdate("kvdata.dat", &data), 0);
  ::CloseHandle(other);
}

TEST(Win32FileSystem, OpenFailuresCarryTheirNumbers) {
  GameDir dir;
  Win32FileSystem files(dir.path());
  dir.WriteFile("plain", Bytes{1});
  dir.WriteFile("locked", Bytes{1});
  // Set after the file is written, since the attribute would refuse the write.
  SetReadOnly(dir, "locked", true);
  ASSERT_TRUE(::CreateDirectoryW(WideOf(dir.PathOf("folder")).c_str(), nullptr));
  struct Case {
    const char* name;
    int number;
  };
  // The number tells a missing last part from a bad way to it: "missing" is kFileNotFound, but
  // "missing\inside" is kBadPath, and so is a path through a plain file. A folder opened as a file
  // is kAccessDenied.
  const Case cases[] = {
      {"missing", kFileNotFound},
      {"missing\\inside", kBadPath},  // Windows' own code 3, unlike POSIX
      {"plain\\inside", kBadPath},
      {"folder", kAccessDenied},
      {"locked", kAccessDenied},  // the read-only attribute
      {"bad?name", kBadPath},
  };
  for (const Case& c : cases) {
    std::unique_ptr<File> file;
    EXPECT_EQ(files.OpenForUpdate(c.name, &file), c.number) << c.name;
    // A failed open leaves the caller's pointer empty, so there is no half-opened file to use by
    // mistake.
    EXPECT_EQ(file, nullptr) << c.name;
  }
  std::unique_ptr<File> file;
  EXPECT_EQ(files.CreateNew("locked", &file), kAccessDenied);
  EXPECT_EQ(dir.ReadFile("locked"), Bytes{1});
  // With the attribute cleared the same open succeeds, which shows that the attribute was what
  // stood in the way.
  SetReadOnly(dir, "locked", false);
  EXPECT_EQ(files.OpenForUpdate("locked", &file), 0);
}

TEST(Win32FileSystem, CreateNewMakesAnEmptyFileAndRenameReplacesInOneStep) {
  GameDir dir;
  dir.WriteFile("old", Bytes(5, 1));
  Win32FileSystem files(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.CreateNew("new", &file), 0);
  // Starts at a wrong value, so the 0 expected below must have been written by Length.
  std::uint64_t length = 99;
  EXPECT_EQ(file->Length(&length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(file->WriteAt(0, Bytes{4, 5}), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(files.Rename("new", "old"), 0);  // over an existing file
  EXPECT_EQ(files.SyncDirectory(""), 0);
  EXPECT_FALSE(files.Find("new").found());
  EXPECT_EQ(dir.ReadFile("old"), (Bytes{4, 5}));
  // The source is gone after the first rename. The second fails without touching the target, which
  // still holds the bytes 4 and 5.
  EXPECT_EQ(files.Rename("new", "old"), kFileNotFound);
  EXPECT_EQ(dir.ReadFile("old"), (Bytes{4, 5}));
  EXPECT_EQ(files.Remove("old"), 0);
  EXPECT_EQ(files.Remove("old"), kFileNotFound);
  EXPECT_FALSE(files.Find("old").found());
}

// A lookup has a third answer besides found and not there. A name with a question mark is invalid
// on Windows, and reporting it as not there would hide the error from the caller. The status
// carries the number, the action with the name, and words for the user.
TEST(Win32FileSystem, ALookupTheSystemCannotAnswerCouldNotTell) {
  GameDir dir;
  Win32FileSystem files(dir.path());
  Lookup found = files.Find("bad?name");
  EXPECT_EQ(found.result, Lookup::Result::kCouldNotTell);
  EXPECT_EQ(found.status, kBadPath);
  EXPECT_EQ(found.status.action(), "looking up bad?name");
  EXPECT_FALSE(found.status.words().empty());
}

TEST(Win32FileSystem, CreateNewAndRenameNoReplaceNeverReplace) {
  GameDir dir;
  dir.WriteFile("taken", Bytes{2});
  Win32FileSystem files(dir.path());
  std::unique_ptr<File> file;
  // An existing file is refused rather than emptied, and the byte in it is checked afterwards.
  EXPECT_EQ(files.CreateNew("taken", &file), kAccessDenied);
  EXPECT_EQ(files.CreateNew("TAKEN.", &file), kAccessDenied);  // the same name to Windows
  EXPECT_EQ(dir.ReadFile("taken"), Bytes{2});
  ASSERT_EQ(files.CreateNew("new", &file), 0);
  EXPECT_EQ(file->WriteAt(0, Bytes{1, 1}), 0);
  EXPECT_EQ(file->Close(), 0);
  // Unlike Rename, this refuses a target that exists, and both files keep their contents. To a
  // free name it moves the file as usual.
  EXPECT_EQ(files.RenameNoReplace("new", "taken"), kAccessDenied);
  EXPECT_EQ(dir.ReadFile("new"), (Bytes{1, 1}));
  EXPECT_EQ(dir.ReadFile("taken"), Bytes{2});
  EXPECT_EQ(files.RenameNoReplace("new", "free"), 0);
  EXPECT_EQ(files.SyncDirectory(""), 0);
  EXPECT_EQ(dir.ReadFile("free"), (Bytes{1, 1}));
  EXPECT_FALSE(files.Find("new").found());
}

TEST(Win32FileSystem, IdentityIsOneForEveryNameOfAFile) {
  GameDir dir;
  dir.WriteFile("KvData.dat", Bytes{1});
  // Has the same contents as the first file, so an identity drawn from length or bytes would
  // wrongly make the two equal.
  dir.WriteFile("other", Bytes{1});
  Win32FileSystem files(dir.path());
  FileIdentity main, upper, dotted, other;
  ASSERT_EQ(files.Identity("KvData.dat", &main), 0);
  ASSERT_EQ(files.Identity("KVDATA.DAT", &upper), 0);
  ASSERT_EQ(files.Identity("KvData.dat.", &dotted), 0);
  ASSERT_EQ(files.Identity("other", &other), 0);
  EXPECT_EQ(main, upper);
  EXPECT_EQ(main, dotted);
  EXPECT_FALSE(main == other);
  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenForUpdate("KVDATA.DAT", &file), 0);
  FileIdentity opened;
  // The identity taken from an open handle equals the one looked up by name, so a caller can tell
  // whether a name still leads to the file it holds.
  ASSERT_EQ(file->Identity(&opened), 0);
  EXPECT_EQ(opened, main);
  // Cutting the file through the upper-case name empties the one on disk, which confirms that both
  // names reach the same file.
  EXPECT_EQ(file->Truncate(0), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.ReadFile("KvData.dat"), Bytes{});
  EXPECT_EQ(files.Identity("missing", &other), kFileNotFound);
}

TEST(Win32FileSystem, FilesTakeTheFoldersSecurity) {
  GameDir dir;
  dir.WriteFile("f", Bytes{1});
  Win32FileSystem files(dir.path());
  FileAttributes attributes;
  // Set beforehand, so that the false expected below can only come from the call.
  attributes.known = true;
  ASSERT_EQ(files.Attributes("f", &attributes), 0);
  EXPECT_FALSE(attributes.known);  // nothing to carry over
  // Attributes that are not known are accepted and reported as success, so a caller can pass on
  // what it read without checking first.
  EXPECT_EQ(files.SetAttributes("f", attributes, true), 0);
  std::string target;
  EXPECT_EQ(files.ResolveLink("f", &target), 0);
  EXPECT_EQ(target, "f");
  EXPECT_EQ(files.CheckChange("f"), 0);
}

TEST(Win32FileSystem, CreatesDirectoriesAndFilesInThem) {
  GameDir dir;
  Win32FileSystem files(dir.path());
  EXPECT_EQ(files.CreateDirectory("backup"), 0);
  // A folder that exists is an error, not a quiet success, so a caller can tell whether it made
  // the folder itself.
  EXPECT_EQ(files.CreateDirectory("backup"), kAccessDenied);  // already there
  // Only the last part of the path is made; a missing parent is not created on the way.
  EXPECT_EQ(files.CreateDirectory("none/backup"), kBadPath);
  std::unique_ptr<File> file;
  ASSERT_EQ(files.CreateNew("backup/KVDATA.DAT", &file), 0);
  EXPECT_EQ(file->WriteAt(0, Bytes{8}), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.ReadFile("backup/KVDATA.DAT"), Bytes{8});
}

TEST(Win32FileSystem, AbsoluteNamesAreNotPutUnderTheDirectory) {
  GameDir dir;
  GameDir other;
  Win32FileSystem files(dir.path());
  std::unique_ptr<File> file;
  // The name is the full path of a file in the other directory. The file must turn up there and
  // not under the directory the file system was built on.
  ASSERT_EQ(files.CreateNew(other.PathOf("log.txt"), &file), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_TRUE(other.Exists("log.txt"));
  EXPECT_FALSE(dir.Exists("log.txt"));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A file that is no link leads to itself, under the name as given; a name
// that is not there fails. Where the system makes symbolic links (Windows
// with the right to make them; Wine 8 makes none), a chain of two, one
// relative and one absolute, leads to the last file, and a chain whose end
// is gone leads to where the end would be.
TEST(Win32FileSystem, ResolveLinkFollowsAChainOfLinksToItsEnd) {
  GameDir dir;
  Win32FileSystem files(dir.path());
  dir.WriteFile("KVDATA.DAT", Bytes{1});
  std::filesystem::create_directories(dir.PathOf("data"));
  dir.WriteFile("data/VESSELS.DAT", Bytes{2});
  std::string target = "unset";
  // The name must come back letter for letter, so the backslash in the third one is not turned
  // into a slash.
  for (const char* name : {"KVDATA.DAT", "data/VESSELS.DAT", "data\\VESSELS.DAT"}) {
    ASSERT_EQ(files.ResolveLink(name, &target), kNoError) << name;
    EXPECT_EQ(target, name);
  }
  EXPECT_EQ(files.ResolveLink("TRADERS.DAT", &target), kFileNotFound);

  const std::wstring absolute =
      std::filesystem::absolute(dir.PathOf("data/VESSELS.DAT")).make_preferred().wstring();
  // Wine 8 answers that it made the link and makes nothing.
  const std::wstring link = WideOf(dir.PathOf("data\\LINK.DAT"));
  // Success alone is not trusted: the attributes are asked for as well, and they fail if no link
  // stands there. The call reads the link itself, not what it leads to.
  if (!::CreateSymbolicLinkW(link.c_str(), absolute.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("The system makes no symbolic links: chains left untested.\n");
    // Ends the test as passed, with only the plain names and the missing one checked.
    return;
  }
  // The relative target counts from the folder that holds the link. The chain runs from
  // VESSELS.DAT to data\LINK.DAT, and from there by the absolute path to data\VESSELS.DAT.
  ASSERT_TRUE(::CreateSymbolicLinkW(WideOf(dir.PathOf("VESSELS.DAT")).c_str(),
                                    L"data\\LINK.DAT",
                                    SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
  ASSERT_EQ(files.ResolveLink("VESSELS.DAT", &target), kNoError);
  FileIdentity end;
  FileIdentity reached;
  // Compared by identity, since the resolved name may be spelled differently from the one used
  // here.
  ASSERT_EQ(files.Identity("data/VESSELS.DAT", &end), kNoError);
  ASSERT_EQ(files.Identity(target, &reached), kNoError);
  EXPECT_EQ(reached, end) << target;
  ASSERT_TRUE(::DeleteFileW(absolute.c_str()));
  // The links still exist, so this succeeds, unlike the missing name above. With no file left to
  // identify, the text of the target is checked instead, and it must use forward slashes.
  ASSERT_EQ(files.ResolveLink("VESSELS.DAT", &target), kNoError);
  EXPECT_NE(target.find("data/VESSELS.DAT"), std::string::npos) << target;
}

}  // namespace
}  // namespace kv
