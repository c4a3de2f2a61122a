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
#include <vector>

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
  // Reads records `first` to `last`, as many of them as the file holds whole,
  // with one call, so that the reads of them that follow come from memory
  // instead of one system call each; writes keep the copy current. A record
  // the file does not hold is still read from the file, and fails there.
  void ReadAhead(std::int64_t first, std::int64_t last);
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
  // The records read ahead: window_count_ records from window_first_ on.
  std::vector<std::uint8_t> window_;
  std::int64_t window_first_ = 0;
  std::int64_t window_count_ = 0;

  // Where record `index` lies in the window, or null.
  std::uint8_t* InWindow(std::int64_t index);
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_RECORD_FILE_H_
