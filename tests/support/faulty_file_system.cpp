/*
 * Stands between a caller and a base file system. Each operation, on the file system or on a file
 * opened through it, goes to Check, which counts it and answers 0 or an error number. On 0 the
 * call goes on to the base; otherwise Injected turns the number into a Status and the base
 * operation is skipped, apart from a half-done read or write and Close. Check leaves the failure's
 * words and cause in members that Injected reads, so Injected has to run before the next Check. An
 * opened file refers back to its file system and must not outlive it.
 */
#include "support/faulty_file_system.h"

#include "support/status_testing.h"

namespace kv::testing {

const char* OpTypeName(OpType type) {
  // There is no default case, so a compiler that warns of unhandled enumerators points at a new
  // OpType without a name here. A value outside the enum gives "?".
  switch (type) {
    case OpType::kAny: return "any";
    case OpType::kFind: return "find";
    case OpType::kOpenForUpdate: return "open";
    case OpType::kCreateNew: return "create";
    case OpType::kRemove: return "remove";
    case OpType::kRename: return "rename";
    case OpType::kRenameNoReplace: return "rename-no-replace";
    case OpType::kSyncDirectory: return "sync-directory";
    case OpType::kCreateDirectory: return "create-directory";
    case OpType::kRemoveDirectory: return "remove-directory";
    case OpType::kListFolder: return "list-folder";
    case OpType::kIdentity: return "identity";
    case OpType::kAttributes: return "attributes";
    case OpType::kSetAttributes: return "set-attributes";
    case OpType::kResolveLink: return "resolve-link";
    case OpType::kCheckChange: return "check-change";
    case OpType::kRead: return "read";
    case OpType::kWrite: return "write";
    case OpType::kLength: return "length";
    case OpType::kTruncate: return "truncate";
    case OpType::kSync: return "sync";
    case OpType::kClose: return "close";
    case OpType::kFileIdentity: return "file-identity";
    case OpType::kOpenForReading: return "open-for-reading";
    case OpType::kCheckWrite: return "check-write";
    case OpType::kHardLink: return "hard-link";
    case OpType::kCopyExtendedAttributes: return "copy-extended-attributes";
    case OpType::kNextData: return "next-data";
  }
  return "?";
}

namespace {

// Wraps an open base file so that its operations share the counters, faults and journal of the
// file system that opened it. The name is the one given at opening: after a rename, FailAlways and
// CountOf still match this file's operations by the old name.
class FaultyFile : public File {
 public:
  FaultyFile(std::unique_ptr<File> base, std::string name, FaultyFileSystem& fs)
      : base_(std::move(base)), name_(std::move(name)), fs_(fs) {}

  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    bool partial = false;
    // Check sets partial only when the nth operation of a fault fires, so a sticky repeat or a
    // FailAlways entry fails without moving any bytes.
    if (int code = fs_.Check(OpType::kRead, name_, offset, out.size(), &partial)) {
      // Half is rounded down: of 5 bytes asked for, the first 2 are read, and of 1 byte none. The
      // base's own result is dropped, since the caller gets the injected code either way.
      if (partial) base_->ReadAt(offset, out.first(out.size() / 2)).IgnoreError();
      return fs_.Injected(code, &kReading, name_);
    }
    return base_->ReadAt(offset, out);
  }
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    bool partial = false;
    if (int code = fs_.Check(OpType::kWrite, name_, offset, data.size(), &partial)) {
      // Leaves a torn write behind: of 4096 bytes the first 2048 go to the base, and the caller
      // still sees a failure.
      if (partial) base_->WriteAt(offset, data.first(data.size() / 2)).IgnoreError();
      return fs_.Injected(code, &kWriting, name_);
    }
    return base_->WriteAt(offset, data);
  }
  Status Append(std::span<const std::uint8_t> data) override {
    std::uint64_t end = 0;
    // Asked of the base directly, so it adds no kLength entry to the journal and does not count
    // towards a fault.
    base_->Length(&end).IgnoreError();  // where the write goes, for the journal
    bool partial = false;
    // An append goes under kWrite, so a fault on the nth write counts WriteAt and Append together.
    if (int code = fs_.Check(OpType::kWrite, name_, end, data.size(), &partial)) {
      if (partial) base_->Append(data.first(data.size() / 2)).IgnoreError();
      return fs_.Injected(code, &kWriting, name_);
    }
    return base_->Append(data);
  }
  Status Length(std::uint64_t* length) override {
    if (int code = fs_.Check(OpType::kLength, name_)) {
      return fs_.Injected(code, &kReading, name_);
    }
    return base_->Length(length);
  }
  Status Truncate(std::uint64_t length) override {
    if (int code = fs_.Check(OpType::kTruncate, name_, length)) {
      return fs_.Injected(code, &kWriting, name_);
    }
    return base_->Truncate(length);
  }
  Status Sync() override {
    if (int code = fs_.Check(OpType::kSync, name_)) {
      return fs_.Injected(code, &kFlushing, name_);
    }
    return base_->Sync();
  }
  Status Identity(FileIdentity* identity) override {
    // Has a type apart from kIdentity, so a fault can hit the identity of an open file and spare
    // the one looked up by name.
    if (int code = fs_.Check(OpType::kFileIdentity, name_)) {
      return fs_.Injected(code, &kLookingUp, name_);
    }
    return base_->Identity(identity);
  }
  Status NextData(std::uint64_t offset, std::uint64_t* data) override {
    if (int code = fs_.Check(OpType::kNextData, name_, offset)) {
      return fs_.Injected(code, &kReading, name_);
    }
    return base_->NextData(offset, data);
  }
  Status Close() override {
    int code = fs_.Check(OpType::kClose, name_);
    // The base is asked to close even when a failure is injected, so that a close reported as
    // failed does not keep the base file open. Its own result is lost in that case.
    Status result = base_->Close();
    return code != 0 ? fs_.Injected(code, &kClosing, name_) : result;
  }

 private:
  std::unique_ptr<File> base_;
  std::string name_;
  FaultyFileSystem& fs_;
};

}  // namespace

void FaultyFileSystem::FailAlways(OpType type, std::string name, int code, std::string words,
                                  FailureCause cause) {
  // Entries add up and stay for good; where two match, the one added first wins. The type must
  // match exactly, so kAny is no wildcard here as it is in a Fault.
  always_.push_back({type, std::move(name), code, std::move(words), cause});
}

Status FaultyFileSystem::Injected(int code, const FileOperation* operation, std::string_view name,
                                  std::string_view to) const {
  std::string words = injected_words_ ? *injected_words_ : std::string();
  // A check that only foresees a failure has no operation to name, so its status holds just the
  // number, the words and the cause.
  if (operation == nullptr) {
    return Status(static_cast<ErrorNumber>(code), std::string(), std::move(words), injected_cause_);
  }
  return Outcome(code, *operation, name, to, std::move(words), injected_cause_);
}

int FaultyFileSystem::CountOf(OpType type, const std::string& name) const {
  int count = 0;
  // Failed operations count too, since Check journals them before it decides. Those made while
  // journalling was off are missing.
  for (const Operation& op : journal_) {
    if (op.type == type && op.name == name) ++count;
  }
  return count;
}

int FaultyFileSystem::Check(OpType type, const std::string& name,
                            std::uint64_t offset, std::uint64_t size,
                            bool* partial) {
  if (journalling_) journal_.push_back({type, name, offset, size});
  // Goes up even when journalling is off, so fired_at_ means the same in a run with a journal and
  // in one without.
  ++operations_;
  // Cleared for each operation, so that the words of an earlier failure cannot turn up in a later
  // one.
  injected_words_.reset();
  // Standing failures come first and return before seen_ goes up, so an operation they fail does
  // not count towards the fault's nth.
  for (const Always& always : always_) {
    if (always.type == type && always.name == name) {
      injected_words_ = always.words;
      injected_cause_ = always.cause;
      return always.code;
    }
  }
  // With type kWrite and nth 3, two writes pass, the third fails, and the fourth passes again
  // unless the fault is sticky. With kAny, operations of every type count. SetFault starts the
  // count afresh.
  if (fault_.nth > 0 && (fault_.type == OpType::kAny || fault_.type == type)) {
    ++seen_;
    if (seen_ == fault_.nth) {
      fired_ = true;
      // The counter already includes this operation, so one is taken off to give an index from 0:
      // a fault on the very first operation has fired_at_ 0.
      fired_at_ = operations_ - 1;
      if (partial != nullptr) *partial = fault_.partial;
      not_there_ = fault_.not_there;
      injected_words_ = fault_.words;
      injected_cause_ = fault_.cause;
      return fault_.code;
    }
    // Later failures of a sticky fault leave fired_at_ alone, so it keeps pointing at the first
    // one.
    if (fault_.sticky && seen_ > fault_.nth) {
      injected_words_ = fault_.words;
      injected_cause_ = fault_.cause;
      return fault_.code;
    }
  }
  return 0;
}

Lookup FaultyFileSystem::Find(const std::string& name) {
  // Check sets this flag only when the nth operation fires and does not clear it. Left over from
  // an earlier fault, it would turn a standing failure of this lookup into "not there".
  not_there_ = false;
  if (int code = Check(OpType::kFind, name)) {
    if (not_there_) return {};
    return {Lookup::Result::kCouldNotTell, std::string(), Injected(code, &kLookingUp, name)};
  }
  // Looked at after Check, so a lookup of a hidden name is still journalled and can still fail.
  // Hiding touches Find alone: opening or removing the name goes to the base as usual.
  for (const std::string& hidden : hidden_) {
    if (hidden == name) return {};
  }
  return base_.Find(name);
}

Status FaultyFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  if (int code = Check(OpType::kOpenForUpdate, name)) {
    return Injected(code, &kOpening, name);
  }
  std::unique_ptr<File> base;
  Status code = base_.OpenForUpdate(name, &base);
  // The base file is wrapped so that its later reads and writes pass through Check as well. When
  // the base fails, the caller's pointer is left as it was.
  if (code.ok()) *file = std::make_unique<FaultyFile>(std::move(base), name, *this);
  return code;
}

Status FaultyFileSystem::OpenForReading(const std::string& name, std::unique_ptr<File>* file) {
  if (int code = Check(OpType::kOpenForReading, name)) {
    return Injected(code, &kOpening, name);
  }
  std::unique_ptr<File> base;
  Status code = base_.OpenForReading(name, &base);
  if (code.ok()) *file = std::make_unique<FaultyFile>(std::move(base), name, *this);
  return code;
}

Status FaultyFileSystem::CheckWrite(const std::string& name) {
  if (int code = Check(OpType::kCheckWrite, name)) {
    return Injected(code, nullptr, name);
  }
  return base_.CheckWrite(name);
}

Status FaultyFileSystem::HardLink(const std::string& from, const std::string& to) {
  // Goes under the existing name, as renames do, so FailAlways and CountOf must be given `from`.
  if (int code = Check(OpType::kHardLink, from)) {
    return Injected(code, &kLinking, from, to);
  }
  return base_.HardLink(from, to);
}

Status FaultyFileSystem::CopyExtendedAttributes(const std::string& from, const std::string& to) {
  // Goes under the file that receives the attributes, unlike links and renames, which go by
  // `from`.
  if (int code = Check(OpType::kCopyExtendedAttributes, to)) {
    return Injected(code, &kCopyingExtendedAttributes, from, to);
  }
  return base_.CopyExtendedAttributes(from, to);
}

Status FaultyFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  if (int code = Check(OpType::kCreateNew, name)) {
    return Injected(code, &kCreating, name);
  }
  std::unique_ptr<File> base;
  Status code = base_.CreateNew(name, &base);
  if (code.ok()) *file = std::make_unique<FaultyFile>(std::move(base), name, *this);
  return code;
}

Status FaultyFileSystem::Remove(const std::string& name) {
  if (int code = Check(OpType::kRemove, name)) {
    return Injected(code, &kRemoving, name);
  }
  return base_.Remove(name);
}

Status FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (int code = Check(OpType::kRename, from)) {
    return Injected(code, &kRenaming, from, to);
  }
  return base_.Rename(from, to);
}

Status FaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  // Has its own type, so a fault on kRename passes it by.
  if (int code = Check(OpType::kRenameNoReplace, from)) {
    return Injected(code, &kRenaming, from, to);
  }
  return base_.RenameNoReplace(from, to);
}

Status FaultyFileSystem::CreateDirectory(const std::string& name) {
  if (int code = Check(OpType::kCreateDirectory, name)) {
    return Injected(code, &kCreating, name);
  }
  return base_.CreateDirectory(name);
}

Status FaultyFileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  // An injected failure returns before the base is asked, so `names` keeps what it held.
  if (int code = Check(OpType::kListFolder, name)) {
    return Injected(code, &kListing, name);
  }
  return base_.ListFolder(name, names);
}

Status FaultyFileSystem::RemoveDirectory(const std::string& name) {
  if (int code = Check(OpType::kRemoveDirectory, name)) {
    return Injected(code, &kRemoving, name);
  }
  return base_.RemoveDirectory(name);
}

Status FaultyFileSystem::SyncDirectory(const std::string& folder) {
  if (int code = Check(OpType::kSyncDirectory, folder)) {
    // The journal has the folder as the caller gave it, while the failure names it through
    // FolderName.
    return Injected(code, &kFlushing, FolderName(folder));
  }
  return base_.SyncDirectory(folder);
}

Status FaultyFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  if (int code = Check(OpType::kIdentity, name)) {
    return Injected(code, &kLookingUp, name);
  }
  return base_.Identity(name, identity);
}

Status FaultyFileSystem::Attributes(const std::string& name, FileAttributes* attributes) {
  if (int code = Check(OpType::kAttributes, name)) {
    return Injected(code, &kLookingUp, name);
  }
  return base_.Attributes(name, attributes);
}

Status FaultyFileSystem::SetAttributes(const std::string& name, const FileAttributes& attributes,
                                       bool with_time) {
  // Neither the attributes nor with_time are journalled, so a test can see that they were set on a
  // name but not to what.
  if (int code = Check(OpType::kSetAttributes, name)) {
    return Injected(code, &kSettingOwnerAndMode, name);
  }
  return base_.SetAttributes(name, attributes, with_time);
}

Status FaultyFileSystem::ResolveLink(const std::string& name, std::string* target) {
  if (int code = Check(OpType::kResolveLink, name)) {
    return Injected(code, &kLookingUp, name);
  }
  return base_.ResolveLink(name, target);
}

Status FaultyFileSystem::CheckChange(const std::string& name) {
  if (int code = Check(OpType::kCheckChange, name)) {
    return Injected(code, nullptr, name);
  }
  return base_.CheckChange(name);
}

}  // namespace kv::testing
