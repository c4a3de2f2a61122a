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
#include "platform/file_system_wrapper.h"

namespace kv {

class GatedFileSystem : public FileSystemWrapper {
 public:
  // `gate` returns kNoError to let the change through, or the error number
  // the change fails with.
  GatedFileSystem(FileSystem& base, std::function<int()> gate)
      : FileSystemWrapper(base), gate_(std::move(gate)) {}

  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int CreateDirectory(const std::string& name) override;
  int RemoveDirectory(const std::string& name) override;
  int SetAttributes(const std::string& name, const FileAttributes& attributes,
                    bool with_time) override;

 private:
  // Wraps a file the base opened, so that its writes pass the gate too.
  int Gated(int error, std::unique_ptr<File>* file);

  std::function<int()> gate_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_GATED_FILE_SYSTEM_H_
