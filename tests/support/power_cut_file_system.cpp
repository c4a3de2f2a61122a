/*
 * Keeps a tree of files and folders in memory and works out what a disk could hold if the power
 * failed at a given moment. Each operation reports itself through Begin, then changes the live
 * state and logs the change on the node concerned; a flush copies the live state to the flushed
 * one and empties that log. Pending describes the logged changes, CutChoices picks which of them
 * reached the disk, and AfterCut replays those over the flushed state. Choices refer to changes by
 * position, so nothing may alter the tree between Pending and AfterCut.
 */
#include "support/power_cut_file_system.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/errors.h"
#include "support/status_testing.h"

namespace kv::testing {

using Bytes = std::vector<std::uint8_t>;

// A file or a folder. A file's data comes as it is, as it was when last
// flushed, and as the writes and truncations since; a folder's names as they
// are, as they were when last flushed, and as the changes since. An open file
// holds its node, so that it outlives the removal of its name, as on a real
// disk.
struct PowerCutFileSystem::Node {
  // An unflushed write, or a truncation to `offset`.
  struct Write {
    // Writes and name changes draw their numbers from the same file system, which lets Collect and
    // Pending put the changes of different nodes in the order they were made.
    std::uint64_t sequence = 0;
    std::uint64_t offset = 0;
    Bytes bytes;
    // When set, `offset` is the new length of the file and `bytes` is empty.
    bool truncation = false;
  };
  // An unflushed change of names, made in one step: each name given its node,
  // or removed (a null node).
  struct NameChange {
    std::uint64_t sequence = 0;
    // A rename within one folder puts two entries here, the old name with a null node and the new
    // name with the file, so that a cut keeps both or neither.
    std::vector<std::pair<std::string, std::shared_ptr<Node>>> names;
  };

  bool folder = false;
  // Names made by HardLink share a node and therefore this id, which is what Identity reports.
  std::uint64_t id = 0;
  FileAttributes attributes;
  Bytes data;
  Bytes flushed_data;
  std::vector<Write> writes;
  std::map<std::string, std::shared_ptr<Node>> names;
  // Holds its nodes as owner, so a file removed since the last flush still exists for a cut that
  // loses the removal.
  std::map<std::string, std::shared_ptr<Node>> flushed_names;
  std::vector<NameChange> name_changes;
};

namespace {

using Node = PowerCutFileSystem::Node;

// The outcome `code` of a check that only foresees a failure: its caller
// names the change.
Status Foreseen(int code) {
  return code == kNoError ? Status() : Status(static_cast<ErrorNumber>(code), std::string());
}

// An open handle. It reaches the data through the node, so it goes on working after its name is
// moved or removed; `name_` stays the name it was opened under and serves only reports and errors.
// After Close each call fails, though Begin still reports it. The file system is held by reference
// and must outlive the handle.
class PowerCutFile : public File {
 public:
  PowerCutFile(std::shared_ptr<Node> node, std::string name, PowerCutFileSystem& files)
      : node_(std::move(node)), name_(std::move(name)), files_(files) {}

  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    files_.Begin("read", name_, std::string(), offset, out.size());
    const Bytes& data = node_->data;
    // The offset is checked first so that the subtraction cannot wrap. A read of 10 bytes at 95 in
    // a file of 100 finds 5 left and fails without copying any.
    if (closed_ || offset > data.size() || data.size() - offset < out.size()) {
      return Outcome(kReadError, kReading, name_);
    }
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return Status();
  }
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    files_.Begin("write", name_, std::string(), offset, bytes.size());
    if (closed_) return Outcome(kWriteError, kWriting, name_);
    Bytes& data = node_->data;
    // A gap before the write is filled with zeros: 10 bytes written at 20 into a file of 12 make
    // it 30 long, with bytes 12 to 19 zero.
    if (data.size() < offset + bytes.size()) {
      data.resize(static_cast<std::size_t>(offset + bytes.size()), 0);
    }
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    if (!bytes.empty()) {
      // The log takes its own copy of the bytes, because a later write may change the same place
      // in `data` while a cut may still show this one.
      node_->writes.push_back({files_.NextSequence(), offset, Bytes(bytes.begin(), bytes.end()),
                               false});
    }
    files_.Changed();
    return Status();
  }
  Status Length(std::uint64_t* length) override {
    files_.Begin("length", name_);
    if (closed_) return Outcome(kReadError, kReading, name_);
    *length = node_->data.size();
    return Status();
  }
  Status Truncate(std::uint64_t length) override {
    files_.Begin("truncate", name_);
    if (closed_) return Outcome(kWriteError, kWriting, name_);
    // A length beyond the end extends the file with zeros, and is logged in the same way as a
    // shortening.
    node_->data.resize(static_cast<std::size_t>(length), 0);
    node_->writes.push_back({files_.NextSequence(), length, {}, true});
    files_.Changed();
    return Status();
  }
  Status Sync() override {
    files_.Begin("sync", name_);
    if (closed_) return Outcome(kWriteError, kFlushing, name_);
    // The log belongs to the node, so this flushes the writes made through other handles too. It
    // does not flush the file's name: a new file stays open to loss until SyncDirectory is called
    // on its folder.
    node_->flushed_data = node_->data;
    node_->writes.clear();
    files_.Changed();
    return Status();
  }
  Status Close() override {
    files_.Begin("close", name_);
    if (closed_) return Outcome(kWriteError, kClosing, name_);
    // Closing flushes nothing; unflushed writes stay in the node's log.
    closed_ = true;
    return Status();
  }
  Status Identity(FileIdentity* identity) override {
    files_.Begin("identity of a handle", name_);
    if (closed_) return Outcome(kReadError, kLookingUp, name_);
    *identity = {1, node_->id};
    return Status();
  }

 private:
  std::shared_ptr<Node> node_;
  std::string name_;
  PowerCutFileSystem& files_;
  bool closed_ = false;
};

// The parts of a name between its slashes.
std::vector<std::string> PartsOf(const std::string& name) {
  // Gives at least one part, so callers may use back(): "a/b" gives "a" and "b", "a/" gives "a"
  // and an empty part, and "" gives one empty part.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = name.find('/', start);
    // With no slash left the count is huge, and substr stops at the end of the name.
    parts.push_back(name.substr(start, slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

std::string Join(const std::string& folder, const std::string& name) {
  // The root has the empty path, so names in it get no leading slash.
  return folder.empty() ? name : folder + "/" + name;
}

// A sector of an unflushed write, or an unflushed truncation, by its node.
struct SectorOf {
  // Both pointers lead into the live tree and hold only until the next operation changes it.
  Node* node;
  const Node::Write* write;
  std::uint64_t offset;
  std::uint64_t size;
};

// A folder with unflushed name changes, by its path.
struct FolderOf {
  Node* node;
  std::string path;
};

// Every node that some cut can show, reached by the names as they are, as
// they were flushed, or as any unflushed change gave them; each once, in a
// fixed order. Gathers the unflushed sectors (in the order written) and the
// folders with unflushed changes (by the path they were first reached by).
void Collect(Node* root, std::vector<SectorOf>* sectors, std::vector<FolderOf>* folders) {
  // A file may be reached by several links, and by its live and its flushed name alike; without
  // this set its sectors would be listed more than once.
  std::set<const Node*> seen;
  std::vector<std::pair<Node*, std::string>> todo{{root, std::string()}};
  while (!todo.empty()) {
    auto [node, path] = todo.back();
    todo.pop_back();
    if (!seen.insert(node).second) continue;
    if (!node->folder) {
      for (const Node::Write& write : node->writes) {
        if (write.truncation) {
          // A truncation is one entry of size 0, so it reaches the disk whole or not at all.
          sectors->push_back({node, &write, write.offset, 0});
          continue;
        }
        const std::uint64_t end = write.offset + write.bytes.size();
        for (std::uint64_t start = write.offset; start < end;) {
          // Cuts the write at sector borders of the file, not of the write. Were kSectorSize 512,
          // 1000 bytes written at 500 would give pieces of 12, 512 and 476 bytes.
          const std::uint64_t stop = std::min(end, (start / kSectorSize + 1) * kSectorSize);
          sectors->push_back({node, &write, start, stop - start});
          start = stop;
        }
      }
      continue;
    }
    if (!node->name_changes.empty()) folders->push_back({node, path});
    std::vector<std::pair<std::string, Node*>> children;
    for (const auto* names : {&node->names, &node->flushed_names}) {
      for (const auto& [name, child] : *names) children.emplace_back(name, child.get());
    }
    // A file created and removed again since the last flush is in neither map, yet a cut between
    // the two changes shows it.
    for (const Node::NameChange& change : node->name_changes) {
      for (const auto& [name, child] : change.names) {
        if (child) children.emplace_back(name, child.get());
      }
    }
    // Reversed, so that the first is taken first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      todo.emplace_back(it->second, Join(path, it->first));
    }
  }
  // The walk gathers the writes file by file; sorting puts them in the order made across all
  // files. The sort is stable, so the sectors of one write, which share a sequence, stay in
  // ascending order.
  std::stable_sort(sectors->begin(), sectors->end(), [](const SectorOf& a, const SectorOf& b) {
    return a.write->sequence < b.write->sequence;
  });
}

// The name of `node` as the run sees it now, or "".
std::string CurrentName(const Node& root, const Node* node, const std::string& path = "") {
  // Looks at live names only, so a file whose name was removed gives "". A file with several links
  // gets the first one the walk meets.
  for (const auto& [name, child] : root.names) {
    if (child.get() == node) return Join(path, name);
    if (child->folder) {
      std::string found = CurrentName(*child, node, Join(path, name));
      if (!found.empty()) return found;
    }
  }
  return std::string();
}

// Adds what `node` holds as the run sees it to `image`.
void GatherCurrent(const Node& node, const std::string& path, DiskImage* image) {
  for (const auto& [name, child] : node.names) {
    std::string child_path = Join(path, name);
    if (child->folder) {
      // The folder itself is recorded before its contents, so an empty folder shows in the image
      // too.
      image->folders.insert(child_path);
      GatherCurrent(*child, child_path, image);
    } else {
      image->files[child_path] = child->data;
    }
  }
}

// Adds what `node` holds, as the cut leaves it, to `image`: the names and
// contents chosen for the folders and files with unflushed changes, the
// flushed ones for the rest.
void Gather(const Node& node, const std::string& path,
            const std::map<const Node*, std::map<std::string, std::shared_ptr<Node>>>& names,
            const std::map<const Node*, Bytes>& contents, DiskImage* image) {
  auto chosen = names.find(&node);
  // Starts from the flushed names where nothing was chosen, never from the live ones. Files under
  // a folder that the cut lost are not reached and so are absent from the image.
  for (const auto& [name, child] : chosen != names.end() ? chosen->second : node.flushed_names) {
    std::string child_path = Join(path, name);
    if (child->folder) {
      image->folders.insert(child_path);
      Gather(*child, child_path, names, contents, image);
    } else {
      // Contents are looked up by node, so all links to a file show the same bytes after the cut.
      auto content = contents.find(child.get());
      image->files[child_path] = content != contents.end() ? content->second : child->flushed_data;
    }
  }
}

}  // namespace

// Returns distinct choices: the extremes, the prefixes of the data in two orders, the name changes
// step by step, then random mixes. Duplicates are dropped, so `random_count` is only an upper
// limit on the last group; with nothing unflushed the result is a single empty choice. The same
// state of `random` gives the same choices.
std::vector<CutChoice> CutChoices(const Unflushed& unflushed, int random_count,
                                  std::mt19937_64& random) {
  const std::size_t sectors = unflushed.sectors.size();
  const std::vector<bool> all_data(sectors, true);
  const std::vector<bool> no_data(sectors, false);
  const std::vector<std::size_t>& all_names = unflushed.name_changes;
  const std::vector<std::size_t> no_names(all_names.size(), 0);

  std::vector<CutChoice> choices;
  // Ordered by std::lexicographical_compare rather than by the vectors' own
  // <=>, which in g++ 12's library compares vectors of unsigned numbers wider
  // than a byte by too few bytes on a big-endian machine, and took most
  // choices for one already taken there.
  using Taken = std::pair<std::vector<bool>, std::vector<std::size_t>>;
  auto before = [](const Taken& a, const Taken& b) {
    if (a.first != b.first) return a.first < b.first;
    return std::lexicographical_compare(a.second.begin(), a.second.end(), b.second.begin(),
                                        b.second.end());
  };
  std::set<Taken, decltype(before)> taken(before);
  auto add = [&](std::vector<bool> reached, std::vector<std::size_t> names) {
    // The set is given copies here, which leaves both vectors whole for the move on the next line.
    if (taken.emplace(reached, names).second) {
      choices.push_back({std::move(reached), std::move(names)});
    }
  };
  add(all_data, all_names);
  add(no_data, no_names);
  // New names with old data: the case in which a rename reaches the disk before the contents of
  // the file it put in place.
  add(no_data, all_names);
  add(all_data, no_names);
  // The prefixes in the order written, and in file order: by file, then
  // by where in the file.
  std::vector<std::size_t> in_file_order(sectors);
  // Holds positions in `unflushed.sectors`. For sectors B at 0, A at 512 and A at 0, sorting gives
  // 2, 1, 0.
  for (std::size_t s = 0; s < sectors; ++s) in_file_order[s] = s;
  std::stable_sort(in_file_order.begin(), in_file_order.end(), [&](std::size_t a, std::size_t b) {
    const UnflushedSector& x = unflushed.sectors[a];
    const UnflushedSector& y = unflushed.sectors[b];
    return std::tie(x.file, x.offset) < std::tie(y.file, y.offset);
  });
  // Counts of none and of all the sectors are left out, as the four choices above cover them.
  for (std::size_t count = 1; count < sectors; ++count) {
    std::vector<bool> prefix(sectors, false);
    std::fill_n(prefix.begin(), count, true);
    add(prefix, all_names);
    add(prefix, no_names);
    std::vector<bool> file_prefix(sectors, false);
    // The flags stay indexed by the order written, which is the order AfterCut reads them in; only
    // the sectors picked follow the file order.
    for (std::size_t s = 0; s < count; ++s) file_prefix[in_file_order[s]] = true;
    add(file_prefix, all_names);
    add(file_prefix, no_names);
  }
  std::vector<std::size_t> names(all_names.size(), 0);
  // Each entry is the folder of the next change, so the counts grow as the run made them: an order
  // of 0, 1, 0 gives counts of {1, 0}, {1, 1} and {2, 1}.
  for (std::size_t folder : unflushed.name_order) {
    ++names[folder];
    add(all_data, names);
    add(no_data, names);
  }
  std::bernoulli_distribution coin;
  for (int i = 0; i < random_count; ++i) {
    std::vector<bool> reached(sectors);
    for (std::size_t s = 0; s < sectors; ++s) reached[s] = coin(random);
    std::vector<std::size_t> kept(all_names.size());
    for (std::size_t f = 0; f < kept.size(); ++f) {
      // Both bounds are included, so a folder may keep none or all of its changes. A count means
      // the earliest ones, because one folder's changes reach the disk in order.
      kept[f] = std::uniform_int_distribution<std::size_t>(0, all_names[f])(random);
    }
    add(std::move(reached), std::move(kept));
  }
  return choices;
}

PowerCutFileSystem::PowerCutFileSystem() { Load({}); }

PowerCutFileSystem::PowerCutFileSystem(const DiskImage& image) { Load(image); }

PowerCutFileSystem::~PowerCutFileSystem() = default;

std::shared_ptr<Node> PowerCutFileSystem::NewNode(bool folder) {
  auto node = std::make_shared<Node>();
  node->folder = folder;
  node->id = next_id_++;
  // The mode of a new file has write bits, so OpenForUpdate and CheckWrite accept it until
  // SetAttributes takes them away.
  node->attributes = {true, 1000, 1000, folder ? 02775u : 0664u, 0, 0};
  return node;
}

// Swaps in a new tree. Handles opened before keep the nodes of the old one and no longer affect
// what Current or AfterCut show.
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
      // The name goes into both maps and no change is logged, so right after loading Pending is
      // empty and a cut gives back the image itself.
      node->flushed_names[part] = child;
      node = child.get();
    }
    return node;
  };
  for (const std::string& folder : image.folders) folder_at(folder);
  for (const auto& [name, bytes] : image.files) {
    std::size_t slash = name.rfind('/');
    // Makes any folder on the way that the image does not list.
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
  GatherCurrent(*root_, "", &image);
  return image;
}

// Looks without calling Begin, so the observer does not see it as an operation. The result is null
// for a folder or a missing name, and points at the live bytes, which the next write may move.
const Bytes* PowerCutFileSystem::ContentOf(const std::string& name) const {
  int error = kNoError;
  const Node* node = NodeOf(name, &error);
  return node == nullptr || node->folder ? nullptr : &node->data;
}

// Lists the sectors and folders in the order Collect gives them. AfterCut calls Collect again on
// the same tree, so a position here means the same change there.
Unflushed PowerCutFileSystem::Pending() const {
  std::vector<SectorOf> sectors;
  std::vector<FolderOf> folders;
  Collect(root_.get(), &sectors, &folders);
  Unflushed unflushed;
  std::map<const Node*, std::string> file_names;
  for (const SectorOf& sector : sectors) {
    // Finding a name walks the tree, so it is done once for each file and not for each of its
    // sectors.
    auto [it, added] = file_names.try_emplace(sector.node);
    if (added) it->second = CurrentName(*root_, sector.node);
    unflushed.sectors.push_back({it->second, sector.offset, sector.size, sector.write->truncation});
  }
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    unflushed.folders.push_back(folders[f].path);
    unflushed.name_changes.push_back(folders[f].node->name_changes.size());
    for (const Node::NameChange& change : folders[f].node->name_changes) {
      // Pairs sort by sequence first, which merges the folders' separate logs into one order. A
      // move between folders counts as two entries, the source folder's first.
      order.emplace_back(change.sequence, f);
    }
  }
  std::sort(order.begin(), order.end());
  for (const auto& entry : order) unflushed.name_order.push_back(entry.second);
  return unflushed;
}

// Leaves the tree as it is, so many choices can be tried at the same moment of a run.
DiskImage PowerCutFileSystem::AfterCut(const CutChoice& choice) const {
  std::vector<SectorOf> sectors;
  std::vector<FolderOf> folders;
  Collect(root_.get(), &sectors, &folders);
  std::map<const Node*, Bytes> contents;
  for (std::size_t s = 0; s < sectors.size(); ++s) {
    const SectorOf& sector = sectors[s];
    // The first sector of a file starts its content off from the flushed bytes; later ones build
    // on what earlier ones left, in the order written.
    Bytes& content = contents.try_emplace(sector.node, sector.node->flushed_data).first->second;
    // A sector that the choice does not cover counts as lost.
    if (s >= choice.reached.size() || !choice.reached[s]) continue;
    if (sector.write->truncation) {
      content.resize(static_cast<std::size_t>(sector.offset), 0);
      continue;
    }
    if (content.size() < sector.offset + sector.size) {
      // If a later sector arrived and an earlier one did not, the gap reads as zeros: with an
      // empty flushed file and only bytes 512 to 1023 reached, the file is 1024 long and its first
      // half is zero.
      content.resize(static_cast<std::size_t>(sector.offset + sector.size), 0);
    }
    // Finds the sector's place within its write: for a write at 500, the sector at 512 begins 12
    // bytes in.
    const auto from = sector.write->bytes.begin() +
                      static_cast<std::ptrdiff_t>(sector.offset - sector.write->offset);
    std::copy(from, from + static_cast<std::ptrdiff_t>(sector.size),
              content.begin() + static_cast<std::ptrdiff_t>(sector.offset));
  }
  std::map<const Node*, std::map<std::string, std::shared_ptr<Node>>> names;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    auto& kept = names.try_emplace(folders[f].node, folders[f].node->flushed_names).first->second;
    const std::size_t count = f < choice.names.size() ? choice.names[f] : 0;
    // Replays the first `count` changes over the flushed names. All names of one change are
    // applied together, so a rename within a folder cannot be seen half done; one between folders
    // can show the file under both names or under neither.
    for (std::size_t c = 0; c < count && c < folders[f].node->name_changes.size(); ++c) {
      for (const auto& [name, child] : folders[f].node->name_changes[c].names) {
        if (child) {
          kept[name] = child;
        } else {
          kept.erase(name);
        }
      }
    }
  }
  DiskImage image;
  Gather(*root_, "", names, contents, &image);
  return image;
}

void PowerCutFileSystem::Begin(const char* type, const std::string& name, const std::string& to,
                               std::uint64_t offset, std::uint64_t size) {
  // Called before the operation does anything and before its number is counted, so an observer
  // that takes a cut here sees the disk as the previous operation left it. Operations that go on
  // to fail are reported as well.
  if (observer_) observer_({operations_, type, name, to, offset, size});
  ++operations_;
}

// Finds the live folder that holds the last part of `name` and gives that part in `last`, whether
// or not it exists there. On failure it returns null, sets `error` and leaves `last` alone. Case
// must match exactly.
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
  // Refuses "" and names that end in a slash, so no node is ever stored under an empty name.
  if (parts.back().empty()) {
    *error = kFileNotFound;
    return nullptr;
  }
  *last = parts.back();
  return node;
}

Node* PowerCutFileSystem::NodeOf(const std::string& name, int* error) const {
  // The empty name is the root folder, which ParentOf would refuse.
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
  if (NodeOf(name, &error) != nullptr) return {Lookup::Result::kFound, name, Status()};
  // A file standing where a folder should be is reported as an error, not as a missing name.
  if (error != kFileNotFound) {
    return {Lookup::Result::kCouldNotTell, std::string(), Outcome(error, kLookingUp, name)};
  }
  // Only names directly in the root are matched ignoring case, and then given in their stored
  // spelling; a name inside a folder must match exactly.
  if (name.find('/') != std::string::npos) return {};
  // The map is sorted, so the first match is the first in sorted order.
  for (const auto& [found, node] : root_->names) {
    if (EqualIgnoringCase(found, name)) return {Lookup::Result::kFound, found, Status()};
  }
  return {};
}

Status PowerCutFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  Begin("open", name);
  int error = kNoError;
  std::string last;
  Node* parent = ParentOf(name, &last, &error);
  if (parent == nullptr) return Outcome(error, kOpening, name);
  auto it = parent->names.find(last);
  if (it == parent->names.end()) return Outcome(kFileNotFound, kOpening, name);
  const Node& node = *it->second;
  // Any write bit will do, whether the owner's, the group's or that of others.
  if (node.folder || (node.attributes.mode & 0222) == 0) {
    return Outcome(kAccessDenied, kOpening, name);
  }
  *file = std::make_unique<PowerCutFile>(it->second, name, *this);
  return Status();
}

Status PowerCutFileSystem::OpenForReading(const std::string& name, std::unique_ptr<File>* file) {
  Begin("open for reading", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return Outcome(error, kOpening, name);
  if (node->folder) return Outcome(kAccessDenied, kOpening, name);
  std::string last;
  // The handle needs the shared pointer that the folder holds, which NodeOf does not give. This
  // lookup cannot fail: the name was just found, and the root was refused as a folder.
  Node* parent = ParentOf(name, &last, &error);
  *file = std::make_unique<PowerCutFile>(parent->names.at(last), name, *this);
  return Status();
}

Status PowerCutFileSystem::CheckWrite(const std::string& name) {
  Begin("check write", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return Foreseen(error);
  // The same test as in OpenForUpdate, so that a refusal can be foreseen without opening the file.
  return Foreseen(node->folder || (node->attributes.mode & 0222) == 0 ? kAccessDenied : kNoError);
}

Status PowerCutFileSystem::HardLink(const std::string& from, const std::string& to) {
  Begin("link", from, to);
  int error = kNoError;
  std::string from_last;
  Node* from_parent = ParentOf(from, &from_last, &error);
  if (from_parent == nullptr) return Outcome(error, kLinking, from, to);
  auto it = from_parent->names.find(from_last);
  if (it == from_parent->names.end()) return Outcome(kFileNotFound, kLinking, from, to);
  if (it->second->folder) return Outcome(kAccessDenied, kLinking, from, to);
  std::string last;
  Node* parent = ParentOf(to, &last, &error);
  if (parent == nullptr) return Outcome(error, kLinking, from, to);
  if (parent->names.count(last) != 0) return Outcome(kAccessDenied, kLinking, from, to);
  parent->names[last] = it->second;
  // Only the folder of the new name logs a change. Both names lead to one node, so writes through
  // either show under both.
  parent->name_changes.push_back({NextSequence(), {{last, it->second}}});
  Changed();
  return Status();
}

// Adds an empty file or folder to an existing folder and returns an error code, which the caller
// turns into a Status. `made` is set only on success.
int PowerCutFileSystem::AddName(const std::string& name, bool folder,
                                std::shared_ptr<Node>* made) {
  int error = kNoError;
  std::string last;
  Node* parent = ParentOf(name, &last, &error);
  if (parent == nullptr) return error;
  if (parent->names.count(last) != 0) return kAccessDenied;  // never replaces
  *made = NewNode(folder);
  parent->names[last] = *made;
  parent->name_changes.push_back({NextSequence(), {{last, *made}}});
  Changed();
  return kNoError;
}

Status PowerCutFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  Begin("create", name);
  std::shared_ptr<Node> node;
  // Relies on kNoError being zero.
  if (int error = AddName(name, false, &node)) return Outcome(error, kCreating, name);
  *file = std::make_unique<PowerCutFile>(node, name, *this);
  return Status();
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
  // Drops only the live name. The node lives on while a handle, another link, the flushed names or
  // a logged change still holds it.
  parent->names.erase(it);
  parent->name_changes.push_back({NextSequence(), {{last, nullptr}}});
  Changed();
  return kNoError;
}

Status PowerCutFileSystem::Remove(const std::string& name) {
  Begin("remove", name);
  return Outcome(RemoveName(name, false), kRemoving, name);
}

// Moves a live name, onto an existing one only if `may_replace` is set and both are files. All
// checks come before the first change, so a refused move leaves the tree as it was.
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
    // Nothing is moved or logged and both names stay, as POSIX rename does for two links to one
    // file.
    if (target->second == source->second) return kNoError;  // one file under both names
  }
  // Taken before the erase, which makes `source` invalid.
  std::shared_ptr<Node> node = source->second;
  from_parent->names.erase(source);
  to_parent->names[to_last] = node;
  // A rename within a folder is one step of its journal; between folders,
  // a step of each.
  if (from_parent == to_parent) {
    to_parent->name_changes.push_back({NextSequence(), {{from_last, nullptr}, {to_last, node}}});
  } else {
    // The two steps carry separate numbers and lie in separate logs, so flushing one folder
    // settles only its half of the move.
    from_parent->name_changes.push_back({NextSequence(), {{from_last, nullptr}}});
    to_parent->name_changes.push_back({NextSequence(), {{to_last, node}}});
  }
  Changed();
  return kNoError;
}

Status PowerCutFileSystem::Rename(const std::string& from, const std::string& to) {
  Begin("rename", from, to);
  return Outcome(MoveName(from, to, true), kRenaming, from, to);
}

Status PowerCutFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  Begin("rename without replacing", from, to);
  return Outcome(MoveName(from, to, false), kRenaming, from, to);
}

Status PowerCutFileSystem::SyncDirectory(const std::string& folder) {
  Begin("sync folder", folder);
  int error = kNoError;
  Node* node = NodeOf(folder, &error);
  if (node == nullptr) return Outcome(error, kFlushing, FolderName(folder));
  if (!node->folder) return Outcome(kBadPath, kFlushing, FolderName(folder));
  // Flushes the names in this one folder, not those in its subfolders and not the data of its
  // files, which needs Sync on a handle.
  node->flushed_names = node->names;
  node->name_changes.clear();
  Changed();
  return Status();
}

Status PowerCutFileSystem::RemoveDirectory(const std::string& name) {
  Begin("remove folder", name);
  return Outcome(RemoveName(name, true), kRemoving, name);
}

Status PowerCutFileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  Begin("list folder", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return Outcome(error, kListing, name);
  if (!node->folder) return Outcome(kBadPath, kListing, name);
  // The result replaces whatever the caller's vector held, and has bare names without the folder's
  // path.
  names->clear();
  // The map is sorted.
  for (const auto& [found, child] : node->names) names->push_back(found);
  return Status();
}

Status PowerCutFileSystem::CreateDirectory(const std::string& name) {
  Begin("create folder", name);
  std::shared_ptr<Node> node;
  // The parent folder must exist already, and a name in use is refused, whether by a file or by a
  // folder.
  return Outcome(AddName(name, true, &node), kCreating, name);
}

Status PowerCutFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  Begin("identity", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return Outcome(error, kLookingUp, name);
  *identity = {1, node->id};
  return Status();
}

Status PowerCutFileSystem::Attributes(const std::string& name, FileAttributes* attributes) {
  Begin("attributes", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return Outcome(error, kLookingUp, name);
  *attributes = node->attributes;
  return Status();
}

Status PowerCutFileSystem::SetAttributes(const std::string& name, const FileAttributes& attributes,
                                         bool with_time) {
  Begin("set attributes", name);
  int error = kNoError;
  Node* node = NodeOf(name, &error);
  if (node == nullptr) return Outcome(error, kSettingOwnerAndMode, name);
  // Checked after the lookup, so a missing name fails even when there is nothing to set.
  if (!attributes.known) return Status();
  FileAttributes& kept = node->attributes;
  kept.owner = attributes.owner;
  kept.group = attributes.group;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100664 becomes
  // 0664. Attributes change at once and are not logged, so no cut choice covers them.
  kept.mode = attributes.mode & 07777;
  if (with_time) {
    kept.modified_seconds = attributes.modified_seconds;
    kept.modified_nanoseconds = attributes.modified_nanoseconds;
  }
  return Status();
}

Status PowerCutFileSystem::ResolveLink(const std::string& name, std::string* target) {
  Begin("resolve link", name);
  int error = kNoError;
  if (NodeOf(name, &error) == nullptr) return Outcome(error, kLookingUp, name);
  *target = name;  // it holds no links
  return Status();
}

Status PowerCutFileSystem::CheckChange(const std::string& name) {
  Begin("check change", name);
  int error = kNoError;
  std::string last;
  // Checks only that the folder holding the name can be reached. The name itself may be there or
  // not, so this serves names about to be made as well as those about to go.
  return Foreseen(ParentOf(name, &last, &error) != nullptr ? kNoError : error);
}

}  // namespace kv::testing
