#include "support/power_cut_file_system.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/errors.h"

namespace kv::testing {

using Bytes = std::vector<std::uint8_t>;

// A file or a folder. A file's data and a folder's names each come twice: as
// they are, and as they were when last flushed. An open file holds its node,
// so that it outlives the removal of its name, as on a real disk.
struct PowerCutFileSystem::Node {
  bool folder = false;
  std::uint64_t id = 0;
  FileAttributes attributes;
  Bytes data;
  Bytes flushed_data;
  std::map<std::string, std::shared_ptr<Node>> names;
  std::map<std::string, std::shared_ptr<Node>> flushed_names;
};

const char* PowerCutName(PowerCut cut) {
  switch (cut) {
    case PowerCut::kEveryChangeLost: return "every unflushed change lost";
    case PowerCut::kFileDataLost: return "names kept, unflushed data lost";
    case PowerCut::kNamesLost: return "data kept, unflushed names lost";
  }
  return "?";
}

namespace {

using Node = PowerCutFileSystem::Node;

class PowerCutFile : public File {
 public:
  PowerCutFile(std::shared_ptr<Node> node, std::string name, PowerCutFileSystem& files)
      : node_(std::move(node)), name_(std::move(name)), files_(files) {}

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    files_.Begin("read", name_, std::string(), offset, out.size());
    const Bytes& data = node_->data;
    if (closed_ || offset > data.size() || data.size() - offset < out.size()) return kReadError;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return kNoError;
  }
  int WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    files_.Begin("write", name_, std::string(), offset, bytes.size());
    if (closed_) return kWriteError;
    Bytes& data = node_->data;
    if (data.size() < offset + bytes.size()) {
      data.resize(static_cast<std::size_t>(offset + bytes.size()), 0);
    }
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    files_.Changed();
    return kNoError;
  }
  int Length(std::uint64_t* length) override {
    files_.Begin("length", name_);
    if (closed_) return kReadError;
    *length = node_->data.size();
    return kNoError;
  }
  int Truncate(std::uint64_t length) override {
    files_.Begin("truncate", name_);
    if (closed_) return kWriteError;
    node_->data.resize(static_cast<std::size_t>(length), 0);
    files_.Changed();
    return kNoError;
  }
  int Sync() override {
    files_.Begin("sync", name_);
    if (closed_) return kWriteError;
    node_->flushed_data = node_->data;
    files_.Changed();
    return kNoError;
  }
  int Close() override {
    files_.Begin("close", name_);
    if (closed_) return kWriteError;
    closed_ = true;
    return kNoError;
  }
  int Identity(FileIdentity* identity) override {
    files_.Begin("identity of a handle", name_);
    if (closed_) return kReadError;
    *identity = {1, node_->id};
    return kNoError;
  }

 private:
  std::shared_ptr<Node> node_;
  std::string name_;
  PowerCutFileSystem& files_;
  bool closed_ = false;
};

// The parts of a name between its slashes.
std::vector<std::string> PartsOf(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = name.find('/', start);
    parts.push_back(name.substr(start, slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Adds what `node` holds, as the cut leaves it, to `image`.
void Gather(const Node& node, const std::string& path, bool names_kept, bool data_kept,
            DiskImage* image) {
  for (const auto& [name, child] : names_kept ? node.names : node.flushed_names) {
    std::string child_path = Join(path, name);
    if (child->folder) {
      image->folders.insert(child_path);
      Gather(*child, child_path, names_kept, data_kept, image);
    } else {
      image->files[child_path] = data_kept ? child->data : child->flushed_data;
    }
  }
}

}  // namespace

PowerCutFileSystem::PowerCutFileSystem() { Load({}); }

PowerCutFileSystem::PowerCutFileSystem(const DiskImage& image) { Load(image); }

PowerCutFileSystem::~PowerCutFileSystem() = default;

std::shared_ptr<Node> PowerCutFileSystem::NewNode(bool folder) {
  auto node = std::make_shared<Node>();
  node->folder = folder;
  node->id = next_id_++;
  node->attributes = {true, 1000, 1000, folder ? 02775u : 0664u, 0, 0};
  return node;
}

void PowerCutFileSystem::Load(const DiskImage& image) {
  root_ = NewNode(true);
  // Every folder of the image, and those that hold its files, as made and
  // flushed long ago.
  auto folder_at = [&](const std::string& path) {
    Node* node = root_.get();
    if (path.empty()) return node;
    for (const std::string& part : PartsOf(path)) {
      std::shared_ptr<Node>& child = node->names[part];
      if (!child) child = NewNode(true);
      node->flushed_names[part] = child;
      node = child.get();
    }
    return node;
  };
  for (const std::string& folder : image.folders) folder_at(folder);
  for (const auto& [name, bytes] : image.files) {
    std::size_t slash = name.rfind('/');
    Node* folder = folder_at(slash == std::string::npos ? std::string() : name.substr(0, slash));
    std::shared_ptr<Node> file = NewNode(false);
    file->data = bytes;
    file->flushed_data = bytes;
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    folder->names[last] = file;
    folder->flushed_names[last] = file;
  }
}

DiskImage PowerCutFileSystem::Current() const {
  DiskImage image;
  Gather(*root_, "", true, true, &image);
  return image;
}

const Bytes* PowerCutFileSystem::ContentOf(const std::string& name) const {
  int error = kNoError;
  const Node* node = NodeOf(name, &error);
  return node == nullptr || node->folder ? nullptr : &node->data;
}

DiskImage PowerCutFileSystem::AfterCut(PowerCut cut) const {
  DiskImage image;
  Gather(*root_, "", cut == PowerCut::kFileDataLost, cut == PowerCut::kNamesLost, &image);
  return image;
}

void PowerCutFileSystem::Begin(const char* type, const std::string& name, const std::string& to,
                               std::uint64_t offset, std::uint64_t size) {
  if (observer_) observer_({operations_, type, name, to, offset, size});
  ++operations_;
}

Node* PowerCutFileSystem::ParentOf(const std::string& name, std::string* last,
                                   int* error) const {
  std::vector<std::string> parts = PartsOf(name);
  Node* node = root_.get();
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto it = node->names.find(parts[i]);
    if (it == node->names.end()) {
      *error = kFileNotFound;
      return nullptr;
    }
    if (!it->second->folder) {
      *error = kBadPath;  // a file where a folder should be
      return nullptr;
    }
    node = it->second.get();
  }
  if (parts.back().empty()) {
    *error = kFileNotFound;
    return nullptr;
  }
  *last = parts.back();
  return node;
}

Node* PowerCutFileSystem::NodeOf(const std::string& name, int* error) const {
  if (name.empty()) return root_.get();
  std::string last;
  Node* parent = ParentOf(name, &last, error);
  if (parent == nullptr) return nullptr;
  auto it = parent->names.find(last);
  if (it == parent->names.end()) {
    *error = kFileNotFound;
    return nullptr;
  }
  return it->second.get();
}

Lookup PowerCutFileSystem::Find(const std::string& name) {
  Begin("find", name);
  int error = kNoError;
  if (NodeOf(name, &error) != nullptr) return {Lookup::Result::kFound, name, 0};
  if (error != kFileNotFound) return {Lookup::Result::kCouldNotTell, std::string(), error};
  if (name.find('/') != std::string::npos) return {};
  // The map is sorted, so the first match is the first in sorted order.
  for (const auto& [found, node] : root_->names) {
    if (EqualIgnoringCase(found, name)) return {Lookup::Result::kFound, found, 0};
  }
  return {};
}

int PowerCutFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  Begin("open", name);
  int error = kNoError;
  std::string last;
  Node* parent = ParentOf(name, &last, &error);
  if (parent == nullptr) return error;
  auto it = parent->names.find(last);
  if (it == parent->names.end()) return kFileNotFound;
  const Node& node = *it->second;
  if (node.folder || (node.attributes.mode & 0222) == 0) return kAccessDenied;
  *file = std::make_unique<PowerCutFile>(it->second, name, *this);
  return kNoError;
}

int PowerCutFileSystem::AddName(const std::string& name, bool folder,
                                std::shared_ptr<Node>* made) {
  int error = kNoError;
  std::string last;
  Node* parent = ParentOf(name, &last, &error);
  if (parent == nullptr) return error;
  if (parent->names.count(last) != 0) return kAccessDenied;  // never replaces
  *made = NewNode(folder);
  parent->names[last] = *made;
  Changed();
  return kNoError;
}

int PowerCutFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  Begin("create", name);
  std::shared_ptr<Node> node;
  if (int error = AddName(name, false, &node)) return error;
  *file = std::make_unique<PowerCutFile>(node, name, *this);
  return kNoError;
}

int PowerCutFileSystem::RemoveName(const std::string& name, bool folder) {
  int error = kNoError;
  std::string last;
  Node* parent = ParentOf(name, &last, &error);
  if (parent == nullptr) return error;
  auto it = parent->names.find(last);
  if (it == parent->names.end()) return kFileNotFound;
  // unlink refuses a folder; rmdir a file, and a folder that holds names.
  if (it->second->folder != folder) return folder ? kBadPath : kAccessDenied;
  if (folder && !it->second->names.empty()) return kAccessDenied;
  parent->names.erase(it);
  Changed();
  return kNoError;
}

int PowerCutFileSystem::Remove(const std::string& name) {
  Begin("remove", name);
  return RemoveName(name, false);
}

int PowerCutFileSystem::MoveName(const std::string& from, const std::string& to,
                                 bool may_replace) {
  int error = kNoError;
  std::string from_last;
  std::string to_last;
  Node* from_parent = ParentOf(from, &from_last, &error);
  if (from_parent == nullptr) return error;
  Node* to_parent = ParentOf(to, &to_last, &error);
  if (to_parent == nullptr) return error;
  auto source = from_parent->names.find(from_last);
  if (source == from_parent->names.end()) return kFileNotFound;
  auto target = to_parent->names.find(to_last);
  if (target != to_parent->names.end()) {
    if (!may_replace || target->second->folder || source->second->folder) return kAccessDenied;
    if (target->second == source->second) return kNoError;  // one file under both names
  }
  std::shared_ptr<Node> node = source->second;
  from_parent->names.erase(source);
  to_parent->names[to_last] = std::move(node);
  Changed();
  return kNoError;
}

int PowerCutFileSystem::Rename(const std::string& from, const std::string& to) {
  Begin("rename", from, to);
  return MoveName(from, to, true);
}

int PowerCutFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  Begin("rename without replacing", from, to);
  return MoveName(from, to, false);
}

int PowerCutFileSystem::SyncDirectory(const std::string& folder) {
  Begin("sync folder", folder);
  int error = kNoError;
  Node* node = NodeOf(folder, &error);
  if (node == nullptr) return error;
  if (!node->folder) return kBadPath;
  node->flushed_names = node->names;
  Changed();
  return kNoError;
}

int PowerCutFileSystem::RemoveDirectory(const std::string& name) {
  Begin("remove folder", name);
  return RemoveName(name, true);
}

int PowerCutFileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  Begin("list folder", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return error;
  if (!node->folder) return kBadPath;
  names->clear();
  // The map is sorted.
  for (const auto& [found, child] : node->names) names->push_back(found);
  return kNoError;
}

int PowerCutFileSystem::CreateDirectory(const std::string& name) {
  Begin("create folder", name);
  std::shared_ptr<Node> node;
  return AddName(name, true, &node);
}

int PowerCutFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  Begin("identity", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return error;
  *identity = {1, node->id};
  return kNoError;
}

int PowerCutFileSystem::Attributes(const std::string& name, FileAttributes* attributes) {
  Begin("attributes", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return error;
  *attributes = node->attributes;
  return kNoError;
}

int PowerCutFileSystem::SetAttributes(const std::string& name, const FileAttributes& attributes,
                                      bool with_time) {
  Begin("set attributes", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return error;
  if (!attributes.known) return kNoError;
  FileAttributes& kept = node->attributes;
  kept.owner = attributes.owner;
  kept.group = attributes.group;
  kept.mode = attributes.mode & 07777;
  if (with_time) {
    kept.modified_seconds = attributes.modified_seconds;
    kept.modified_nanoseconds = attributes.modified_nanoseconds;
  }
  return kNoError;
}

int PowerCutFileSystem::ResolveLink(const std::string& name, std::string* target) {
  Begin("resolve link", name);
  int error = kNoError;
  if (NodeOf(name, &error) == nullptr) return error;
  *target = name;  // it holds no links
  return kNoError;
}

int PowerCutFileSystem::CheckChange(const std::string& name) {
  Begin("check change", name);
  int error = kNoError;
  std::string last;
  return ParentOf(name, &last, &error) != nullptr ? kNoError : error;
}

}  // namespace kv::testing
