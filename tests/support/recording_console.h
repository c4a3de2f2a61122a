// A console that keeps every character with the attribute it was shown in.
#ifndef KVMEDIC_TESTS_SUPPORT_RECORDING_CONSOLE_H_
#define KVMEDIC_TESTS_SUPPORT_RECORDING_CONSOLE_H_

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/status.h"

namespace kv::testing {

struct ShownChar {
  char c;
  TextAttribute attribute;
};

class RecordingConsole : public Console {
 public:
  int Write(std::string_view text, TextAttribute attribute) override;
  int Clear(TextAttribute attribute) override;
  int Flush() override { return fail_writes_ ? kWriteError : kNoError; }
  void WriteErrorLine(std::string_view line) override;

  // Every later write fails, as on a closed pipe.
  void FailWrites() { fail_writes_ = true; }

  const std::vector<ShownChar>& shown() const { return shown_; }
  // Everything shown, as text.
  std::string Text() const;
  // The shown text split at CR LF (a last line without one included).
  std::vector<std::string> Lines() const;
  // The lines that carry the "LOG-> " prefix, without it.
  std::vector<std::string> ReportLines() const;
  const std::vector<std::string>& error_lines() const { return error_lines_; }
  int clear_count() const { return clear_count_; }

 private:
  std::vector<ShownChar> shown_;
  std::vector<std::string> error_lines_;
  int clear_count_ = 0;
  bool fail_writes_ = false;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_RECORDING_CONSOLE_H_
