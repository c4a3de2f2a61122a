// A data file of fixed-size records as a pass sees it: a view on the file's
// image, which the game's files hold for the whole run (GameFiles). A record
// is always read and written whole; what is written stays in the image and
// reaches the disk when the run puts the file in place, whole.
#ifndef KVMEDIC_DATABASE_RECORD_FILE_H_
#define KVMEDIC_DATABASE_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "database/file_image.h"
#include "platform/errors.h"

namespace kv {

class RecordFile {
 public:
  RecordFile() = default;
  explicit RecordFile(FileImage& image) : image_(&image) {}

  bool IsOpen() const { return image_ != nullptr; }
  // The name the file was found by.
  const std::string& name() const { return image_->name(); }
  std::size_t record_size() const { return image_->layout().record_size; }

  // Record `index` into `out` (record_size() bytes); 100 at or past the end,
  // saying so with the record's number.
  void ReadRecord(std::int64_t index, std::span<std::uint8_t> out) {
    image_->ReadRecord(index, out);
    next_index_ = index + 1;
  }
  // The record after the one last read or written, starting at record 0.
  void ReadNextRecord(std::span<std::uint8_t> out) { ReadRecord(next_index_, out); }
  void WriteRecord(std::int64_t index, std::span<const std::uint8_t> record) {
    image_->WriteRecord(index, record);
    next_index_ = index + 1;
  }

  template <typename R>
  void Read(std::int64_t index, R& record) {
    ReadRecord(index, record.bytes);
  }
  template <typename R>
  void Write(std::int64_t index, const R& record) {
    WriteRecord(index, record.bytes);
  }

  // The file's length in bytes, as the run has left it so far.
  std::uint64_t Length() const { return image_->length(); }
  // Cuts the file back to its first `count` records (the trim).
  void KeepRecords(std::int64_t count) { image_->KeepRecords(count); }
  // Ends this view; the image stays with the game's files.
  void Close() { image_ = nullptr; }

 private:
  FileImage* image_ = nullptr;
  std::int64_t next_index_ = 0;
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_RECORD_FILE_H_
