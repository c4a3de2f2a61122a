/*
 * Checks the bytes a StreamConsole sends to a C runtime descriptor on Windows. Each console writes
 * into a pipe; the first two tests read it back afterwards, and the last one closes the reading
 * end to provoke a failure. The console has to be gone before its output is taken, since taking it
 * closes the descriptor.
 */
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/stream_console.h"

namespace kv {
namespace {

// Everything a console wrote to its output, read back through a pipe of the
// C runtime.
class ConsoleOutput {
 public:
  // Binary mode keeps the runtime from translating line ends, which are what is under test.
  // Nothing reads until Take, so the output has to fit in the pipe.
  ConsoleOutput() { EXPECT_EQ(::_pipe(fds_, 1 << 16, _O_BINARY), 0); }
  ~ConsoleOutput() {
    ::_close(fds_[0]);
    if (fds_[1] >= 0) ::_close(fds_[1]);
  }
  int fd() const { return fds_[1]; }
  // The writing end is closed first: otherwise the read loop would wait forever for more instead
  // of meeting the end.
  std::string Take() {
    ::_close(fds_[1]);
    // Keeps the destructor from closing the descriptor twice.
    fds_[1] = -1;
    std::string out;
    char buffer[1024];
    for (int n; (n = ::_read(fds_[0], buffer, sizeof buffer)) > 0;) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

constexpr TextAttribute kRedOnBlue{4, 1, false};

TEST(StreamConsoleOnWindows, PlainTextKeepsCrLfLineEnds) {
  ConsoleOutput output;
  ConsoleOutput errors;
  {
    StreamConsole console(StreamConsole::Mode::kPlain, output.fd(), errors.fd());
    // The CR ends this write and its LF opens the next, yet the pair must come out as one CR LF.
    // The later bare LF gains a CR, and the lone CR stays alone.
    const char blocks[] = {kFullBlock, kFullBlock, ' ', 'x', '\r'};
    EXPECT_EQ(console.Clear(kRedOnBlue), 0);
    EXPECT_EQ(console.Write({blocks, 5}, kRedOnBlue), 0);
    EXPECT_EQ(console.Write("\nlone\rcr\r\nlf\n", kRedOnBlue), 0);
    console.WriteErrorLine("KVMedic has ended in error, the errorcode is 5");
  }
  EXPECT_EQ(output.Take(), "!! x\r\nlone\rcr\r\nlf\n");
  EXPECT_EQ(errors.Take(), "KVMedic has ended in error, the errorcode is 5\r\n");
}

TEST(StreamConsoleOnWindows, TerminalModeWritesTheSameSequencesAsOnPosix) {
  ConsoleOutput output;
  {
    StreamConsole console(StreamConsole::Mode::kTerminal, output.fd());
    const char block[] = {kFullBlock};
    EXPECT_EQ(console.Write("ab", kRedOnBlue), 0);
    EXPECT_EQ(console.Write({block, 1}, TextAttribute{15, 0, true}), 0);
    EXPECT_EQ(console.Write("\r\n", TextAttribute{15, 0, true}), 0);
  }
  // Colour 4 on 1 becomes 31;44, and 15 on 0 with the third field set becomes 97;40;5. The
  // unchanged attribute before the line end sends no new sequence.
  EXPECT_EQ(output.Take(), "\x1b[0;31;44mab\x1b[0;97;40;5m\xE2\x96\x88\r\n\x1b[0m");
}

TEST(StreamConsoleOnWindows, APipeWithoutReaderIsAWriteErrorFromThenOn) {
  int fds[2];
  ASSERT_EQ(::_pipe(fds, 4096, _O_BINARY), 0);
  ::_close(fds[0]);
  StreamConsole console(StreamConsole::Mode::kPlain, fds[1]);
  // Plain text is written in blocks: the failure shows at the flush.
  EXPECT_EQ(console.Write("line\r\n", {}), 0);
  // The error sticks: the next write reports 101 at once, without a flush.
  EXPECT_EQ(console.Flush(), 101);
  EXPECT_EQ(console.Write("more\r\n", {}), 101);
  ::_close(fds[1]);
}

}  // namespace
}  // namespace kv
