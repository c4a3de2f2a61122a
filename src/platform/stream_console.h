// The real console: standard output, as ANSI colours on a terminal and as
// plain text anywhere else (pipe, file, cron). Output is buffered, never one
// system call per character: on a terminal it is written at each line end,
// as an operator watches it; elsewhere in blocks, when a block is full and at
// each Flush (the shell flushes at the end of every pass and of the run). The
// same on every system but for stream_output.h: how the bytes are written,
// and the line end of plain text.
#ifndef KVMEDIC_PLATFORM_STREAM_CONSOLE_H_
#define KVMEDIC_PLATFORM_STREAM_CONSOLE_H_

#include <optional>
#include <string>

#include "platform/console.h"

namespace kv {

class StreamConsole : public Console {
 public:
  enum class Mode { kTerminal, kPlain };

  // Writes to the C runtime's stream `out_fd`, error lines to `err_fd`.
  StreamConsole(Mode mode, int out_fd = 1, int err_fd = 2);
  ~StreamConsole() override;

#ifndef _WIN32
  // kTerminal when standard output is a TTY and TERM is set and not "dumb".
  // (On Windows, VirtualTerminal sets the console up and tells the mode.)
  static Mode DetectMode();
#endif

  int Write(std::string_view text, TextAttribute attribute) override;
  int Clear(TextAttribute attribute) override;
  int Flush() override;
  void WriteErrorLine(std::string_view line) override;

 private:
  void SelectAttribute(TextAttribute attribute);
  int WriteBuffer();

  Mode mode_;
  int out_fd_;
  int err_fd_;
  std::string buffer_;
  std::optional<TextAttribute> shown_;  // the attribute last sent to the terminal
  bool pending_cr_ = false;             // plain mode: a CR that may start CR LF
  bool failed_ = false;
};

// The SGR sequence that selects `attribute` on an ANSI terminal.
std::string AnsiSequenceOf(TextAttribute attribute);

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_STREAM_CONSOLE_H_
