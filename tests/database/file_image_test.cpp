// A data file's image: its records read once, every change held in memory,
// and the whole file written out again with the bytes past the records
// carried over in blocks.
#include "database/file_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/record_file.h"
#include "platform/errors.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace kv {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using testing::Operation;
using testing::OpType;
using Bytes = std::vector<std::uint8_t>;

// A layout of 8 records of 10 bytes.
constexpr DataFileLayout kLayout{"F.DAT", "F.NEW", 10, 8};

Bytes Record(int value) { return Bytes(kLayout.record_size, static_cast<std::uint8_t>(value)); }

// The file of `count` records, record i all i + 1, then `tail`.
Bytes FileOf(int count, const Bytes& tail = {}) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) {
    Bytes record = Record(i + 1);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

class FileImageTest : public ::testing::Test {
 protected:
  std::unique_ptr<FileImage> Load(const Bytes& bytes) {
    memory_.Load({{"F.DAT", bytes}});
    std::unique_ptr<File> source;
    EXPECT_EQ(files_.OpenForUpdate("F.DAT", &source), kNoError);
    return std::make_unique<FileImage>(std::move(source), "F.DAT", kLayout);
  }

  // The image written out into a new file, and what that file holds.
  Bytes WrittenOut(FileImage& image, std::size_t block = FileImage::kCarryBlock) {
    std::unique_ptr<File> out;
    EXPECT_EQ(files_.CreateNew("F.NEW", &out), kNoError);
    EXPECT_EQ(image.WriteTo(*out, block), kNoError);
    return *memory_.BytesOf("F.NEW");
  }

  int Count(OpType type, const std::string& name) const { return files_.CountOf(type, name); }

  MemoryFileSystem memory_;
  FaultyFileSystem files_{memory_};
};

TEST_F(FileImageTest, RecordsAreReadOnceAndChangesStayInMemoryUntilWrittenOut) {
  const Bytes original = FileOf(8);
  auto image = Load(original);
  EXPECT_EQ(Count(OpType::kRead, "F.DAT"), 1);
  RecordFile file(*image);
  Bytes record(kLayout.record_size);
  for (int i = 0; i < 8; ++i) {
    file.ReadRecord(i, record);
    EXPECT_EQ(record, Record(i + 1));
    file.WriteRecord(i, record);
  }
  EXPECT_FALSE(image->Changed());  // written back as it was
  file.WriteRecord(3, Record(0x70));
  file.ReadRecord(3, record);
  EXPECT_EQ(record, Record(0x70));
  EXPECT_TRUE(image->Changed());
  EXPECT_EQ(Count(OpType::kRead, "F.DAT"), 1);
  EXPECT_EQ(Count(OpType::kWrite, "F.DAT"), 0);
  EXPECT_EQ(*memory_.BytesOf("F.DAT"), original);

  Bytes expected = original;
  std::fill_n(expected.begin() + 30, 10, 0x70);
  EXPECT_EQ(WrittenOut(*image), expected);
  EXPECT_EQ(Count(OpType::kWrite, "F.NEW"), 1);  // the records with one write
}

TEST_F(FileImageTest, AShortFileFailsAtTheFirstRecordItLacksAndKeepsItsPartRecord) {
  const Bytes original = FileOf(5, Bytes{1, 2, 3});
  auto image = Load(original);
  Bytes record(kLayout.record_size);
  image->ReadRecord(4, record);
  try {
    image->ReadRecord(5, record);
    ADD_FAILURE() << "read past the end";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), kReadError);
    EXPECT_EQ(error.action(), "reading F.DAT: record 5 is past the end of the file");
  }
  image->WriteRecord(0, Record(0x55));
  Bytes expected = original;
  std::fill_n(expected.begin(), 10, 0x55);
  EXPECT_EQ(WrittenOut(*image), expected);
}

TEST_F(FileImageTest, BytesPastTheRecordsAreCarriedOverInBlocksWithoutWritingZeros) {
  Bytes tail(1000, 0);
  for (std::size_t i = 600; i < 1000; ++i) tail[i] = static_cast<std::uint8_t>(i);
  const Bytes original = FileOf(8, tail);
  auto image = Load(original);
  image->WriteRecord(7, Record(0x42));
  Bytes expected = original;
  std::fill_n(expected.begin() + 70, 10, 0x42);
  EXPECT_EQ(WrittenOut(*image, 256), expected);
  for (const Operation& op : files_.journal()) {
    if (op.name == "F.DAT" && op.type == OpType::kRead && op.offset > 0) {
      EXPECT_LE(op.size, 256u);
    }
    // The first 600 bytes of the tail are zeros: the two blocks of 25
    // records that hold only them are left as holes.
    if (op.name == "F.NEW" && op.type == OpType::kWrite && op.offset > 0) {
      EXPECT_GE(op.offset, 80u + 500);
    }
  }
}

TEST_F(FileImageTest, TheTrimKeepsOnlyTheRecords) {
  auto image = Load(FileOf(8, Bytes(500, 7)));
  image->KeepRecords(8);
  EXPECT_TRUE(image->Changed());
  EXPECT_EQ(image->length(), kLayout.ExpectedSize());
  EXPECT_EQ(WrittenOut(*image), FileOf(8));
  EXPECT_EQ(Count(OpType::kRead, "F.DAT"), 1);  // the tail is never read

  auto whole = Load(FileOf(8));
  whole->KeepRecords(8);
  EXPECT_FALSE(whole->Changed());
}

TEST(FileImage, AFileMadeWhereNoneWasIsOfBlankRecords) {
  FileImage made("F.DAT", kLayout);
  EXPECT_TRUE(made.made());
  EXPECT_TRUE(made.Changed());
  MemoryFileSystem memory;
  std::unique_ptr<File> out;
  ASSERT_EQ(memory.CreateNew("F.NEW", &out), kNoError);
  ASSERT_EQ(made.WriteTo(*out), kNoError);
  EXPECT_EQ(*memory.BytesOf("F.NEW"), Bytes(kLayout.ExpectedSize(), 0));
}

}  // namespace
}  // namespace kv
