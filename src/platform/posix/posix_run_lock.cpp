// The run's lock on POSIX: flock on a descriptor of the directory itself,
// and fcntl's record locks of the data files.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/run_lock.h"

namespace kv {

namespace {

LockAnswer CannotTell(int error) {
  return LockAnswer{LockAnswer::State::kCannotTell, std::strerror(error)};
}

class PosixRunLock : public RunLock {
 public:
  explicit PosixRunLock(std::string directory) : directory_(std::move(directory)) {}
  ~PosixRunLock() override {
    if (directory_fd_ >= 0) ::close(directory_fd_);
  }

  LockAnswer LockDirectory() override {
    if (directory_fd_ < 0) {
      // Read-only, so that a run that may only read the game (-R) locks it
      // too; close-on-exec, so that no program started later inherits it.
      directory_fd_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (directory_fd_ < 0) return CannotTell(errno);
    }
    while (::flock(directory_fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return LockAnswer{LockAnswer::State::kHeld, {}};
      // Anything else says that this file system cannot lock (ENOLCK,
      // EOPNOTSUPP; NFS gives EBADF for a descriptor not open for writing),
      // not that another run holds the lock.
      return CannotTell(errno);
    }
    return LockAnswer{};
  }

  LockAnswer CheckFile(const std::string& name) override {
    const std::string path = !name.empty() && name.front() == '/' ? name : directory_ + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return LockAnswer{};
    // Would a write lock over the whole file be granted? Any lock of
    // another process on any part of it says no. This process holds no
    // record lock, so closing the descriptor lets none go.
    struct flock probe;
    std::memset(&probe, 0, sizeof probe);
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    int result = ::fcntl(fd, F_GETLK, &probe);
    int error = errno;
    ::close(fd);
    if (result != 0) return CannotTell(error);
    if (probe.l_type != F_UNLCK) return LockAnswer{LockAnswer::State::kHeld, {}};
    return LockAnswer{};
  }

 private:
  std::string directory_;
  int directory_fd_ = -1;
};

}  // namespace

std::unique_ptr<RunLock> MakeRunLock(const std::string& directory) {
  return std::make_unique<PosixRunLock>(directory);
}

}  // namespace kv
