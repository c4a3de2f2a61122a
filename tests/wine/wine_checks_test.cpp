// kvmedic.exe under Wine, run as an operator runs it on Windows: the tool's
// own stops, its error exit, a read-only data file and the colours.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/game_dir.h"
#include "support/process_run.h"
#include "wine_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::Output;
using testing::RunProcess;
using testing::RunUnderWine;
using testing::RunWineProgram;
using testing::ToolBinary;
using testing::WithLfLineEnds;

constexpr const char* kNotLocated =
    "Korvane module now loading.\r\n"
    "The file KVDATA.DAT is not located in the current subdir\r\n"
    "Change to the subdirectory where it is and rerun this util.\r\n";

TEST(UnderWine, WithoutTheMainFileShowsTheTwoLinesAndEndsWithTwo) {
  GameDir dir;
  for (const char* parameter : {"-A", "/?"}) {
    auto windows = RunUnderWine(dir.path(), {parameter}, Output::kPipe);
    EXPECT_EQ(windows.exit_code, 2) << parameter;
    EXPECT_EQ(windows.out, kNotLocated) << parameter;
    EXPECT_EQ(windows.err, "") << parameter;
    // The Linux tool says the same, with its own line ends.
    auto linux_run = RunProcess(dir.path(), ToolBinary(), {parameter}, Output::kPipe);
    EXPECT_EQ(WithLfLineEnds(windows.out), linux_run.out) << parameter;
    EXPECT_EQ(windows.exit_code, linux_run.exit_code) << parameter;
  }
  EXPECT_FALSE(dir.Exists("KVDATA.DAT"));
}

TEST(UnderWine, AMainFileOfOneRecordEndsWithError100) {
  GameDir dir;
  dir.WriteBlankGame();
  dir.WriteBlankFile(kMainFile, 1);
  auto windows = RunUnderWine(dir.path(), {"-A"}, Output::kPipe);
  EXPECT_EQ(windows.exit_code, 100);
  EXPECT_EQ(windows.err,
            "KVMedic has ended in error, the errorcode is 100\r\n"
            "While reading KVDATA.DAT: record 1 is past the end of the file\r\n");
  EXPECT_EQ(windows.out.find("LOG-> "), std::string::npos) << windows.out;
}

TEST(UnderWine, AReadOnlyMainFileGivesTheStartUpLines) {
  GameDir dir;
  dir.WriteBlankGame();
  const Bytes before = dir.ReadFile("KVDATA.DAT");
  // The read-only attribute, set as an operator sets it on Windows.
  ASSERT_EQ(RunWineProgram(dir.path(), {"attrib", "+r", "KVDATA.DAT"}).exit_code, 0);
  auto windows = RunUnderWine(dir.path(), {"-A"}, Output::kPipe);
  EXPECT_EQ(windows.exit_code, 5);  // the stop ends with the failed open's number
  EXPECT_EQ(windows.out, kNotLocated);
  EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), before);  // not even record 0 rewritten
  ASSERT_EQ(RunWineProgram(dir.path(), {"attrib", "-r", "KVDATA.DAT"}).exit_code, 0);
  EXPECT_EQ(RunUnderWine(dir.path(), {"/?"}, Output::kPipe).exit_code, 0);
  EXPECT_NE(dir.ReadFile("KVDATA.DAT"), before);  // writable again: defaults filled in
}

TEST(UnderWine, ColoursAreAnsiInAConsoleAndAbsentWhenRedirected) {
  GameDir dir;
  dir.WriteBlankGame();
  dir.Remove("VESSELS.DAT");

  // Wine's console draws its screen on the terminal again with sequences of
  // its own, so the checks look at colours that change inside a line.
  // The title: green after its first word.
  auto console = RunUnderWine(dir.path(), {"/?"}, Output::kTerminal);
  EXPECT_EQ(console.exit_code, 0);
  EXPECT_NE(console.out.find("KVMEDIC\x1b[0;32;40m, The Korvane Database Medic"),
            std::string::npos)
      << console.out;
  auto redirected = RunUnderWine(dir.path(), {"/?"}, Output::kPipe);
  EXPECT_EQ(redirected.exit_code, 0);
  EXPECT_NE(redirected.out.find("KVMEDIC, The Korvane Database Medic - Version 0.98  04/05/92\r\n"),
            std::string::npos)
      << redirected.out;
  EXPECT_EQ(redirected.out.find('\x1b'), std::string::npos) << redirected.out;

  // The attention mark: blinking full blocks, red on light grey and light
  // grey on red, in a console; "!!" when redirected.
  console = RunUnderWine(dir.path(), {"-B"}, Output::kTerminal);
  EXPECT_EQ(console.exit_code, 2);  // the size check's stop: no ship file
  EXPECT_NE(console.out.find("\x1b[0;31;47;5m\xE2\x96\x88\x1b[0;37;41;5m\xE2\x96\x88"
                             "\x1b[0;96;40m The Korvane supplemental Ship file"),
            std::string::npos)
      << console.out;
  redirected = RunUnderWine(dir.path(), {"-B"}, Output::kPipe);
  EXPECT_EQ(redirected.exit_code, 2);
  EXPECT_NE(redirected.out.find("!! The Korvane supplemental Ship file (VESSELS.DAT) could not\r\n"),
            std::string::npos)
      << redirected.out;
  EXPECT_EQ(redirected.out.find('\x1b'), std::string::npos) << redirected.out;
}

TEST(UnderWine, AQuotedParameterIsReadAsOnLinux) {
  // Wine quotes the parameter that holds blanks, as a Windows shell does;
  // the Linux shell hands it over without its quotes.
  const std::vector<std::string> parameters = {"-Oname with blanks.log", "-B"};
  GameDir windows_dir, linux_dir;
  windows_dir.WriteBlankGame();
  linux_dir.WriteBlankGame();
  auto windows = RunUnderWine(windows_dir.path(), parameters, Output::kPipe);
  auto linux_run = RunProcess(linux_dir.path(), ToolBinary(), parameters, Output::kPipe);
  EXPECT_EQ(windows.exit_code, 0);
  EXPECT_EQ(windows.exit_code, linux_run.exit_code);
  EXPECT_EQ(WithLfLineEnds(windows.out), linux_run.out);
  // The log is named from the parameter's third character up to its blank.
  EXPECT_TRUE(linux_dir.Exists("name"));
  EXPECT_TRUE(windows_dir.Exists("name"));
  EXPECT_FALSE(windows_dir.Exists("Oname"));
}

TEST(UnderWine, LongOptionsAndRefusalsAsOnLinux) {
  const std::vector<std::vector<std::string>> command_lines = {
      {"--version"}, {"--help"}, {"--check"}, {"-A", "--all"}, {"/R", "-A"}, {"-X"}, {"junk", "-D"},
  };
  for (const std::vector<std::string>& parameters : command_lines) {
    const std::string what = ::testing::PrintToString(parameters);
    GameDir windows_dir, linux_dir;
    windows_dir.WriteBlankGame();
    linux_dir.WriteBlankGame();
    const Bytes before = windows_dir.ReadFile("KVDATA.DAT");
    auto windows = RunUnderWine(windows_dir.path(), parameters, Output::kPipe);
    auto linux_run = RunProcess(linux_dir.path(), ToolBinary(), parameters, Output::kPipe);
    EXPECT_EQ(windows.exit_code, linux_run.exit_code) << what;
    EXPECT_EQ(WithLfLineEnds(windows.out), linux_run.out) << what;
    EXPECT_EQ(WithLfLineEnds(windows.err), linux_run.err) << what;
    // Refused, or answered by the command line alone: no file touched.
    if (linux_run.exit_code == 87 || parameters[0].rfind("--", 0) == 0) {
      EXPECT_EQ(windows_dir.ReadFile("KVDATA.DAT"), before) << what;
    }
  }
}

TEST(UnderWine, TheNullDeviceTakesTheLog) {
  GameDir dir;
  dir.WriteBlankGame();
  for (const char* name : {"-ONUL", "-Onul"}) {
    auto windows = RunUnderWine(dir.path(), {name, "-D"}, Output::kPipe);
    EXPECT_EQ(windows.exit_code, 0) << name;
    EXPECT_EQ(windows.out.find("Invalid filename for log"), std::string::npos) << windows.out;
    EXPECT_EQ(windows.err, "") << name;
  }
  EXPECT_FALSE(dir.Exists("NUL"));
}

TEST(UnderWine, ErrorLinesWritePathsWithBackslashes) {
  GameDir dir;
  dir.WriteBlankGame();
  auto windows = RunUnderWine(dir.path(), {"-Ono/such/repair.log", "-D"}, Output::kPipe);
  EXPECT_EQ(windows.exit_code, 0);
  EXPECT_EQ(windows.err.rfind("While creating no\\such\\repair.log: ", 0), 0u) << windows.err;
}

// `text` as UTF-16LE, as a version resource keeps its strings.
std::string Utf16(const std::string& text) {
  std::string wide;
  for (char c : text) {
    wide += c;
    wide += '\0';
  }
  return wide;
}

TEST(WindowsProgram, CarriesTheProjectsVersionAndItsManifest) {
  std::ifstream in(KVMEDIC_WINDOWS_BINARY, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string program = bytes.str();
  ASSERT_FALSE(program.empty()) << KVMEDIC_WINDOWS_BINARY;
  // The version that --version shows is the one in the resource.
  GameDir dir;
  auto version = RunUnderWine(dir.path(), {"--version"}, Output::kPipe);
  ASSERT_EQ(version.out.rfind("kvmedic ", 0), 0u) << version.out;
  const std::string number = version.out.substr(8, version.out.find('\r') - 8);
  for (const char* key : {"FileVersion", "ProductVersion"}) {
    // The key, its end and padding to 4 bytes, then the value.
    const std::size_t at = program.find(Utf16(key) + std::string(2, '\0'));
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t value = program.find(Utf16(number) + std::string(2, '\0'), at);
    EXPECT_LT(value - at, 32u) << key;
  }
  EXPECT_NE(program.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(program.find(">true</longPathAware>"), std::string::npos);
}

TEST(UnderWine, AClosedPipeIsAWriteError) {
  GameDir dir;
  dir.WriteBlankGame();
  auto windows = RunUnderWine(dir.path(), {"-A"}, Output::kClosedPipe);
  EXPECT_EQ(windows.exit_code, 101);
  EXPECT_EQ(windows.err,
            "KVMedic has ended in error, the errorcode is 101\r\n"
            "While writing to the screen\r\n");
}

}  // namespace
}  // namespace kv
