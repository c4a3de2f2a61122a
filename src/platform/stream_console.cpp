#include "platform/stream_console.h"

#include <cstring>

#include "platform/errors.h"
#include "platform/stream_output.h"

namespace kv {

namespace {

// ANSI colour numbers of the PC colours 0 to 7 (blue and red, cyan and brown
// trade places between the two orders).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view kFullBlockUtf8 = "\xE2\x96\x88";

// Plain text is written once this much is waiting.
constexpr std::size_t kPlainBlock = 32 * 1024;
// Room kept past kPlainBlock for the text that fills it, so that the buffer
// does not double its size for the last few bytes before it is written.
constexpr std::size_t kPlainSlack = 4 * 1024;

}  // namespace

std::string AnsiSequenceOf(TextAttribute attribute) {
  int fg = attribute.foreground & 15;
  int fg_code = fg < 8 ? 30 + kAnsiColour[fg] : 90 + kAnsiColour[fg - 8];
  int bg_code = 40 + kAnsiColour[attribute.background & 7];
  std::string sequence = "\x1b[0;" + std::to_string(fg_code) + ";" +
                         std::to_string(bg_code);
  if (attribute.blink) sequence += ";5";
  return sequence + "m";
}

StreamConsole::StreamConsole(Mode mode, int out_fd, int err_fd)
    : mode_(mode), out_fd_(out_fd), err_fd_(err_fd) {
  if (mode_ == Mode::kPlain) buffer_.reserve(kPlainBlock + kPlainSlack);
}

StreamConsole::~StreamConsole() { Flush(); }

void StreamConsole::SelectAttribute(TextAttribute attribute) {
  if (mode_ != Mode::kTerminal || shown_ == attribute) return;
  buffer_ += AnsiSequenceOf(attribute);
  shown_ = attribute;
}

int StreamConsole::Write(std::string_view text, TextAttribute attribute) {
  const bool line_end = text.find('\n') != std::string_view::npos;
  const bool plain = mode_ == Mode::kPlain;
  // The first character at or after `begin` that is not written as it is:
  // a full block, and in plain text a CR.
  auto next_special = [plain](const char* begin, const char* end) {
    if (plain) {
      if (const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(end - begin))) {
        end = static_cast<const char*>(cr);
      }
    }
    const void* block = std::memchr(begin, kFullBlock, static_cast<std::size_t>(end - begin));
    return block != nullptr ? static_cast<const char*>(block) : end;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (!plain) SelectAttribute(attribute);
    if (!plain || !pending_cr_) {
      // The run of ordinary characters up to the next one goes into the
      // buffer whole.
      const char* begin = text.data() + i;
      const char* end = next_special(begin, text.data() + text.size());
      buffer_.append(begin, static_cast<std::size_t>(end - begin));
      i += static_cast<std::size_t>(end - begin);
      if (i == text.size()) break;
    }
    const char c = text[i++];
    if (plain) {
      bool after_cr = pending_cr_;
      pending_cr_ = false;
      if (after_cr && c != '\n') buffer_ += '\r';
      if (c == '\r') {
        pending_cr_ = true;
      } else if (c == '\n' && after_cr) {
        buffer_ += PlainLineEnd();
      } else if (c == kFullBlock) {
        buffer_ += '!';
      } else {
        buffer_ += c;
      }
    } else {
      buffer_ += c == kFullBlock ? kFullBlockUtf8 : std::string_view(&c, 1);
    }
  }
  const bool due = mode_ == Mode::kTerminal ? line_end : buffer_.size() >= kPlainBlock;
  return due ? WriteBuffer() : (failed_ ? kWriteError : kNoError);
}

int StreamConsole::Clear(TextAttribute attribute) {
  if (mode_ != Mode::kTerminal) return failed_ ? kWriteError : kNoError;
  SelectAttribute(attribute);
  buffer_ += "\x1b[2J\x1b[H";
  return WriteBuffer();
}

int StreamConsole::Flush() {
  if (mode_ == Mode::kPlain && pending_cr_) {
    buffer_ += '\r';
    pending_cr_ = false;
  }
  if (mode_ == Mode::kTerminal && shown_.has_value()) {
    // Leave the terminal in its own colours at the end of the run.
    buffer_ += "\x1b[0m";
    shown_.reset();
  }
  return WriteBuffer();
}

int StreamConsole::WriteBuffer() {
  if (!failed_ && !buffer_.empty() && WriteToStream(out_fd_, buffer_) != kNoError) {
    failed_ = true;
  }
  buffer_.clear();
  return failed_ ? kWriteError : kNoError;
}

void StreamConsole::WriteErrorLine(std::string_view line) {
  std::string text(line);
  text += PlainLineEnd();
  WriteToStream(err_fd_, text);
}

}  // namespace kv
