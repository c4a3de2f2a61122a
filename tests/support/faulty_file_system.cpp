#include "support/faulty_file_system.h"

namespace kv::testing {

const char* OpTypeName(OpType type) {
  switch (type) {
    case OpType::kAny: return "any";
    case OpType::kOpenForUpdate: return "open";
    case OpType::kCreate: return "create";
    case OpType::kRemove: return "remove";
    case OpType::kRename: return "rename";
    case OpType::kSyncDirectory: return "sync-directory";
    case OpType::kCreateDirectory: return "create-directory";
    case OpType::kRead: return "read";
    case OpType::kWrite: return "write";
    case OpType::kLength: return "length";
    case OpType::kSync: return "sync";
    case OpType::kClose: return "close";
  }
  return "?";
}

namespace {

class FaultyFile : public File {
 public:
  FaultyFile(std::unique_ptr<File> base, std::string name, FaultyFileSystem& fs)
      : base_(std::move(base)), name_(std::move(name)), fs_(fs) {}

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    bool partial = false;
    if (int code = fs_.Check(OpType::kRead, name_, offset, out.size(), &partial)) {
      if (partial) base_->ReadAt(offset, out.first(out.size() / 2));
      return code;
    }
    return base_->ReadAt(offset, out);
  }
  int WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    bool partial = false;
    if (int code = fs_.Check(OpType::kWrite, name_, offset, data.size(), &partial)) {
      if (partial) base_->WriteAt(offset, data.first(data.size() / 2));
      return code;
    }
    return base_->WriteAt(offset, data);
  }
  int Length(std::uint64_t* length) override {
    bool partial = false;
    if (int code = fs_.Check(OpType::kLength, name_, 0, 0, &partial)) return code;
    return base_->Length(length);
  }
  int Sync() override {
    bool partial = false;
    if (int code = fs_.Check(OpType::kSync, name_, 0, 0, &partial)) return code;
    return base_->Sync();
  }
  int Close() override {
    bool partial = false;
    int code = fs_.Check(OpType::kClose, name_, 0, 0, &partial);
    int result = base_->Close();
    return code != 0 ? code : result;
  }

 private:
  std::unique_ptr<File> base_;
  std::string name_;
  FaultyFileSystem& fs_;
};

}  // namespace

void FaultyFileSystem::FailAlways(OpType type, std::string name, int code) {
  always_.push_back({type, std::move(name), code});
}

int FaultyFileSystem::CountOf(OpType type, const std::string& name) const {
  int count = 0;
  for (const Operation& op : journal_) {
    if (op.type == type && op.name == name) ++count;
  }
  return count;
}

int FaultyFileSystem::Check(OpType type, const std::string& name,
                            std::uint64_t offset, std::uint64_t size,
                            bool* partial) {
  if (journalling_) journal_.push_back({type, name, offset, size});
  ++operations_;
  for (const Always& always : always_) {
    if (always.type == type && always.name == name) return always.code;
  }
  if (fault_.nth > 0 && (fault_.type == OpType::kAny || fault_.type == type)) {
    ++seen_;
    if (seen_ == fault_.nth) {
      fired_ = true;
      fired_at_ = operations_ - 1;
      *partial = fault_.partial;
      return fault_.code;
    }
    if (fault_.sticky && seen_ > fault_.nth) return fault_.code;
  }
  return 0;
}

std::string FaultyFileSystem::FindName(const std::string& name) {
  return base_.FindName(name);
}

bool FaultyFileSystem::Exists(const std::string& name) { return base_.Exists(name); }

int FaultyFileSystem::OpenForUpdate(const std::string& name,
                                    std::unique_ptr<File>* file) {
  bool partial = false;
  if (int code = Check(OpType::kOpenForUpdate, name, 0, 0, &partial)) return code;
  std::unique_ptr<File> base;
  int code = base_.OpenForUpdate(name, &base);
  if (code == 0) *file = std::make_unique<FaultyFile>(std::move(base), name, *this);
  return code;
}

int FaultyFileSystem::Create(const std::string& name, std::unique_ptr<File>* file) {
  bool partial = false;
  if (int code = Check(OpType::kCreate, name, 0, 0, &partial)) return code;
  std::unique_ptr<File> base;
  int code = base_.Create(name, &base);
  if (code == 0) *file = std::make_unique<FaultyFile>(std::move(base), name, *this);
  return code;
}

int FaultyFileSystem::Remove(const std::string& name) {
  bool partial = false;
  if (int code = Check(OpType::kRemove, name, 0, 0, &partial)) return code;
  return base_.Remove(name);
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  bool partial = false;
  if (int code = Check(OpType::kRename, from, 0, 0, &partial)) return code;
  return base_.Rename(from, to);
}

int FaultyFileSystem::CreateDirectory(const std::string& name) {
  bool partial = false;
  if (int code = Check(OpType::kCreateDirectory, name, 0, 0, &partial)) return code;
  return base_.CreateDirectory(name);
}

int FaultyFileSystem::SyncDirectory() {
  bool partial = false;
  if (int code = Check(OpType::kSyncDirectory, "", 0, 0, &partial)) return code;
  return base_.SyncDirectory();
}

}  // namespace kv::testing
