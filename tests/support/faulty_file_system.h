// A file system that passes every call to a real one, keeps a journal of the
// operations, and can be told to fail one of them.
#ifndef KVMEDIC_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_
#define KVMEDIC_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_operations.h"
#include "platform/file_system.h"
#include "support/status_testing.h"

namespace kv::testing {

enum class OpType {
  kAny,
  kFind,
  kOpenForUpdate,
  kCreateNew,
  kRemove,
  kRename,
  kRenameNoReplace,
  kSyncDirectory,
  kCreateDirectory,
  kRemoveDirectory,
  kListFolder,
  kIdentity,
  kAttributes,
  kSetAttributes,
  kResolveLink,
  kCheckChange,
  kRead,
  kWrite,
  kLength,
  kTruncate,
  kSync,
  kClose,
  kFileIdentity,
  kOpenForReading,
  kCheckWrite,
  kHardLink,
  kCopyExtendedAttributes,
  kNextData,
};

const char* OpTypeName(OpType type);

struct Operation {
  OpType type;
  std::string name;  // the file the operation is on
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Which operation fails, and how.
struct Fault {
  OpType type = OpType::kAny;  // counts only operations of this type
  int nth = 0;                 // 1 for the first such operation; 0 for none
  int code = 101;              // the error number returned
  bool partial = false;        // a read or write that does half its work first
  bool sticky = false;         // every later operation of the type fails too,
                               // as on a disk that stays full
  bool not_there = false;      // a lookup that fails answers "not there" for a
                               // name that is there, instead of "could not tell"
  const char* words = "";      // the system's words for the cause, in the
                               // failure's status
  FailureCause cause = FailureCause::kOther;  // the status's cause
};

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  void SetFault(Fault fault) {
    fault_ = fault;
    seen_ = 0;
  }
  // Fails every operation of `type` on `name` with `code` from now on (a
  // lookup of `name` then answers "could not tell" with `code`).
  void FailAlways(OpType type, std::string name, int code, std::string words = "",
                  FailureCause cause = FailureCause::kOther);
  // Every lookup of `name` answers "not there" from now on, even while the
  // name is there.
  void HideAlways(std::string name) { hidden_.push_back(std::move(name)); }
  // Whether operations go into the journal (they do at first); a run that is
  // repeated thousands of times can do without it.
  void set_journalling(bool on) { journalling_ = on; }

  const std::vector<Operation>& journal() const { return journal_; }
  // The operations of `type` on `name` in the journal.
  int CountOf(OpType type, const std::string& name) const;
  bool fault_fired() const { return fired_; }
  // The index (in the journal, when it is kept) of the operation the fault
  // first failed, or -1.
  int fired_at() const { return fired_at_; }

  Lookup Find(const std::string& name) override;
  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  Status OpenForReading(const std::string& name, std::unique_ptr<File>* file) override;
  Status CheckWrite(const std::string& name) override;
  Status HardLink(const std::string& from, const std::string& to) override;
  Status CopyExtendedAttributes(const std::string& from, const std::string& to) override;
  Status CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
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
  // Journals the operation and returns the error to inject, or 0; sets
  // `*partial`, where given, for a fault that does half its work first.
  int Check(OpType type, const std::string& name, std::uint64_t offset = 0,
            std::uint64_t size = 0, bool* partial = nullptr);
  // The failure `code` that Check injected, of `operation` on `name` (and
  // `to`; no operation for a foreseeing check), with the fault's words and
  // cause.
  Status Injected(int code, const FileOperation* operation, std::string_view name,
                  std::string_view to = {}) const;

 private:
  FileSystem& base_;
  Fault fault_;
  int seen_ = 0;
  bool fired_ = false;
  int fired_at_ = -1;
  bool journalling_ = true;
  int operations_ = 0;  // so far, journalled or not
  struct Always {
    OpType type;
    std::string name;
    int code;
    std::string words;
    FailureCause cause;
  };
  std::vector<Always> always_;
  std::vector<std::string> hidden_;
  bool not_there_ = false;  // the fault that fired last answers "not there"
  // The words of the fault the last operation failed with; none when it was
  // passed on.
  std::optional<std::string> injected_words_;
  FailureCause injected_cause_ = FailureCause::kOther;
  std::vector<Operation> journal_;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_
