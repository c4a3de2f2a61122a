/*
 * Checks what a console sends to its file descriptor, with a pipe in place of the screen. Plain
 * mode drops colours, rewrites some characters and holds text back until a block fills or a flush
 * comes; terminal mode adds colour sequences and writes at the end of a line. A console may still
 * write when it is destroyed, so tests that compare the whole output end its scope before they
 * read the pipe.
 */
#include "platform/stream_console.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace kv {
namespace {

// Everything a console wrote to its output, read back through a pipe.
class ConsoleOutput {
 public:
  ConsoleOutput() { EXPECT_EQ(::pipe(fds_), 0); }
  ~ConsoleOutput() {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  int fd() const { return fds_[1]; }
  // Call it once, after the console is gone. The write end is closed first because read reports
  // the end of a pipe only when no writer is left; otherwise the loop would wait for ever.
  std::string Take() {
    ::close(fds_[1]);
    // Keeps the destructor from closing the same number again.
    fds_[1] = -1;
    std::string out;
    char buffer[1024];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

constexpr TextAttribute kRedOnBlue{4, 1, false};

TEST(StreamConsole, PlainModeDropsColoursAndTurnsCrLfIntoLf) {
  ConsoleOutput output;
  {
    StreamConsole console(StreamConsole::Mode::kPlain, output.fd());
    // The '\r' at the end of this write and the '\n' that opens the next one make a single line
    // feed, so the console has to remember it between calls. A '\r' before anything else is kept.
    const char blocks[] = {kFullBlock, kFullBlock, ' ', 'x', '\r'};
    EXPECT_EQ(console.Clear(kRedOnBlue), 0);
    EXPECT_EQ(console.Write({blocks, 5}, kRedOnBlue), 0);
    EXPECT_EQ(console.Write("\nlone\rcr\r\n", kRedOnBlue), 0);
  }
  EXPECT_EQ(output.Take(), "!! x\nlone\rcr\n");
}

TEST(StreamConsole, TerminalModeWritesSgrOnlyWhenTheAttributeChanges) {
  ConsoleOutput output;
  {
    StreamConsole console(StreamConsole::Mode::kTerminal, output.fd());
    const char block[] = {kFullBlock};
    EXPECT_EQ(console.Write("ab", kRedOnBlue), 0);
    EXPECT_EQ(console.Write("c", kRedOnBlue), 0);
    EXPECT_EQ(console.Write({block, 1}, TextAttribute{15, 0, true}), 0);
    EXPECT_EQ(console.Write("\r\n", TextAttribute{15, 0, true}), 0);
  }
  // "c" brings no new sequence, as its attribute equals the last one. The closing reset comes from
  // the console's end, not from the line's.
  EXPECT_EQ(output.Take(),
            "\x1b[0;31;44mabc\x1b[0;97;40;5m\xE2\x96\x88\r\n\x1b[0m");
}

// PC colours count blue as 1 and red as 4, ANSI the other way round, so 1 becomes 34 and 4 becomes
// 31. From 8 up the foreground moves to the 90s: 9 is 8 + 1, hence 94.
TEST(AnsiSequenceOf, MapsPcColoursToAnsiOnes) {
  struct Case {
    TextAttribute attribute;
    const char* sequence;
  };
  const Case cases[] = {
      {{1, 0, false}, "\x1b[0;34;40m"},  {{3, 0, false}, "\x1b[0;36;40m"},
      {{4, 0, false}, "\x1b[0;31;40m"},  {{6, 0, false}, "\x1b[0;33;40m"},
      {{7, 0, false}, "\x1b[0;37;40m"},  {{8, 0, false}, "\x1b[0;90;40m"},
      {{9, 0, false}, "\x1b[0;94;40m"},  {{11, 0, false}, "\x1b[0;96;40m"},
      {{12, 0, true}, "\x1b[0;91;40;5m"}, {{0, 6, false}, "\x1b[0;30;43m"},
      {{0, 7, false}, "\x1b[0;30;47m"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiSequenceOf(c.attribute), c.sequence);
}

TEST(StreamConsole, AFailedWriteIsAWriteErrorFromThenOn) {
  // Without this, writing to a pipe that has no reader would kill the test process instead of
  // returning an error.
  signal(SIGPIPE, SIG_IGN);
  for (StreamConsole::Mode mode : {StreamConsole::Mode::kPlain, StreamConsole::Mode::kTerminal}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    StreamConsole console(mode, fds[1]);
    // Plain text waits for the flush; a terminal line is written at its end.
    const int first = console.Write("line\r\n", {});
    EXPECT_EQ(first, mode == StreamConsole::Mode::kPlain ? 0 : 101);
    EXPECT_EQ(console.Flush(), 101);
    // "more" ends no line and fills no block, so the error can only be the remembered one.
    EXPECT_EQ(console.Write("more", {}), 101);
    ::close(fds[1]);
  }
}

// What a console has written so far, read without waiting.
std::string Available(int read_fd) {
  // The read end must be non-blocking: the writer is still open, so an empty pipe has to end the
  // loop with an error.
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(read_fd, buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(StreamConsole, PlainTextIsWrittenInBlocksAndATerminalLineAtItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  // The 2000 plain lines below come to 94,000 bytes, more than a Linux pipe holds by default.
  // Nobody reads while they are written, so a smaller pipe would block the test.
  ASSERT_GE(::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);
  const std::string line = "LOG-> " + std::string(40, 'x') + "\r\n";
  const std::string plain_line = line.substr(0, line.size() - 2) + "\n";
  {
    StreamConsole console(StreamConsole::Mode::kPlain, fds[1]);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(console.Write(line, {}), 0);
    EXPECT_EQ(Available(fds[0]), "") << "written before the flush";
    ASSERT_EQ(console.Flush(), 0);
    EXPECT_EQ(Available(fds[0]).size(), 100 * plain_line.size());
    // A long stretch between flushes is written as blocks fill, never all
    // held.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(console.Write(line, {}), 0);
    const std::size_t written = Available(fds[0]).size();
    EXPECT_GT(written, 1000 * plain_line.size());
    EXPECT_LT(written, 2000 * plain_line.size());
  }
  // Takes away what the plain console wrote as it ended, or it would show up in the terminal
  // checks.
  Available(fds[0]);
  {
    StreamConsole console(StreamConsole::Mode::kTerminal, fds[1]);
    ASSERT_EQ(console.Write("LOG-> half", {}), 0);
    EXPECT_EQ(Available(fds[0]), "");
    ASSERT_EQ(console.Write(" and the rest\r\n", {}), 0);
    EXPECT_EQ(Available(fds[0]), "\x1b[0;37;40mLOG-> half and the rest\r\n");
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace kv
