#include "database/text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Chars(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `count` clean characters, with `code` at 1-based position `at` (0: none).
Bytes CleanWith(std::size_t count, std::size_t at = 0, std::uint8_t code = 0) {
  Bytes chars(count, 'a');
  if (at > 0) chars[at - 1] = code;
  return chars;
}

TEST(IsGarbageText, OnlyCodesAbove125AreGarbage) {
  const struct {
    Bytes chars;
    bool garbage;
  } cases[] = {
      {{}, false},
      {Chars("Orion {Reach}"), false},
      {Chars("Orion ~Reach"), true},
      {CleanWith(5, 5, 127), true},
      {CleanWith(5, 1, 255), true},
      {{0, 1, 9, 13, 27, 31}, false},  // control characters are text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGarbageText(c.chars), c.garbage) << std::string(c.chars.begin(), c.chars.end());
  }
}

TEST(CutText, KeepsTheCleanLeadingPartUpToTheLimit) {
  const struct {
    Bytes chars;
    std::size_t limit;
    std::size_t kept;
  } cases[] = {
      {CleanWith(45), 40, 40},
      {CleanWith(10, 5, 200), 40, 4},
      {CleanWith(45, 40, 200), 40, 39},
      {CleanWith(45, 41, 200), 40, 40},
      {CleanWith(10, 1, 126), 40, 0},
      {CleanWith(40), 40, 40},
      {CleanWith(26), 25, 25},
      {{}, 40, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutText(c.chars, c.limit), c.kept) << c.chars.size() << " chars, limit " << c.limit;
  }
}

// A field of capacity 41 holding `length` in its length byte and `chars`
// behind it, the rest filled with `filler`.
Bytes Field(std::uint8_t length, const Bytes& chars, std::uint8_t filler = 0xEE) {
  Bytes field(42, filler);
  field[0] = length;
  std::copy(chars.begin(), chars.end(), field.begin() + 1);
  return field;
}

TEST(MendTextField, CutsLongOrGarbageTextsAndLeavesTheCharacterBytes) {
  const struct {
    const char* what;
    Bytes field;
    bool cut;
    std::uint8_t length;  // after mending
  } cases[] = {
      {"40 clean characters", Field(40, CleanWith(40)), false, 40},
      {"41 clean characters", Field(41, CleanWith(41)), true, 40},
      {"length far past the field", Field(255, CleanWith(41)), true, 40},
      {"only the bytes within the length count", Field(5, CleanWith(5)), false, 5},
      {"first character garbage", Field(10, CleanWith(10, 1, 200)), true, 0},
      {"third character garbage", Field(10, CleanWith(10, 3, 200)), true, 2},
      {"long and garbage", Field(41, CleanWith(41, 20, 126)), true, 19},
      {"empty", Field(0, {}), false, 0},
  };
  for (const auto& c : cases) {
    Bytes field = c.field;
    EXPECT_EQ(MendTextField(field, 40), c.cut) << c.what;
    EXPECT_EQ(field[0], c.length) << c.what;
    // Only the length byte may change: the kept characters are in place and
    // the bytes behind them keep what they held.
    EXPECT_TRUE(std::equal(field.begin() + 1, field.end(), c.field.begin() + 1)) << c.what;
  }
}

// A text is never longer than its field: a length byte that points past the
// field is cut to the field's capacity, even when the caller's limit is
// larger, and no byte behind the field is read.
TEST(MendTextField, ALengthPastTheFieldIsCutWithinIt) {
  const struct {
    Bytes memory;  // a 5-character field, then a byte it does not own
    std::size_t limit;
  } cases[] = {
      {{9, 'a', 'b', 'c', 'd', 'e', 200}, 5},
      {{9, 'a', 'b', 'c', 'd', 'e', 200}, 10},
      {{6, 'a', 'b', 'c', 'd', 'e', 'f'}, 10},
  };
  for (const auto& c : cases) {
    Bytes memory = c.memory;
    EXPECT_TRUE(MendTextField(std::span<std::uint8_t>(memory.data(), 6), c.limit))
        << "limit " << c.limit;
    EXPECT_EQ(memory[0], 5) << "limit " << c.limit;
  }
}

}  // namespace
}  // namespace kv
