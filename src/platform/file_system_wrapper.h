// A file system that passes every call on to another one: the base of the
// layers over the seam that change only a few calls (report-only, root's
// link check, the notes of the run's temporary files), which then override
// just those. It belongs to the seam, as the interface does.
#ifndef KVMEDIC_PLATFORM_FILE_SYSTEM_WRAPPER_H_
#define KVMEDIC_PLATFORM_FILE_SYSTEM_WRAPPER_H_

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace kv {

class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& base) : base_(base) {}

  Lookup Find(const std::string& name) override { return base_.Find(name); }
  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override {
    return base_.OpenForUpdate(name, file);
  }
  Status OpenForReading(const std::string& name, std::unique_ptr<File>* file) override {
    return base_.OpenForReading(name, file);
  }
  Status CheckWrite(const std::string& name) override { return base_.CheckWrite(name); }
  Status HardLink(const std::string& from, const std::string& to) override {
    return base_.HardLink(from, to);
  }
  Status CopyExtendedAttributes(const std::string& from, const std::string& to) override {
    return base_.CopyExtendedAttributes(from, to);
  }
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override {
    return base_.CreateNew(name, file);
  }
  Status Remove(const std::string& name) override { return base_.Remove(name); }
  Status Rename(const std::string& from, const std::string& to) override {
    return base_.Rename(from, to);
  }
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return base_.RenameNoReplace(from, to);
  }
  Status SyncDirectory(const std::string& folder) override { return base_.SyncDirectory(folder); }
  Status CreateDirectory(const std::string& name) override { return base_.CreateDirectory(name); }
  Status RemoveDirectory(const std::string& name) override { return base_.RemoveDirectory(name); }
  Status ListFolder(const std::string& name, std::vector<std::string>* names) override {
    return base_.ListFolder(name, names);
  }
  Status Identity(const std::string& name, FileIdentity* identity) override {
    return base_.Identity(name, identity);
  }
  Status Attributes(const std::string& name, FileAttributes* attributes) override {
    return base_.Attributes(name, attributes);
  }
  Status SetAttributes(const std::string& name, const FileAttributes& attributes,
                       bool with_time) override {
    return base_.SetAttributes(name, attributes, with_time);
  }
  Status ResolveLink(const std::string& name, std::string* target) override {
    return base_.ResolveLink(name, target);
  }
  Status CheckChange(const std::string& name) override { return base_.CheckChange(name); }

 protected:
  FileSystem& base_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_FILE_SYSTEM_WRAPPER_H_
