// A file system that follows no link that the check turns down: before a
// call that reaches a name through its folders (and, for the calls that
// follow it, through the name itself), the check is asked about the part the
// call would follow, and a refusal fails the call with kAccessDenied, named
// as the call's own failure would be, with the check's words. A run as root
// in a directory that others may write is stacked on it, so that a link
// planted while it runs is no more followed than one found at its start.
#ifndef KVMEDIC_SAFEGUARDS_LINK_CHECKED_FILE_SYSTEM_H_
#define KVMEDIC_SAFEGUARDS_LINK_CHECKED_FILE_SYSTEM_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_operations.h"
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
  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  Status OpenForReading(const std::string& name, std::unique_ptr<File>* file) override;
  Status CheckWrite(const std::string& name) override;
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
  Status HardLink(const std::string& from, const std::string& to) override;
  Status CopyExtendedAttributes(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& name) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status SyncDirectory(const std::string& folder) override;
  Status CreateDirectory(const std::string& name) override;
  Status RemoveDirectory(const std::string& name) override;
  Status ListFolder(const std::string& name, std::vector<std::string>* names) override;
  Status Identity(const std::string& name, FileIdentity* identity) override;
  Status Attributes(const std::string& name, FileAttributes* attributes) override;
  Status SetAttributes(const std::string& name, const FileAttributes& attributes,
                       bool with_time) override;
  Status ResolveLink(const std::string& name, std::string* target) override;
  Status CheckChange(const std::string& name) override;

 private:
  // Ok when `checked` may be followed (the whole name, or with
  // `folder_only` its folder part), else kAccessDenied for `operation` on
  // `name` (and `to`; no operation for a foreseeing check), with the check's
  // words.
  Status Checked(const std::string& checked, bool folder_only, const FileOperation* operation,
                 std::string_view name, std::string_view to = {});

  Check check_;
};

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_LINK_CHECKED_FILE_SYSTEM_H_
