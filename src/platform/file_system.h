// The seam to the operating system's files. Every operation returns one of
// the tool's error numbers (kNoError on success) instead of throwing, so that
// the few callers that handle a failure themselves can, and the rest turn it
// into a RunTimeError. Tests replace the real implementation with fakes.
#ifndef KVMEDIC_PLATFORM_FILE_SYSTEM_H_
#define KVMEDIC_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kv {

// An open file. Destroying it closes it without reporting errors; Close()
// reports them.
class File {
 public:
  virtual ~File() = default;

  // Reads exactly out.size() bytes at `offset`; a read that fails or ends
  // short (at or past the end of the file) is kReadError.
  virtual int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Writes all of `data` at `offset` with one write call; a failed or short
  // write is kWriteError.
  virtual int WriteAt(std::uint64_t offset,
                      std::span<const std::uint8_t> data) = 0;
  virtual int Length(std::uint64_t* length) = 0;
  // Flushes the file's data to the disk.
  virtual int Sync() = 0;
  virtual int Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The name under which an existing file is found: `name` itself when it
  // exists, else the first directory entry (in sorted order) equal to it
  // ignoring ASCII case, else `name` unchanged.
  virtual std::string FindName(const std::string& name) = 0;
  // Whether the directory holds `name`, even as a link whose target is gone.
  virtual bool Exists(const std::string& name) = 0;
  // Opens an existing file for reading and writing; never creates one.
  virtual int OpenForUpdate(const std::string& name,
                            std::unique_ptr<File>* file) = 0;
  // Creates the file, or empties an existing one, for reading and writing.
  virtual int Create(const std::string& name, std::unique_ptr<File>* file) = 0;
  virtual int Remove(const std::string& name) = 0;
  // Puts `from` in the place of `to` in one step, replacing `to`.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Flushes the directory itself, so that a rename survives a power cut.
  virtual int SyncDirectory() = 0;
  // Creates the directory `name` (its parent must exist).
  virtual int CreateDirectory(const std::string& name) = 0;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_FILE_SYSTEM_H_
