// pty_run PROGRAM [ARGUMENTS...]: runs the program with its standard output
// and error on a fresh pseudo-terminal (TERM=xterm), reads all it writes and
// throws it away, and exits with its exit code. The benchmark's way to time a
// run on a terminal without a terminal emulator's own costs.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pty_run PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("pty_run: no pseudo-terminal");
    return 2;
  }
  const char* slave_name = ::ptsname(master);
  pid_t pid = ::fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    ::setsid();
    int slave = ::open(slave_name, O_RDWR);
    if (slave < 0) ::_exit(126);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    if (slave > 2) ::close(slave);
    ::close(master);
    ::setenv("TERM", "xterm", 1);
    ::execvp(argv[1], argv + 1);
    ::_exit(127);
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the program and its terminal are gone
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
