// A file system for a run that may change nothing: it reads the real files
// and keeps every write, create, rename and remove in memory, so that the
// passes run unchanged and cannot tell. At the end it says which files the
// run would have changed.
#ifndef KVMEDIC_PLATFORM_REPORT_ONLY_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_REPORT_ONLY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kv {

class ReportOnlyFileSystem : public FileSystem {
 public:
  explicit ReportOnlyFileSystem(FileSystem& base) : base_(base) {}

  Lookup Find(const std::string& name) override;
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string&) override { return 0; }
  int CreateDirectory(const std::string& name) override;
  int Identity(const std::string& name, FileIdentity* identity) override {
    return base_.Identity(name, identity);
  }
  int Attributes(const std::string& name, FileAttributes* attributes) override {
    return base_.Attributes(name, attributes);
  }
  int SetAttributes(const std::string&, const FileAttributes&, bool) override { return 0; }
  int ResolveLink(const std::string& name, std::string* target) override {
    return base_.ResolveLink(name, target);
  }
  int CheckChange(const std::string& name) override { return base_.CheckChange(name); }
  std::string LastErrorText() override { return base_.LastErrorText(); }

  // Sets `changed` to the names of the files whose content (or existence)
  // differs from the real one, in name order; returns the error of reading a
  // real file to compare it.
  int ChangedFiles(std::vector<std::string>* changed);

  // A file as the run sees it, once the run has changed it.
  struct Shadow {
    bool exists = true;
    std::vector<std::uint8_t> bytes;
  };

 private:
  // The shadow of `name`, made from the real file on first use; the error of
  // reading the real file, if any.
  int ShadowOf(const std::string& name, std::shared_ptr<Shadow>* shadow);
  // Whether the real directory holds `name` exactly; the error of a lookup
  // that could not tell.
  int RealExists(const std::string& name, bool* exists);
  // Whether `name` is there as the run sees it.
  int Exists(const std::string& name, bool* exists);

  FileSystem& base_;
  std::map<std::string, std::shared_ptr<Shadow>> shadows_;
};

// Reads the whole of `file` into `bytes`.
int ReadWholeFile(File& file, std::vector<std::uint8_t>* bytes);

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_REPORT_ONLY_FILE_SYSTEM_H_
