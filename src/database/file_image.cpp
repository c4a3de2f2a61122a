/*
 * Keeps a data file's standard records in memory, so that passes can change them freely before a
 * new file is written. Records written beyond those go into the map past_, and bytes that nobody
 * touched stay in the open source file until WriteTo copies them across. length_ is the size the
 * content has now, while carried_end_ marks how far the source's bytes still count. WriteTo reads
 * from the source, so CloseSource has to come after it.
 */
#include "database/file_image.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/file_operations.h"

namespace kv {

namespace {

RunTimeError PastTheEnd(const std::string& name, std::int64_t index) {
  return RunTimeError(Status(kReadError, ActionText(kReading, name),
                             "record " + std::to_string(index) + " is past the end of the file"));
}

}  // namespace

FileImage::FileImage(std::unique_ptr<File> source, std::string name, const DataFileLayout& layout)
    : name_(std::move(name)), layout_(&layout), source_(std::move(source)) {
  ThrowIfFailed(source_->Length(&source_length_), "reading", name_);
  length_ = carried_end_ = source_length_;
  const std::uint64_t whole = source_length_ / layout.record_size;
  // Neither a part record nor records above the standard count are held. A VESSELS.DAT of 18000
  // bytes has 156 whole records; 152 are held (17480 bytes) and the last 520 bytes stay in the
  // source.
  const std::uint64_t held = std::min<std::uint64_t>(whole, static_cast<std::uint64_t>(layout.record_count));
  records_.resize(static_cast<std::size_t>(held * layout.record_size));
  if (!records_.empty()) ThrowIfFailed(source_->ReadAt(0, records_), "reading", name_);
  // Changed compares against this copy, so a record altered and then put back does not count as a
  // change.
  original_ = records_;
}

// Starts a file that does not exist yet, as zeros at its standard size. It has no source, and it
// counts as changed even if no record is written.
FileImage::FileImage(std::string name, const DataFileLayout& layout)
    : name_(std::move(name)), layout_(&layout), made_(true) {
  records_.assign(static_cast<std::size_t>(layout.ExpectedSize()), 0);
  length_ = records_.size();
}

bool FileImage::Changed() const {
  return made_ || length_ != source_length_ || !past_.empty() || records_ != original_;
}

// Gives what the content holds beyond the held records: the latest write if there is one, else the
// source's bytes. What neither supplies reads as zeros.
Status FileImage::ReadPast(std::int64_t index, std::span<std::uint8_t> out) {
  if (auto it = past_.find(index); it != past_.end()) {
    std::copy(it->second.begin(), it->second.end(), out.begin());
    return Status();
  }
  const std::uint64_t offset = static_cast<std::uint64_t>(index) * layout_->record_size;
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  if (offset >= carried_end_ || !source_) return Status();
  // A part record gets its real bytes and zeros after them. With 115-byte records and carried_end_
  // at 18000, record 156 starts at 17940, so 60 bytes are read and 55 stay zero.
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), carried_end_ - offset));
  return source_->ReadAt(offset, out.first(size));
}

void FileImage::ReadRecord(std::int64_t index, std::span<std::uint8_t> out) {
  if (index < 0) throw RunTimeError(Status(kReadError, ActionText(kReading, name_)));
  const std::size_t size = layout_->record_size;
  // The caller's buffer must hold at least one record; anything beyond that is left as it was.
  out = out.first(size);
  if (index < HeldRecords()) {
    std::copy_n(records_.begin() + static_cast<std::ptrdiff_t>(index * static_cast<std::int64_t>(size)),
                size, out.begin());
    return;
  }
  // The record must lie wholly inside the file, so a part record at the end is refused as well.
  if (static_cast<std::uint64_t>(index + 1) * size > length_) throw PastTheEnd(name_, index);
  ThrowIfFailed(ReadPast(index, out), "reading", name_);
}

void FileImage::WriteRecord(std::int64_t index, std::span<const std::uint8_t> record) {
  if (index < 0) throw RunTimeError(Status(kWriteError, ActionText(kWriting, name_)));
  const std::size_t size = layout_->record_size;
  record = record.first(size);
  if (index < HeldRecords()) {
    std::copy(record.begin(), record.end(),
              records_.begin() + static_cast<std::ptrdiff_t>(index * static_cast<std::int64_t>(size)));
    return;
  }
  // Past the held records: kept only where it changes what the file holds
  // there, so that writing a record back unchanged changes nothing.
  std::vector<std::uint8_t> current(size);
  ThrowIfFailed(ReadPast(index, current), "reading", name_);
  const std::uint64_t end = static_cast<std::uint64_t>(index + 1) * size;
  // The length test matters for a record of zeros past the end: it equals what ReadPast gives, yet
  // it must be kept because it makes the file longer.
  if (end <= length_ && std::equal(record.begin(), record.end(), current.begin())) return;
  past_[index].assign(record.begin(), record.end());
  length_ = std::max(length_, end);
}

// Only ever shortens: a count at or beyond the present end changes nothing.
void FileImage::KeepRecords(std::int64_t count) {
  const std::uint64_t end = static_cast<std::uint64_t>(count) * layout_->record_size;
  if (end >= length_) return;
  if (end < HeldBytes()) records_.resize(static_cast<std::size_t>(end));
  past_.erase(past_.lower_bound(count), past_.end());
  length_ = end;
  // Lowered along with the length, so that if a later write makes the file longer again, the bytes
  // cut off here read as zeros and do not come back from the source.
  carried_end_ = std::min(carried_end_, end);
}

Status FileImage::WriteTo(File& out, std::size_t block) {
  // The length first, so that what is not written stays a hole.
  if (length_ > HeldBytes()) {
    if (Status error = out.Truncate(length_); !error.ok()) return error;
  }
  if (!records_.empty()) {
    if (Status error = out.WriteAt(0, records_); !error.ok()) return error;
  }
  // Blocks of whole records, from the end of the held ones: every read is
  // of whole records but the last, which ends where the file does.
  const std::uint64_t step = std::max<std::uint64_t>(block / layout_->record_size, 1) *
                             layout_->record_size;
  std::vector<std::uint8_t> buffer;
  for (std::uint64_t offset = HeldBytes(); offset < carried_end_;) {
    std::uint64_t data = offset;
    if (Status error = source_->NextData(offset, &data); !error.ok()) return error;
    if (data >= carried_end_) break;
    // Skips a hole in whole steps only, which keeps offset on a record boundary. With a block of
    // 4096 and 126-byte records the step is 4032, so data 10000 bytes ahead moves offset by 8064.
    if (data > offset) offset += (data - offset) / step * step;
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(step, carried_end_ - offset));
    buffer.resize(size);
    if (Status error = source_->ReadAt(offset, buffer); !error.ok()) return error;
    // Blocks of zeros are not written; the length set at the start already makes them read as
    // zeros.
    const bool zeros =
        std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; });
    if (!zeros) {
      if (Status error = out.WriteAt(offset, buffer); !error.ok()) return error;
    }
    offset += size;
  }
  // Written last, because these records replace source bytes that the loop above may have copied
  // to the same place.
  for (const auto& [index, record] : past_) {
    Status error = out.WriteAt(static_cast<std::uint64_t>(index) * layout_->record_size, record);
    if (!error.ok()) return error;
  }
  return Status();
}

Status FileImage::CloseSource() {
  if (!source_) return Status();
  // Moved out first, so the image lets go of the file even when closing fails, and a second call
  // finds nothing to close.
  std::unique_ptr<File> source = std::move(source_);
  return source->Close();
}

}  // namespace kv
