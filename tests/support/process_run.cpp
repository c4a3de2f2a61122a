/*
 * Starts a child process by fork and execv, collects what it writes, and turns its wait status
 * into a result. RunProcess sets up pipes or a pseudo-terminal before the fork, wires them to the
 * child's standard descriptors, hands the parent's ends to Drain and reaps the child only after
 * that. UserCanReach forks and waits as well, but there the child's exit code is the answer
 * itself.
 */
#include "support/process_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace kv::testing {

namespace {

// Reads both descriptors to their end (or, for a terminal, until it hangs up).
void Drain(int out_fd, int err_fd, std::string* out, std::string* err) {
  std::vector<pollfd> fds;
  if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
  if (err_fd >= 0) fds.push_back({err_fd, POLLIN, 0});
  char buffer[4096];
  while (!fds.empty()) {
    if (::poll(fds.data(), fds.size(), 30000) <= 0) break;
    for (std::size_t i = 0; i < fds.size();) {
      // A hang-up sets revents too, though only POLLIN was asked for, so the read below gets to
      // see the end.
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (fds[i].fd == out_fd ? out : err)->append(buffer, static_cast<std::size_t>(n));
        ++i;
      } else if (n < 0 && errno == EINTR) {
        ++i;
      } else {
        // End of file, or an error such as the EIO Linux gives on a master whose slave side is
        // closed. The next entry moves into slot i, so i stays.
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

}  // namespace

bool UserCanReach(unsigned uid, unsigned gid, const std::string& path) {
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Groups go first: once setuid has given up root, the process may no longer change them. A
    // failure exits with 2, which the parent reads as false, like 1.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    ::_exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ToolBinary() {
#ifdef KVMEDIC_BINARY
  return KVMEDIC_BINARY;
#else
  const char* path = std::getenv("KVMEDIC_BINARY");
  return path != nullptr ? path : "kvmedic";
#endif
}

ProcessResult RunProcess(const std::string& directory, const std::string& binary,
                         const std::vector<std::string>& arguments, Output output) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  int master = -1;
  std::string slave_name;
  if (output == Output::kTerminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    slave_name = ::ptsname(master);
  } else {
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    if (output == Output::kClosedPipe) {
      ::close(out_pipe[0]);  // the reader is gone before the tool starts
      out_pipe[0] = -1;
    }
  }

  std::vector<std::string> argv_strings = {binary};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers reach into argv_strings, which must not change from here to execv.
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    if (output == Output::kTerminal) {
      ::setsid();
      // After setsid the child has no controlling terminal, so on Linux this open makes the slave
      // one.
      int slave = ::open(slave_name.c_str(), O_RDWR);
      if (slave < 0) ::_exit(126);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      if (slave > 2) ::close(slave);
      ::setenv("TERM", "xterm", 1);
    } else {
      ::dup2(out_pipe[1], 1);
      ::dup2(err_pipe[1], 2);
      ::unsetenv("TERM");
      if (output == Output::kClosedError || output == Output::kAllClosed) ::close(2);
      if (output == Output::kAllClosed) {
        ::close(0);
        ::close(1);
      }
    }
    // The program gets the three standard descriptors only: one that leaves a
    // process behind (a server) must not keep the pipes open after it ends.
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], master}) {
      // Skips ends that are -1 and the standard descriptors.
      if (fd > 2) ::close(fd);
    }
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }

  ProcessResult result;
  if (output == Output::kTerminal) {
    Drain(master, -1, &result.out, &result.err);
    ::close(master);
  } else {
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // With its own write ends closed, the parent sees end of file once no process holds them.
    // Reading comes before waitpid, as a child blocked on a full pipe would never exit.
    Drain(out_pipe[0], err_pipe[0], &result.out, &result.err);
    if (out_pipe[0] >= 0) ::close(out_pipe[0]);
    ::close(err_pipe[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace kv::testing
