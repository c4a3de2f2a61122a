#include "database/record_file.h"

#include <algorithm>

#include "platform/errors.h"

namespace kv {

RecordFile::RecordFile(std::unique_ptr<File> file, std::string name,
                       std::size_t record_size)
    : file_(std::move(file)), name_(std::move(name)), record_size_(record_size) {}

std::uint8_t* RecordFile::InWindow(std::int64_t index) {
  if (index < window_first_ || index >= window_first_ + window_count_) return nullptr;
  return window_.data() + static_cast<std::size_t>(index - window_first_) * record_size_;
}

void RecordFile::ReadAhead(std::int64_t first, std::int64_t last) {
  window_count_ = 0;
  std::int64_t held = static_cast<std::int64_t>(Length() / record_size_);
  std::int64_t count = std::min(last, held - 1) - first + 1;
  if (first < 0 || count <= 0) return;
  window_.resize(static_cast<std::size_t>(count) * record_size_);
  ThrowIfFailed(file_->ReadAt(static_cast<std::uint64_t>(first) * record_size_, window_));
  window_first_ = first;
  window_count_ = count;
}

void RecordFile::ReadRecord(std::int64_t index, std::span<std::uint8_t> out) {
  if (index < 0) throw RunTimeError{kReadError};
  if (const std::uint8_t* held = InWindow(index)) {
    std::copy_n(held, record_size_, out.begin());
    next_index_ = index + 1;
    return;
  }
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
  if (std::uint8_t* held = InWindow(index)) std::copy_n(bytes.begin(), record_size_, held);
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
