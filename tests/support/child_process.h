// The built tool as a child process that the test does not wait for: for the
// runs that are killed part way, and for output sent to a device.
#ifndef KVMEDIC_TESTS_SUPPORT_CHILD_PROCESS_H_
#define KVMEDIC_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::testing {

// Starts `program` with `arguments` in `directory`, its standard output
// going to the file or device `output` and its standard error to `errors`.
inline pid_t StartChild(const std::string& directory, const std::string& program,
                        const std::vector<std::string>& arguments,
                        const std::string& output = "/dev/null",
                        const std::string& errors = "/dev/null") {
  std::vector<std::string> strings = {program};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::unsetenv("TERM");
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

struct ChildEnd {
  int exit_code = -1;  // -1 when a signal ended it
  int signal = 0;
};

inline ChildEnd WaitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChildEnd end;
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_CHILD_PROCESS_H_
