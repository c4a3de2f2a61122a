// A file system that notes what failed, for the error line that names it
// (NotedFailures, FileError). One, on the system's side, sits right above the
// system's file system and notes each failure there, with the operation, the
// name it was on and the system's words. One on the tool's side sits right
// below each user of the files (the log, the game's files) and drops the notes
// whenever one of that user's calls succeeds: what failed inside a call that
// succeeded was handled there. Between them, the layers that change how files
// are written (the report-only run) may fail a call because another file's
// operation failed, or clean up after a failure; the first note with the
// number the call returned still names the file and the operation that really
// failed. shell/run_files.h draws the stacks.
//
// The operations an error line names (file_operations.h), by the call that
// failed:
//   opening NAME          OpenForUpdate, OpenForReading
//   creating NAME         CreateNew, CreateDirectory
//   reading NAME          ReadAt, Length
//   writing NAME          WriteAt, Truncate
//   flushing NAME         Sync, SyncDirectory ("the game directory" for "")
//   closing NAME          Close
//   removing NAME         Remove, RemoveDirectory
//   listing NAME          ListFolder
//   renaming FROM to TO   Rename, RenameNoReplace
//   linking FROM to TO    HardLink
//   copying the extended attributes of FROM to TO   CopyExtendedAttributes
//   looking up NAME       Find, Identity, Attributes, ResolveLink
//   setting the owner and mode of NAME   SetAttributes
// CheckChange and CheckWrite only foresee a failure of the change the caller
// would make, so their notes leave the operation to the caller and give only
// the words.
#ifndef KVMEDIC_PLATFORM_NOTING_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_NOTING_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_operations.h"
#include "platform/file_system.h"

namespace kv {

class NotingFileSystem : public FileSystem {
 public:
  enum class Side {
    kSystem,  // notes the failures of `base`, the system's file system
    kTool,    // drops the notes after each call of the tool that succeeds
  };

  NotingFileSystem(FileSystem& base, Side side) : base_(base), side_(side) {}

  Lookup Find(const std::string& name) override;
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int OpenForReading(const std::string& name, std::unique_ptr<File>* file) override;
  int CheckWrite(const std::string& name) override;
  int HardLink(const std::string& from, const std::string& to) override;
  int CopyExtendedAttributes(const std::string& from, const std::string& to) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string& folder) override;
  int CreateDirectory(const std::string& name) override;
  int RemoveDirectory(const std::string& name) override;
  int ListFolder(const std::string& name, std::vector<std::string>* names) override;
  int Identity(const std::string& name, FileIdentity* identity) override;
  int Attributes(const std::string& name, FileAttributes* attributes) override;
  int SetAttributes(const std::string& name, const FileAttributes& attributes,
                    bool with_time) override;
  int ResolveLink(const std::string& name, std::string* target) override;
  int CheckChange(const std::string& name) override;
  std::string LastErrorText() override { return base_.LastErrorText(); }
  FailureCause LastErrorCause() override { return base_.LastErrorCause(); }

  // On the system's side, notes the failure `code` of `operation` on `name`
  // (and `to`; no operation: the caller's) with the base's words; on the
  // tool's side, drops the notes when `code` is kNoError. Returns `code`.
  int Note(int code, const FileOperation* operation, std::string_view name,
           std::string_view to = {});

 private:
  // Wraps a file that `base_` opened, so that its calls are noted too.
  void Wrap(int code, const std::string& name, std::unique_ptr<File>* file);

  FileSystem& base_;
  Side side_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_NOTING_FILE_SYSTEM_H_
