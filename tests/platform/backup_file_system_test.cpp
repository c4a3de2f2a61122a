// The backups of -K, on the in-memory file system: copied in blocks under a
// temporary name, whole and on disk before the file they guard changes, and
// nothing left behind by one that fails.
#include "platform/backup_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/faulty_file_system.h"
#include "support/fixed_clock.h"
#include "support/memory_file_system.h"

namespace kv {
namespace {

using testing::Fault;
using testing::FaultyFileSystem;
using testing::FileMap;
using testing::FixedClock;
using testing::MemoryFileSystem;
using testing::Operation;
using testing::OpType;
using Bytes = std::vector<std::uint8_t>;

const std::string kFolder = std::string(kBackupRoot) + "/20240307-091502";
const std::string kBackup = kFolder + "/KVDATA.DAT";
const std::string kPartial = kBackup + kPartialBackupEnding;

// Bytes that differ from one offset to the next, so that a block copied to
// the wrong place shows.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + 1);
  return bytes;
}

// The names of `memory` under kBackupRoot: files and folders.
std::vector<std::string> BackupNames(MemoryFileSystem& memory) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : memory.Files()) {
    if (name.rfind(kBackupRoot, 0) == 0) names.push_back(name);
  }
  for (const std::string& folder : {std::string(kBackupRoot), kFolder}) {
    if (memory.Find(folder).found()) names.push_back(folder + "/");
  }
  return names;
}

class Backups : public ::testing::Test {
 protected:
  static constexpr std::size_t kBlock = 4096;

  Backups() : memory_(original_) {}

  BackupFileSystem& backups() {
    if (!backups_) {
      backups_ = std::make_unique<BackupFileSystem>(
          faulty_, clock_, std::vector<std::string>{"KVDATA.DAT", "VESSELS.DAT"},
          [this](const std::string& path) { reported_.push_back(path); }, kBlock);
    }
    return *backups_;
  }

  // Opens `name` through the backups and changes its first byte.
  int ChangeFirstByte(const std::string& name) {
    std::unique_ptr<File> file;
    if (int error = backups().OpenForUpdate(name, &file)) return error;
    const std::uint8_t changed = static_cast<std::uint8_t>(original_[name][0] + 1);
    return file->WriteAt(0, std::span<const std::uint8_t>(&changed, 1));
  }

  // Where the first operation of `type` on `name` is in the journal, or -1.
  int FirstIndexOf(OpType type, const std::string& name) const {
    const std::vector<Operation>& journal = faulty_.journal();
    for (std::size_t i = 0; i < journal.size(); ++i) {
      if (journal[i].type == type && journal[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }

  FileMap original_{{"KVDATA.DAT", Pattern(10000)}, {"VESSELS.DAT", Pattern(300)}};
  MemoryFileSystem memory_;
  FaultyFileSystem faulty_{memory_};
  FixedClock clock_;
  std::vector<std::string> reported_;
  std::unique_ptr<BackupFileSystem> backups_;
};

TEST_F(Backups, CopyIsWholeAndMadeInBlocksNoLargerThanTheBlockWithNoneOfZeros) {
  struct Case {
    std::size_t size;
    int blocks;
    int zero_blocks = 0;  // blocks of zeros, from the second on
  };
  const Case cases[] = {{0, 0},           {1, 1},           {kBlock, 1},
                        {kBlock + 1, 2},  {3 * kBlock * 256 + 5, 769},
                        {5 * kBlock, 5, 3}, {2 * kBlock + 3, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes original = Pattern(c.size);
    const std::size_t zeros_end = std::min(c.size, (1 + c.zero_blocks) * kBlock);
    if (c.zero_blocks > 0) std::fill(original.begin() + kBlock, original.begin() + zeros_end, 0);
    MemoryFileSystem memory(FileMap{{"KVDATA.DAT", original}});
    FaultyFileSystem faulty(memory);
    std::vector<std::string> reported;
    BackupFileSystem backups(faulty, clock_, {"KVDATA.DAT"},
                             [&](const std::string& path) { reported.push_back(path); }, kBlock);
    ASSERT_EQ(backups.BackUp("KVDATA.DAT"), 0);
    ASSERT_NE(memory.BytesOf(kBackup), nullptr);
    EXPECT_EQ(*memory.BytesOf(kBackup), original);
    EXPECT_EQ(memory.BytesOf(kPartial), nullptr);
    EXPECT_EQ(reported, std::vector<std::string>{ShownPath(kBackup)});
    int reads = 0;
    int writes = 0;
    for (const Operation& op : faulty.journal()) {
      if (op.type == OpType::kRead && op.name == "KVDATA.DAT") ++reads;
      if (op.type == OpType::kWrite && op.name == kPartial) ++writes;
      if (op.type == OpType::kRead || op.type == OpType::kWrite) {
        EXPECT_LE(op.size, kBlock);
      }
    }
    EXPECT_EQ(reads, c.blocks);
    EXPECT_EQ(writes, c.blocks - c.zero_blocks);  // a block of zeros is left a hole
  }
}

TEST_F(Backups, BackupIsOnDiskUnderItsNameBeforeTheFirstChange) {
  ASSERT_EQ(ChangeFirstByte("KVDATA.DAT"), 0);
  EXPECT_EQ(*memory_.BytesOf(kBackup), original_["KVDATA.DAT"]);
  EXPECT_NE(*memory_.BytesOf("KVDATA.DAT"), original_["KVDATA.DAT"]);
  // Each step after the one before: the folders get the game directory's
  // owner and mode as they are made, the copy is written, flushed, given its
  // original's attributes and takes its name, the folders are flushed up to
  // the game's directory, and only then is the file changed.
  const std::pair<OpType, std::string> steps[] = {
      {OpType::kAttributes, ""},
      {OpType::kCreateDirectory, kBackupRoot},
      {OpType::kSetAttributes, kBackupRoot},
      {OpType::kCreateDirectory, kFolder},
      {OpType::kSetAttributes, kFolder},
      {OpType::kCreateNew, kPartial},
      {OpType::kWrite, kPartial},
      {OpType::kSync, kPartial},
      {OpType::kSetAttributes, kPartial},
      {OpType::kRenameNoReplace, kPartial},
      {OpType::kSyncDirectory, kFolder},
      {OpType::kSyncDirectory, kBackupRoot},
      {OpType::kSyncDirectory, ""},
      {OpType::kWrite, "KVDATA.DAT"},
  };
  int last = -1;
  for (const auto& [type, name] : steps) {
    int index = FirstIndexOf(type, name);
    EXPECT_GT(index, last) << testing::OpTypeName(type) << " " << name;
    last = index;
  }
  EXPECT_EQ(reported_, std::vector<std::string>{ShownPath(kBackup)});

  // The second file of the run goes into the same folder; a file changed
  // again is not copied again.
  ASSERT_EQ(ChangeFirstByte("VESSELS.DAT"), 0);
  ASSERT_EQ(ChangeFirstByte("KVDATA.DAT"), 0);
  EXPECT_EQ(*memory_.BytesOf(kFolder + "/VESSELS.DAT"), original_["VESSELS.DAT"]);
  EXPECT_EQ(*memory_.BytesOf(kBackup), original_["KVDATA.DAT"]);
  EXPECT_EQ(faulty_.CountOf(OpType::kCreateNew, kPartial), 1);
  EXPECT_EQ(reported_.size(), 2u);
}

TEST_F(Backups, AFileReplacedOrRemovedIsBackedUpFirstWhateverALookupSays) {
  faulty_.HideAlways("KVDATA.DAT");  // every lookup answers "not there"
  std::unique_ptr<File> file;
  ASSERT_EQ(memory_.CreateNew("KVDATA.NEW", &file), 0);
  ASSERT_EQ(backups().Rename("KVDATA.NEW", "KVDATA.DAT"), 0);
  EXPECT_EQ(*memory_.BytesOf(kBackup), original_["KVDATA.DAT"]);
  ASSERT_EQ(backups().Remove("VESSELS.DAT"), 0);
  EXPECT_EQ(*memory_.BytesOf(kFolder + "/VESSELS.DAT"), original_["VESSELS.DAT"]);
  EXPECT_EQ(reported_.size(), 2u);
}

TEST_F(Backups, ANameThatIsNotThereHasNothingToLose) {
  ASSERT_EQ(memory_.Remove("VESSELS.DAT"), 0);
  std::unique_ptr<File> file;
  ASSERT_EQ(memory_.CreateNew("VSLDATA.NEW", &file), 0);
  ASSERT_EQ(backups().Rename("VSLDATA.NEW", "VESSELS.DAT"), 0);
  EXPECT_EQ(backups().Remove("KVDATA.NEW"), kFileNotFound);
  EXPECT_TRUE(BackupNames(memory_).empty());
  EXPECT_TRUE(reported_.empty());
}

TEST_F(Backups, AWriteOfTheSameBytesIsNoChangeAndGetsNoBackup) {
  std::unique_ptr<File> file;
  ASSERT_EQ(backups().OpenForUpdate("KVDATA.DAT", &file), 0);
  Bytes same(original_["KVDATA.DAT"].begin(), original_["KVDATA.DAT"].begin() + 126);
  ASSERT_EQ(file->WriteAt(0, same), 0);
  EXPECT_TRUE(BackupNames(memory_).empty());
  EXPECT_TRUE(reported_.empty());
}

TEST_F(Backups, AFailedBackupLeavesNothingAndTheFileIsNeverWritten) {
  struct Case {
    const char* what;
    Fault fault;
    int code;
    bool copy_kept;  // the copy was whole under its name when the failure came
  };
  const Case cases[] = {
      {"opening the original", {OpType::kOpenForUpdate, 2, 4}, 4, false},
      {"looking up kvmedic-backup", {OpType::kFind, 1, 100}, 100, false},
      {"game directory's attributes", {OpType::kAttributes, 2, 5}, 5, false},
      {"making kvmedic-backup", {OpType::kCreateDirectory, 1, 5}, 5, false},
      {"making the run's folder", {OpType::kCreateDirectory, 2, 5}, 5, false},
      {"the folder's owner and mode", {OpType::kSetAttributes, 2, 5}, 5, false},
      {"making the copy", {OpType::kCreateNew, 1, 5}, 5, false},
      {"giving the copy its length", {OpType::kTruncate, 1, 101}, 101, false},
      {"reading the original", {OpType::kRead, 2, 100}, 100, false},
      {"disk full mid-copy", {OpType::kWrite, 2, 101, true, true}, 101, false},
      {"flushing the copy", {OpType::kSync, 1, 101}, 101, false},
      {"closing the copy", {OpType::kClose, 1, 101}, 101, false},
      {"the copy's owner, mode and time", {OpType::kSetAttributes, 3, 5}, 5, false},
      {"naming the copy", {OpType::kRenameNoReplace, 1, 5}, 5, false},
      {"flushing the folder", {OpType::kSyncDirectory, 1, 101}, 101, true},
      {"flushing the game's directory", {OpType::kSyncDirectory, 3, 101}, 101, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem memory(original_);
    FaultyFileSystem faulty(memory);
    BackupFileSystem backups(faulty, clock_, {"KVDATA.DAT"}, [](const std::string&) {}, kBlock);
    faulty.SetFault(c.fault);
    std::unique_ptr<File> file;
    ASSERT_EQ(backups.OpenForUpdate("KVDATA.DAT", &file), 0);
    const Bytes changed(126, 0xEE);
    EXPECT_EQ(file->WriteAt(0, changed), c.code);
    EXPECT_TRUE(faulty.fault_fired());
    // Once its backup failed, the file is not written in this run, even
    // when the disk has room again.
    faulty.SetFault({});
    EXPECT_EQ(file->WriteAt(0, changed), c.code);
    EXPECT_EQ(file->Truncate(1), c.code);
    EXPECT_EQ(backups.Remove("KVDATA.DAT"), c.code);
    EXPECT_EQ(faulty.CountOf(OpType::kWrite, "KVDATA.DAT"), 0);
    EXPECT_EQ(*memory.BytesOf("KVDATA.DAT"), original_["KVDATA.DAT"]);
    std::vector<std::string> expected;
    if (c.copy_kept) expected = {kBackup, std::string(kBackupRoot) + "/", kFolder + "/"};
    EXPECT_EQ(BackupNames(memory), expected);
    if (c.copy_kept) {
      EXPECT_EQ(*memory.BytesOf(kBackup), original_["KVDATA.DAT"]);
    }
  }
}

TEST_F(Backups, AFailedSecondBackupKeepsTheFolderOfTheFirst) {
  ASSERT_EQ(ChangeFirstByte("KVDATA.DAT"), 0);
  faulty_.SetFault({OpType::kWrite, 1, 101, false, true});  // the disk is full now
  EXPECT_EQ(ChangeFirstByte("VESSELS.DAT"), 101);
  EXPECT_EQ(*memory_.BytesOf("VESSELS.DAT"), original_["VESSELS.DAT"]);
  EXPECT_EQ(BackupNames(memory_), (std::vector<std::string>{kBackup, kFolder + "/SHA256SUMS",
                                                            std::string(kBackupRoot) + "/",
                                                            kFolder + "/"}));
}

TEST_F(Backups, ARunInTheSameSecondTakesTheNextFreeSuffix) {
  struct Case {
    std::vector<std::string> there;  // folders (or a file) of runs before
    std::string folder;              // the one this run takes
  };
  const std::string root = kBackupRoot;
  const Case cases[] = {
      {{}, kFolder},
      {{root, kFolder}, kFolder + "-2"},
      {{root, kFolder, kFolder + "-2"}, kFolder + "-3"},
      {{root, kFolder + "-2"}, kFolder},
      {{root, kFolder, kFolder + "-2/"}, kFolder + "-3"},  // a file under the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    MemoryFileSystem memory(original_);
    for (const std::string& name : c.there) {
      if (name.back() == '/') {
        std::unique_ptr<File> file;
        ASSERT_EQ(memory.CreateNew(name.substr(0, name.size() - 1), &file), 0);
      } else {
        ASSERT_EQ(memory.CreateDirectory(name), 0);
      }
    }
    std::vector<std::string> reported;
    BackupFileSystem backups(memory, clock_, {"KVDATA.DAT"},
                             [&](const std::string& path) { reported.push_back(path); }, kBlock);
    ASSERT_EQ(backups.BackUp("KVDATA.DAT"), 0);
    ASSERT_NE(memory.BytesOf(c.folder + "/KVDATA.DAT"), nullptr);
    EXPECT_EQ(reported, std::vector<std::string>{ShownPath(c.folder + "/KVDATA.DAT")});
  }
}

TEST_F(Backups, AFolderNameThatCannotBeToldIsAnError) {
  ASSERT_EQ(memory_.CreateDirectory(kBackupRoot), 0);
  ASSERT_EQ(memory_.CreateDirectory(kFolder), 0);
  faulty_.FailAlways(OpType::kFind, kFolder, 4);
  EXPECT_EQ(ChangeFirstByte("KVDATA.DAT"), 4);
  EXPECT_EQ(*memory_.BytesOf("KVDATA.DAT"), original_["KVDATA.DAT"]);
  EXPECT_FALSE(memory_.Find(kFolder + "-2").found());
}

// A file system on which another program puts a file under the backup's
// name just before the backup takes it.
class RacingFileSystem : public MemoryFileSystem {
 public:
  using MemoryFileSystem::MemoryFileSystem;
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    std::unique_ptr<File> file;
    if (CreateNew(to, &file) == 0) file->WriteAt(0, Bytes{9});
    return MemoryFileSystem::RenameNoReplace(from, to);
  }
};

TEST_F(Backups, ANameTakenMeanwhileIsLeftAsItIsAndTheRunEndsWithFive) {
  RacingFileSystem memory(original_);
  BackupFileSystem backups(memory, clock_, {"KVDATA.DAT"}, [](const std::string&) {}, kBlock);
  EXPECT_EQ(backups.BackUp("KVDATA.DAT"), kAccessDenied);
  EXPECT_EQ(*memory.BytesOf(kBackup), Bytes{9});
  EXPECT_EQ(memory.BytesOf(kPartial), nullptr);
  EXPECT_EQ(*memory.BytesOf("KVDATA.DAT"), original_["KVDATA.DAT"]);
}

// A disk that ignores case in folder names, as Windows' does: a folder is
// not made where one is there in another case.
class CaseBlindFolders : public MemoryFileSystem {
 public:
  using MemoryFileSystem::MemoryFileSystem;
  int CreateDirectory(const std::string& name) override {
    if (Find(name).found()) return kAccessDenied;
    return MemoryFileSystem::CreateDirectory(name);
  }
};

TEST_F(Backups, ABackupFolderThereInAnotherCaseIsTheOneUsed) {
  CaseBlindFolders memory(original_);
  ASSERT_EQ(memory.MemoryFileSystem::CreateDirectory("KVMEDIC-BACKUP"), 0);
  std::vector<std::string> reported;
  BackupFileSystem backups(memory, clock_, {"KVDATA.DAT"},
                           [&](const std::string& path) { reported.push_back(path); }, kBlock);
  ASSERT_EQ(backups.BackUp("KVDATA.DAT"), 0);
  const std::string backup = "KVMEDIC-BACKUP/20240307-091502/KVDATA.DAT";
  ASSERT_NE(memory.BytesOf(backup), nullptr);
  EXPECT_EQ(*memory.BytesOf(backup), original_["KVDATA.DAT"]);
  EXPECT_EQ(reported, std::vector<std::string>{ShownPath(backup)});
}

TEST(ShownPath, IsThePathAsTheOperatorTypesIt) {
#ifdef _WIN32
  EXPECT_EQ(ShownPath("kvmedic-backup/20240307-091502/KVDATA.DAT"),
            "kvmedic-backup\\20240307-091502\\KVDATA.DAT");
#else
  EXPECT_EQ(ShownPath("kvmedic-backup/20240307-091502/KVDATA.DAT"),
            "kvmedic-backup/20240307-091502/KVDATA.DAT");
#endif
}

}  // namespace
}  // namespace kv
