// A library preloaded into the tool (LD_PRELOAD) that writes down, one line
// each, the calls that decide what a power cut can leave: flushes of files
// and folders, renames, links and removals, and writes of regular files, each
// with the absolute paths it is on. The lines go to the file named by
// KVMEDIC_CALL_RECORD, opened for appending, so that the test reads them in
// the order the calls were made:
//
//   fsync PATH | fdatasync PATH | write PATH | rename FROM TO |
//   rename-noreplace FROM TO | link FROM TO | unlink PATH
//
// Every call is passed on to the C library unchanged, with its errno.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The path a descriptor is open on, or "" for one that is no regular file
// or folder (a pipe, a terminal).
std::string PathOfDescriptor(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return "";
  char link[64];
  char path[PATH_MAX];
  ::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t size = ::readlink(link, path, sizeof path - 1);
  if (size < 0) return "?";
  return std::string(path, static_cast<std::size_t>(size));
}

// `name` made absolute by its folder, which exists; the name itself need not.
std::string Absolute(int at, const char* name) {
  std::string text = name;
  std::size_t slash = text.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
  std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  if (folder[0] != '/' && at != AT_FDCWD) folder = PathOfDescriptor(at) + "/" + folder;
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return text;
  return std::string(resolved) + "/" + last;
}

void Record(const std::string& line) {
  const char* record = ::getenv("KVMEDIC_CALL_RECORD");
  if (record == nullptr) return;
  static auto real_open = Next<int (*)(const char*, int, ...)>("open");
  static auto real_write = Next<ssize_t (*)(int, const void*, size_t)>("write");
  static auto real_close = Next<int (*)(int)>("close");
  const int saved = errno;
  int fd = real_open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    std::string text = line + "\n";
    (void)real_write(fd, text.data(), text.size());
    real_close(fd);
  }
  errno = saved;
}

void RecordWrite(int fd) {
  std::string path = PathOfDescriptor(fd);
  if (!path.empty() && path != ::getenv("KVMEDIC_CALL_RECORD")) Record("write " + path);
}

}  // namespace

extern "C" {

int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  Record("fsync " + PathOfDescriptor(fd));
  return real(fd);
}

int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  Record("fdatasync " + PathOfDescriptor(fd));
  return real(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  RecordWrite(fd);
  return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  RecordWrite(fd);
  return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  RecordWrite(fd);
  return real(fd, data, size, offset);
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  Record("rename " + Absolute(AT_FDCWD, from) + " " + Absolute(AT_FDCWD, to));
  return real(from, to);
}

int renameat(int from_at, const char* from, int to_at, const char* to) {
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  Record("rename " + Absolute(from_at, from) + " " + Absolute(to_at, to));
  return real(from_at, from, to_at, to);
}

int renameat2(int from_at, const char* from, int to_at, const char* to, unsigned flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  Record(std::string(flags & 1 ? "rename-noreplace " : "rename ") + Absolute(from_at, from) +
         " " + Absolute(to_at, to));
  return real(from_at, from, to_at, to, flags);
}

int link(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("link");
  Record("link " + Absolute(AT_FDCWD, from) + " " + Absolute(AT_FDCWD, to));
  return real(from, to);
}

int linkat(int from_at, const char* from, int to_at, const char* to, int flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  Record("link " + Absolute(from_at, from) + " " + Absolute(to_at, to));
  return real(from_at, from, to_at, to, flags);
}

int unlink(const char* name) {
  static auto real = Next<int (*)(const char*)>("unlink");
  Record("unlink " + Absolute(AT_FDCWD, name));
  return real(name);
}

// The tool reaches renameat2 through syscall where the C library has no
// wrapper for it.
long syscall(long number, ...) {
  static auto real = Next<long (*)(long, ...)>("syscall");
  va_list list;
  va_start(list, number);
  long a[6];
  for (long& argument : a) argument = va_arg(list, long);
  va_end(list);
#ifdef SYS_renameat2
  if (number == SYS_renameat2) {
    const char* from = reinterpret_cast<const char*>(a[1]);
    const char* to = reinterpret_cast<const char*>(a[3]);
    Record(std::string(a[4] & 1 ? "rename-noreplace " : "rename ") +
           Absolute(static_cast<int>(a[0]), from) + " " + Absolute(static_cast<int>(a[2]), to));
  }
#endif
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

}  // extern "C"
