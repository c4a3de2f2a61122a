// A small tmpfs mounted for one test, so that a disk can really be full: the
// system's own short writes and "no space" answers, not injected ones. Only
// root may mount; a test skips where the mount is refused (no privilege, a
// container that forbids it).
#ifndef KVMEDIC_TESTS_SUPPORT_SMALL_TMPFS_H_
#define KVMEDIC_TESTS_SUPPORT_SMALL_TMPFS_H_

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kv::testing {

class SmallTmpfs {
 public:
  // Mounts a tmpfs of `kilobytes` on the existing, empty folder `path`.
  SmallTmpfs(std::string path, int kilobytes) : path_(std::move(path)) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      refusal_ = std::strerror(errno);
    }
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  // Why the mount was refused, for the test's skip message.
  const std::string& refusal() const { return refusal_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string refusal_;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_SMALL_TMPFS_H_
