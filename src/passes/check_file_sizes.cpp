// -B: checks that the ship file and the main file hold exactly their fixed
// number of records, the ship file first. A short file has lost records that
// nothing brings back, so it is only reported; a file that has grown is cut
// back to its records.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "database/game_files.h"
#include "output/separator.h"
#include "passes/passes.h"
#include "platform/errors.h"

namespace kv {

namespace {

// What the check does and says for one of its two files.
struct SizedFile {
  const DataFileLayout* layout;
  // Shown on the screen only, before the run stops.
  const char* open_failed[3];
  const char* correct_size;
  // Between the two separators of the block.
  const char* truncated[4];
  const char* too_long;
};

constexpr SizedFile kSizedFiles[] = {
    {&kShipFile,
     {"~Z~1 The Korvane supplemental Ship file (VESSELS.DAT) could not",
      "~Z~1 be found.  Make sure you attempt to run this utility from the same directory",
      "~Z~1 that the Korvane data files are in."},
     "VESSELS.DAT file is the correct size.",
     {"VESSELS.DAT has been truncated.  (some of the file is missing)",
      "Since this is the main ship file, you MUST rerun Cosmogen to",
      "restart the game as data has been permanently lost.",
      "CRITICAL ERROR -=- Game MUST be rerolled"},
     "VESSELS.DAT has had additional disk space concatenated to it."},
    {&kMainFile,
     {"~Z~1 The main Korvane Data file (KVDATA.DAT) could not be found.",
      "~Z~1 Make sure you attempt to run this utility from the same directory",
      "~Z~1 that the Korvane data files are in."},
     "KVDATA.DAT file is the correct size.",
     {"KVDATA.DAT has been truncated.  (some of the file is missing)",
      "Since this is the main data file, you MUST rerun Cosmogen to",
      "restart the game as data has been permanently lost.",
      "CRITICAL ERROR -=- Game MUST be rerolled"},
     "KVDATA.DAT has had additional disk space concatenated to it."},
};

constexpr const char* kWillBeTrimmed = "File will be trimmed to normal size.";

// The bytes of the file's whole records; a part record at the end does not
// count. The size is a 32-bit number that stops at its largest value instead
// of wrapping around, so that a file of 4 GiB or more measures too long, and
// never correct or short.
std::uint32_t MeasuredSize(RecordFile& file) {
  std::uint64_t whole = file.Length() / file.record_size() * file.record_size();
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(whole, std::numeric_limits<std::uint32_t>::max()));
}

void CheckFileSize(const SizedFile& sized, PassContext& context) {
  const DataFileLayout& layout = *sized.layout;
  RecordFile file;
  if (Status error = context.files.TryOpen(layout, &file); !error.ok()) {
    EarlyStop stop = OpenStop(error, layout.name);
    for (const char* line : sized.open_failed) context.screen.ShowLine(line);
    throw stop;
  }

  Log& log = context.log;
  std::uint32_t measured = MeasuredSize(file);
  if (measured == layout.ExpectedSize()) {
    log.LogLine(sized.correct_size);
  } else if (measured < layout.ExpectedSize()) {
    // Reported, but no mend: nothing brings the lost records back.
    log.LogLine(kSeparator);
    for (const char* line : sized.truncated) log.LogLine(line);
    log.LogLine(kSeparator);
  } else {
    log.LogLine(kSeparator);
    log.LogLine(sized.too_long);
    log.LogLine(kWillBeTrimmed);
    log.LogLine(kSeparator);
    // Cut back to its records; the run puts the file in place whole with
    // its other changes, at its target where it is a symbolic link.
    file.KeepRecords(layout.record_count);
    context.mends.Add();
  }
  file.Close();
}

}  // namespace

void CheckFileSizes(PassContext& context, std::string_view) {
  for (const SizedFile& sized : kSizedFiles) CheckFileSize(sized, context);
}

}  // namespace kv
