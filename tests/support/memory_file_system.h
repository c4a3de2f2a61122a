// A file system held wholly in memory: one flat directory of named files (a
// name may hold "/" for files in folders the run made). It behaves as the real
// one does where the tool can tell: reads past the end fail, writes past the
// end extend the file, an open handle keeps its file through a rename or
// remove, names are found ignoring case. Runs on it take microseconds, which
// lets a test run the whole tool thousands of times.
#ifndef KVMEDIC_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define KVMEDIC_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kv::testing {

// The files of a directory by name.
using FileMap = std::map<std::string, std::vector<std::uint8_t>>;

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem() = default;
  explicit MemoryFileSystem(FileMap files) { Load(std::move(files)); }

  // Replaces every file (and folder) with `files`, and the folders that
  // hold them.
  void Load(FileMap files);
  // A copy of every file as it is now.
  FileMap Files() const;
  // The bytes of the file `name` as they are now, or null when it is not
  // there; valid until the next call.
  const std::vector<std::uint8_t>* BytesOf(const std::string& name) const;

  Lookup Find(const std::string& name) override;
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int OpenForReading(const std::string& name, std::unique_ptr<File>* file) override {
    return OpenForUpdate(name, file);
  }
  // Every file may be written.
  int CheckWrite(const std::string& name) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  // The second name shares the bytes, as one file.
  int HardLink(const std::string& from, const std::string& to) override;
  int CopyExtendedAttributes(const std::string&, const std::string&) override { return 0; }
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string&) override { return 0; }
  int CreateDirectory(const std::string& name) override;
  int RemoveDirectory(const std::string& name) override;
  int ListFolder(const std::string& name, std::vector<std::string>* names) override;
  // A file is the bytes it holds: one identity per file, whatever its name.
  int Identity(const std::string& name, FileIdentity* identity) override;
  int Attributes(const std::string&, FileAttributes* attributes) override {
    *attributes = FileAttributes{};
    return 0;
  }
  int SetAttributes(const std::string&, const FileAttributes&, bool) override { return 0; }
  int ResolveLink(const std::string& name, std::string* target) override {
    *target = name;
    return 0;
  }
  int CheckChange(const std::string&) override { return 0; }

 private:
  bool Exists(const std::string& name) const;

  using Contents = std::shared_ptr<std::vector<std::uint8_t>>;
  std::map<std::string, Contents> files_;
  std::set<std::string> folders_;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
