/*
 * Passes each call to the base and hands its result to Note, which returns the code unchanged, so
 * callers see the same numbers as without this layer. Files that open successfully are wrapped in
 * a NotingFile, whose calls report to the same NotingFileSystem. Both sides work on the one list
 * behind NotedFailures(): the system's side only adds to it, the tool's side only clears it.
 */
#include "platform/noting_file_system.h"

#include "platform/errors.h"

namespace kv {

namespace {

// A failure that comes back again and again within one call (a loop that
// handles it) is noted a few times at most.
constexpr std::size_t kMostNotes = 8;

// Keeps its own copy of the name for the notes, but only a reference to the file system, which
// must therefore outlive each file it opened. Destroying the file without Close notes nothing.
class NotingFile : public File {
 public:
  NotingFile(std::unique_ptr<File> base, std::string name, NotingFileSystem& files)
      : base_(std::move(base)), name_(std::move(name)), files_(files) {}

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return files_.Note(base_->ReadAt(offset, out), &kReading, name_);
  }
  int WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return files_.Note(base_->WriteAt(offset, data), &kWriting, name_);
  }
  int Append(std::span<const std::uint8_t> data) override {
    return files_.Note(base_->Append(data), &kWriting, name_);
  }
  int AppendOnALineOfItsOwn(std::span<const std::uint8_t> data,
                            std::span<const std::uint8_t> line_end) override {
    // Handed on as one call, so the base's own way of doing it is used and a failure of any step
    // inside it gives this layer a single note.
    return files_.Note(base_->AppendOnALineOfItsOwn(data, line_end), &kWriting, name_);
  }
  int Length(std::uint64_t* length) override {
    return files_.Note(base_->Length(length), &kReading, name_);
  }
  int Truncate(std::uint64_t length) override {
    return files_.Note(base_->Truncate(length), &kWriting, name_);
  }
  int Sync() override {
    return files_.Note(base_->Sync(), &kFlushing, name_);
  }
  int Close() override {
    return files_.Note(base_->Close(), &kClosing, name_);
  }
  int Identity(FileIdentity* identity) override {
    return files_.Note(base_->Identity(identity), &kLookingUp, name_);
  }
  int NextData(std::uint64_t offset, std::uint64_t* data) override {
    return files_.Note(base_->NextData(offset, data), &kReading, name_);
  }
  // Returns no error number, so there is nothing to note.
  int Descriptor() const override { return base_->Descriptor(); }

 private:
  std::unique_ptr<File> base_;
  std::string name_;
  NotingFileSystem& files_;
};

}  // namespace

int NotingFileSystem::Note(int code, const FileOperation* operation, std::string_view name,
                           std::string_view to) {
  // A failure leaves the list alone here, because the notes made below during the call are what
  // the error line needs.
  if (side_ == Side::kTool) {
    if (code == kNoError) NotedFailures().clear();
    return code;
  }
  if (code == kNoError) return code;
  std::vector<FailureNote>& notes = NotedFailures();
  // The cap counts the whole list, not one file or operation. With 8 notes held, a ninth failure
  // still returns its code but is not recorded, so the earliest notes, where the first cause
  // stands, are the ones kept.
  if (notes.size() >= kMostNotes) return code;
  std::string action;
  if (operation != nullptr) action = ActionText(*operation, name, to);
  // The words and the cause are asked for right after the failed call, before another call on the
  // base can replace them. Without an operation the action stays empty.
  notes.push_back({code, std::move(action), base_.LastErrorText(), base_.LastErrorCause()});
  return code;
}

void NotingFileSystem::Wrap(int code, const std::string& name, std::unique_ptr<File>* file) {
  // Runs after Note in the callers. After a failure there is no opened file to wrap, and *file is
  // left untouched.
  if (code == kNoError) *file = std::make_unique<NotingFile>(std::move(*file), name, *this);
}

Lookup NotingFileSystem::Find(const std::string& name) {
  Lookup lookup = base_.Find(name);
  // Only kCouldNotTell counts as a failure. A name that is simply not there goes in as kNoError,
  // so on the tool's side it clears the notes like any other success.
  Note(lookup.result == Lookup::Result::kCouldNotTell ? lookup.error : kNoError, &kLookingUp,
       name);
  return lookup;
}

int NotingFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  int code = Note(base_.OpenForUpdate(name, file), &kOpening, name);
  Wrap(code, name, file);
  return code;
}

int NotingFileSystem::OpenForReading(const std::string& name, std::unique_ptr<File>* file) {
  int code = Note(base_.OpenForReading(name, file), &kOpening, name);
  Wrap(code, name, file);
  return code;
}

int NotingFileSystem::CheckWrite(const std::string& name) {
  // With nullptr the name is not used: the note holds just the code, the words and the cause.
  return Note(base_.CheckWrite(name), nullptr, name);
}

int NotingFileSystem::HardLink(const std::string& from, const std::string& to) {
  return Note(base_.HardLink(from, to), &kLinking, from, to);
}

int NotingFileSystem::CopyExtendedAttributes(const std::string& from, const std::string& to) {
  return Note(base_.CopyExtendedAttributes(from, to), &kCopyingExtendedAttributes, from, to);
}

int NotingFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  int code = Note(base_.CreateNew(name, file), &kCreating, name);
  Wrap(code, name, file);
  return code;
}

int NotingFileSystem::Remove(const std::string& name) {
  return Note(base_.Remove(name), &kRemoving, name);
}

int NotingFileSystem::Rename(const std::string& from, const std::string& to) {
  return Note(base_.Rename(from, to), &kRenaming, from, to);
}

int NotingFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  return Note(base_.RenameNoReplace(from, to), &kRenaming, from, to);
}

int NotingFileSystem::SyncDirectory(const std::string& folder) {
  // Only the note gets the readable name for an empty folder; the base is still given the empty
  // string.
  return Note(base_.SyncDirectory(folder), &kFlushing,
              folder.empty() ? kGameDirectoryName : std::string_view(folder));
}

int NotingFileSystem::CreateDirectory(const std::string& name) {
  return Note(base_.CreateDirectory(name), &kCreating, name);
}

int NotingFileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  return Note(base_.ListFolder(name, names), &kListing, name);
}

int NotingFileSystem::RemoveDirectory(const std::string& name) {
  return Note(base_.RemoveDirectory(name), &kRemoving, name);
}

int NotingFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  return Note(base_.Identity(name, identity), &kLookingUp, name);
}

int NotingFileSystem::Attributes(const std::string& name, FileAttributes* attributes) {
  return Note(base_.Attributes(name, attributes), &kLookingUp, name);
}

int NotingFileSystem::SetAttributes(const std::string& name, const FileAttributes& attributes,
                                    bool with_time) {
  return Note(base_.SetAttributes(name, attributes, with_time),
              &kSettingOwnerAndMode, name);
}

int NotingFileSystem::ResolveLink(const std::string& name, std::string* target) {
  return Note(base_.ResolveLink(name, target), &kLookingUp, name);
}

int NotingFileSystem::CheckChange(const std::string& name) {
  // Counts as a call like the others: on the tool's side a check that passes clears the notes too.
  return Note(base_.CheckChange(name), nullptr, name);
}

}  // namespace kv
