#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/errors.h"

namespace kv {

int ErrorNumberOf(int error, Operation operation) {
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

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return kReadError;
      if (n == 0) return kReadError;  // at or past the end of the file
      done += static_cast<std::size_t>(n);
    }
    return kNoError;
  }

  int WriteAt(std::uint64_t offset,
              std::span<const std::uint8_t> data) override {
    for (;;) {
      ssize_t n = ::pwrite(fd_, data.data(), data.size(),
                           static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return kWriteError;
      // One call for the whole block; a short write is a failed write.
      return static_cast<std::size_t>(n) == data.size() ? kNoError
                                                        : kWriteError;
    }
  }

  int Length(std::uint64_t* length) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return kReadError;
    *length = static_cast<std::uint64_t>(st.st_size);
    return kNoError;
  }

  int Sync() override {
    // The data and what is needed to find it again (the length); the times
    // of the file can wait for the system's own flush.
    if (::fdatasync(fd_) == 0) return kNoError;
    // Devices and pipes cannot be synced; their data is written already.
    if (errno == EINVAL || errno == EROFS) return kNoError;
    return kWriteError;
  }

  int Close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return kWriteError;
    return kNoError;
  }

 private:
  int fd_;
};

int OpenFile(const std::string& path, int flags, std::unique_ptr<File>* file) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return ErrorNumberOf(errno, Operation::kOpen);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  *file = std::make_unique<PosixFile>(fd);
  return kNoError;
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string directory)
    : directory_(std::move(directory)) {}

std::string PosixFileSystem::PathOf(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  return directory_ + "/" + name;
}

std::string PosixFileSystem::FindName(const std::string& name) {
  struct stat st;
  if (::lstat(PathOf(name).c_str(), &st) == 0) return name;
  if (name.find('/') != std::string::npos) return name;
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) return name;
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    if (EqualIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return name;
  return *std::min_element(matches.begin(), matches.end());
}

bool PosixFileSystem::Exists(const std::string& name) {
  // The name itself, not what it points to: a link whose target is gone is
  // still there, so that nothing is made in its place or through it.
  struct stat st;
  return ::lstat(PathOf(name).c_str(), &st) == 0;
}

int PosixFileSystem::OpenForUpdate(const std::string& name,
                                   std::unique_ptr<File>* file) {
  return OpenFile(PathOf(name), O_RDWR, file);
}

int PosixFileSystem::Create(const std::string& name,
                            std::unique_ptr<File>* file) {
  return OpenFile(PathOf(name), O_RDWR | O_CREAT | O_TRUNC, file);
}

int PosixFileSystem::Remove(const std::string& name) {
  if (::unlink(PathOf(name).c_str()) == 0) return kNoError;
  return ErrorNumberOf(errno, Operation::kOpen);
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (::rename(PathOf(from).c_str(), PathOf(to).c_str()) == 0) return kNoError;
  return ErrorNumberOf(errno, Operation::kOpen);
}

int PosixFileSystem::CreateDirectory(const std::string& name) {
  if (::mkdir(PathOf(name).c_str(), 0777) == 0) return kNoError;
  return ErrorNumberOf(errno, Operation::kOpen);
}

int PosixFileSystem::SyncDirectory() {
  int fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorNumberOf(errno, Operation::kOpen);
  int result = ::fsync(fd) == 0 || errno == EINVAL ? kNoError : kWriteError;
  ::close(fd);
  return result;
}

}  // namespace kv
