// A file system that asks a gate before each change it passes on: before a
// write, a cut, a create, a remove, a rename, a new folder or new attributes
// reach the file system below, the gate runs, and when it returns an error
// the change is not made and that error is returned instead. Everything else
// passes straight through. The run puts the log in front of the game's files
// with it, so that every report line logged before a change of a game file
// is in the log file before the change is made.
#ifndef KVMEDIC_PLATFORM_GATED_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_GATED_FILE_SYSTEM_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace kv {

class GatedFileSystem : public FileSystem {
 public:
  // `gate` returns kNoError to let the change through, or the error number
  // the change fails with.
  GatedFileSystem(FileSystem& base, std::function<int()> gate)
      : base_(base), gate_(std::move(gate)) {}

  Lookup Find(const std::string& name) override { return base_.Find(name); }
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string& folder) override { return base_.SyncDirectory(folder); }
  int CreateDirectory(const std::string& name) override;
  int RemoveDirectory(const std::string& name) override;
  int Identity(const std::string& name, FileIdentity* identity) override {
    return base_.Identity(name, identity);
  }
  int Attributes(const std::string& name, FileAttributes* attributes) override {
    return base_.Attributes(name, attributes);
  }
  int SetAttributes(const std::string& name, const FileAttributes& attributes,
                    bool with_time) override;
  int ResolveLink(const std::string& name, std::string* target) override {
    return base_.ResolveLink(name, target);
  }
  int CheckChange(const std::string& name) override { return base_.CheckChange(name); }
  std::string LastErrorText() override { return base_.LastErrorText(); }

 private:
  // Wraps a file the base opened, so that its writes pass the gate too.
  int Gated(int error, std::unique_ptr<File>* file);

  FileSystem& base_;
  std::function<int()> gate_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_GATED_FILE_SYSTEM_H_
