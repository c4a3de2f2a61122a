// A file system that passes every call on to another one: the base of the
// layers that change only a few calls (the backups, the log's gate), which
// then override just those.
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
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override {
    return base_.OpenForUpdate(name, file);
  }
  int OpenForReading(const std::string& name, std::unique_ptr<File>* file) override {
    return base_.OpenForReading(name, file);
  }
  int CheckWrite(const std::string& name) override { return base_.CheckWrite(name); }
  int HardLink(const std::string& from, const std::string& to) override {
    return base_.HardLink(from, to);
  }
  int CopyExtendedAttributes(const std::string& from, const std::string& to) override {
    return base_.CopyExtendedAttributes(from, to);
  }
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override {
    return base_.CreateNew(name, file);
  }
  int Remove(const std::string& name) override { return base_.Remove(name); }
  int Rename(const std::string& from, const std::string& to) override {
    return base_.Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return base_.RenameNoReplace(from, to);
  }
  int SyncDirectory(const std::string& folder) override { return base_.SyncDirectory(folder); }
  int CreateDirectory(const std::string& name) override { return base_.CreateDirectory(name); }
  int RemoveDirectory(const std::string& name) override { return base_.RemoveDirectory(name); }
  int ListFolder(const std::string& name, std::vector<std::string>* names) override {
    return base_.ListFolder(name, names);
  }
  int Identity(const std::string& name, FileIdentity* identity) override {
    return base_.Identity(name, identity);
  }
  int Attributes(const std::string& name, FileAttributes* attributes) override {
    return base_.Attributes(name, attributes);
  }
  int SetAttributes(const std::string& name, const FileAttributes& attributes,
                    bool with_time) override {
    return base_.SetAttributes(name, attributes, with_time);
  }
  int ResolveLink(const std::string& name, std::string* target) override {
    return base_.ResolveLink(name, target);
  }
  int CheckChange(const std::string& name) override { return base_.CheckChange(name); }
  std::string LastErrorText() override { return base_.LastErrorText(); }
  FailureCause LastErrorCause() override { return base_.LastErrorCause(); }

 protected:
  FileSystem& base_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_FILE_SYSTEM_WRAPPER_H_
