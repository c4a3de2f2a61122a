// A console that keeps the text only, for the tests that run the tool
// thousands of times.
#ifndef KVMEDIC_TESTS_SUPPORT_TEXT_CONSOLE_H_
#define KVMEDIC_TESTS_SUPPORT_TEXT_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/status.h"

namespace kv::testing {

class TextConsole : public Console {
 public:
  int Write(std::string_view text, TextAttribute) override {
    text_.append(text);
    return kNoError;
  }
  int Clear(TextAttribute) override { return kNoError; }
  int Flush() override { return kNoError; }
  void WriteErrorLine(std::string_view line) override { error_lines_.emplace_back(line); }

  const std::string& text() const { return text_; }
  const std::vector<std::string>& error_lines() const { return error_lines_; }

 private:
  std::string text_;
  std::vector<std::string> error_lines_;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_TEXT_CONSOLE_H_
