// The built tool on a damaged universe, killed with SIGKILL at a random
// moment, a hundred times for each of its runs: -A, -K -A, and -A where both
// trader files are missing, so that it makes them. Every data file that was
// there must still be there with its size before or after the run, a file
// the run makes must be there whole or not at all, every record must be as
// it was or as the run wrote it whole, and a rerun must leave exactly what
// an uninterrupted run leaves. The moments are spread over the
// length of an uninterrupted run; whether a kill lands early, late or after
// the end, the same must hold, so nothing here depends on time.
//
// The log runs ahead of the data: every change a kill leaves on disk has its
// report line in the log file. Which lines a change needs comes from the
// same run made in-process, on a file system that tells of each operation
// before it is made: the report lines shown by then, from the log's opening
// on, are the ones that must be in the log once that operation's change is on
// disk. A record changed on disk needs the lines of the first write to it; a
// data file trimmed or made needs those of the first rename onto its name.
// The in-process run checks the same at every change of a game file: the
// log file holds every line shown before it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "database/game_files.h"
#include "platform/ascii_case.h"
#include "platform/posix/system_clock.h"
#include "safeguards/backups.h"
#include "shell/kvmedic.h"
#include "support/child_process.h"
#include "support/damaged_universe.h"
#include "support/game_dir.h"
#include "support/power_cut_file_system.h"
#include "support/process_run.h"
#include "support/text_console.h"

namespace kv {
namespace {

using testing::DamagedUniverse;
using testing::DiskImage;
using testing::FileMap;
using testing::GameDir;
using testing::Output;
using testing::PendingOperation;
using testing::PowerCutFileSystem;
using testing::RunProcess;
using testing::TextConsole;
using testing::ToolBinary;
using Bytes = std::vector<std::uint8_t>;
using DataFiles = std::map<std::string, std::optional<Bytes>>;

// The log file of every killed run.
constexpr const char* kLogName = "killed.log";
// Its header: the banner, the date and time, a separator.
constexpr std::size_t kLogHeaderLines = 3;

FileMap BothTraderFilesMissing() { return testing::WithoutTraderFiles(DamagedUniverse()); }

struct KilledRun {
  const char* name;
  std::vector<std::string> arguments;
  FileMap (*universe)();
};

void PrintTo(const KilledRun& run, std::ostream* out) { *out << run.name; }

const KilledRun kKilledRuns[] = {
    {"A", {"-A", std::string("-O") + kLogName}, DamagedUniverse},
    {"KA", {"-K", "-A", std::string("-O") + kLogName}, DamagedUniverse},
    {"ACreatingBothTraderFiles", {"-A", std::string("-O") + kLogName}, BothTraderFilesMissing},
};

// The data files by the names the tool finds them under (a missing one by
// the name it makes it under).
std::vector<std::pair<const DataFileLayout*, std::string>> DataFileNames(const FileMap& universe) {
  std::vector<std::pair<const DataFileLayout*, std::string>> names;
  for (const DataFileLayout* layout : kDataFiles) {
    std::string name = layout->name;
    for (const auto& [found, bytes] : universe) {
      if (EqualIgnoringCase(found, layout->name)) {
        name = found;
        break;
      }
    }
    names.emplace_back(layout, name);
  }
  return names;
}

DataFiles DataFilesIn(const GameDir& dir, const FileMap& universe) {
  DataFiles files;
  for (const auto& [layout, name] : DataFileNames(universe)) {
    files[name] = dir.Exists(name) ? std::optional<Bytes>(dir.ReadFile(name)) : std::nullopt;
  }
  return files;
}

// The data files of `universe` itself, as DataFilesIn gives those of a
// directory.
DataFiles DataFilesIn(const FileMap& universe) {
  DataFiles files;
  for (const auto& entry : DataFileNames(universe)) {
    auto it = universe.find(entry.second);
    files[entry.second] = it == universe.end() ? std::nullopt : std::optional<Bytes>(it->second);
  }
  return files;
}

// The lines of a log file that end with CR LF; `torn` tells whether
// anything follows the last of them.
std::vector<std::string> WholeLines(const Bytes& log, bool* torn) {
  std::vector<std::string> lines;
  std::string text(log.begin(), log.end());
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  *torn = start != text.size();
  return lines;
}

// A record of a data file as a run wrote it, or as it was: the file's name,
// where the record starts and its bytes.
std::string RecordVersion(const std::string& name, std::uint64_t start, std::uint64_t size,
                          const Bytes& bytes) {
  const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), start + size);
  std::string key = name + '\0' + std::to_string(start) + '\0';
  key.append(bytes.begin() + static_cast<std::ptrdiff_t>(start),
             bytes.begin() + static_cast<std::ptrdiff_t>(end));
  return key;
}

// What the log must hold once each change of the run is on disk, from the
// run made in-process.
struct LogDemands {
  // The report lines that must be in the log once a record is changed, by
  // data file and record, and once a data file is trimmed or made.
  std::map<std::pair<std::string, std::uint64_t>, std::size_t> record_written;
  std::map<std::string, std::size_t> renamed_onto;
  std::vector<std::string> log_lines;  // the whole log of the run
  DataFiles left;                      // the data files the run leaves
  // Every version of every record the run wrote whole, by data file name
  // and the record's bytes and place.
  std::set<std::string> record_versions;
  // The changes of a game file (a data file, its temporary copy, a backup)
  // made in-process while a report line logged before them was not yet in
  // the log file.
  std::vector<std::string> ahead_of_the_log;
};

std::size_t CountReportLines(const std::string& text, std::size_t* scanned, std::size_t count) {
  static constexpr std::string_view kPrefix = "LOG-> ";
  for (std::size_t at; (at = text.find(kPrefix, *scanned)) != std::string::npos;) {
    ++count;
    *scanned = at + kPrefix.size();
  }
  return count;
}

LogDemands DemandsOf(const KilledRun& run, const FileMap& universe) {
  LogDemands demands;
  const auto names = DataFileNames(universe);
  auto data_file = [&](const std::string& name) -> const std::pair<const DataFileLayout*, std::string>* {
    for (const auto& entry : names) {
      if (entry.second == name) return &entry;
    }
    return nullptr;
  };

  DiskImage image;
  image.files = universe;
  PowerCutFileSystem disk(image);
  TextConsole console;
  SystemClock clock;  // the killed runs' date, for the same repairs
  std::size_t scanned = 0;
  std::size_t shown = 0;
  std::optional<std::size_t> shown_at_log_open;
  std::optional<PendingOperation> last_write;
  auto keep_written_records = [&] {
    if (!last_write) return;
    const PendingOperation write = *std::exchange(last_write, std::nullopt);
    const Bytes* bytes = disk.ContentOf(write.name);
    // Under the data file's name or its temporary copy's, which takes it.
    for (const auto& [layout, name] : names) {
      if (bytes == nullptr || (write.name != name && write.name != layout->temporary_name)) continue;
      const std::uint64_t size = layout->record_size;
      for (std::uint64_t start = (write.offset + size - 1) / size * size;
           start + size <= write.offset + write.size; start += size) {
        demands.record_versions.insert(RecordVersion(name, start, size, *bytes));
      }
    }
  };
  disk.set_observer([&](const PendingOperation& op) {
    keep_written_records();
    if (std::string(op.type) == "write") last_write = op;
    shown = CountReportLines(console.text(), &scanned, shown);
    if (op.name == kLogName && !shown_at_log_open) shown_at_log_open = shown;
    const std::size_t needed = shown - shown_at_log_open.value_or(shown);
    const std::string type = op.type;
    if (type == "write" && op.size > 0) {
      if (const auto* file = data_file(op.name)) {
        const std::size_t size = file->first->record_size;
        for (std::uint64_t index = op.offset / size; index <= (op.offset + op.size - 1) / size;
             ++index) {
          demands.record_written.emplace(std::make_pair(op.name, index), needed);
        }
      }
    }
    if (type.rfind("rename", 0) == 0 && data_file(op.to) != nullptr) {
      demands.renamed_onto.emplace(op.to, needed);
    }
    const bool changes = type == "write" || type == "truncate" || type == "create" ||
                         type == "remove" || type.rfind("rename", 0) == 0;
    if (changes && (IsGameFilePath(op.name) || IsGameFilePath(op.to))) {
      const Bytes* log = disk.ContentOf(kLogName);
      bool torn = false;
      const std::size_t lines = log == nullptr ? 0 : WholeLines(*log, &torn).size();
      if (lines < kLogHeaderLines + needed) {
        demands.ahead_of_the_log.push_back(std::string(type) + " of " + op.name + " with " +
                                           std::to_string(lines) + " lines in the log, " +
                                           std::to_string(kLogHeaderLines + needed) + " due");
      }
    }
  });
  Platform platform{disk, console, clock};
  EXPECT_EQ(RunKvmedic(run.arguments, platform), 0);
  disk.set_observer(nullptr);
  keep_written_records();

  const DiskImage left = disk.Current();
  bool torn = false;
  demands.log_lines = WholeLines(left.files.at(kLogName), &torn);
  for (const auto& [layout, name] : names) {
    auto it = left.files.find(name);
    demands.left[name] = it == left.files.end() ? std::nullopt : std::optional<Bytes>(it->second);
  }
  return demands;
}

// The report lines that a change left on disk needs in the log: the most
// that any of the changes to these files needs.
std::size_t LinesNeeded(const LogDemands& demands, const FileMap& universe, const GameDir& dir) {
  std::size_t needed = 0;
  for (const auto& [layout, name] : DataFileNames(universe)) {
    if (!dir.Exists(name)) continue;
    const Bytes now = dir.ReadFile(name);
    auto before = universe.find(name);
    // A file the run made was blank when it took its name.
    const Bytes was = before != universe.end() ? before->second : Bytes(layout->ExpectedSize(), 0);
    if (before == universe.end() || now.size() != was.size()) {
      auto renamed = demands.renamed_onto.find(name);
      if (renamed != demands.renamed_onto.end()) needed = std::max(needed, renamed->second);
    }
    const std::size_t size = layout->record_size;
    for (std::size_t start = 0; start < std::min(now.size(), was.size()); start += size) {
      const std::size_t end = std::min({now.size(), was.size(), start + size});
      if (std::equal(now.begin() + static_cast<std::ptrdiff_t>(start),
                     now.begin() + static_cast<std::ptrdiff_t>(end),
                     was.begin() + static_cast<std::ptrdiff_t>(start))) {
        continue;
      }
      auto written = demands.record_written.find({name, start / size});
      if (written != demands.record_written.end()) needed = std::max(needed, written->second);
    }
  }
  return needed;
}

// Whether two log lines say the same: the backup folder's name is the time
// of its run.
bool SameLogLine(const std::string& a, const std::string& b) {
  const std::string root = std::string(kBackupRoot) + "/";
  std::size_t at = a.find(root);
  if (at == std::string::npos || b.compare(0, at + root.size(), a, 0, at + root.size()) != 0) {
    return a == b;
  }
  std::size_t a_file = a.find('/', at + root.size());
  std::size_t b_file = b.find('/', at + root.size());
  return a_file != std::string::npos && b_file != std::string::npos &&
         a.compare(a_file, std::string::npos, b, b_file, std::string::npos) == 0;
}

// Whether the log has every line the changes on disk need, whole, and each
// as the uninterrupted run logged it (the header's time aside).
std::string LogFault(const LogDemands& demands, const FileMap& universe, const GameDir& dir,
                     int* torn_tails) {
  const std::size_t needed = LinesNeeded(demands, universe, dir);
  bool torn = false;
  const std::vector<std::string> lines =
      dir.Exists(kLogName) ? WholeLines(dir.ReadFile(kLogName), &torn) : std::vector<std::string>{};
  // A kill can stop a write of many lines part way (the system checks for
  // it between the pages it copies); the whole lines before it count.
  if (torn) ++*torn_tails;
  const std::size_t report_lines = lines.size() > kLogHeaderLines ? lines.size() - kLogHeaderLines : 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 1 && (i >= demands.log_lines.size() || !SameLogLine(lines[i], demands.log_lines[i]))) {
      return "log line " + std::to_string(i + 1) + " is not the uninterrupted run's";
    }
  }
  if (report_lines < needed) {
    return "the log holds " + std::to_string(report_lines) + " report lines, the changes on disk need " +
           std::to_string(needed) + ", the first missing one \"" +
           demands.log_lines[kLogHeaderLines + report_lines] + "\"";
  }
  return std::string();
}

class InterruptedRun : public ::testing::TestWithParam<KilledRun> {};

TEST_P(InterruptedRun, AKilledRunLosesNothingLogsEveryChangeAndARerunFinishesTheJob) {
  const KilledRun& run = GetParam();
  const FileMap universe = run.universe();

  // The length of an uninterrupted run, started as the killed ones are: the
  // shortest of a few, so that the kills spread over a run and not after it.
  auto length = std::chrono::steady_clock::duration::max();
  DataFiles repaired;
  for (int i = 0; i < 3; ++i) {
    GameDir reference;
    reference.WriteFiles(universe);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(testing::WaitForChild(testing::StartChild(reference.path(), ToolBinary(), run.arguments))
                  .exit_code,
              0);
    length = std::min(length, std::chrono::steady_clock::now() - start);
    repaired = DataFilesIn(reference, universe);
  }
  const LogDemands demands = DemandsOf(run, universe);
  ASSERT_TRUE(demands.left == repaired) << "the in-process run repairs otherwise than the tool";
  // In-process, at every change of a game file, not only where a kill lands.
  EXPECT_EQ(demands.ahead_of_the_log, std::vector<std::string>{});

  constexpr int kRuns = 100;
  constexpr std::uint32_t kSeed = 20240307;
  std::mt19937 random(kSeed);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(length).count();
  int killed = 0;
  int midway = 0;  // killed with some of its changes on disk
  int torn = 0;
  int torn_tails = 0;  // logs that end in part of a line
  int lost = 0;
  int unlogged = 0;
  int unfinished = 0;
  std::vector<std::string> examples;
  auto note = [&](int index, std::chrono::microseconds delay, const std::string& what) {
    if (examples.size() < 6) {
      examples.push_back("run " + std::to_string(index) + " killed after " +
                         std::to_string(delay.count()) + " us: " + what);
    }
  };
  for (int index = 0; index < kRuns; ++index) {
    GameDir dir;
    dir.WriteFiles(universe);
    const auto delay = std::chrono::microseconds(random() % (longest + 1));
    pid_t pid = testing::StartChild(dir.path(), ToolBinary(), run.arguments);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    const bool cut_short = testing::WaitForChild(pid).signal == SIGKILL;
    if (cut_short) ++killed;
    const DataFiles left = DataFilesIn(dir, universe);
    if (cut_short && left != DataFilesIn(universe)) ++midway;

    // Every data file that was there is there, at its size before or after;
    // one the run makes is there whole or not at all.
    for (const auto& [name, now] : left) {
      auto before = universe.find(name);
      if (before == universe.end() && !now) continue;
      const bool whole = now && ((before != universe.end() && now->size() == before->second.size()) ||
                                 now->size() == repaired.at(name)->size());
      if (!whole) {
        ++lost;
        note(index, delay, name + (now ? " is " + std::to_string(now->size()) + " bytes" : " is gone"));
      }
    }

    // Every record as before or as the run wrote it whole.
    for (const auto& [layout, name] : DataFileNames(universe)) {
      const std::optional<Bytes>& now = left.at(name);
      if (!now) continue;
      auto before = universe.find(name);
      for (std::uint64_t start = 0; start < now->size(); start += layout->record_size) {
        const std::string version = RecordVersion(name, start, layout->record_size, *now);
        if ((before == universe.end() ||
             RecordVersion(name, start, layout->record_size, before->second) != version) &&
            demands.record_versions.count(version) == 0) {
          ++torn;
          note(index, delay, "record " + std::to_string(start / layout->record_size) + " of " +
                                 name + " is torn");
          break;
        }
      }
    }

    if (std::string fault = LogFault(demands, universe, dir, &torn_tails); !fault.empty()) {
      ++unlogged;
      note(index, delay, fault);
    }

    auto rerun = RunProcess(dir.path(), ToolBinary(), run.arguments, Output::kPipe);
    if (rerun.exit_code != 0 || DataFilesIn(dir, universe) != repaired) {
      ++unfinished;
      note(index, delay,
           "the rerun ended with " + std::to_string(rerun.exit_code) + " " + rerun.err +
               " and other files than the uninterrupted run");
    }
  }

  std::string arguments;
  for (const std::string& argument : run.arguments) arguments += " " + argument;
  std::printf("interrupted runs of%s%s: %d (seed %u), %d killed before their end (%d of them "
              "with changes on disk); "
              "files lost or cut: %d, torn records: %d, changes on disk without their log "
              "line: %d (logs ending in part of a line: %d), reruns that did not finish the "
              "job: %d\n",
              arguments.c_str(), run.universe == BothTraderFilesMissing ? " (both trader files missing)" : "",
              kRuns, kSeed, killed, midway, lost, torn, unlogged, torn_tails, unfinished);
  std::fflush(stdout);
  EXPECT_EQ(torn, 0) << ::testing::PrintToString(examples);
  EXPECT_EQ(lost, 0) << ::testing::PrintToString(examples);
  EXPECT_EQ(unlogged, 0) << ::testing::PrintToString(examples);
  EXPECT_EQ(unfinished, 0) << ::testing::PrintToString(examples);
}

INSTANTIATE_TEST_SUITE_P(EveryRun, InterruptedRun, ::testing::ValuesIn(kKilledRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
