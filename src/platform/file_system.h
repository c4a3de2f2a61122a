// The seam to the operating system's files. Every operation returns a Status
// instead of throwing: the tool's error number with what failed on which file
// and the system's words, built where the failure happened, so that the few
// callers that handle a failure themselves can, and the rest throw it as a
// RunTimeError. Tests replace the real implementation with fakes.
//
// Names are relative to the file system's directory (the game's directory);
// a name may hold folders ("kvmedic-backup/20261223-132956/KVDATA.DAT").
#ifndef KVMEDIC_PLATFORM_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/status.h"

namespace kv {

// Which file an open handle or a name is, whatever name reached it: device
// and inode on POSIX, volume serial number and file index on Windows.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The owner, group, permission bits and modification time of a file or a
// folder, as the system keeps them. The tool only carries them from one file
// to another; on Windows, where files take the folder's security, they are
// empty and setting them does nothing.
struct FileAttributes {
  bool known = false;  // false: nothing to carry over
  std::int64_t owner = -1;
  std::int64_t group = -1;
  std::uint32_t mode = 0;  // the permission bits (07777)
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
};

// The answer to "is this name there, and under which name?".
struct Lookup {
  enum class Result {
    kFound,        // `name` is the name it was found by
    kNotThere,     // the system said that no such name exists, and only then
    kCouldNotTell  // a stat or the directory listing failed: `status` says how
  };
  Result result = Result::kNotThere;
  std::string name;
  Status status;  // the failure, with kCouldNotTell

  bool found() const { return result == Result::kFound; }
};

// An open file. Destroying it closes it without reporting errors; Close()
// reports them.
class File {
 public:
  virtual ~File() = default;

  // Reads exactly out.size() bytes at `offset`; a read that fails or ends
  // short (at or past the end of the file) is kReadError.
  virtual Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Writes all of `data` at `offset`; a failed or short write is
  // kWriteError. A block is written with one call where the system takes it
  // whole; a block larger than one call takes is written in several calls in
  // order.
  virtual Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  // Writes all of `data` at the end of the file as it is at that moment, in
  // one step where the system takes the block whole, so that what other
  // programs append meanwhile is kept (O_APPEND; on Windows, a write at the
  // end). Where the file knows no such step, at the length it has now.
  virtual Status Append(std::span<const std::uint8_t> data) {
    std::uint64_t length = 0;
    if (Status status = Length(&length); !status.ok()) return status;
    return WriteAt(length, data);
  }
  // Appends `data` as Append does, with `line_end` before it where the file
  // ends in part of a line (a writer stopped midway). Where the system locks
  // files, the look at the end and the write hold the file's write lock, so
  // that among writers appending this way none takes another's line, half
  // written, for a part line.
  virtual Status AppendOnALineOfItsOwn(std::span<const std::uint8_t> data,
                                       std::span<const std::uint8_t> line_end) {
    std::uint64_t length = 0;
    if (Status status = Length(&length); !status.ok()) return status;
    std::uint8_t last = '\n';
    if (length > 0) {
      Status status = ReadAt(length - 1, std::span<std::uint8_t>(&last, 1));
      if (!status.ok()) return status;
    }
    if (last == '\n') return Append(data);
    std::vector<std::uint8_t> whole(line_end.begin(), line_end.end());
    whole.insert(whole.end(), data.begin(), data.end());
    return Append(whole);
  }
  virtual Status Length(std::uint64_t* length) = 0;
  // Cuts the file (or extends it with zeros) to `length` bytes.
  virtual Status Truncate(std::uint64_t length) = 0;
  // Flushes the file's data to the disk.
  virtual Status Sync() = 0;
  virtual Status Close() = 0;
  // Which file this handle is open on.
  virtual Status Identity(FileIdentity* identity) = 0;
  // The offset of the first byte at or after `offset` that the file holds as
  // data rather than as a hole (its length when only a hole follows), so that
  // a copy of a sparse file skips its holes. A file system that keeps no
  // holes holds data everywhere and answers `offset`.
  virtual Status NextData(std::uint64_t offset, std::uint64_t* data) {
    *data = offset;
    return Status();
  }
  // The system's descriptor of the file, for a signal handler's write(2) to
  // the log; -1 where there is none to write to that way.
  virtual int Descriptor() const { return -1; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Looks `name` up without following a link at it: the name itself when it
  // is there (even as a link whose target is gone); else, for a name without
  // folders, the first directory entry (in sorted order) equal to it ignoring
  // ASCII case; else not there. Any failure other than "no such name" of the
  // stat or of opening or reading the directory is kCouldNotTell.
  virtual Lookup Find(const std::string& name) = 0;

  // Opens an existing file for reading and writing; never creates one. A
  // file that nobody may write (no write bit in its mode, or the read-only
  // attribute) is kAccessDenied, whoever runs the tool.
  virtual Status OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) = 0;
  // Opens an existing file for reading only; never creates one.
  virtual Status OpenForReading(const std::string& name, std::unique_ptr<File>* file) = 0;
  // Whether OpenForUpdate of the existing file `name` would be let through
  // by the file's mode, its read-only attribute and the runner's access,
  // without opening it: ok, or the failure the open would meet, without an
  // action (the caller names the change).
  virtual Status CheckWrite(const std::string& name) = 0;
  // Makes a new, empty file for reading and writing, exclusively and without
  // following a link: a name that is there already, as anything, fails.
  virtual Status CreateNew(const std::string& name, std::unique_ptr<File>* file) = 0;
  // Removes the name (a file or a link, never what a link points to).
  virtual Status Remove(const std::string& name) = 0;
  // Puts `from` in the place of `to` in one step, replacing `to`.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` in one step that never replaces: when `to`
  // is there by then, nothing changes and the result is kAccessDenied.
  virtual Status RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // Gives the file `from` (never what a link at it points to) the second
  // name `to`, which must not be there. A file system that makes no such
  // names fails it, and the caller copies instead.
  virtual Status HardLink(const std::string& from, const std::string& to) = 0;
  // Flushes the folder itself ("" for the game's directory), so that the
  // names made, renamed or removed in it survive a power cut.
  virtual Status SyncDirectory(const std::string& folder) = 0;
  // Creates the folder `name` (its parent must exist).
  virtual Status CreateDirectory(const std::string& name) = 0;
  // Removes the folder `name` when it is empty (never what a link at it
  // points to).
  virtual Status RemoveDirectory(const std::string& name) = 0;
  // The names in the folder `name` ("" for the game's directory), files and
  // folders alike, without "." and "..", in sorted order.
  virtual Status ListFolder(const std::string& name, std::vector<std::string>* names) = 0;

  // Which file `name` is, following links.
  virtual Status Identity(const std::string& name, FileIdentity* identity) = 0;
  // The owner, group, mode and time of the file or folder `name`, following
  // links.
  virtual Status Attributes(const std::string& name, FileAttributes* attributes) = 0;
  // Gives the file or folder `name` (never what a link at it points to) the
  // owner, group and permission bits of `attributes`, and with `with_time`
  // its modification time. An owner that the runner may not give (not root)
  // is left as it is, without an error; the permission bits are still set.
  virtual Status SetAttributes(const std::string& name, const FileAttributes& attributes,
                               bool with_time) = 0;
  // Gives the file `to` the extended attributes of the file `from` (on Linux
  // its ACL too, which lives among them), so that a file put in the place of
  // another keeps what they grant. A file system without extended attributes
  // has none to copy and succeeds.
  virtual Status CopyExtendedAttributes(const std::string& from, const std::string& to) = 0;
  // Where `name` leads when it is a symbolic link (a chain of links is
  // followed to its end), as a name relative to this file system's
  // directory or absolute; `name` itself when it is no link.
  virtual Status ResolveLink(const std::string& name, std::string* target) = 0;
  // Whether the folder that holds `name` would take a new name, the removal
  // of a name, or a rename in it, as the runner (without changing
  // anything), and, where `name` is there, whether it may be removed or
  // replaced: ok, or the failure such a change would meet, without an
  // action (the caller names the change).
  virtual Status CheckChange(const std::string& name) = 0;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_FILE_SYSTEM_H_
