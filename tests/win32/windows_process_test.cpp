#include "platform/win32/windows_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "shell/command_line.h"

namespace kv {
namespace {

TEST(ArgumentsOf, ReadsTheCommandLineAsWindowsProgramsDo) {
  struct Case {
    const wchar_t* command_line;
    std::vector<std::wstring> arguments;
  };
  const Case cases[] = {
      {L"kvmedic -A -B", {L"-A", L"-B"}},
      {L"kvmedic", {}},
      {L"", {}},
      {L"kvmedic\t-S", {L"-S"}},
      {L"\"C:\\Game Dir\\kvmedic.exe\" -Olog.txt", {L"-Olog.txt"}},
      // Quotes group words and are taken off, wherever they stand.
      {L"kvmedic \"-Oname with blanks.log\" -t", {L"-Oname with blanks.log", L"-t"}},
      {L"kvmedic -O\"my log.txt\" -b", {L"-Omy log.txt", L"-b"}},
      {L"kvmedic \"-Ounclosed -A", {L"-Ounclosed -A"}},
      // A backslash is a backslash unless it comes before a quote.
      {L"kvmedic -OC:\\logs\\kv.log -A", {L"-OC:\\logs\\kv.log", L"-A"}},
      {L"kvmedic -Oa\\\"b", {L"-Oa\"b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArgumentsOf(c.command_line), c.arguments) << Utf8Of(c.command_line);
  }
}

TEST(ArgumentsOf, GiveTheToolTheParametersALinuxShellGivesIt) {
  // The quote no longer belongs to the parameter: the log's name starts at
  // the parameter's third character, as on Linux, where the shell has taken
  // the quotes off.
  std::vector<std::string> arguments;
  for (const std::wstring& argument :
       ArgumentsOf(L"kvmedic.exe \"-Oname with blanks.log\" -B")) {
    arguments.push_back(Utf8Of(argument));
  }
  EXPECT_EQ(SplitParameters(arguments),
            (std::vector<std::string>{"-Oname", "with", "blanks.log", "-B"}));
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
