#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/name_parts.h"
#include "platform/file_operations.h"

namespace kv {

// renameat2's flag for a rename that never replaces (linux/fs.h).
constexpr unsigned kRenameNoReplace = 1;

ErrorNumber ErrorNumberOf(int error, Operation operation) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kBadPath;
    case EMFILE:
    case ENFILE:
      return kNoFreeHandle;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      return kWriteError;
    default:
      break;
  }
  switch (operation) {
    case Operation::kOpen:
      return kAccessDenied;
    case Operation::kRead:
      return kReadError;
    case Operation::kWrite:
      return kWriteError;
  }
  return kAccessDenied;
}

namespace {

// The cause the error exit's hint tells apart, for `error` (an errno value).
FailureCause CauseOf(int error) {
  switch (error) {
    case EEXIST:
      return FailureCause::kNameExists;
    case ENOENT:
      return FailureCause::kNameGone;
    case ENOSPC:
    case EDQUOT:
      return FailureCause::kNoRoom;
    default:
      return FailureCause::kOther;
  }
}

// The failure `number` of `action`, with the system's words for `error` (an
// errno value; 0 where the system gave no cause).
Status SystemFailure(int error, ErrorNumber number, std::string action) {
  return Status(number, std::move(action),
                error == 0 ? std::string() : std::string(std::strerror(error)), CauseOf(error));
}

// The failure `error` (an errno value) of `file_operation` on `name` (and
// `to`), numbered for what `operation` was doing.
Status SystemFailure(int error, Operation operation, const FileOperation& file_operation,
                     std::string_view name, std::string_view to = {}) {
  return SystemFailure(error, ErrorNumberOf(error, operation),
                       ActionText(file_operation, name, to));
}

// The failure `error` (an errno value) of a check that only foresees one:
// its caller names the change.
Status ForeseenFailure(int error, Operation operation) {
  return SystemFailure(error, ErrorNumberOf(error, operation), std::string());
}

// The largest block one write call is given: Linux writes at most about
// 2 GiB in one call, so a larger block goes in pieces.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(errno, kReadError, kReading);
      if (n == 0) return Fail(0, kReadError, kReading);  // at or past the end of the file
      done += static_cast<std::size_t>(n);
    }
    return Status();
  }

  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return WriteInPieces(data, [&](const std::uint8_t* piece, std::size_t size, std::size_t done) {
      return ::pwrite(fd_, piece, size, static_cast<off_t>(offset + done));
    });
  }

  Status Append(std::span<const std::uint8_t> data) override {
    // From the first append on, the descriptor writes only at the end: the
    // system puts each write at the end as it is then, in one step.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return Fail(errno, kWriteError, kWriting);
    if ((flags & O_APPEND) == 0 && ::fcntl(fd_, F_SETFL, flags | O_APPEND) != 0) {
      return Fail(errno, kWriteError, kWriting);
    }
    return WriteInPieces(data, [&](const std::uint8_t* piece, std::size_t size, std::size_t) {
      return ::write(fd_, piece, size);
    });
  }

  Status AppendOnALineOfItsOwn(std::span<const std::uint8_t> data,
                               std::span<const std::uint8_t> line_end) override {
    // A record lock of the whole file: another run's write is then whole
    // when the end is looked at. It is not an flock lock, which the run
    // lock is.
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int locked;
    while ((locked = ::fcntl(fd_, F_SETLKW, &whole)) != 0 && errno == EINTR) {
    }
    // A file system that locks nothing still takes the write unlocked.
    Status status = File::AppendOnALineOfItsOwn(data, line_end);
    if (locked == 0) {
      whole.l_type = F_UNLCK;
      ::fcntl(fd_, F_SETLK, &whole);
    }
    return status;
  }

  Status Length(std::uint64_t* length) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Fail(errno, kReadError, kReading);
    *length = static_cast<std::uint64_t>(st.st_size);
    return Status();
  }

  Status Truncate(std::uint64_t length) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) == 0) return Status();
    return Fail(errno, ErrorNumberOf(errno, Operation::kWrite), kWriting);
  }

  Status Sync() override {
    // The data and what is needed to find it again (the length); the times
    // of the file can wait for the system's own flush.
    if (::fdatasync(fd_) == 0) return Status();
    // Devices and pipes cannot be synced; their data is written already.
    if (errno == EINVAL || errno == EROFS) return Status();
    return Fail(errno, kWriteError, kFlushing);
  }

  Status Close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
      return Fail(errno, kWriteError, kClosing);
    }
    return Status();
  }

  Status Identity(FileIdentity* identity) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Fail(errno, kReadError, kLookingUp);
    *identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return Status();
  }

  Status NextData(std::uint64_t offset, std::uint64_t* data) override {
    off_t found = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (found >= 0) {
      *data = static_cast<std::uint64_t>(found);
      return Status();
    }
    // Only a hole from `offset` to the end; or a file system that cannot
    // tell holes apart, whose bytes are all data then.
    if (errno == ENXIO) return Length(data);
    if (errno == EINVAL || errno == ENOTSUP) {
      *data = offset;
      return Status();
    }
    return Fail(errno, kReadError, kReading);
  }

  int Descriptor() const override { return fd_; }

 private:
  // Writes `data` with `write_piece(piece, size, done)`, one call for each
  // piece of at most kLargestWrite bytes; a short write is a failed write,
  // and the disk is full where the file system has no room left.
  template <typename WritePiece>
  Status WriteInPieces(std::span<const std::uint8_t> data, WritePiece write_piece) {
    std::size_t done = 0;
    do {
      std::size_t size = std::min(data.size() - done, kLargestWrite);
      ssize_t n = write_piece(data.data() + done, size, done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(errno, kWriteError, kWriting);
      if (static_cast<std::size_t>(n) != size) {
        // A short write where the disk still has room has no cause in the
        // system's words.
        return Fail(HasNoRoom() ? ENOSPC : 0, kWriteError, kWriting);
      }
      done += size;
    } while (done < data.size());
    return Status();
  }

  // The failure `number` of `operation` on this file, with the words of
  // `error` (an errno value; 0 for none).
  Status Fail(int error, ErrorNumber number, const FileOperation& operation) const {
    return SystemFailure(error, number, ActionText(operation, name_));
  }
  // Whether the file system of the file has no block left for this process
  // (root may use the blocks kept back for it).
  bool HasNoRoom() const {
    struct statvfs st;
    if (::fstatvfs(fd_, &st) != 0) return false;
    return (::geteuid() == 0 ? st.f_bfree : st.f_bavail) == 0;
  }

  int fd_;
  std::string name_;  // for the failures' action
};

}  // namespace

PosixFileSystem::PosixFileSystem(std::string directory)
    : directory_(std::move(directory)) {}

std::string PosixFileSystem::PathOf(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  if (name.empty()) return directory_;
  return directory_ + "/" + name;
}

Lookup PosixFileSystem::Find(const std::string& name) {
  auto could_not_tell = [&](int error) {
    return Lookup{Lookup::Result::kCouldNotTell, std::string(),
                  SystemFailure(error, Operation::kOpen, kLookingUp, name)};
  };
  // The name itself, not what it points to: a link whose target is gone is
  // still there, so that nothing is made in its place or through it.
  struct stat st;
  if (::lstat(PathOf(name).c_str(), &st) == 0) return {Lookup::Result::kFound, name, Status()};
  if (errno != ENOENT) return could_not_tell(errno);
  if (name.find('/') != std::string::npos) return {};
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) return could_not_tell(errno);
  std::vector<std::string> matches;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (EqualIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  int error = errno;
  ::closedir(dir);
  if (error != 0) return could_not_tell(error);
  if (matches.empty()) return {};
  return {Lookup::Result::kFound, *std::min_element(matches.begin(), matches.end()), Status()};
}

Status PosixFileSystem::OpenFile(const std::string& name, int flags, std::unique_ptr<File>* file) {
  const bool writes = (flags & O_ACCMODE) != O_RDONLY;
  const FileOperation& done = (flags & O_CREAT) != 0 ? kCreating : kOpening;
  int fd = ::open(PathOf(name).c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return SystemFailure(errno, Operation::kOpen, done, name);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    return SystemFailure(error, Operation::kOpen, done, name);
  }
  // A folder is no file; a file that nobody may write is frozen on purpose
  // (chmod a-w), and root, who could write it anyway, obeys that too.
  bool frozen = writes && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (S_ISDIR(st.st_mode) || frozen) {
    ::close(fd);
    return SystemFailure(S_ISDIR(st.st_mode) ? EISDIR : EACCES, Operation::kOpen, done, name);
  }
  *file = std::make_unique<PosixFile>(fd, name);
  return Status();
}

Status PosixFileSystem::OpenForUpdate(const std::string& name, std::unique_ptr<File>* file) {
  return OpenFile(name, O_RDWR, file);
}

Status PosixFileSystem::OpenForReading(const std::string& name, std::unique_ptr<File>* file) {
  return OpenFile(name, O_RDONLY, file);
}

Status PosixFileSystem::CheckWrite(const std::string& name) {
  std::string path = PathOf(name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ForeseenFailure(errno, Operation::kOpen);
  // As OpenFile refuses them for update: a folder, and a file frozen on
  // purpose (no write bit for anyone), even to root.
  if (S_ISDIR(st.st_mode)) return ForeseenFailure(EISDIR, Operation::kOpen);
  if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return ForeseenFailure(EACCES, Operation::kOpen);
  }
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return ForeseenFailure(errno, Operation::kOpen);
  }
  struct statvfs volume;
  if (::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) {
    return ForeseenFailure(EROFS, Operation::kOpen);
  }
  return Status();
}

Status PosixFileSystem::HardLink(const std::string& from, const std::string& to) {
  if (::linkat(AT_FDCWD, PathOf(from).c_str(), AT_FDCWD, PathOf(to).c_str(), 0) == 0) {
    return Status();
  }
  return SystemFailure(errno, Operation::kOpen, kLinking, from, to);
}

Status PosixFileSystem::CopyExtendedAttributes(const std::string& from, const std::string& to) {
  const std::string source = PathOf(from);
  const std::string copy = PathOf(to);
  // The list of names, then each value; a list that grew between the two
  // calls is asked for again.
  std::vector<char> list;
  for (;;) {
    ssize_t size = ::listxattr(source.c_str(), nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return Status();  // none on this file system
      return SystemFailure(errno, Operation::kRead, kCopyingExtendedAttributes, from, to);
    }
    if (size == 0) return Status();
    list.resize(static_cast<std::size_t>(size));
    size = ::listxattr(source.c_str(), list.data(), list.size());
    if (size >= 0) {
      list.resize(static_cast<std::size_t>(size));
      break;
    }
    if (errno != ERANGE) {
      return SystemFailure(errno, Operation::kRead, kCopyingExtendedAttributes, from, to);
    }
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < list.size();) {
    const std::string name(list.data() + at);
    at += name.size() + 1;
    ssize_t size = ::getxattr(source.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA) continue;  // gone meanwhile
      return SystemFailure(errno, Operation::kRead, kCopyingExtendedAttributes, from, to);
    }
    value.resize(static_cast<std::size_t>(size));
    size = ::getxattr(source.c_str(), name.c_str(), value.data(), value.size());
    if (size < 0) {
      return SystemFailure(errno, Operation::kRead, kCopyingExtendedAttributes, from, to);
    }
    if (::setxattr(copy.c_str(), name.c_str(), value.data(), static_cast<std::size_t>(size), 0) ==
        0) {
      continue;
    }
    // The system's own names (a security label, a trusted note) are kept by
    // the system or by root only; a runner who may not give them leaves them
    // as the copy has them. The user's names and the ACL are always copied.
    const bool users = name.rfind("user.", 0) == 0 || name.rfind("system.posix_acl_", 0) == 0;
    if (!users && (errno == EPERM || errno == ENOTSUP || errno == EACCES)) continue;
    return SystemFailure(errno, Operation::kWrite, kCopyingExtendedAttributes, from, to);
  }
  return Status();
}

Status PosixFileSystem::CreateNew(const std::string& name, std::unique_ptr<File>* file) {
  return OpenFile(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, file);
}

Status PosixFileSystem::Remove(const std::string& name) {
  if (::unlink(PathOf(name).c_str()) == 0) return Status();
  return SystemFailure(errno, Operation::kOpen, kRemoving, name);
}

Status PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (::rename(PathOf(from).c_str(), PathOf(to).c_str()) == 0) return Status();
  return SystemFailure(errno, Operation::kOpen, kRenaming, from, to);
}

Status PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  std::string source = PathOf(from);
  std::string target = PathOf(to);
#ifdef SYS_renameat2
  if (::syscall(SYS_renameat2, AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                kRenameNoReplace) == 0) {
    return Status();
  }
  // EEXIST is access denied, as the table gives it for an open.
  if (errno != EINVAL && errno != ENOSYS) {
    return SystemFailure(errno, Operation::kOpen, kRenaming, from, to);
  }
#endif
  // Where the file system has no such rename: a second name that cannot be
  // made over an existing one, then the first name goes.
  if (::link(source.c_str(), target.c_str()) != 0) {
    return SystemFailure(errno, Operation::kOpen, kRenaming, from, to);
  }
  if (::unlink(source.c_str()) != 0) {
    return SystemFailure(errno, Operation::kOpen, kRenaming, from, to);
  }
  return Status();
}

Status PosixFileSystem::CreateDirectory(const std::string& name) {
  if (::mkdir(PathOf(name).c_str(), 0777) == 0) return Status();
  return SystemFailure(errno, Operation::kOpen, kCreating, name);
}

Status PosixFileSystem::RemoveDirectory(const std::string& name) {
  if (::rmdir(PathOf(name).c_str()) == 0) return Status();
  return SystemFailure(errno, Operation::kOpen, kRemoving, name);
}

Status PosixFileSystem::ListFolder(const std::string& name, std::vector<std::string>* names) {
  DIR* dir = ::opendir(PathOf(name).c_str());
  if (dir == nullptr) return SystemFailure(errno, Operation::kOpen, kListing, name);
  std::vector<std::string> found;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") found.push_back(entry_name);
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return SystemFailure(error, Operation::kRead, kListing, name);
  std::sort(found.begin(), found.end());
  *names = std::move(found);
  return Status();
}

Status PosixFileSystem::SyncDirectory(const std::string& folder) {
  int fd = ::open(PathOf(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemFailure(errno, Operation::kOpen, kFlushing, FolderName(folder));
  Status result;
  if (::fsync(fd) != 0 && errno != EINVAL) {
    // A failed flush, whatever the cause.
    result = SystemFailure(errno, kWriteError, ActionText(kFlushing, FolderName(folder)));
  }
  ::close(fd);
  return result;
}

Status PosixFileSystem::Identity(const std::string& name, FileIdentity* identity) {
  struct stat st;
  if (::stat(PathOf(name).c_str(), &st) != 0) {
    return SystemFailure(errno, Operation::kOpen, kLookingUp, name);
  }
  *identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return Status();
}

Status PosixFileSystem::Attributes(const std::string& name, FileAttributes* attributes) {
  struct stat st;
  if (::stat(PathOf(name).c_str(), &st) != 0) {
    return SystemFailure(errno, Operation::kOpen, kLookingUp, name);
  }
  attributes->known = true;
  attributes->owner = st.st_uid;
  attributes->group = st.st_gid;
  attributes->mode = st.st_mode & 07777;
  attributes->modified_seconds = st.st_mtim.tv_sec;
  attributes->modified_nanoseconds = st.st_mtim.tv_nsec;
  return Status();
}

Status PosixFileSystem::SetAttributes(const std::string& name, const FileAttributes& attributes,
                                      bool with_time) {
  if (!attributes.known) return Status();
  std::string path = PathOf(name);
  // The owner first: a change of owner clears the set-id bits that the mode
  // then gives back. A runner who may not give the owner (not root) still
  // gives the group where it is one of the runner's own.
  auto owner = static_cast<uid_t>(attributes.owner);
  auto group = static_cast<gid_t>(attributes.group);
  if (::fchownat(AT_FDCWD, path.c_str(), owner, group, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != EPERM) return SystemFailure(errno, Operation::kOpen, kSettingOwnerAndMode, name);
    if (::fchownat(AT_FDCWD, path.c_str(), static_cast<uid_t>(-1), group,
                   AT_SYMLINK_NOFOLLOW) != 0 &&
        errno != EPERM) {
      return SystemFailure(errno, Operation::kOpen, kSettingOwnerAndMode, name);
    }
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    return SystemFailure(errno, Operation::kOpen, kSettingOwnerAndMode, name);
  }
  if (S_ISLNK(st.st_mode)) {
    // never what it points to
    return SystemFailure(ELOOP, Operation::kOpen, kSettingOwnerAndMode, name);
  }
  auto mode = static_cast<mode_t>(attributes.mode & 07777);
  int fd = S_ISREG(st.st_mode)
               ? ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
               : -1;
  int changed = fd >= 0 ? ::fchmod(fd, mode) : ::fchmodat(AT_FDCWD, path.c_str(), mode, 0);
  int error = errno;
  if (fd >= 0) ::close(fd);
  if (changed != 0) return SystemFailure(error, Operation::kOpen, kSettingOwnerAndMode, name);
  if (with_time) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(attributes.modified_seconds);
    times[1].tv_nsec = static_cast<long>(attributes.modified_nanoseconds);
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
      return SystemFailure(errno, Operation::kOpen, kSettingOwnerAndMode, name);
    }
  }
  return Status();
}

Status PosixFileSystem::ResolveLink(const std::string& name, std::string* target) {
  // As many links as the system itself follows before it calls it a loop.
  constexpr int kMostLinks = 40;
  std::string current = name;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(PathOf(current).c_str(), &st) != 0) {
      // The end of a chain whose last target is gone is where it leads.
      if (errno == ENOENT && links > 0) break;
      return SystemFailure(errno, Operation::kOpen, kLookingUp, name);
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (links == kMostLinks) return SystemFailure(ELOOP, Operation::kOpen, kLookingUp, name);
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t length = ::readlink(PathOf(current).c_str(), buffer.data(), buffer.size());
    if (length < 0) return SystemFailure(errno, Operation::kOpen, kLookingUp, name);
    if (static_cast<std::size_t>(length) >= buffer.size()) {
      return SystemFailure(ENAMETOOLONG, Operation::kOpen, kLookingUp, name);
    }
    std::string link(buffer.data(), static_cast<std::size_t>(length));
    // A relative target is relative to the folder that holds the link.
    current = link.empty() || link[0] == '/' ? link : InFolder(FolderOf(current), link);
  }
  *target = current;
  return Status();
}

Status PosixFileSystem::CheckChange(const std::string& name) {
  std::string folder = PathOf(FolderOf(name));
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return ForeseenFailure(errno, Operation::kOpen);
  }
  struct statvfs volume;
  if (::statvfs(folder.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) {
    return ForeseenFailure(EROFS, Operation::kOpen);
  }
  // A name that is there: a folder is never removed or replaced by a file,
  // and in a sticky folder only the owner of the name or of the folder may.
  struct stat there;
  struct stat holder;
  if (::lstat(PathOf(name).c_str(), &there) != 0) return Status();
  if (S_ISDIR(there.st_mode)) return ForeseenFailure(EISDIR, Operation::kOpen);
  const uid_t runner = ::geteuid();
  if (::stat(folder.c_str(), &holder) == 0 && (holder.st_mode & S_ISVTX) != 0 && runner != 0 &&
      there.st_uid != runner && holder.st_uid != runner) {
    return ForeseenFailure(EPERM, Operation::kOpen);
  }
  return Status();
}

}  // namespace kv
