// An open file of fixed-size records. Every operation is tested and a failure
// throws RunTimeError with the tool's error number; a record is always read and
// written whole, with one call, so a run stopped at any instant leaves every
// record whole.
#ifndef KVMEDIC_DATABASE_RECORD_FILE_H_
#define KVMEDIC_DATABASE_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/file_system.h"

namespace kv {

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(std::unique_ptr<File> file, std::string name,
             std::size_t record_size);
  RecordFile(RecordFile&&) = default;
  RecordFile& operator=(RecordFile&&) = default;
  ~RecordFile() = default;  // an unclosed file is closed without a report

  bool IsOpen() const { return file_ != nullptr; }
  // The name the file was found by.
  const std::string& name() const { return name_; }
  std::size_t record_size() const { return record_size_; }

  // Record `index` into `out` (record_size() bytes); 100 at or past the end.
  void ReadRecord(std::int64_t index, std::span<std::uint8_t> out);
  // The record after the one last read or written, starting at record 0.
  void ReadNextRecord(std::span<std::uint8_t> out);
  // A failed write is made once more before the failure is thrown, so that a
  // write that failed partway does not leave the record torn.
  void WriteRecord(std::int64_t index, std::span<const std::uint8_t> record);

  template <typename R>
  void Read(std::int64_t index, R& record) {
    ReadRecord(index, record.bytes);
  }
  template <typename R>
  void Write(std::int64_t index, const R& record) {
    WriteRecord(index, record.bytes);
  }

  // The file's length in bytes.
  std::uint64_t Length();
  // Flushes the file to disk and closes it.
  void Close();

 private:
  std::unique_ptr<File> file_;
  std::string name_;
  std::size_t record_size_ = 0;
  std::int64_t next_index_ = 0;
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_RECORD_FILE_H_
