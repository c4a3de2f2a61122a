/*
 * Puts a gate in front of changes to a file system and to the files it opens. A method that
 * changes something runs the gate first and returns its error at once, so the base never sees a
 * refused call; otherwise the base's own result comes back. Files opened for update or newly
 * created come back wrapped in a GatedFile, which asks the gate again at each WriteAt and
 * Truncate.
 */
#include "platform/gated_file_system.h"

#include "platform/errors.h"

namespace kv {

namespace {

// Owns the base's file and a copy of the gate, so it holds no reference to the GatedFileSystem
// that made it.
class GatedFile : public File {
 public:
  GatedFile(std::unique_ptr<File> base, std::function<int()> gate)
      : base_(std::move(base)), gate_(std::move(gate)) {}

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return base_->ReadAt(offset, out);
  }
  int WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (int error = gate_(); error != kNoError) return error;
    return base_->WriteAt(offset, data);
  }
  int Length(std::uint64_t* length) override { return base_->Length(length); }
  int Truncate(std::uint64_t length) override {
    if (int error = gate_(); error != kNoError) return error;
    return base_->Truncate(length);
  }
  int Sync() override { return base_->Sync(); }
  int Close() override { return base_->Close(); }
  int Identity(FileIdentity* identity) override { return base_->Identity(identity); }

 private:
  std::unique_ptr<File> base_;
  std::function<int()> gate_;
};

}  // namespace

int GatedFileSystem::Gated(int error, std::unique_ptr<File>* file) {
  // The base's file moves into the wrapper before *file is assigned, so the caller's one pointer
  // ends up owning both. On an error *file stays as the base left it.
  if (error == kNoError) *file = std::make_unique<GatedFile>(std::move(*file), gate_);
  return error;
}

int GatedFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  // The opening itself does not ask the gate; the first write or cut through the returned file
  // does.
  return Gated(base_.OpenForUpdate(name, file), file);
}

int GatedFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  if (int error = gate_(); error != kNoError) return error;
  return Gated(base_.CreateNew(name, file), file);
}

int GatedFileSystem::Remove(const std::string& name) {
  if (int error = gate_(); error != kNoError) return error;
  return base_.Remove(name);
}

int GatedFileSystem::Rename(const std::string& from, const std::string& to) {
  if (int error = gate_(); error != kNoError) return error;
  return base_.Rename(from, to);
}

int GatedFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (int error = gate_(); error != kNoError) return error;
  return base_.RenameNoReplace(from, to);
}

int GatedFileSystem::CreateDirectory(const std::string& name) {
  if (int error = gate_(); error != kNoError) return error;
  return base_.CreateDirectory(name);
}

int GatedFileSystem::RemoveDirectory(const std::string& name) {
  if (int error = gate_(); error != kNoError) return error;
  return base_.RemoveDirectory(name);
}

int GatedFileSystem::SetAttributes(const std::string& name, const FileAttributes& attributes,
                                   bool with_time) {
  if (int error = gate_(); error != kNoError) return error;
  return base_.SetAttributes(name, attributes, with_time);
}

}  // namespace kv
