#include "platform/report_only_file_system.h"

#include <algorithm>
#include <functional>

#include "platform/errors.h"

namespace kv {

int ReadWholeFile(File& file, std::vector<std::uint8_t>* bytes) {
  std::uint64_t length = 0;
  if (int error = file.Length(&length)) return error;
  bytes->assign(static_cast<std::size_t>(length), 0);
  if (length == 0) return kNoError;
  return file.ReadAt(0, *bytes);
}

namespace {

// A file of the run: reads go to the real file until the first change, which
// moves the whole file into its shadow; from then on everything is in memory.
class ReportOnlyFile : public File {
 public:
  using Loader = std::function<int(std::shared_ptr<ReportOnlyFileSystem::Shadow>*)>;

  ReportOnlyFile(std::unique_ptr<File> real,
                 std::shared_ptr<ReportOnlyFileSystem::Shadow> shadow, Loader loader)
      : real_(std::move(real)), shadow_(std::move(shadow)), loader_(std::move(loader)) {}

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (!shadow_) return real_->ReadAt(offset, out);
    const auto& bytes = shadow_->bytes;
    if (offset > bytes.size() || bytes.size() - offset < out.size()) return kReadError;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return kNoError;
  }

  int WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (!shadow_) {
      if (int error = loader_(&shadow_)) return error;
    }
    auto& bytes = shadow_->bytes;
    if (bytes.size() < offset + data.size()) {
      bytes.resize(static_cast<std::size_t>(offset + data.size()), 0);
    }
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return kNoError;
  }

  int Length(std::uint64_t* length) override {
    if (!shadow_) return real_->Length(length);
    *length = shadow_->bytes.size();
    return kNoError;
  }

  int Truncate(std::uint64_t length) override {
    if (!shadow_) {
      if (int error = loader_(&shadow_)) return error;
    }
    shadow_->bytes.resize(static_cast<std::size_t>(length), 0);
    return kNoError;
  }
  int Sync() override { return kNoError; }
  int Close() override { return real_ ? real_->Close() : kNoError; }
  int Identity(FileIdentity* identity) override {
    if (real_) return real_->Identity(identity);
    *identity = FileIdentity{};  // a file the run made exists only here
    return kNoError;
  }

 private:
  std::unique_ptr<File> real_;  // null for a file the run created
  std::shared_ptr<ReportOnlyFileSystem::Shadow> shadow_;
  Loader loader_;
};

}  // namespace

int ReportOnlyFileSystem::ShadowOf(const std::string& name,
                                   std::shared_ptr<Shadow>* shadow) {
  auto it = shadows_.find(name);
  if (it != shadows_.end()) {
    *shadow = it->second;
    return kNoError;
  }
  auto made = std::make_shared<Shadow>();
  bool exists = false;
  if (int error = RealExists(name, &exists)) return error;
  if (exists) {
    std::unique_ptr<File> real;
    if (int error = base_.OpenForUpdate(name, &real)) return error;
    if (int error = ReadWholeFile(*real, &made->bytes)) return error;
  } else {
    made->exists = false;
  }
  shadows_[name] = made;
  *shadow = made;
  return kNoError;
}

int ReportOnlyFileSystem::RealExists(const std::string& name, bool* exists) {
  Lookup real = base_.Find(name);
  if (real.result == Lookup::Result::kCouldNotTell) return real.error;
  *exists = real.found() && real.name == name;
  return kNoError;
}

int ReportOnlyFileSystem::Exists(const std::string& name, bool* exists) {
  auto it = shadows_.find(name);
  if (it == shadows_.end()) return RealExists(name, exists);
  *exists = it->second->exists;
  return kNoError;
}

Lookup ReportOnlyFileSystem::Find(const std::string& name) {
  auto it = shadows_.find(name);
  if (it != shadows_.end() && it->second->exists) return {Lookup::Result::kFound, name, 0};
  Lookup real = base_.Find(name);
  if (!real.found()) return real;
  auto shadow = shadows_.find(real.name);
  if (shadow == shadows_.end() || shadow->second->exists) return real;
  return {};  // the real file of that name is gone in this run
}

int ReportOnlyFileSystem::OpenForUpdate(const std::string& name,
                                        std::unique_ptr<File>* file) {
  auto it = shadows_.find(name);
  if (it != shadows_.end()) {
    if (!it->second->exists) return kFileNotFound;
    *file = std::make_unique<ReportOnlyFile>(nullptr, it->second, nullptr);
    return kNoError;
  }
  // The real file is opened for update, so that a file the run could not
  // change gives the same error as in a run that changes it.
  std::unique_ptr<File> real;
  if (int error = base_.OpenForUpdate(name, &real)) return error;
  auto loader = [this, name](std::shared_ptr<Shadow>* shadow) { return ShadowOf(name, shadow); };
  *file = std::make_unique<ReportOnlyFile>(std::move(real), nullptr, loader);
  return kNoError;
}

int ReportOnlyFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  bool exists = false;
  if (int error = Exists(name, &exists)) return error;
  if (exists) return kAccessDenied;
  std::shared_ptr<Shadow> shadow;
  if (int error = ShadowOf(name, &shadow)) return error;
  shadow->exists = true;
  shadow->bytes.clear();
  *file = std::make_unique<ReportOnlyFile>(nullptr, shadow, nullptr);
  return kNoError;
}

int ReportOnlyFileSystem::Remove(const std::string& name) {
  bool exists = false;
  if (int error = Exists(name, &exists)) return error;
  if (!exists) return kFileNotFound;
  std::shared_ptr<Shadow> shadow;
  if (int error = ShadowOf(name, &shadow)) return error;
  shadow->exists = false;
  shadow->bytes.clear();
  return kNoError;
}

int ReportOnlyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  bool exists = false;
  if (int error = Exists(to, &exists)) return error;
  if (exists) return kAccessDenied;
  return Rename(from, to);
}

int ReportOnlyFileSystem::Rename(const std::string& from, const std::string& to) {
  bool exists = false;
  if (int error = Exists(from, &exists)) return error;
  if (!exists) return kFileNotFound;
  std::shared_ptr<Shadow> source;
  std::shared_ptr<Shadow> target;
  if (int error = ShadowOf(from, &source)) return error;
  if (int error = ShadowOf(to, &target)) return error;
  target->exists = true;
  target->bytes = std::move(source->bytes);
  source->exists = false;
  source->bytes.clear();
  return kNoError;
}

int ReportOnlyFileSystem::CreateDirectory(const std::string&) { return kNoError; }

int ReportOnlyFileSystem::ChangedFiles(std::vector<std::string>* changed) {
  changed->clear();
  for (const auto& [name, shadow] : shadows_) {
    bool existed = false;
    if (int error = RealExists(name, &existed)) return error;
    if (existed != shadow->exists) {
      changed->push_back(name);
      continue;
    }
    if (!existed) continue;
    std::unique_ptr<File> real;
    std::vector<std::uint8_t> bytes;
    if (int error = base_.OpenForUpdate(name, &real)) return error;
    if (int error = ReadWholeFile(*real, &bytes)) return error;
    if (bytes != shadow->bytes) changed->push_back(name);
  }
  return kNoError;
}

}  // namespace kv
