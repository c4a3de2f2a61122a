// A game directory held in memory that knows what has reached the disk, for
// the power-cut tests. Beside the content of each file it keeps the content
// as of the file's last Sync, and beside the names of each folder the names
// as of the folder's last SyncDirectory: written data becomes durable when
// its file is flushed; a create, rename or remove becomes durable when the
// folder that holds the name is flushed. At any moment it gives the images a
// power cut can leave: every change not yet durable lost; the folders' names
// kept but unflushed file data lost (the empty file after a rename); or
// unflushed file data kept but the folders' names as last flushed.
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
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/memory_file_system.h"

namespace kv::testing {

// What a directory holds: its files, and every folder below it (empty or
// not) by its path.
struct DiskImage {
  FileMap files;
  std::set<std::string> folders;

  friend bool operator==(const DiskImage&, const DiskImage&) = default;
};

// What survives a cut.
enum class PowerCut {
  kEveryChangeLost,  // only what was flushed: files and folders as last flushed
  kFileDataLost,     // folders' names as they are, files' data as last flushed
  kNamesLost,        // files' data as it is, folders' names as last flushed
};

inline constexpr PowerCut kPowerCuts[] = {PowerCut::kEveryChangeLost, PowerCut::kFileDataLost,
                                          PowerCut::kNamesLost};

const char* PowerCutName(PowerCut cut);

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
  // What a power cut now leaves.
  DiskImage AfterCut(PowerCut cut) const;

  // Told before every operation; an observer may call Current and AfterCut.
  void set_observer(Observer observer) { observer_ = std::move(observer); }
  // The operations so far, and the changes among them (writes, truncations,
  // flushes and changes of names): the images differ only after a change.
  int operations() const { return operations_; }
  std::uint64_t changes() const { return changes_; }

  Lookup Find(const std::string& name) override;
  int OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) override;
  int CreateNew(const std::string& name, std::unique_ptr<File>* file) override;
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

  struct Node;

  // Tells the observer of the operation and counts it; for the files too.
  void Begin(const char* type, const std::string& name, const std::string& to = std::string(),
             std::uint64_t offset = 0, std::uint64_t size = 0);
  void Changed() { ++changes_; }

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
  int operations_ = 0;
  std::uint64_t changes_ = 0;
  Observer observer_;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_POWER_CUT_FILE_SYSTEM_H_
