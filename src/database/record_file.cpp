#include "database/record_file.h"

#include "platform/errors.h"

namespace kv {

RecordFile::RecordFile(std::unique_ptr<File> file, std::string name,
                       std::size_t record_size)
    : file_(std::move(file)), name_(std::move(name)), record_size_(record_size) {}

void RecordFile::ReadRecord(std::int64_t index, std::span<std::uint8_t> out) {
  if (index < 0) throw RunTimeError{kReadError};
  ThrowIfFailed(file_->ReadAt(static_cast<std::uint64_t>(index) * record_size_,
                              out.first(record_size_)));
  next_index_ = index + 1;
}

void RecordFile::ReadNextRecord(std::span<std::uint8_t> out) {
  ReadRecord(next_index_, out);
}

void RecordFile::WriteRecord(std::int64_t index,
                             std::span<const std::uint8_t> record) {
  if (index < 0) throw RunTimeError{kWriteError};
  const std::uint64_t offset = static_cast<std::uint64_t>(index) * record_size_;
  const std::span<const std::uint8_t> bytes = record.first(record_size_);
  if (int error = file_->WriteAt(offset, bytes); error != kNoError) {
    // A write that fails partway may have put down part of the record. Put it
    // down whole once more, so that the record is not left torn where the
    // disk still takes the write; the run ends with the failure all the same.
    file_->WriteAt(offset, bytes);
    throw RunTimeError{error};
  }
  next_index_ = index + 1;
}

std::uint64_t RecordFile::Length() {
  std::uint64_t length = 0;
  ThrowIfFailed(file_->Length(&length));
  return length;
}

void RecordFile::Close() {
  if (!file_) return;
  std::unique_ptr<File> file = std::move(file_);
  ThrowIfFailed(file->Sync());
  ThrowIfFailed(file->Close());
}

}  // namespace kv
