#include "platform/win32/windows_process.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace kv {
namespace {

TEST(CommandTailOf, SkipsTheProgramNameAsWindowsReadsIt) {
  struct Case {
    const wchar_t* command_line;
    const wchar_t* tail;
  };
  const Case cases[] = {
      {L"kvmedic -A -B", L" -A -B"},
      {L"kvmedic", L""},
      {L"kvmedic\t-S", L"\t-S"},
      {L"\"C:\\Game Dir\\kvmedic.exe\" -Olog.txt", L" -Olog.txt"},
      {L"\"kvmedic.exe\"-D", L"-D"},  // the quote ends the name
      {L"\"unclosed -A", L""},
      // The tail is kept as typed: quotes are the tool's to read, not the
      // runtime's.
      {L"kvmedic \"-Oa b\" -t", L" \"-Oa b\" -t"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandTailOf(c.command_line), c.tail) << Utf8Of(c.command_line);
  }
}

TEST(WideText, RoundTripsUtf8AndMarksBrokenBytes) {
  const std::string text = "KVDATA.DAT \xC3\xA9 \xE2\x96\x88";  // e acute, full block
  std::wstring wide = WideOf(text);
  EXPECT_EQ(wide, L"KVDATA.DAT \u00E9 \u2588");
  EXPECT_EQ(Utf8Of(wide), text);
  EXPECT_EQ(WideOf("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(WideOf(""), L"");
  EXPECT_EQ(Utf8Of(L""), "");
}

}  // namespace
}  // namespace kv
