// One data file as a run holds it. Its whole records, as many as the game
// writes at most, are read into memory once, with one read; whatever lies
// past them (a part record at the end, records past the game's count, the
// space a grown file gained) stays in the file it was read from and is
// carried over in blocks when the image is written out, so that a file of
// any size costs the memory of its records. The passes read and write the
// records here; nothing reaches the disk until the image is put in place.
#ifndef KVMEDIC_DATABASE_FILE_IMAGE_H_
#define KVMEDIC_DATABASE_FILE_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/data_file_layout.h"
#include "platform/file_system.h"

namespace kv {

class FileImage {
 public:
  // The size of the blocks the bytes past the records are carried over in:
  // the memory that carrying takes, whatever the size of the file.
  static constexpr std::size_t kCarryBlock = std::size_t{64} << 10;

  // Reads the records of `source`, the data file of `layout` found as
  // `name`; a read that fails throws RunTimeError.
  FileImage(std::unique_ptr<File> source, std::string name, const DataFileLayout& layout);
  // A file of `layout.record_count` blank records, made where none was.
  FileImage(std::string name, const DataFileLayout& layout);

  // The name the file was found by (the layout's own for a file made).
  const std::string& name() const { return name_; }
  const DataFileLayout& layout() const { return *layout_; }
  // Whether the image was made where no file was.
  bool made() const { return made_; }
  // The length in bytes the file has once the image is put in place.
  std::uint64_t length() const { return length_; }
  // Whether its bytes differ from those of the file it was read from (a
  // file made always does).
  bool Changed() const;

  // Record `index` into `out`; one at or past the end throws RunTimeError
  // with 100, saying so with the record's number.
  void ReadRecord(std::int64_t index, std::span<std::uint8_t> out);
  void WriteRecord(std::int64_t index, std::span<const std::uint8_t> record);
  // Drops every byte past the first `count` records: the trim of a file that
  // has grown. A file no longer than that is left as it is.
  void KeepRecords(std::int64_t count);

  // Writes the image into `out`, an empty file: the records with one write,
  // then the bytes past them copied from the file read in blocks of whole
  // records of at most `block` bytes (at least one record), its holes
  // skipped and left as holes. Returns the failure of
  // the first call that failed.
  Status WriteTo(File& out, std::size_t block = kCarryBlock);

  // The file the image was read from, while it is open; null for one made.
  File* source() { return source_.get(); }
  // Closes the file it was read from.
  Status CloseSource();

 private:
  std::uint64_t HeldBytes() const { return records_.size(); }
  std::int64_t HeldRecords() const {
    return static_cast<std::int64_t>(records_.size() / layout_->record_size);
  }
  // Record `index` at or past the held ones, as the image has it: written
  // by the run, else read from the file, and zeros past its end.
  Status ReadPast(std::int64_t index, std::span<std::uint8_t> out);

  std::string name_;
  const DataFileLayout* layout_;
  bool made_ = false;
  std::unique_ptr<File> source_;
  std::uint64_t source_length_ = 0;
  std::uint64_t length_ = 0;
  // Bytes of the source carried over past the held records: up to here.
  std::uint64_t carried_end_ = 0;
  std::vector<std::uint8_t> records_;   // the held records, as the run left them
  std::vector<std::uint8_t> original_;  // and as they were read
  // Records at or past the held ones that the run changed.
  std::map<std::int64_t, std::vector<std::uint8_t>> past_;
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_FILE_IMAGE_H_
