// The seam to the screen: characters in a PC text attribute.
#ifndef KVMEDIC_PLATFORM_CONSOLE_H_
#define KVMEDIC_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <string_view>

namespace kv {

// The PC text attribute: foreground 0 to 15, background 0 to 7, blink.
struct TextAttribute {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool blink = false;

  friend bool operator==(const TextAttribute&, const TextAttribute&) = default;
};

// Character 219 of the PC character set, the full block of the attention mark.
inline constexpr char kFullBlock = static_cast<char>(219);

class Console {
 public:
  virtual ~Console() = default;

  // Writes `text` (which may hold CR, LF and kFullBlock) in `attribute`.
  // Returns kNoError or kWriteError.
  virtual int Write(std::string_view text, TextAttribute attribute) = 0;
  // Clears the screen in `attribute` and homes the cursor.
  virtual int Clear(TextAttribute attribute) = 0;
  // Writes out whatever is buffered.
  virtual int Flush() = 0;
  // Writes one plain line to the error stream (the lines of ErrorExit).
  virtual void WriteErrorLine(std::string_view line) = 0;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_CONSOLE_H_
