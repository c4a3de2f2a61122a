// An open file of fixed-size records. Every operation is tested and a failure
// throws RunTimeError with the tool's error number; a record is always read and
// written whole, so a run stopped at any instant leaves every record whole.
//
// Writes are gathered: a record written back with the bytes it holds costs
// no write, and the changed records go down together, from the first changed
// one to the last with one call, when the file is closed, before a read of a
// record that is not held, before the length is taken, and when the file is
// destroyed on any way out. Every run that ends therefore leaves the file as
// writing each record back in turn would have: a read that fails past the
// end of a short file finds the records before it written back.
#ifndef KVMEDIC_DATABASE_RECORD_FILE_H_
#define KVMEDIC_DATABASE_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_system.h"

namespace kv {

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(std::unique_ptr<File> file, std::string name,
             std::size_t record_size);
  RecordFile(RecordFile&&) = default;
  // Puts down what this file gathered before it takes the other's place.
  RecordFile& operator=(RecordFile&& other) noexcept;
  // Puts down what was gathered and closes the file, without a report and
  // without flushing it to disk: the way out of a run that ends in error.
  ~RecordFile();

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
  // instead of one system call each; their writes are gathered there. A
  // record the file does not hold is still read from the file, and fails
  // there.
  void ReadAhead(std::int64_t first, std::int64_t last);
  // Gathers the record for writing. A failed write is made once more before
  // the failure is thrown, so that a write that failed partway does not leave
  // a record torn where the disk still takes the write.
  void WriteRecord(std::int64_t index, std::span<const std::uint8_t> record);

  template <typename R>
  void Read(std::int64_t index, R& record) {
    ReadRecord(index, record.bytes);
  }
  template <typename R>
  void Write(std::int64_t index, const R& record) {
    WriteRecord(index, record.bytes);
  }

  // The file's length in bytes, with what was gathered written.
  std::uint64_t Length();
  // Writes what was gathered, flushes the file to disk when a write reached
  // it, and closes it.
  void Close();

 private:
  // Where record `index` lies in the window, or null.
  std::uint8_t* InWindow(std::int64_t index);
  void MarkChanged(std::int64_t index);
  // Writes the changed records of the window with one call; returns the
  // error number. They count as written either way, so that a failed write
  // is not made again on the way out.
  int WriteGathered();
  void PutDownGathered();
  // The error of a read of record `index` that failed with `code`; one past
  // the end of a short file says so, with the record's number.
  RunTimeError ReadError(int code, std::int64_t index);

  std::unique_ptr<File> file_;
  std::string name_;
  std::size_t record_size_ = 0;
  std::int64_t next_index_ = 0;
  // The records held: window_count_ records from window_first_ on, as the
  // file holds them once what is gathered is written.
  std::vector<std::uint8_t> window_;
  std::int64_t window_first_ = 0;
  std::int64_t window_count_ = 0;
  // The changed records of the window, [changed_first_, changed_end_).
  std::int64_t changed_first_ = 0;
  std::int64_t changed_end_ = 0;
  bool written_ = false;  // whether a write reached the file
  // The file's length as last learned, and grown by the writes since: tells
  // a read past the end of a short file from other failed reads.
  std::optional<std::uint64_t> known_length_;
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_RECORD_FILE_H_
