#include "wine_run.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace kv::testing {

namespace {

// Every run uses the checks' own Wine prefix, of the binary's kind (made by
// the first run when missing); Wine says nothing of its own on standard error
// and does not offer to install .NET or a browser engine. Wine turns the
// console's text into the character set of the Unix locale, so the runs get
// a UTF-8 locale whatever the runner's is (the C one, on a bare machine,
// would turn the full block into "?").
// The Wine server and the prefix's background programs are started first,
// away from the pipes and terminals of the runs: started by a run, they would
// hold its output open after the tool has ended. The server stops by itself
// half a minute after the last run.
void SetUpWine() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::setenv("WINEPREFIX", KVMEDIC_WINE_PREFIX, 1);
    ::setenv("WINEARCH", KVMEDIC_WINE_ARCH, 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    const std::filesystem::path prefix = KVMEDIC_WINE_PREFIX;
    std::error_code ignored;
    const bool made = std::filesystem::exists(prefix / "system.reg", ignored);
    std::filesystem::create_directories(prefix, ignored);
    const std::string quiet = " </dev/null >/dev/null 2>&1";
    if (!made) {
      // A missing prefix is made before a server of its own is started: a
      // server started on an empty prefix would make it 64-bit.
      std::system(("\"" KVMEDIC_WINE "\" wineboot" + quiet).c_str());
      std::system(("\"" KVMEDIC_WINESERVER "\" -w" + quiet).c_str());
    }
    std::system(("\"" KVMEDIC_WINESERVER "\" -p30" + quiet).c_str());
    std::system(("\"" KVMEDIC_WINE "\" wineboot" + quiet).c_str());
  });
}

}  // namespace

ProcessResult RunUnderWine(const std::string& directory,
                           const std::vector<std::string>& arguments, Output output) {
  SetUpWine();
  std::vector<std::string> command = {KVMEDIC_WINDOWS_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProcess(directory, KVMEDIC_WINE, command, output);
}

ProcessResult RunWineProgram(const std::string& directory,
                             const std::vector<std::string>& command) {
  SetUpWine();
  return RunProcess(directory, KVMEDIC_WINE, command, Output::kPipe);
}

std::string WithLfLineEnds(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

}  // namespace kv::testing
