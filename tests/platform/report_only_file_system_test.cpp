// The report-only file system: what the run writes stays in memory as it
// wrote it, everything else is read from the real files, and no call that
// changes anything reaches the real file system.
#include "platform/report_only_file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/errors.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace kv {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using testing::OpType;
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

class ReportOnlyFileSystemTest : public ::testing::Test {
 protected:
  ReportOnlyFileSystemTest()
      : memory_({{"DATA", Pattern(1000)}, {"STALE.NEW", Bytes(5, 9)}}), real_(memory_) {}

  std::unique_ptr<File> Open(const std::string& name) {
    std::unique_ptr<File> file;
    EXPECT_EQ(files_.OpenForUpdate(name, &file), kNoError) << name;
    return file;
  }

  Bytes Read(File& file, std::uint64_t offset, std::size_t size) {
    Bytes out(size, 0xEE);
    EXPECT_EQ(file.ReadAt(offset, out), kNoError);
    return out;
  }

  // Nothing but lookups, opens, reads, closes and questions reached the real
  // files.
  void ExpectRealFilesUntouched() {
    for (const auto& op : real_.journal()) {
      EXPECT_TRUE(op.type == OpType::kFind || op.type == OpType::kOpenForUpdate ||
                  op.type == OpType::kRead || op.type == OpType::kLength ||
                  op.type == OpType::kResolveLink || op.type == OpType::kCheckChange ||
                  op.type == OpType::kIdentity || op.type == OpType::kFileIdentity ||
                  op.type == OpType::kAttributes || op.type == OpType::kClose)
          << testing::OpTypeName(op.type) << " " << op.name;
    }
    EXPECT_EQ(*memory_.BytesOf("DATA"), Pattern(1000));
    EXPECT_EQ(*memory_.BytesOf("STALE.NEW"), Bytes(5, 9));
    EXPECT_EQ(memory_.Files().size(), 2u);
  }

  MemoryFileSystem memory_;
  FaultyFileSystem real_;
  ReportOnlyFileSystem files_{real_};
};

TEST_F(ReportOnlyFileSystemTest, ReadsTheRealFileWhereTheRunWroteNothing) {
  std::unique_ptr<File> file = Open("DATA");
  const Bytes written(10, 0xAB);
  ASSERT_EQ(file->WriteAt(100, written), kNoError);

  Bytes expected = Pattern(1000);
  std::fill(expected.begin() + 100, expected.begin() + 110, 0xAB);
  EXPECT_EQ(Read(*file, 0, 1000), expected);
  EXPECT_EQ(Read(*Open("DATA"), 95, 20), Bytes(expected.begin() + 95, expected.begin() + 115));
  EXPECT_EQ(files_.BytesHeld(), 10u);

  // Past the end: the file grows, with zeros between, as on disk.
  ASSERT_EQ(file->WriteAt(1010, written), kNoError);
  std::uint64_t length = 0;
  ASSERT_EQ(file->Length(&length), kNoError);
  EXPECT_EQ(length, 1020u);
  Bytes tail = Read(*file, 995, 25);
  EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 5), Bytes(expected.begin() + 995, expected.end()));
  EXPECT_EQ(Bytes(tail.begin() + 5, tail.begin() + 15), Bytes(10, 0));
  EXPECT_EQ(Bytes(tail.begin() + 15, tail.end()), Bytes(10, 0xAB));
  Bytes past(1);
  EXPECT_EQ(file->ReadAt(1020, past), kReadError);

  // A cut hides the real bytes behind it: growing the file again gives zeros.
  ASSERT_EQ(file->Truncate(50), kNoError);
  ASSERT_EQ(file->WriteAt(60, Bytes{7}), kNoError);
  Bytes cut = Read(*file, 45, 16);
  EXPECT_EQ(Bytes(cut.begin(), cut.begin() + 5), Bytes(expected.begin() + 45, expected.begin() + 50));
  EXPECT_EQ(Bytes(cut.begin() + 5, cut.begin() + 15), Bytes(10, 0));
  EXPECT_EQ(cut[15], 7);
  ExpectRealFilesUntouched();
}

TEST_F(ReportOnlyFileSystemTest, NamesAreMadeMovedAndRemovedInMemoryOnly) {
  // A stale temporary name goes, and a new file takes it.
  ASSERT_EQ(files_.Remove("STALE.NEW"), kNoError);
  EXPECT_FALSE(files_.Find("STALE.NEW").found());
  std::unique_ptr<File> made;
  ASSERT_EQ(files_.CreateNew("STALE.NEW", &made), kNoError);
  ASSERT_EQ(made->WriteAt(0, Bytes(3, 4)), kNoError);
  ASSERT_EQ(files_.Rename("STALE.NEW", "DATA"), kNoError);
  EXPECT_FALSE(files_.Find("STALE.NEW").found());
  EXPECT_EQ(Read(*Open("DATA"), 0, 3), Bytes(3, 4));

  ASSERT_EQ(files_.CreateNew("XENOS.NEW", &made), kNoError);
  ASSERT_EQ(files_.RenameNoReplace("XENOS.NEW", "XENOS.DAT"), kNoError);
  // A file the run made is found in any letter case, as on disk.
  Lookup found = files_.Find("xenos.dat");
  ASSERT_TRUE(found.found());
  EXPECT_EQ(found.name, "XENOS.DAT");
  ASSERT_EQ(files_.Remove("XENOS.DAT"), kNoError);
  EXPECT_FALSE(files_.Find("XENOS.DAT").found());
  std::unique_ptr<File> gone;
  EXPECT_EQ(files_.OpenForUpdate("XENOS.DAT", &gone), kFileNotFound);
  ExpectRealFilesUntouched();
}

TEST_F(ReportOnlyFileSystemTest, AChangeFailsAsTheRealOneWould) {
  std::unique_ptr<File> file;
  // Names that are there, or are not.
  EXPECT_EQ(files_.CreateNew("DATA", &file), kAccessDenied);
  EXPECT_EQ(files_.Remove("NONE"), kFileNotFound);
  EXPECT_EQ(files_.Rename("NONE", "DATA"), kFileNotFound);
  ASSERT_EQ(files_.CreateNew("NEW", &file), kNoError);
  EXPECT_EQ(files_.RenameNoReplace("NEW", "DATA"), kAccessDenied);
  EXPECT_TRUE(files_.Find("NEW").found());

  // A folder that would refuse the change, as the real system answers.
  real_.FailAlways(OpType::kCheckChange, "OTHER.NEW", kAccessDenied);
  real_.FailAlways(OpType::kCheckChange, "STALE.NEW", kAccessDenied);
  EXPECT_EQ(files_.CreateNew("OTHER.NEW", &file), kAccessDenied);
  EXPECT_FALSE(files_.Find("OTHER.NEW").found());
  EXPECT_EQ(files_.Remove("STALE.NEW"), kAccessDenied);
  EXPECT_TRUE(files_.Find("STALE.NEW").found());
  EXPECT_EQ(files_.Rename("NEW", "STALE.NEW"), kAccessDenied);
  EXPECT_TRUE(files_.Find("NEW").found());
  ExpectRealFilesUntouched();
}

TEST_F(ReportOnlyFileSystemTest, TheRealFileIsOpenWhileTheRunHasItOpen) {
  std::unique_ptr<File> file = Open("DATA");
  ASSERT_EQ(file->WriteAt(0, Bytes(4, 0xCD)), kNoError);
  EXPECT_EQ(file->Close(), kNoError);
  EXPECT_EQ(real_.CountOf(OpType::kOpenForUpdate, "DATA"), 1);
  EXPECT_EQ(real_.CountOf(OpType::kClose, "DATA"), 1);

  // Opened again, as the real run opens it again: what the run wrote stays,
  // the rest is read from the real file.
  file = Open("DATA");
  EXPECT_EQ(real_.CountOf(OpType::kOpenForUpdate, "DATA"), 2);
  EXPECT_EQ(Read(*file, 2, 4), (Bytes{0xCD, 0xCD, 5, 6}));
  // The real file's failure to close is the run's.
  real_.FailAlways(OpType::kClose, "DATA", kWriteError);
  EXPECT_EQ(file->Close(), kWriteError);
  ExpectRealFilesUntouched();
}

TEST_F(ReportOnlyFileSystemTest, TheRealFileIsAskedItsLengthOnlyWhenTheRunNeedsIt) {
  // A read of a file the run has not changed is the real read alone, so a
  // failure of the real file's length comes where the real run meets it.
  real_.FailAlways(OpType::kLength, "DATA", kReadError);
  std::unique_ptr<File> file = Open("DATA");
  EXPECT_EQ(Read(*file, 10, 3), (Bytes{11, 12, 13}));
  std::uint64_t length = 0;
  EXPECT_EQ(file->Length(&length), kReadError);
}

}  // namespace
}  // namespace kv
