// A file system that follows no link that the check turns down: before a
// call that reaches a name through its folders (and, for the calls that
// follow it, through the name itself), the check is asked about the part the
// call would follow, and a refusal fails the call with kAccessDenied and the
// check's words. A run as root in a directory that others may write is
// stacked on it, so that a link planted while it runs is no more followed
// than one found at its start.
#ifndef KVMEDIC_SAFEGUARDS_LINK_CHECKED_FILE_SYSTEM_H_
#define KVMEDIC_SAFEGUARDS_LINK_CHECKED_FILE_SYSTEM_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system_wrapper.h"

namespace kv {

class LinkCheckedFileSystem : public FileSystemWrapper {
 public:
  // `check` returns "" for a name whose every link may be followed, else
  // why not.
  using Check = std::function<std::string(const std::string& name)>;
  LinkCheckedFileSystem(FileSystem& base, Check check)
      : FileSystemWrapper(base), check_(std::move(check)) {}

  Lookup Find(const std::string& name) override;
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int OpenForReading(const std::string& name, std::unique_ptr<File>* file) override;
  int CheckWrite(const std::string& name) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  int HardLink(const std::string& from, const std::string& to) override;
  int CopyExtendedAttributes(const std::string& from, const std::string& to) override;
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
  std::string LastErrorText() override;

 private:
  // kNoError when `name` may be followed (the whole name, or with
  // `folder_only` its folder part), else kAccessDenied with the words kept.
  int Checked(const std::string& name, bool folder_only);

  Check check_;
  std::string refusal_;  // the words of the last refusal, until the next call
};

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_LINK_CHECKED_FILE_SYSTEM_H_
