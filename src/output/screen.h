// Screen text with colour codes: a "~" followed by one code character sets the
// colours, a line feed sets white on black. The colour state lasts the whole
// run.
#ifndef KVMEDIC_OUTPUT_SCREEN_H_
#define KVMEDIC_OUTPUT_SCREEN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace kv {

// ShowText and LogLine work on at most this many characters of a text.
inline constexpr std::size_t kTextLimit = 160;

class Screen {
 public:
  explicit Screen(Console& console);

  void ShowText(std::string_view text);
  // The text cut to 160 characters, then CR LF, and the whole cut to 160
  // again: a text of 159 characters loses its LF, one of 160 both.
  void ShowLine(std::string_view text);
  void ShowNewLine();
  void ClearScreen();
  // Writes `text` as it is, in the current attribute, without colour codes.
  void ShowPlain(std::string_view text);
  // Writes out what is buffered; a failure throws RunTimeError.
  void Flush();

  // The console under the screen, for the lines of the error stream.
  Console& console() { return console_; }

  // White on black, as the start-up load sets it.
  void SetWhiteOnBlack();

  std::uint8_t fore_colour() const { return fore_colour_; }
  std::uint8_t back_colour() const { return back_colour_; }
  TextAttribute Attribute() const;

 private:
  void ApplyCode(char code);
  void Emit(std::string_view chars);

  Console& console_;
  std::uint8_t fore_colour_ = 0;  // 0 to 15, plus 128 while blinking
  std::uint8_t back_colour_ = 0;  // only its value mod 8 reaches the console
};

}  // namespace kv

#endif  // KVMEDIC_OUTPUT_SCREEN_H_
