#include "database/record_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace kv {
namespace {

using testing::Fault;
using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using testing::Operation;
using testing::OpType;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSize = 10;  // bytes per record
constexpr int kHeld = 8;           // records in the file

// Record `index` as the file holds it at first, and a changed form of it.
Bytes Original(int index) { return Bytes(kSize, static_cast<std::uint8_t>(index)); }
Bytes Changed(int index) { return Bytes(kSize, static_cast<std::uint8_t>(0x80 + index)); }

// A file of kHeld records on a journalled memory disk.
class Disk {
 public:
  Disk() {
    Bytes bytes;
    for (int i = 0; i < kHeld; ++i) {
      Bytes record = Original(i);
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
    disk_.Load({{"F", bytes}});
  }

  RecordFile Open() {
    std::unique_ptr<File> handle;
    EXPECT_EQ(files_.OpenForUpdate("F", &handle), kNoError);
    return RecordFile(std::move(handle), "F", kSize);
  }
  Bytes OnDisk(int index) const {
    const Bytes& bytes = *disk_.BytesOf("F");
    return Bytes(bytes.begin() + index * static_cast<std::ptrdiff_t>(kSize),
                 bytes.begin() + (index + 1) * static_cast<std::ptrdiff_t>(kSize));
  }
  // The operations of `type` in the journal.
  std::vector<Operation> OpsOfType(OpType type) const {
    std::vector<Operation> ops;
    for (const Operation& op : files_.journal()) {
      if (op.type == type) ops.push_back(op);
    }
    return ops;
  }
  std::vector<OpType> Types() const {
    std::vector<OpType> types;
    for (const Operation& op : files_.journal()) types.push_back(op.type);
    return types;
  }

  FaultyFileSystem& files() { return files_; }

 private:
  MemoryFileSystem disk_;
  FaultyFileSystem files_{disk_};
};

class RecordFileTest : public ::testing::Test, public Disk {};

TEST_F(RecordFileTest, OnlyChangedRecordsGoDownWithOneCallWhenTheFileIsClosed) {
  RecordFile file = Open();
  file.ReadAhead(0, kHeld - 1);
  Bytes record(kSize);
  for (int i = 0; i < kHeld; ++i) {
    file.ReadRecord(i, record);
    file.WriteRecord(i, i == 2 || i == 5 ? Changed(i) : record);
  }
  EXPECT_TRUE(OpsOfType(OpType::kWrite).empty()) << "written before the close";
  // A record read back comes from what was gathered.
  file.ReadRecord(5, record);
  EXPECT_EQ(record, Changed(5));
  file.Close();

  const std::vector<Operation> writes = OpsOfType(OpType::kWrite);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].offset, 2 * kSize);
  EXPECT_EQ(writes[0].size, 4 * kSize);  // records 2 to 5
  EXPECT_EQ(OpsOfType(OpType::kSync).size(), 1u);
  for (int i = 0; i < kHeld; ++i) {
    EXPECT_EQ(OnDisk(i), i == 2 || i == 5 ? Changed(i) : Original(i)) << i;
  }
}

TEST_F(RecordFileTest, AFileWrittenBackUnchangedIsNeitherWrittenNorFlushed) {
  RecordFile file = Open();
  Bytes record(kSize);
  file.ReadRecord(0, record);  // held, though not read ahead
  file.WriteRecord(0, record);
  file.ReadAhead(1, kHeld - 1);
  for (int i = 1; i < kHeld; ++i) {
    file.ReadRecord(i, record);
    file.WriteRecord(i, record);
  }
  file.Close();
  EXPECT_EQ(Types(), (std::vector<OpType>{OpType::kOpenForUpdate, OpType::kRead,
                                          OpType::kLength, OpType::kRead, OpType::kClose}));
}

TEST_F(RecordFileTest, RecordsWrittenOneAfterAnotherIntoANewFileGoDownWithOneCall) {
  std::unique_ptr<File> handle;
  ASSERT_EQ(files().CreateNew("NEW", &handle), kNoError);
  RecordFile file(std::move(handle), "NEW", kSize);
  for (int i = 0; i < kHeld; ++i) file.WriteRecord(i, Changed(i));
  EXPECT_EQ(file.Length(), kHeld * kSize);  // what was gathered is written first
  file.Close();
  const std::vector<Operation> writes = OpsOfType(OpType::kWrite);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].offset, 0u);
  EXPECT_EQ(writes[0].size, kHeld * kSize);
  EXPECT_EQ(OpsOfType(OpType::kSync).size(), 1u);
}

// Whatever ends the work on a file, the records written before stay written,
// as if each had gone down at its own write.
TEST_F(RecordFileTest, GatheredRecordsGoDownOnEveryWayOut) {
  struct Case {
    const char* name;
    int code;  // of the way out
    void (*end)(RecordFile& file);
  };
  const Case cases[] = {
      {"a read past the end of a short file", kReadError,
       [](RecordFile& file) {
         Bytes record(kSize);
         file.ReadRecord(kHeld, record);
       }},
      {"a failure elsewhere unwinding", kWriteError,
       [](RecordFile&) { throw RunTimeError{kWriteError}; }},
      {"a record written far from the others", kNoError,
       [](RecordFile& file) {
         file.WriteRecord(0, Changed(0));
         file.Close();
       }},
  };
  for (const Case& c : cases) {
    Disk fresh;
    int code = kNoError;
    try {
      RecordFile file = fresh.Open();
      file.ReadAhead(3, kHeld + 5);  // holds 3 to 7, as many as there are
      file.WriteRecord(4, Changed(4));
      file.WriteRecord(7, Changed(7));
      c.end(file);
    } catch (const RunTimeError& error) {
      code = error.code;
    }
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(fresh.OnDisk(4), Changed(4)) << c.name;
    EXPECT_EQ(fresh.OnDisk(7), Changed(7)) << c.name;
    EXPECT_EQ(fresh.OnDisk(5), Original(5)) << c.name;
    // Flushed to disk at a close only, not on the way out of an error.
    EXPECT_EQ(fresh.OpsOfType(OpType::kSync).size(), c.code == kNoError ? 1u : 0u) << c.name;
  }
}

TEST_F(RecordFileTest, AFailedWriteIsMadeOnceMoreThenThrownAndNotMadeAgainOnTheWayOut) {
  files().SetFault(Fault{OpType::kWrite, 1, kWriteError});
  int code = kNoError;
  try {
    RecordFile file = Open();
    file.ReadAhead(0, kHeld - 1);
    file.WriteRecord(1, Changed(1));
    file.Close();
  } catch (const RunTimeError& error) {
    code = error.code;
  }
  EXPECT_EQ(code, kWriteError);
  EXPECT_EQ(OpsOfType(OpType::kWrite).size(), 2u);
  EXPECT_TRUE(OpsOfType(OpType::kSync).empty());
  EXPECT_EQ(OnDisk(1), Changed(1));  // the second write went through
}

}  // namespace
}  // namespace kv
