// The benchmark's yardstick: reads each of the game's four data files whole
// and writes it back in place once, flushed to disk, as the least that any
// tool mending them in place must do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

bool ReadAndWriteBack(const char* name) {
  int fd = ::open(name, O_RDWR);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0;
  std::vector<char> bytes(ok ? static_cast<std::size_t>(info.st_size) : 0);
  ok = ok && ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  ok = ok && ::fdatasync(fd) == 0;  // the same flush as the tool's
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main() {
  for (const char* name : {"KVDATA.DAT", "VESSELS.DAT", "VASHTARI.DAT", "XENOS.DAT"}) {
    if (!ReadAndWriteBack(name)) {
      std::fprintf(stderr, "baseline: cannot read and write back %s\n", name);
      return 1;
    }
  }
  return 0;
}
