#include "output/screen.h"

#include "platform/errors.h"

namespace kv {

namespace {

constexpr int kUnchanged = -1;
constexpr std::uint8_t kBlink = 128;

// What a code character does to the colour state, after the blink and the
// background have been dropped. Codes 8, 9 and Z do more; see ApplyCode.
struct CodeEffect {
  char code;
  int fore;  // the new foreground, or kUnchanged
  int back;  // the new background
};

constexpr CodeEffect kCodeTable[] = {
    {'0', 15, 0},          {'1', 11, 0},          {'2', 14, 0},
    {'3', 5, 0},           {'4', 15, 1},          {'5', 2, 0},
    {'6', 12 + kBlink, 0}, {'7', kUnchanged, 0},  {'8', kUnchanged, 0},
    {'9', kUnchanged, 0},  {'A', 8, 0},           {'B', 12, 0},
    {'C', 10, 0},          {'D', 14, 0},          {'E', 9, 0},
    {'F', 13, 0},          {'G', 11, 0},          {'H', 15, 0},
    {'I', 1, 7},           {'J', 4, 7},           {'K', 14, 1},
    {'Z', kUnchanged, 0},  {'a', 0, 0},           {'b', 4, 0},
    {'c', 2, 0},           {'d', 6, 0},           {'e', 1, 0},
    {'f', 5, 0},           {'g', 3, 0},           {'h', 7, 0},
    {'i', kUnchanged, 0},  {'j', kUnchanged, 4},  {'k', kUnchanged, 2},
    {'l', kUnchanged, 6},  {'m', kUnchanged, 1},  {'n', kUnchanged, 5},
    {'o', kUnchanged, 3},  {'p', kUnchanged, 7},  {'q', 9 + kBlink, 0},
    {'r', 9, 0},
};

// Any other code character: foreground unchanged, black background.
constexpr CodeEffect kOtherCode{'\0', kUnchanged, 0};

const CodeEffect& EffectOf(char code) {
  for (const CodeEffect& effect : kCodeTable) {
    if (effect.code == code) return effect;
  }
  return kOtherCode;
}

// The attention mark of code Z: two full blocks, blinking red on light grey,
// then blinking light grey on red.
constexpr TextAttribute kAttentionFirst{4, 7, true};
constexpr TextAttribute kAttentionSecond{7, 4, true};

void ThrowIfScreenFailed(int code) {
  if (code != kNoError) {
    throw RunTimeError(Status(static_cast<ErrorNumber>(code), "writing to the screen"));
  }
}

}  // namespace

Screen::Screen(Console& console) : console_(console) {}

TextAttribute Screen::Attribute() const {
  return TextAttribute{static_cast<std::uint8_t>(fore_colour_ % 16),
                       static_cast<std::uint8_t>(back_colour_ % 8),
                       fore_colour_ >= 16};
}

void Screen::Emit(std::string_view chars) {
  if (chars.empty()) return;
  ThrowIfScreenFailed(console_.Write(chars, Attribute()));
}

void Screen::ApplyCode(char code) {
  if (fore_colour_ > kBlink) fore_colour_ -= kBlink;
  if (back_colour_ > 0) back_colour_ = 0;
  const CodeEffect& effect = EffectOf(code);
  switch (code) {
    case '8':
      fore_colour_ = static_cast<std::uint8_t>(fore_colour_ + kBlink);
      break;
    case '9':
      std::swap(fore_colour_, back_colour_);
      break;
    case 'Z': {
      const char block[] = {kFullBlock};
      ThrowIfScreenFailed(console_.Write({block, 1}, kAttentionFirst));
      ThrowIfScreenFailed(console_.Write({block, 1}, kAttentionSecond));
      break;
    }
    default:
      break;
  }
  if (effect.fore != kUnchanged) fore_colour_ = static_cast<std::uint8_t>(effect.fore);
  if (code != '9') back_colour_ = static_cast<std::uint8_t>(effect.back);
}

void Screen::ShowText(std::string_view text) {
  text = text.substr(0, kTextLimit);
  std::string run;  // characters waiting to be written in the current attribute
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '~') {
      Emit(run);
      run.clear();
      // A "~" that ends the text has no code character and shows nothing.
      if (i + 1 < text.size()) ApplyCode(text[++i]);
    } else if (c == '\n') {
      Emit(run);
      run.clear();
      ApplyCode('0');
      run += c;
    } else {
      run += c;
    }
  }
  Emit(run);
}

void Screen::ShowLine(std::string_view text) {
  std::string line(text.substr(0, kTextLimit));
  line += "\r\n";
  ShowText(line);
}

void Screen::ShowNewLine() { ShowText("\r\n"); }

void Screen::ClearScreen() {
  ThrowIfScreenFailed(console_.Clear(Attribute()));
}

void Screen::ShowPlain(std::string_view text) { Emit(text); }

void Screen::Flush() { ThrowIfScreenFailed(console_.Flush()); }

void Screen::SetWhiteOnBlack() {
  fore_colour_ = 15;
  back_colour_ = 0;
}

}  // namespace kv
