#include "platform/posix/colour_reset.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/stream_console.h"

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

}  // namespace
}  // namespace kv
