#include "database/record_file.h"

#include <algorithm>
#include <string>

#include "platform/errors.h"

namespace kv {

namespace {

// Records written one after another past what is held join the window up to
// this many bytes (a copy of a whole data file is far less); beyond, what is
// gathered goes down and the window starts again.
constexpr std::size_t kGatherLimit = 1 << 20;

}  // namespace

RecordFile::RecordFile(std::unique_ptr<File> file, std::string name,
                       std::size_t record_size)
    : file_(std::move(file)), name_(std::move(name)), record_size_(record_size) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this == &other) return *this;
  if (file_) WriteGathered();
  file_ = std::move(other.file_);
  name_ = std::move(other.name_);
  record_size_ = other.record_size_;
  next_index_ = other.next_index_;
  window_ = std::move(other.window_);
  window_first_ = other.window_first_;
  window_count_ = other.window_count_;
  changed_first_ = other.changed_first_;
  changed_end_ = other.changed_end_;
  written_ = other.written_;
  known_length_ = other.known_length_;
  other.window_count_ = 0;
  other.changed_first_ = other.changed_end_ = 0;
  return *this;
}

RecordFile::~RecordFile() {
  // The run is ending in error (or the file was never closed): the changes
  // made so far still go down, as each record's own write would have.
  if (file_) WriteGathered();
}

std::uint8_t* RecordFile::InWindow(std::int64_t index) {
  if (index < window_first_ || index >= window_first_ + window_count_) return nullptr;
  return window_.data() + static_cast<std::size_t>(index - window_first_) * record_size_;
}

void RecordFile::MarkChanged(std::int64_t index) {
  if (changed_first_ >= changed_end_) {
    changed_first_ = index;
    changed_end_ = index + 1;
    return;
  }
  changed_first_ = std::min(changed_first_, index);
  changed_end_ = std::max(changed_end_, index + 1);
}

int RecordFile::WriteGathered() {
  if (changed_first_ >= changed_end_) return kNoError;
  const std::uint64_t offset = static_cast<std::uint64_t>(changed_first_) * record_size_;
  const std::span<const std::uint8_t> bytes(
      window_.data() + static_cast<std::size_t>(changed_first_ - window_first_) * record_size_,
      static_cast<std::size_t>(changed_end_ - changed_first_) * record_size_);
  changed_first_ = changed_end_ = 0;
  written_ = true;
  int error = file_->WriteAt(offset, bytes);
  if (error == kNoError && known_length_) {
    known_length_ = std::max(*known_length_, offset + bytes.size());
  } else {
    known_length_.reset();
  }
  if (error != kNoError) {
    // A write that fails partway may have put down part of a record. Put the
    // records down whole once more, so that none is left torn where the disk
    // still takes the write; the run ends with the failure all the same.
    file_->WriteAt(offset, bytes);
  }
  return error;
}

void RecordFile::PutDownGathered() { ThrowIfFailed(WriteGathered(), "writing", name_); }

RunTimeError RecordFile::ReadError(int code, std::int64_t index) {
  RunTimeError error = FileError(code, "reading", name_);
  if (!known_length_) {
    std::uint64_t length = 0;
    if (file_->Length(&length) == kNoError) known_length_ = length;
  }
  if (known_length_ && static_cast<std::uint64_t>(index + 1) * record_size_ > *known_length_) {
    error.action = "reading " + name_ + ": record " + std::to_string(index) +
                   " is past the end of the file";
  }
  return error;
}

void RecordFile::ReadAhead(std::int64_t first, std::int64_t last) {
  std::int64_t held = static_cast<std::int64_t>(Length() / record_size_);
  window_count_ = 0;
  std::int64_t count = std::min(last, held - 1) - first + 1;
  if (first < 0 || count <= 0) return;
  window_.resize(static_cast<std::size_t>(count) * record_size_);
  ThrowIfFailed(file_->ReadAt(static_cast<std::uint64_t>(first) * record_size_, window_),
                "reading", name_);
  window_first_ = first;
  window_count_ = count;
}

void RecordFile::ReadRecord(std::int64_t index, std::span<std::uint8_t> out) {
  if (index < 0) throw RunTimeError{kReadError, "reading " + name_};
  if (const std::uint8_t* held = InWindow(index)) {
    std::copy_n(held, record_size_, out.begin());
    next_index_ = index + 1;
    return;
  }
  // The read comes after every write before it, and a read that fails leaves
  // those written.
  PutDownGathered();
  window_count_ = 0;
  window_.resize(record_size_);
  if (int error = file_->ReadAt(static_cast<std::uint64_t>(index) * record_size_, window_)) {
    throw ReadError(error, index);
  }
  // The record is held, so that writing it back unchanged costs nothing.
  window_first_ = index;
  window_count_ = 1;
  std::copy_n(window_.begin(), record_size_, out.begin());
  next_index_ = index + 1;
}

void RecordFile::ReadNextRecord(std::span<std::uint8_t> out) {
  ReadRecord(next_index_, out);
}

void RecordFile::WriteRecord(std::int64_t index,
                             std::span<const std::uint8_t> record) {
  if (index < 0) throw RunTimeError{kWriteError, "writing " + name_};
  const std::span<const std::uint8_t> bytes = record.first(record_size_);
  next_index_ = index + 1;
  if (std::uint8_t* held = InWindow(index)) {
    if (std::equal(bytes.begin(), bytes.end(), held)) return;
    std::copy(bytes.begin(), bytes.end(), held);
    MarkChanged(index);
    return;
  }
  // A record that follows the window joins it, so that a file written record
  // after record (a copy, a new file) goes down with one call.
  const bool follows = window_count_ > 0 && index == window_first_ + window_count_ &&
                       window_.size() + record_size_ <= kGatherLimit;
  if (!follows) {
    PutDownGathered();
    window_.clear();
    window_first_ = index;
    window_count_ = 0;
  }
  window_.resize(static_cast<std::size_t>(window_count_) * record_size_);
  window_.insert(window_.end(), bytes.begin(), bytes.end());
  ++window_count_;
  MarkChanged(index);
}

std::uint64_t RecordFile::Length() {
  PutDownGathered();
  std::uint64_t length = 0;
  ThrowIfFailed(file_->Length(&length), "reading", name_);
  known_length_ = length;
  return length;
}

void RecordFile::Close() {
  if (!file_) return;
  PutDownGathered();
  std::unique_ptr<File> file = std::move(file_);
  // A file that no write reached has nothing to flush.
  if (written_) ThrowIfFailed(file->Sync(), "flushing", name_);
  ThrowIfFailed(file->Close(), "closing", name_);
}

}  // namespace kv
