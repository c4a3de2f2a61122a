// Failures and power cuts over a restore. A -K -A run on the damaged
// universe (which also makes XENOS.DAT) leaves its backup folder; -U of that
// folder is then failed at each of its operations in turn, and cut at each
// of them in the states a power cut can leave. Whatever happens, each data
// file is as it was before the restore (mended) or as its copy, never part
// of each; every file the restore changed has its backup in the restore's
// own folder; every backup list matches its copies; and a rerun of the same
// -U finishes the restore.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "platform/ascii_case.h"
#include "safeguards/backups.h"
#include "shell/kvmedic.h"
#include "support/backup_names.h"
#include "support/damaged_universe.h"
#include "support/faulty_file_system.h"
#include "support/fixed_clock.h"
#include "support/memory_file_system.h"
#include "support/power_cut_file_system.h"
#include "support/text_console.h"

namespace kv {
namespace {

using testing::BackupListFaultIn;
using testing::DiskImage;
using testing::Fault;
using testing::FaultyFileSystem;
using testing::FileMap;
using testing::MemoryFileSystem;
using testing::OpType;
using testing::PowerCutFileSystem;
using testing::TextConsole;
using Bytes = std::vector<std::uint8_t>;

// The -K -A run's folder under the tests' fixed clock, and the restore of it.
const std::string kKeptFolder = std::string(kBackupRoot) + "/20240307-091502";
const std::string kOwnFolder = kKeptFolder + "-2";
const std::vector<std::string> kRestore = {"-U20240307-091502"};

struct RunEnd {
  int exit_code = 0;
  std::string error;  // the first error line
};

RunEnd RunTool(FileSystem& files, const std::vector<std::string>& arguments) {
  TextConsole console;
  testing::FixedClock clock;
  Platform platform{files, console, clock};
  RunEnd end;
  end.exit_code = RunKvmedic(arguments, platform);
  if (!console.error_lines().empty()) end.error = console.error_lines().front();
  return end;
}

// The game as a restore finds it, and the two states each data file may be
// in: mended (before the restore) and as its copy (after it; none for the
// file the -K run made, which the restore removes).
struct Start {
  FileMap files;
  std::map<std::string, std::optional<Bytes>> mended;
  std::map<std::string, std::optional<Bytes>> restored;
};

const Start& StartOfRestore() {
  static const Start start = [] {
    Start s;
    const FileMap damaged = testing::DamagedUniverse();
    MemoryFileSystem disk(damaged);
    EXPECT_EQ(RunTool(disk, {"-K", "-A"}).exit_code, 0);
    s.files = disk.Files();
    for (const std::string& name : testing::kDamagedDataFiles) {
      auto now = s.files.find(name);
      s.mended[name] = now == s.files.end() ? std::nullopt : std::optional<Bytes>(now->second);
      auto before = damaged.find(name);
      s.restored[name] = before == damaged.end() ? std::nullopt : std::optional<Bytes>(before->second);
    }
    return s;
  }();
  return start;
}

// Whether `name` is a temporary file: a data file's, or a backup's or a
// list's on its way.
bool IsTemporary(const std::string& name) {
  const bool data = std::any_of(std::begin(kDataFiles), std::end(kDataFiles),
                                [&](const DataFileLayout* layout) {
                                  return EqualIgnoringCase(name, layout->temporary_name);
                                });
  return data || (name.size() > 5 && name.substr(name.size() - 5) == kPartialBackupEnding);
}

// What is wrong with `files` after a restore that failed or was cut, or "".
// A failed run removes its temporary files; a cut may leave them, for the
// rerun to remove.
std::string FaultIn(const FileMap& files, bool temporary_files_allowed) {
  const Start& start = StartOfRestore();
  for (const std::string& name : testing::kDamagedDataFiles) {
    auto it = files.find(name);
    const std::optional<Bytes> now =
        it == files.end() ? std::nullopt : std::optional<Bytes>(it->second);
    if (now != start.mended.at(name) && now != start.restored.at(name)) {
      return name + " is neither as it was nor as its copy";
    }
    // What the restore changed, the next -U can undo.
    if (now != start.mended.at(name)) {
      auto copy = files.find(kOwnFolder + "/" + name);
      if (copy == files.end() || copy->second != *start.mended.at(name)) {
        return name + " changed without its backup in " + kOwnFolder;
      }
    }
  }
  for (const auto& [name, bytes] : files) {
    if (!temporary_files_allowed && IsTemporary(name)) return name + " is left over";
  }
  return BackupListFaultIn(files);
}

// What is wrong after a rerun of the restore, or "". (Its own backups are
// in a folder of its own, after the one of the run it finishes.)
std::string UnfinishedIn(const RunEnd& end, const FileMap& files) {
  if (end.exit_code != 0) return "the rerun ended with " + std::to_string(end.exit_code) + " " + end.error;
  for (const auto& [name, restored] : StartOfRestore().restored) {
    auto it = files.find(name);
    const std::optional<Bytes> now =
        it == files.end() ? std::nullopt : std::optional<Bytes>(it->second);
    if (now != restored) return "after the rerun " + name + " is not as its copy";
  }
  // A copy that a cut left unfinished stays in its folder: the rerun makes
  // its backups in a folder of its own.
  for (const auto& [name, bytes] : files) {
    if (IsTemporary(name) && !testing::InBackupFolder(name)) {
      return "after the rerun " + name + " is left over";
    }
  }
  return BackupListFaultIn(files);
}

// The failures of the fault sweep of the whole tool, by operation.
struct FailureKind {
  const char* name;
  std::vector<OpType> types;
  int code;
  bool partial;
  bool sticky;
};
const FailureKind kFailureKinds[] = {
    {"read error", {OpType::kRead, OpType::kLength}, 100, false, false},
    {"short read", {OpType::kRead}, 100, true, false},
    {"write error", {OpType::kWrite, OpType::kTruncate}, 101, false, false},
    {"short write, disk full", {OpType::kWrite}, 101, true, true},
    {"access denied at open",
     {OpType::kOpenForUpdate, OpType::kCreateNew, OpType::kCreateDirectory}, 5, false, false},
    {"failed rename", {OpType::kRename, OpType::kRenameNoReplace}, 5, false, false},
    {"failed remove", {OpType::kRemove, OpType::kRemoveDirectory}, 5, false, false},
    {"failed owner or mode", {OpType::kSetAttributes, OpType::kAttributes}, 5, false, false},
    {"failed flush", {OpType::kSync, OpType::kSyncDirectory}, 101, false, false},
    {"failed close", {OpType::kClose}, 101, false, false},
    {"failed lookup or listing", {OpType::kFind, OpType::kListFolder, OpType::kIdentity,
                                  OpType::kResolveLink, OpType::kCheckChange}, 100, false, false},
};

TEST(RestoreFaults, EveryFailureLeavesEachFileOldOrRestoredAndARerunFinishes) {
  const Start& start = StartOfRestore();
  MemoryFileSystem disk(start.files);
  FaultyFileSystem journalled(disk);
  ASSERT_EQ(RunTool(journalled, kRestore).exit_code, 0);
  ASSERT_EQ(UnfinishedIn({}, disk.Files()), "");
  const std::vector<testing::Operation> journal = journalled.journal();

  int faults = 0;
  int failed_runs = 0;
  std::map<OpType, int> seen;
  for (const testing::Operation& op : journal) {
    const int nth = ++seen[op.type];
    for (const FailureKind& kind : kFailureKinds) {
      if (std::find(kind.types.begin(), kind.types.end(), op.type) == kind.types.end()) continue;
      SCOPED_TRACE(std::string(kind.name) + " at " + testing::OpTypeName(op.type) + " #" +
                   std::to_string(nth) + " of " + op.name);
      disk.Load(start.files);
      FaultyFileSystem files(disk);
      files.set_journalling(false);
      files.SetFault({op.type, nth, kind.code, kind.partial, kind.sticky});
      const RunEnd end = RunTool(files, kRestore);
      ++faults;
      if (end.exit_code != 0) {
        ++failed_runs;
        EXPECT_FALSE(end.error.empty()) << "a failed restore without its error line";
      }
      const FileMap left = disk.Files();
      ASSERT_EQ(FaultIn(left, false), "");
      const RunEnd rerun = RunTool(disk, kRestore);
      ASSERT_EQ(UnfinishedIn(rerun, disk.Files()), "");
    }
  }
  std::printf("fault sweep of -U: %zu operations, %d faults injected, %d runs ended in error\n",
              journal.size(), faults, failed_runs);
  EXPECT_GT(failed_runs, 0);
}

std::size_t FingerprintOf(const DiskImage& image) {
  std::size_t hash = 0;
  auto mix = [&](std::string_view part) { hash = hash * 1000003u ^ std::hash<std::string_view>{}(part); };
  for (const std::string& folder : image.folders) mix(folder);
  for (const auto& [name, bytes] : image.files) {
    mix(name);
    mix(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  return hash;
}

DiskImage ImageOf(const FileMap& files) {
  DiskImage image{files, {}};
  for (const auto& [name, bytes] : files) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      image.folders.insert(name.substr(0, slash));
    }
  }
  return image;
}

TEST(RestoreFaults, EveryPowerCutLeavesEachFileOldOrRestoredAndARerunFinishes) {
  const Start& start = StartOfRestore();
  PowerCutFileSystem disk(ImageOf(start.files));
  std::set<std::size_t> seen;
  int cut_points = 0;
  int states = 0;
  std::uint64_t last_changes = ~std::uint64_t{0};
  std::vector<std::string> broken;
  auto cut = [&](const std::string& where) {
    if (disk.changes() == last_changes) return;
    last_changes = disk.changes();
    ++cut_points;
    std::mt19937_64 random(static_cast<std::uint64_t>(cut_points));
    for (const testing::CutChoice& choice : testing::CutChoices(disk.Pending(), 2, random)) {
      const DiskImage image = disk.AfterCut(choice);
      ++states;
      if (!seen.insert(FingerprintOf(image)).second) continue;
      std::string fault = FaultIn(image.files, true);
      if (fault.empty()) {
        PowerCutFileSystem again(image);
        const RunEnd rerun = RunTool(again, kRestore);
        fault = UnfinishedIn(rerun, again.Current().files);
      }
      if (!fault.empty() && broken.size() < 10) broken.push_back(where + ": " + fault);
    }
  };
  disk.set_observer([&](const testing::PendingOperation& op) {
    cut("before " + std::string(op.type) + " #" + std::to_string(op.index) + " of " + op.name);
  });
  const RunEnd end = RunTool(disk, kRestore);
  disk.set_observer(nullptr);
  cut("after the run");
  ASSERT_EQ(end.exit_code, 0) << end.error;
  std::printf("power cuts over -U: %d operations, %d cut points, %d states, %zu distinct\n",
              disk.operations(), cut_points, states, seen.size());
  EXPECT_GT(cut_points, 10);
  EXPECT_TRUE(broken.empty()) << ::testing::PrintToString(broken);
}

}  // namespace
}  // namespace kv
