#include "support/memory_file_system.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "platform/errors.h"

namespace kv::testing {

namespace {

FileIdentity IdentityOf(const std::shared_ptr<std::vector<std::uint8_t>>& bytes) {
  return {1, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(bytes.get()))};
}

class MemoryFile : public File {
 public:
  explicit MemoryFile(std::shared_ptr<std::vector<std::uint8_t>> bytes)
      : bytes_(std::move(bytes)) {}

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > bytes_->size() || bytes_->size() - offset < out.size()) return kReadError;
    std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(offset), out.size(),
                out.begin());
    return kNoError;
  }
  int WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (bytes_->size() < offset + data.size()) {
      bytes_->resize(static_cast<std::size_t>(offset + data.size()), 0);
    }
    std::copy(data.begin(), data.end(), bytes_->begin() + static_cast<std::ptrdiff_t>(offset));
    return kNoError;
  }
  int Length(std::uint64_t* length) override {
    *length = bytes_->size();
    return kNoError;
  }
  int Truncate(std::uint64_t length) override {
    bytes_->resize(static_cast<std::size_t>(length), 0);
    return kNoError;
  }
  int Sync() override { return kNoError; }
  int Close() override { return kNoError; }
  int Identity(FileIdentity* identity) override {
    *identity = IdentityOf(bytes_);
    return kNoError;
  }

 private:
  std::shared_ptr<std::vector<std::uint8_t>> bytes_;
};

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// The folder part of `name`: "" for a file of the directory itself.
std::string FolderOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

}  // namespace

void MemoryFileSystem::Load(FileMap files) {
  files_.clear();
  folders_.clear();
  for (auto& [name, bytes] : files) {
    // The folders that hold a file are there too.
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      folders_.insert(name.substr(0, slash));
    }
    files_[name] = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  }
}

FileMap MemoryFileSystem::Files() const {
  FileMap files;
  for (const auto& [name, bytes] : files_) files[name] = *bytes;
  return files;
}

const std::vector<std::uint8_t>* MemoryFileSystem::BytesOf(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : it->second.get();
}

Lookup MemoryFileSystem::Find(const std::string& name) {
  if (Exists(name)) return {Lookup::Result::kFound, name, 0};
  if (name.find('/') != std::string::npos) return {};
  // The map is sorted, so the first match is the first in sorted order.
  for (const auto& [found, bytes] : files_) {
    if (EqualIgnoringCase(found, name)) return {Lookup::Result::kFound, found, 0};
  }
  for (const std::string& found : folders_) {
    if (EqualIgnoringCase(found, name)) return {Lookup::Result::kFound, found, 0};
  }
  return {};
}

bool MemoryFileSystem::Exists(const std::string& name) const {
  return files_.count(name) != 0 || folders_.count(name) != 0;
}

int MemoryFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  if (folders_.count(name) != 0) return kAccessDenied;
  auto it = files_.find(name);
  if (it == files_.end()) return kFileNotFound;
  *file = std::make_unique<MemoryFile>(it->second);
  return kNoError;
}

int MemoryFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  if (Exists(name)) return kAccessDenied;
  std::string folder = FolderOf(name);
  if (name.empty() || (!folder.empty() && folders_.count(folder) == 0)) return kFileNotFound;
  Contents& bytes = files_[name];
  bytes = std::make_shared<std::vector<std::uint8_t>>();
  *file = std::make_unique<MemoryFile>(bytes);
  return kNoError;
}

int MemoryFileSystem::Remove(const std::string& name) {
  return files_.erase(name) != 0 ? kNoError : kFileNotFound;
}

int MemoryFileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  if (!name.empty() && folders_.count(name) == 0) {
    return files_.count(name) != 0 ? kBadPath : kFileNotFound;
  }
  std::set<std::string> found;
  auto add = [&](const std::string& path) {
    if (FolderOf(path) == name) found.insert(name.empty() ? path : path.substr(name.size() + 1));
  };
  for (const auto& [path, bytes] : files_) add(path);
  for (const std::string& folder : folders_) add(folder);
  names->assign(found.begin(), found.end());
  return kNoError;
}

int MemoryFileSystem::RemoveDirectory(const std::string& name) {
  if (files_.count(name) != 0) return kBadPath;  // no folder
  if (folders_.count(name) == 0) return kFileNotFound;
  // Only an empty folder goes.
  const std::string inside = name + "/";
  auto holds = [&](const std::string& other) { return other.rfind(inside, 0) == 0; };
  auto file = files_.lower_bound(inside);
  auto folder = folders_.lower_bound(inside);
  if ((file != files_.end() && holds(file->first)) ||
      (folder != folders_.end() && holds(*folder))) {
    return kAccessDenied;
  }
  folders_.erase(name);
  return kNoError;
}

int MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return kFileNotFound;
  if (folders_.count(to) != 0) return kAccessDenied;
  Contents bytes = it->second;
  files_.erase(it);
  files_[to] = std::move(bytes);
  return kNoError;
}

int MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (files_.count(from) == 0) return kFileNotFound;
  if (Exists(to)) return kAccessDenied;
  return Rename(from, to);
}

int MemoryFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  auto it = files_.find(name);
  if (it == files_.end()) return folders_.count(name) != 0 ? kAccessDenied : kFileNotFound;
  *identity = IdentityOf(it->second);
  return kNoError;
}

int MemoryFileSystem::CheckWrite(const std::string& name) {
  if (folders_.count(name) != 0) return kAccessDenied;
  return files_.count(name) != 0 ? kNoError : kFileNotFound;
}

int MemoryFileSystem::HardLink(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return folders_.count(from) != 0 ? kAccessDenied : kFileNotFound;
  if (Exists(to)) return kAccessDenied;
  std::string folder = FolderOf(to);
  if (!folder.empty() && folders_.count(folder) == 0) return kFileNotFound;
  files_[to] = it->second;
  return kNoError;
}

int MemoryFileSystem::CreateDirectory(const std::string& name) {
  if (Exists(name)) return kAccessDenied;
  std::string folder = FolderOf(name);
  if (name.empty() || (!folder.empty() && folders_.count(folder) == 0)) return kFileNotFound;
  folders_.insert(name);
  return kNoError;
}

}  // namespace kv::testing
