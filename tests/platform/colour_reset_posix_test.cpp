#include "platform/posix/colour_reset.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "database/calendar.h"
#include "platform/posix/system_clock.h"
#include "platform/stream_console.h"
#include "sample/universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv {
namespace {

struct Stopped {
  std::string out;  // what the child wrote to its standard output
  int signal = 0;   // the signal that ended it, 0 when it exited
};

// A line in colour, as a console in terminal mode writes it.
const std::string kColouredLine =
    AnsiSequenceOf(TextAttribute{14, 1, false}) + "LOG-> Sector 5 repaired\n";

// A child whose standard output is a pipe writes a coloured line, then is
// sent `signal_number` before its run ends.
Stopped StopAfterAColouredLine(StreamConsole::Mode mode, int signal_number) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    ResetColoursOnSignals(mode == StreamConsole::Mode::kTerminal);
    if (::write(1, kColouredLine.data(), kColouredLine.size()) < 0) ::_exit(126);
    ::kill(::getpid(), signal_number);
    ::_exit(0);  // not reached: the signal ends the child
  }
  ::close(fds[1]);
  Stopped stopped;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    stopped.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) stopped.signal = WTERMSIG(status);
  return stopped;
}

TEST(ResetColoursOnSignals, PutsTheTerminalsColoursBackAndEndsByTheSameSignal) {
  struct Case {
    StreamConsole::Mode mode;
    int signal_number;
    std::string out;
  };
  const Case cases[] = {
      {StreamConsole::Mode::kTerminal, SIGINT, kColouredLine + "\x1b[0m"},
      {StreamConsole::Mode::kTerminal, SIGTERM, kColouredLine + "\x1b[0m"},
      // Plain text has no colours to put back: nothing is added.
      {StreamConsole::Mode::kPlain, SIGINT, kColouredLine},
      {StreamConsole::Mode::kPlain, SIGTERM, kColouredLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.signal_number << ", "
                                      << (c.mode == StreamConsole::Mode::kTerminal ? "terminal"
                                                                                  : "plain"));
    const Stopped stopped = StopAfterAColouredLine(c.mode, c.signal_number);
    EXPECT_EQ(stopped.out, c.out);
    EXPECT_EQ(stopped.signal, c.signal_number);
  }
}

TEST(ResetColoursOnSignals, LeavesASignalThatWasIgnoredIgnored) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGTERM, SIG_IGN);  // as nohup or a shell's background job leaves it
    ResetColoursOnSignals(true);
    ::close(1);
    ::kill(::getpid(), SIGTERM);
    ::_exit(7);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// The tool itself, on a terminal, stopped by Ctrl-C part way through a run:
// nobody reads the terminal until the signal is sent, so the tool is still
// writing its report lines then, held by the full terminal.
TEST(ResetColoursOnSignals, ACtrlCOnTheRunningToolLeavesTheTerminalsOwnColours) {
  testing::GameDir dir;
  SystemClock clock;
  sample::Universe universe =
      sample::MakeSoundUniverse(3, DayNumberOf(GameDateText(clock.Now())));
  sample::DamageOptions damage;
  damage.seed = 3;
  damage.percent = 100;  // some thousands of report lines
  sample::Damage(universe, damage);
  ASSERT_TRUE(sample::WriteUniverse(universe, dir.path()));

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  const std::string tool = testing::ToolBinary();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int slave = ::open(terminal.c_str(), O_RDWR);
    if (slave < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
    for (int fd : {0, 1, 2}) ::dup2(slave, fd);
    ::close(master);
    ::setenv("TERM", "xterm", 1);
    ::execl(tool.c_str(), tool.c_str(), "-A", "-A", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Once the first bytes are there, the terminal fills in a moment.
  pollfd ready = {master, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(::kill(pid, SIGINT), 0);

  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the tool has ended and the terminal hung up
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal: " << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  ASSERT_NE(out.find("LOG-> "), std::string::npos);
  // The terminal's own colours come last.
  const std::string reset = "\x1b[0m";
  ASSERT_GE(out.size(), reset.size());
  EXPECT_EQ(out.substr(out.size() - reset.size()), reset);
}

}  // namespace
}  // namespace kv
