#include "record_guard.h"

#include <cstdio>
#include <cstdlib>


namespace kv::fuzz {

void Broken(const std::string& rule) {
  std::fprintf(stderr, "kvmedic fuzz: %s\n", rule.c_str());
  std::abort();
}

namespace {

class GuardedFile : public File {
 public:
  GuardedFile(std::unique_ptr<File> base, std::string name, std::size_t record_size,
              bool created)
      : base_(std::move(base)), name_(std::move(name)), record_size_(record_size),
        created_(created) {}

  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::uint64_t length = 0;
    base_->Length(&length).IgnoreError();
    // A read of whole records, or one that ends where the file does (the
    // whole file, or the last block of what lies past the records, carried
    // over into the file put in place).
    const bool to_the_end = offset + out.size() == length &&
                            (record_size_ == 0 || offset % record_size_ == 0);
    if (!IsWholeRecords(offset, out.size()) && !(offset == 0 && out.size() == length) &&
        !to_the_end) {
      Broken("a read of " + std::to_string(out.size()) + " bytes at " + std::to_string(offset) +
             " of " + name_ + " is not of whole records");
    }
    return base_->ReadAt(offset, out);
  }
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::uint64_t end = 0;
    base_->Length(&end).IgnoreError();
    // A write of whole records, or (into a new file, sized first) the last
    // block of what lay past the records of the file it replaces.
    const bool to_the_end = created_ && offset + data.size() == end &&
                            (record_size_ == 0 || offset % record_size_ == 0);
    if (!IsWholeRecords(offset, data.size()) && !to_the_end) {
      Broken("a write of " + std::to_string(data.size()) + " bytes at " +
             std::to_string(offset) + " of " + name_ + " is not of whole records");
    }
    std::uint64_t length = 0;
    base_->Length(&length).IgnoreError();
    if (record_size_ != 0 && !created_ && offset + data.size() > length) {
      Broken("a write at " + std::to_string(offset) + " grows " + name_);
    }
    return base_->WriteAt(offset, data);
  }
  Status Length(std::uint64_t* length) override { return base_->Length(length); }
  Status Truncate(std::uint64_t length) override {
    // A new file is given the length of the file it replaces before what
    // lay past the records is carried over, part record and all.
    if (record_size_ != 0 && length % record_size_ != 0 && !created_) {
      Broken("a cut of " + name_ + " to " + std::to_string(length) + " bytes is not of whole records");
    }
    return base_->Truncate(length);
  }
  Status Sync() override { return base_->Sync(); }
  Status Close() override { return base_->Close(); }
  Status Identity(FileIdentity* identity) override { return base_->Identity(identity); }

 private:
  // Records read ahead or written back together, one call for many.
  bool IsWholeRecords(std::uint64_t offset, std::size_t size) const {
    return record_size_ == 0 ||
           (offset % record_size_ == 0 && size > 0 && size % record_size_ == 0);
  }

  std::unique_ptr<File> base_;
  std::string name_;
  std::size_t record_size_;
  bool created_;
};

}  // namespace

Status RecordGuard::Guard(const std::string& name, bool created, Status error,
                          std::unique_ptr<File>* file) {
  if (error.ok()) {
    auto known = record_sizes_.find(name);
    std::size_t record_size = known == record_sizes_.end() ? 0 : known->second;
    *file = std::make_unique<GuardedFile>(std::move(*file), name, record_size, created);
  }
  return error;
}

Status RecordGuard::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  return Guard(name, false, base_.OpenForUpdate(name, file), file);
}

Status RecordGuard::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  return Guard(name, true, base_.CreateNew(name, file), file);
}

}  // namespace kv::fuzz
