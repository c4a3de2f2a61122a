// The fuzz target: makes a game directory (in memory) and a command line from
// the input and runs the whole tool on it, behind a guard that stops at any
// read or write of a data file that is not of whole records. Then:
// - no data file is gone, and each has its size before, or its standard size
//   after a trim, or (a trader file the run created) its standard size;
// - no byte that no rule names has changed;
// - a report-only run (-R) has changed no data file at all;
// - after a run of -A that ended normally, a second -A reports no fix (a fix
//   is a report line that ends in a number).
// Crashes and sanitizer reports stop the fuzzer by themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game_input.h"
#include "record_guard.h"
#include "support/text_console.h"
#include "shell/command_line.h"
#include "shell/kvmedic.h"
#include "support/fixed_clock.h"
#include "support/memory_file_system.h"
#include "untouched_bytes.h"

namespace kv::fuzz {

namespace {

using testing::FixedClock;
using testing::MemoryFileSystem;
using testing::TextConsole;
using Bytes = std::vector<std::uint8_t>;

struct Run {
  int exit_code;
  std::string screen;
};

// The files the guard holds to whole records: the data files under their
// names in the directory (a missing trader file under the name the tool makes
// it by), and the trim's copies.
std::map<std::string, std::size_t> GuardedFiles(const GameInput& game) {
  std::map<std::string, std::size_t> files = {
      {kMainFile.temporary_name, kMainFile.record_size},
      {kShipFile.temporary_name, kShipFile.record_size}};
  for (const DataFileInput& file : game.files) {
    files[file.present ? file.name : file.layout->name] = file.layout->record_size;
  }
  return files;
}

Run RunTool(MemoryFileSystem& disk, const GameInput& game,
            const std::vector<std::string>& parameters) {
  RecordGuard guard(disk, GuardedFiles(game));
  TextConsole console;
  FixedClock clock(game.now);
  Platform platform{guard, console, clock};
  int exit_code = RunKvmedic(parameters, platform);
  return {exit_code, console.text()};
}

// The report lines that carry a number at their end: one per fix.
std::vector<std::string> FixLines(const std::string& screen) {
  std::vector<std::string> fixes;
  std::size_t at = 0;
  while ((at = screen.find("LOG-> ", at)) != std::string::npos) {
    std::size_t end = screen.find("\r\n", at);
    std::string line = screen.substr(at, end == std::string::npos ? end : end - at);
    if (!line.empty() && line.back() >= '0' && line.back() <= '9') fixes.push_back(line);
    at += 6;
  }
  return fixes;
}

bool AnyHolds(const std::vector<std::string>& parameters, char letter) {
  for (const std::string& parameter : SplitParameters(parameters)) {
    if (HoldsSwitch(parameter, letter)) return true;
  }
  return false;
}

// Whether the command line shows the usage screen or the version instead of
// running a pass.
bool ShowsUsage(const std::vector<std::string>& parameters) {
  const std::vector<std::string> words = SplitParameters(parameters);
  const bool long_option = std::any_of(words.begin(), words.end(), [](const std::string& w) {
    return w == "--help" || w == "--version";
  });
  return words.empty() || words.front() == "/?" || words.front() == "?" ||
         AnyHolds(parameters, 'H') || long_option;
}

void CheckDataFiles(const GameInput& game, const MemoryFileSystem& disk, bool report_only) {
  for (const DataFileInput& file : game.files) {
    // The file under the name the tool keeps it by.
    const Bytes* now = disk.BytesOf(file.present ? file.name : file.layout->name);
    const DataFileLayout& layout = *file.layout;
    if (!file.present) {
      if (now && now->size() != layout.ExpectedSize()) {
        Broken(std::string(layout.name) + " was made at " + std::to_string(now->size()) +
               " bytes");
      }
      continue;
    }
    if (!now) Broken(file.name + " is gone");
    if (report_only && *now != file.bytes) Broken("-R changed " + file.name);
    const bool trimmed = (&layout == &kMainFile || &layout == &kShipFile) &&
                         now->size() == layout.ExpectedSize() &&
                         file.bytes.size() >= layout.ExpectedSize() + layout.record_size;
    if (now->size() != file.bytes.size() && !trimmed) {
      Broken(file.name + " went from " + std::to_string(file.bytes.size()) + " to " +
             std::to_string(now->size()) + " bytes");
    }
    CheckUntouchedBytes(layout, file.bytes, *now);
  }
}

}  // namespace

}  // namespace kv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::fuzz;
  const GameInput game = DecodeGameInput(data, size);
  kv::testing::FileMap files;
  for (const DataFileInput& file : game.files) {
    if (file.present) files[file.name] = file.bytes;
  }
  MemoryFileSystem disk(std::move(files));

  const Run first = RunTool(disk, game, game.parameters);
  const bool report_only = AnyHolds(game.parameters, 'R');
  CheckDataFiles(game, disk, report_only);

  if (first.exit_code == 0 && AnyHolds(game.parameters, 'A') && !report_only &&
      !ShowsUsage(game.parameters)) {
    const Run second = RunTool(disk, game, {"-A"});
    const std::vector<std::string> fixes = FixLines(second.screen);
    if (second.exit_code != 0) Broken("a second -A ended with " + std::to_string(second.exit_code));
    if (!fixes.empty()) Broken("a second -A still fixes: " + fixes.front());
  }
  return 0;
}
