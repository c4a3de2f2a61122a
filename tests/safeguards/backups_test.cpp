// The backups of -K, on the in-memory file system: a hard link where the
// file system makes one, else a whole copy made in blocks under a temporary
// name; the folders flushed before anything is replaced; nothing left behind
// by one that fails; and no backup left sharing its file with a data file.
#include "safeguards/backups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "safeguards/backup_lists.h"
#include "safeguards/sha256.h"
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

// Bytes that differ from one offset to the next, so that a block copied to
// the wrong place shows; with a run of zeros in the middle.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + 1);
  // The second block all zeros (size is more than two blocks).
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(Backups::kCopyBlock),
            bytes.begin() + static_cast<std::ptrdiff_t>(2 * Backups::kCopyBlock), 0);
  return bytes;
}

// The names of `memory` under kBackupRoot, files and folders ("/" after).
std::vector<std::string> BackupNames(MemoryFileSystem& memory) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : memory.Files()) {
    if (name.rfind(kBackupRoot, 0) == 0) names.push_back(name);
  }
  std::vector<std::string> folders;
  if (memory.ListFolder(kBackupRoot, &folders) == kNoError) {
    names.push_back(std::string(kBackupRoot) + "/");
    for (const std::string& folder : folders) {
      if (!memory.BytesOf(std::string(kBackupRoot) + "/" + folder)) {
        names.push_back(std::string(kBackupRoot) + "/" + folder + "/");
      }
    }
  }
  return names;
}

class BackupsTest : public ::testing::Test {
 protected:
  BackupsTest() : memory_(original_) {}

  Backups& backups() {
    if (!backups_) {
      backups_ = std::make_unique<Backups>(
          faulty_, clock_, [this](const std::string& path) { reported_.push_back(path); });
    }
    return *backups_;
  }

  // The backup of KVDATA.DAT; the error it ends with, or 0.
  int BackUpMainFile() {
    try {
      backups().WriteBackupFolder({{"KVDATA.DAT", "KVDATA.DAT"}});
    } catch (const RunTimeError& error) {
      return error.code();
    }
    return kNoError;
  }

  FileIdentity IdentityOf(const std::string& name) {
    FileIdentity identity;
    EXPECT_EQ(memory_.Identity(name, &identity), kNoError) << name;
    return identity;
  }

  int IndexOf(OpType type, const std::string& name) const {
    const std::vector<Operation>& journal = faulty_.journal();
    for (std::size_t i = 0; i < journal.size(); ++i) {
      if (journal[i].type == type && journal[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }

  FileMap original_{{"KVDATA.DAT", Pattern(600000)}, {"VESSELS.DAT", Pattern(600000)}};
  MemoryFileSystem memory_;
  FaultyFileSystem faulty_{memory_};
  FixedClock clock_;
  std::vector<std::string> reported_;
  std::unique_ptr<Backups> backups_;
};

TEST_F(BackupsTest, AHardLinkIsTheFileItselfUntilTheRenameGivesTheNameToTheNewOne) {
  ASSERT_EQ(BackUpMainFile(), kNoError);
  EXPECT_EQ(IdentityOf(kBackup), IdentityOf("KVDATA.DAT"));
  EXPECT_EQ(faulty_.CountOf(OpType::kCreateNew, kBackup + kPartialBackupEnding), 0);
  EXPECT_EQ(reported_, std::vector<std::string>{ShownPath(kBackup)});
  // The folders are flushed after the link, the game's directory last.
  EXPECT_GT(IndexOf(OpType::kSyncDirectory, kFolder), IndexOf(OpType::kHardLink, "KVDATA.DAT"));
  EXPECT_GT(IndexOf(OpType::kSyncDirectory, ""), IndexOf(OpType::kSyncDirectory, kBackupRoot));

  // The new file takes the name: the backup keeps the old bytes alone.
  std::unique_ptr<File> made;
  ASSERT_EQ(memory_.CreateNew("KVDATA.NEW", &made), kNoError);
  ASSERT_EQ(made->WriteAt(0, Bytes(10, 9)), kNoError);
  ASSERT_EQ(memory_.Rename("KVDATA.NEW", "KVDATA.DAT"), kNoError);
  EXPECT_EQ(*memory_.BytesOf(kBackup), original_["KVDATA.DAT"]);
  EXPECT_NE(IdentityOf(kBackup), IdentityOf("KVDATA.DAT"));
}

TEST_F(BackupsTest, WithoutLinksACopyIsWholeMadeInBlocksWithNoneOfZerosAndNamedWhenWhole) {
  faulty_.FailAlways(OpType::kHardLink, "KVDATA.DAT", kAccessDenied);
  ASSERT_EQ(BackUpMainFile(), kNoError);
  EXPECT_EQ(*memory_.BytesOf(kBackup), original_["KVDATA.DAT"]);
  EXPECT_NE(IdentityOf(kBackup), IdentityOf("KVDATA.DAT"));
  const std::string partial = kBackup + kPartialBackupEnding;
  std::uint64_t written = 0;
  for (const Operation& op : faulty_.journal()) {
    if (op.type != OpType::kWrite || op.name != partial) continue;
    EXPECT_LE(op.size, Backups::kCopyBlock);
    written += op.size;
  }
  EXPECT_EQ(written, original_["KVDATA.DAT"].size() - Backups::kCopyBlock);  // the zeros skipped
  // Flushed and given its original's time before it takes its name.
  EXPECT_LT(IndexOf(OpType::kSync, partial), IndexOf(OpType::kRenameNoReplace, partial));
  EXPECT_LT(IndexOf(OpType::kSetAttributes, partial), IndexOf(OpType::kRenameNoReplace, partial));
  EXPECT_EQ(BackupNames(memory_),
            (std::vector<std::string>{kBackup, kFolder + "/" + kSumsListName,
                                      std::string(kBackupRoot) + "/", kFolder + "/"}));
}

TEST_F(BackupsTest, EachBackupIsListedWithItsSizeAndDigestAndEachFileMadeInCreated) {
  backups().WriteBackupFolder({{"KVDATA.DAT", "KVDATA.DAT"}}, {"XENOS.DAT"});
  Sha256 sha;
  sha.Update(original_["KVDATA.DAT"]);
  const Bytes& sums = *memory_.BytesOf(kFolder + "/" + kSumsListName);
  std::vector<ListedCopy> listed;
  std::string fault;
  ASSERT_TRUE(ParseSumsList(std::string(sums.begin(), sums.end()), &listed, &fault)) << fault;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "KVDATA.DAT");
  EXPECT_EQ(listed[0].digest, HexDigest(sha.Finish()));
  EXPECT_EQ(listed[0].size, original_["KVDATA.DAT"].size());
  const Bytes& created = *memory_.BytesOf(kFolder + "/" + kCreatedListName);
  EXPECT_EQ(std::string(created.begin(), created.end()), CreatedListText({"XENOS.DAT"}));
  // A file not made after all is taken off the list; the folder goes with
  // its last entry.
  backups().Drop("XENOS.DAT");
  EXPECT_EQ(memory_.BytesOf(kFolder + "/" + kCreatedListName), nullptr);
  backups().Drop("KVDATA.DAT");
  EXPECT_EQ(BackupNames(memory_), std::vector<std::string>{});
}

// The error names the step that failed, with the system's words: not the
// link that failed first and was handled by a copy, nor a step of the
// cleanup after it.
TEST_F(BackupsTest, AFailedBackupLeavesNoFolderAndReportsNothing) {
  const std::string partial = kBackup + kPartialBackupEnding;
  struct Case {
    OpType type;
    std::string name;
    int code;
    std::string action;
  };
  const Case cases[] = {
      {OpType::kCreateDirectory, kFolder, kAccessDenied, "creating " + kFolder},
      {OpType::kWrite, partial, kWriteError, "writing " + partial},
      {OpType::kSync, partial, kWriteError, "flushing " + partial},
      {OpType::kRenameNoReplace, partial, kAccessDenied, "renaming " + partial + " to " + kBackup},
      // Flushed again by the cleanup, which fails too.
      {OpType::kSyncDirectory, kFolder, kWriteError, "flushing " + kFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpTypeName(c.type) + std::string(" ") + c.name);
    memory_.Load(original_);
    FaultyFileSystem faulty(memory_);
    faulty.FailAlways(OpType::kHardLink, "KVDATA.DAT", kAccessDenied, "Operation not permitted");
    faulty.FailAlways(c.type, c.name, c.code, "the system's words");
    std::vector<std::string> reported;
    Backups backups(faulty, clock_, [&](const std::string& path) { reported.push_back(path); });
    int code = kNoError;
    std::string action;
    try {
      backups.WriteBackupFolder({{"KVDATA.DAT", "KVDATA.DAT"}});
    } catch (const RunTimeError& error) {
      code = error.code();
      action = error.action();
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(action, c.action + ": the system's words");
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(BackupNames(memory_), std::vector<std::string>{});
    EXPECT_EQ(memory_.Files(), original_);
  }
}

TEST_F(BackupsTest, ABackupNotNeededAfterAllIsDroppedWithItsEmptyFolder) {
  backups().WriteBackupFolder({{"KVDATA.DAT", "KVDATA.DAT"}, {"VESSELS.DAT", "VESSELS.DAT"}});
  backups().Drop("VESSELS.DAT");
  EXPECT_EQ(memory_.BytesOf(kFolder + "/VESSELS.DAT"), nullptr);
  EXPECT_NE(memory_.BytesOf(kBackup), nullptr);
  backups().Drop("KVDATA.DAT");
  EXPECT_EQ(BackupNames(memory_), std::vector<std::string>{});
}

TEST_F(BackupsTest, ARunInTheSameSecondTakesTheNextFreeSuffix) {
  ASSERT_EQ(BackUpMainFile(), kNoError);
  Backups second(faulty_, clock_, [this](const std::string& path) { reported_.push_back(path); });
  second.WriteBackupFolder({{"KVDATA.DAT", "KVDATA.DAT"}});
  EXPECT_EQ(reported_.back(), ShownPath(kFolder + "-2/KVDATA.DAT"));
}

// A disk that ignores case: a folder is not made where one is there in
// another case.
class CaseBlindFolders : public MemoryFileSystem {
 public:
  using MemoryFileSystem::MemoryFileSystem;
  Status CreateDirectory(const std::string& name) override {
    if (Find(name).found()) return Status(kAccessDenied, "creating " + name);
    return MemoryFileSystem::CreateDirectory(name);
  }
};

TEST_F(BackupsTest, ABackupFolderThereInAnotherCaseIsTheOneUsed) {
  CaseBlindFolders memory(original_);
  ASSERT_EQ(memory.MemoryFileSystem::CreateDirectory("KVMEDIC-BACKUP"), kNoError);
  Backups backups(memory, clock_, [this](const std::string& path) { reported_.push_back(path); });
  backups.WriteBackupFolder({{"KVDATA.DAT", "KVDATA.DAT"}});
  const std::string backup = "KVMEDIC-BACKUP/20240307-091502/KVDATA.DAT";
  ASSERT_NE(memory.BytesOf(backup), nullptr);
  EXPECT_EQ(reported_, std::vector<std::string>{ShownPath(backup)});
}

TEST_F(BackupsTest, ABackupLeftSharingItsFileWithADataFileIsMadeACopyOfItsOwn) {
  ASSERT_EQ(BackUpMainFile(), kNoError);
  // A second, older folder whose backup is a copy already.
  ASSERT_EQ(memory_.CreateDirectory(std::string(kBackupRoot) + "/20240101-000000"), kNoError);
  const std::string older = std::string(kBackupRoot) + "/20240101-000000/VESSELS.DAT";
  ASSERT_EQ(CopyWhole(memory_, "VESSELS.DAT", older), kNoError);
  const FileIdentity older_identity = IdentityOf(older);

  SeparateSharedBackups(faulty_, {"KVDATA.DAT", "VESSELS.DAT"});
  EXPECT_NE(IdentityOf(kBackup), IdentityOf("KVDATA.DAT"));
  EXPECT_EQ(*memory_.BytesOf(kBackup), original_["KVDATA.DAT"]);
  EXPECT_EQ(IdentityOf(older), older_identity);
  EXPECT_EQ(memory_.BytesOf(kBackup + kPartialBackupEnding), nullptr);
  // Nothing to do the second time.
  const int copies = faulty_.CountOf(OpType::kCreateNew, kBackup + kPartialBackupEnding);
  SeparateSharedBackups(faulty_, {"KVDATA.DAT", "VESSELS.DAT"});
  EXPECT_EQ(faulty_.CountOf(OpType::kCreateNew, kBackup + kPartialBackupEnding), copies);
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
