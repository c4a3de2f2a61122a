// A write that fails, at once or partway, while a changed file is put in
// place must leave the data file as it was, every record whole, and must
// still end the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "database/record_file.h"
#include "safeguards/put_in_place.h"
#include "platform/errors.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace kv {
namespace {

using testing::Fault;
using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using testing::OpType;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRecordSize = 126;

struct WriteFailure {
  const char* name;
  bool partial;
};

TEST(TornRecord, AFailedRecordWriteIsPutDownWholeAndStillEndsTheRun) {
  for (const WriteFailure& failure : {WriteFailure{"write error", false},
                                      WriteFailure{"short write", true}}) {
    MemoryFileSystem disk({{"KVDATA.DAT", Bytes(3 * kRecordSize, 0x11)}});
    FaultyFileSystem files(disk);
    std::unique_ptr<File> handle;
    ASSERT_EQ(files.OpenForUpdate("KVDATA.DAT", &handle), kNoError);
    constexpr DataFileLayout kThreeRecords{"KVDATA.DAT", "KVDATA.NEW", kRecordSize, 3};
    FileImage image(std::move(handle), "KVDATA.DAT", kThreeRecords);
    files.SetFault(Fault{OpType::kWrite, 1, kWriteError, failure.partial});

    const Bytes record(kRecordSize, 0x22);
    int code = kNoError;
    try {
      RecordFile(image).WriteRecord(1, record);
      PutInPlace(files, {&image}, {nullptr, [] {}, [](const std::string&) {}});
    } catch (const RunTimeError& error) {
      code = error.code();
    }
    EXPECT_EQ(code, kWriteError) << failure.name;

    // Record 1 is either as it was or the new record; its neighbours are as
    // they were.
    const Bytes on_disk = disk.Files().at("KVDATA.DAT");
    auto record_at = [&](std::size_t index) {
      return Bytes(on_disk.begin() + static_cast<std::ptrdiff_t>(index * kRecordSize),
                   on_disk.begin() + static_cast<std::ptrdiff_t>((index + 1) * kRecordSize));
    };
    const Bytes old_record(kRecordSize, 0x11);
    EXPECT_TRUE(record_at(1) == old_record || record_at(1) == record)
        << failure.name << ": record 1 is torn";
    EXPECT_EQ(record_at(0), old_record) << failure.name;
    EXPECT_EQ(record_at(2), old_record) << failure.name;
  }
}

}  // namespace
}  // namespace kv
