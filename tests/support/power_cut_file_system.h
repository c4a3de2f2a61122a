// A game directory held in memory that knows what has reached the disk, for
// the power-cut tests, in the crash model of SQLite's crash tests. Beside the
// content of each file it keeps the content as of the file's last Sync and
// every write and truncation since; beside the names of each folder the names
// as of the folder's last SyncDirectory and every change of a name since.
//
// A power cut leaves, of each unflushed write, any subset of the 512-byte
// sectors it touched (the disk writes a sector whole or not at all, and in no
// fixed order), and of each folder a prefix of its unflushed name changes (a
// file system journals the names of one folder in order). A rename within one
// folder is one change of it; a rename from one folder into another is a
// change of each.
//
// A cut at an operation leaves what the operations before it made durable,
// whatever the run does after it: an observer told before each operation can
// take every image a cut there leaves, so one run serves every cut.
#ifndef KVMEDIC_TESTS_SUPPORT_POWER_CUT_FILE_SYSTEM_H_
#define KVMEDIC_TESTS_SUPPORT_POWER_CUT_FILE_SYSTEM_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/status_testing.h"
#include "support/memory_file_system.h"

namespace kv::testing {

// What a directory holds: its files, and every folder below it (empty or
// not) by its path.
struct DiskImage {
  FileMap files;
  std::set<std::string> folders;

  friend bool operator==(const DiskImage&, const DiskImage&) = default;
};

inline constexpr std::uint64_t kSectorSize = 512;

// One sector's worth of an unflushed write (or a whole unflushed truncation),
// the unit that a cut keeps or loses, in the order the run made them.
struct UnflushedSector {
  std::string file;  // a name of the file as the run sees it now ("" when it has none)
  std::uint64_t offset = 0;  // where the piece starts in the file, and its size
  std::uint64_t size = 0;
  bool truncation = false;  // a cut to (or extension with zeros to) `offset`
};

// What a cut now may keep or lose: the sectors of the unflushed writes, and
// per folder the count of its unflushed name changes.
struct Unflushed {
  std::vector<UnflushedSector> sectors;
  std::vector<std::string> folders;        // by path, "" for the directory
  std::vector<std::size_t> name_changes;   // of each folder, in the order above
  std::vector<std::size_t> name_order;     // the folder of each change, in the order made

  bool empty() const { return sectors.empty() && folders.empty(); }
};

// One state a cut may leave: which unflushed sectors reached the disk, and
// how many of each folder's unflushed name changes did.
struct CutChoice {
  std::vector<bool> reached;        // per sector of Unflushed::sectors
  std::vector<std::size_t> names;   // per folder of Unflushed::folders

  friend bool operator==(const CutChoice&, const CutChoice&) = default;
};

// The states to take of a cut with `unflushed`: everything kept and nothing
// kept; names kept with no data and data kept with no names; every prefix of
// the sectors in the order written and in file order (by file, then by
// offset), with all names and with none; every
// prefix of the name changes in the order made, with all data and with none;
// and `random_count` random subsets of the sectors, each with a random prefix
// of each folder's changes, drawn from `random`. Repeats are dropped.
std::vector<CutChoice> CutChoices(const Unflushed& unflushed, int random_count,
                                  std::mt19937_64& random);

// The operation about to be made, as the observer is told of it.
struct PendingOperation {
  int index;         // from 0, counting every call on the file system and its files
  const char* type;  // "write", "rename", "find", ...
  std::string name;  // the name it is on ("" for the game's directory)
  std::string to;    // the new name, for a rename
  std::uint64_t offset = 0;  // where a read or write starts, and its size
  std::uint64_t size = 0;
};

class PowerCutFileSystem : public FileSystem {
 public:
  using Observer = std::function<void(const PendingOperation&)>;

  PowerCutFileSystem();
  explicit PowerCutFileSystem(const DiskImage& image);
  ~PowerCutFileSystem() override;

  // Replaces everything with `image`, all of it on disk.
  void Load(const DiskImage& image);
  // What the run sees now.
  DiskImage Current() const;
  // The bytes of the file `name` as the run sees them now, or null; valid
  // until the next operation.
  const std::vector<std::uint8_t>* ContentOf(const std::string& name) const;
  // What a power cut now may keep or lose.
  Unflushed Pending() const;
  // What a power cut now leaves when it keeps `choice` of Pending().
  DiskImage AfterCut(const CutChoice& choice) const;

  // Told before every operation; an observer may call Current, Pending and
  // AfterCut.
  void set_observer(Observer observer) { observer_ = std::move(observer); }
  // The operations so far, and the changes among them (writes, truncations,
  // flushes and changes of names): the images differ only after a change.
  int operations() const { return operations_; }
  std::uint64_t changes() const { return changes_; }

  Lookup Find(const std::string& name) override;
  Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  Status OpenForReading(const std::string& name, std::unique_ptr<File>* file) override;
  Status CheckWrite(const std::string& name) override;
  Status HardLink(const std::string& from, const std::string& to) override;
  Status CopyExtendedAttributes(const std::string&, const std::string&) override {
    return Status();
  }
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

  struct Node;

  // Tells the observer of the operation and counts it; for the files too.
  void Begin(const char* type, const std::string& name, const std::string& to = std::string(),
             std::uint64_t offset = 0, std::uint64_t size = 0);
  void Changed() { ++changes_; }
  // The place of the next unflushed write in the order of all of them.
  std::uint64_t NextSequence() { return next_sequence_++; }

 private:
  // The node that holds `name`'s last part, and that part; null with the
  // error when a folder on the way is missing or no folder.
  Node* ParentOf(const std::string& name, std::string* last, int* error) const;
  // The node `name` is, or null with the error.
  Node* NodeOf(const std::string& name, int* error) const;
  // Makes a new file or folder under `name`, which must not be there.
  int AddName(const std::string& name, bool folder, std::shared_ptr<Node>* made);
  // Removes the name of a file, or (`folder`) of an empty folder.
  int RemoveName(const std::string& name, bool folder);
  int MoveName(const std::string& from, const std::string& to, bool may_replace);
  std::shared_ptr<Node> NewNode(bool folder);

  std::shared_ptr<Node> root_;
  std::uint64_t next_id_ = 1;
  std::uint64_t next_sequence_ = 0;
  int operations_ = 0;
  std::uint64_t changes_ = 0;
  Observer observer_;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_POWER_CUT_FILE_SYSTEM_H_
