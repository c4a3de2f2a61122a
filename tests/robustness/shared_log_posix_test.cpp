// A log that another program is appending to when the tool's run writes its
// header: the other's line, half written then, is not taken for a part line
// that a killed run left.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "output/log.h"
#include "support/child_process.h"
#include "support/damaged_universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv {
namespace {

using testing::GameDir;
using testing::StartChild;
using testing::ToolBinary;
using testing::WaitForChild;

// Whether process `pid` waits for a record lock, as the system lists them.
bool WaitsForRecordLock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string id, arrow, kind, mode, access, holder;
    words >> id >> arrow >> kind >> mode >> access >> holder;
    if (arrow == "->" && kind == "POSIX" && holder == std::to_string(pid)) return true;
  }
  return false;
}

TEST(SharedLog, AnotherWritersHalfLineIsFinishedBeforeTheHeader) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see the wait by";
  GameDir dir;
  for (const auto& [name, bytes] : testing::DamagedFiles()) dir.WriteFile(name, bytes);
  const std::string first_part = "LOG-> another run's line, half";
  const std::string rest = " written\r\n";
  // The other writer: its line half written, and the log locked while it
  // writes the rest.
  const int other = ::open(dir.PathOf("run.log").c_str(), O_RDWR | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::write(other, first_part.data(), first_part.size()),
            static_cast<ssize_t>(first_part.size()));
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_SETLK, &whole), 0);

  const pid_t run = StartChild(dir.path(), ToolBinary(), {"-A", "-Orun.log"});
  // Until the run waits for the lock, or ends without waiting for it (and
  // then has written its header already).
  int status = 0;
  bool ended = false;
  while (!WaitsForRecordLock(run) && !(ended = ::waitpid(run, &status, WNOHANG) == run)) {
  }
  ASSERT_EQ(::write(other, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(other);  // and with it the lock
  EXPECT_EQ(ended ? (WIFEXITED(status) ? WEXITSTATUS(status) : -1) : WaitForChild(run).exit_code,
            0);

  std::ifstream in(dir.PathOf("run.log"), std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_EQ(log.str().rfind(first_part + rest + kLogBanner + "\r\n", 0), 0u) << log.str();
}

}  // namespace
}  // namespace kv
