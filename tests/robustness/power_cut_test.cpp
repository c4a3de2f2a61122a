// Power cuts at every operation of a run. The tool runs in-process on a game
// directory held by the power-cut layer, which knows what has reached the
// disk; before each operation of the run, and after its last, each of the
// three images a cut there can leave is taken and checked:
//
// - every data file that was there is there, under its name (lost);
// - none is shorter than before the run (or than the run leaves it, for a
//   trimmed file), none empty where it was not, and a file the run made is
//   there whole or not at all (shorter);
// - every record is as before the run or as the run wrote it at some moment,
//   never a mixture (torn);
// - under -K, a data file that differs from what it was has its whole backup
//   beside it, and every backup present is whole (without whole backup);
// - a fault-free rerun on the image, with the same switches, ends as the
//   fault-free run ends and leaves its data files exactly (unrecovered), so
//   that no leftover temporary file stops a later run.
//
// The counts of each are printed per run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/game_files.h"
#include "platform/ascii_case.h"
#include "platform/backup_file_system.h"
#include "platform/errors.h"
#include "robustness/backup_names.h"
#include "robustness/damaged_universe.h"
#include "robustness/text_console.h"
#include "shell/kvmedic.h"
#include "support/fixed_clock.h"
#include "support/power_cut_file_system.h"

namespace kv {
namespace {

using testing::DiskImage;
using testing::FileMap;
using testing::FixedClock;
using testing::InBackupFolder;
using testing::LastPart;
using testing::kPowerCuts;
using testing::PendingOperation;
using testing::PowerCut;
using testing::PowerCutFileSystem;
using testing::PowerCutName;
using testing::TextConsole;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// The layer: what each cut keeps of each kind of change.

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An image as text: "F/" for a folder, "name=bytes" for a file, in order.
std::string Describe(const DiskImage& image) {
  std::string text;
  for (const std::string& folder : image.folders) text += (text.empty() ? "" : " ") + folder + "/";
  for (const auto& [name, bytes] : image.files) {
    text += (text.empty() ? "" : " ") + name + "=" + std::string(bytes.begin(), bytes.end());
  }
  return text;
}

std::unique_ptr<File> Open(PowerCutFileSystem& disk, const std::string& name) {
  std::unique_ptr<File> file;
  EXPECT_EQ(disk.OpenForUpdate(name, &file), kNoError) << name;
  return file;
}

std::unique_ptr<File> Make(PowerCutFileSystem& disk, const std::string& name) {
  std::unique_ptr<File> file;
  EXPECT_EQ(disk.CreateNew(name, &file), kNoError) << name;
  return file;
}

void Write(File& file, const std::string& text) {
  EXPECT_EQ(file.WriteAt(0, BytesOf(text)), kNoError);
}

struct LayerCase {
  const char* name;
  std::function<void(PowerCutFileSystem&)> steps;
  // The image each cut leaves, in the order of kPowerCuts: every unflushed
  // change lost, names kept, data kept.
  const char* after[3];
};

const LayerCase kLayerCases[] = {
    {"an unflushed write",
     [](PowerCutFileSystem& disk) { Write(*Open(disk, "A"), "new"); },
     {"A=old", "A=old", "A=new"}},
    {"a flushed write",
     [](PowerCutFileSystem& disk) {
       auto file = Open(disk, "A");
       Write(*file, "new");
       EXPECT_EQ(file->Sync(), kNoError);
     },
     {"A=new", "A=new", "A=new"}},
    {"a flushed copy renamed over the file, its folder not flushed",
     [](PowerCutFileSystem& disk) {
       auto copy = Make(disk, "T");
       Write(*copy, "new");
       EXPECT_EQ(copy->Sync(), kNoError);
       EXPECT_EQ(copy->Close(), kNoError);
       EXPECT_EQ(disk.Rename("T", "A"), kNoError);
     },
     {"A=old", "A=new", "A=old"}},
    {"an unflushed copy renamed over the file, its folder flushed",
     [](PowerCutFileSystem& disk) {
       auto copy = Make(disk, "T");
       Write(*copy, "new");
       EXPECT_EQ(disk.Rename("T", "A"), kNoError);
       EXPECT_EQ(disk.SyncDirectory(""), kNoError);
     },
     {"A=", "A=", "A=new"}},
    {"a flushed file in a new folder, only that folder flushed",
     [](PowerCutFileSystem& disk) {
       EXPECT_EQ(disk.CreateDirectory("F"), kNoError);
       auto file = Make(disk, "F/X");
       Write(*file, "new");
       EXPECT_EQ(file->Sync(), kNoError);
       EXPECT_EQ(disk.SyncDirectory("F"), kNoError);
     },
     {"A=old", "F/ A=old F/X=new", "A=old"}},
    {"a flushed file in a new folder, both folders flushed",
     [](PowerCutFileSystem& disk) {
       EXPECT_EQ(disk.CreateDirectory("F"), kNoError);
       auto file = Make(disk, "F/X");
       Write(*file, "new");
       EXPECT_EQ(file->Sync(), kNoError);
       EXPECT_EQ(disk.SyncDirectory("F"), kNoError);
       EXPECT_EQ(disk.SyncDirectory(""), kNoError);
     },
     {"F/ A=old F/X=new", "F/ A=old F/X=new", "F/ A=old F/X=new"}},
    {"a remove, its folder not flushed",
     [](PowerCutFileSystem& disk) { EXPECT_EQ(disk.Remove("A"), kNoError); },
     {"A=old", "", "A=old"}},
    {"a handle that keeps its file through a rename",
     [](PowerCutFileSystem& disk) {
       auto file = Open(disk, "A");
       EXPECT_EQ(disk.Rename("A", "B"), kNoError);
       EXPECT_EQ(disk.SyncDirectory(""), kNoError);
       Write(*file, "new");
       EXPECT_EQ(file->Sync(), kNoError);
     },
     {"B=new", "B=new", "B=new"}},
};

TEST(PowerCutLayer, EachCutKeepsOnlyWhatItsFlushesMadeDurable) {
  for (const LayerCase& c : kLayerCases) {
    PowerCutFileSystem disk(DiskImage{{{"A", BytesOf("old")}}, {}});
    c.steps(disk);
    for (std::size_t i = 0; i < std::size(kPowerCuts); ++i) {
      EXPECT_EQ(Describe(disk.AfterCut(kPowerCuts[i])), c.after[i])
          << c.name << ", " << PowerCutName(kPowerCuts[i]);
    }
  }
}

TEST(PowerCutLayer, AnswersAsTheFileSystemSeamPromises) {
  PowerCutFileSystem disk(DiskImage{{{"vessels.dat", BytesOf("v")}, {"A", BytesOf("a")}}, {}});
  Lookup found = disk.Find("VESSELS.DAT");
  EXPECT_TRUE(found.found());
  EXPECT_EQ(found.name, "vessels.dat");
  EXPECT_EQ(disk.Find("B").result, Lookup::Result::kNotThere);
  EXPECT_EQ(disk.Find("A/B").result, Lookup::Result::kCouldNotTell);

  std::unique_ptr<File> file;
  EXPECT_EQ(disk.CreateNew("A", &file), kAccessDenied);  // never replaces
  EXPECT_EQ(disk.RenameNoReplace("vessels.dat", "A"), kAccessDenied);
  EXPECT_EQ(disk.OpenForUpdate("missing", &file), kFileNotFound);
  EXPECT_EQ(disk.CreateNew("missing/X", &file), kFileNotFound);
  EXPECT_EQ(Describe(disk.Current()), "A=a vessels.dat=v");

  // The observer is told before the operation is made.
  std::vector<std::string> seen;
  disk.set_observer([&](const PendingOperation& op) {
    seen.push_back(std::string(op.type) + " " + op.name + ": " + Describe(disk.Current()));
  });
  EXPECT_EQ(disk.Rename("A", "B"), kNoError);
  EXPECT_EQ(seen, std::vector<std::string>{"rename A: A=a vessels.dat=v"});
}

// ---------------------------------------------------------------------------
// Cuts at every operation of the tool's runs.

FileMap TraderFilesMissing() { return testing::WithoutTraderFiles(testing::DamagedFiles()); }

struct CutRun {
  const char* name;
  const char* what;
  std::vector<std::string> arguments;
  FileMap (*universe)();
  bool keeps_backups;
};

void PrintTo(const CutRun& run, std::ostream* out) { *out << run.name; }

const CutRun kCutRuns[] = {
    {"A", "-A on a damaged universe", {"-A"}, testing::DamagedUniverse, false},
    {"B", "-B on grown files", {"-B"}, testing::GrownFiles, false},
    {"FL", "-F -L with both trader files missing", {"-F", "-L"}, TraderFilesMissing, false},
    {"KA", "-K -A on a damaged universe", {"-K", "-A"}, testing::DamagedUniverse, true},
    // No trim flushes the game's directory here before the first change.
    {"KS", "-K -S with no file to trim", {"-K", "-S"}, testing::DamagedFiles, true},
};

struct RunEnd {
  int exit_code = 0;
  std::string error;  // the first line of the error exit
};

RunEnd RunTool(PowerCutFileSystem& disk, const std::vector<std::string>& arguments) {
  TextConsole console;
  FixedClock clock;
  Platform platform{disk, console, clock};
  RunEnd end;
  end.exit_code = RunKvmedic(arguments, platform);
  if (!console.error_lines().empty()) end.error = console.error_lines().front();
  return end;
}

const Bytes* FileIn(const DiskImage& image, const std::string& name) {
  auto it = image.files.find(name);
  return it == image.files.end() ? nullptr : &it->second;
}

bool NamedLikeADataFile(const std::string& path) { return IsDataFileName(LastPart(path)); }

// A fingerprint of an image, so that an image seen before is not run again.
std::size_t FingerprintOf(const DiskImage& image) {
  std::size_t hash = 0;
  auto mix = [&](std::string_view part) {
    hash = hash * 1000003u ^ std::hash<std::string_view>{}(part);
  };
  for (const std::string& folder : image.folders) mix(folder);
  for (const auto& [name, bytes] : image.files) {
    mix(name);
    mix(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  return hash;
}

enum Rule { kLost, kShorter, kTorn, kUnbacked, kUnrecovered, kRuleCount };
const char* const kRuleNames[kRuleCount] = {"lost", "shorter", "torn", "without whole backup",
                                            "unrecovered"};

// One data file of a run: the name the tool finds it by, and its bytes
// before the run and after the fault-free run.
struct DataFile {
  const DataFileSpec* layout;
  std::string name;
  std::optional<Bytes> before;
  std::optional<Bytes> after;
};

class PowerCuts : public ::testing::TestWithParam<CutRun> {
 protected:
  void SetUp() override {
    const CutRun& run = GetParam();
    start_.files = run.universe();
    PowerCutFileSystem clean(start_);
    clean_ = RunTool(clean, run.arguments);
    ASSERT_TRUE(clean_.error.empty()) << clean_.error;
    const DiskImage repaired = clean.Current();
    for (const DataFileSpec* layout : kDataFiles) {
      DataFile file{layout, layout->name, std::nullopt, std::nullopt};
      for (const auto& [name, bytes] : start_.files) {
        if (EqualIgnoringCase(name, layout->name)) {
          file.name = name;
          file.before = bytes;
          break;
        }
      }
      if (const Bytes* bytes = FileIn(repaired, file.name)) file.after = *bytes;
      data_files_.push_back(std::move(file));
    }
    // Every record as it was before the run is a version of it.
    for (const DataFile& file : data_files_) {
      if (!file.before) continue;
      for (std::size_t start = 0; start < file.before->size(); start += file.layout->record_size) {
        versions_.insert(VersionKey(file, start, *file.before));
      }
    }
  }

  // Every image a cut before `op` (or after the run, for a null `op`) leaves.
  void CutAt(PowerCutFileSystem& disk, const PendingOperation* op) {
    KeepWrittenRecords(disk);
    if (op != nullptr && std::string(op->type) == "write") last_write_ = *op;
    ++cut_points_;
    states_ += static_cast<int>(std::size(kPowerCuts));
    if (disk.changes() == last_changes_) return;  // the same images as at the last cut
    last_changes_ = disk.changes();
    for (PowerCut cut : kPowerCuts) {
      DiskImage image = disk.AfterCut(cut);
      if (!fingerprints_.insert(FingerprintOf(image)).second) continue;
      ++distinct_;
      std::string where = (op == nullptr ? std::string("after the run")
                                         : "before " + std::string(op->type) + " #" +
                                               std::to_string(op->index) + " of " +
                                               (op->name.empty() ? "the directory" : op->name)) +
                          ", " + PowerCutName(cut);
      Check(image, where);
    }
  }

  // The records the last write put down whole, under a data file's name or
  // its temporary one: each is a version of the record the run wrote.
  void KeepWrittenRecords(const PowerCutFileSystem& disk) {
    if (!last_write_) return;
    const PendingOperation write = *std::exchange(last_write_, std::nullopt);
    const Bytes* bytes = disk.ContentOf(write.name);
    for (const DataFile& file : data_files_) {
      if (bytes == nullptr || (write.name != file.name && write.name != file.layout->temporary_name)) {
        continue;
      }
      const std::uint64_t size = file.layout->record_size;
      for (std::uint64_t start = (write.offset + size - 1) / size * size;
           start + size <= write.offset + write.size; start += size) {
        versions_.insert(VersionKey(file, start, *bytes));
      }
    }
  }

  // A record of a data file, by where it starts and its bytes.
  std::string VersionKey(const DataFile& file, std::size_t start, const Bytes& bytes) const {
    const std::size_t end = std::min(bytes.size(), start + file.layout->record_size);
    std::string key = file.name + '\0' + std::to_string(start) + '\0';
    key.append(bytes.begin() + static_cast<std::ptrdiff_t>(start),
               bytes.begin() + static_cast<std::ptrdiff_t>(end));
    return key;
  }

  void Check(const DiskImage& image, const std::string& where) {
    for (const DataFile& file : data_files_) {
      const Bytes* now = FileIn(image, file.name);
      if (now == nullptr) {
        if (file.before) Break(kLost, where, file.name + " is gone");
        continue;
      }
      // A file the run made is there whole or not at all.
      std::size_t floor = file.after ? file.after->size() : 0;
      if (file.before) floor = std::min(floor, file.before->size());
      if (now->size() < floor || (now->empty() && !(file.before && file.before->empty()))) {
        Break(kShorter, where, file.name + " is " + std::to_string(now->size()) + " bytes");
      }
      for (std::size_t start = 0; start < now->size(); start += file.layout->record_size) {
        if (versions_.count(VersionKey(file, start, *now)) == 0) {
          Break(kTorn, where,
                "record " + std::to_string(start / file.layout->record_size) + " of " +
                    file.name + " is no version the run wrote");
          break;
        }
      }
    }
    if (GetParam().keeps_backups) CheckBackups(image, where);
    for (const auto& entry : image.files) {
      const std::string& name = entry.first;
      bool temporary = std::any_of(data_files_.begin(), data_files_.end(), [&](const DataFile& f) {
        return EqualIgnoringCase(name, f.layout->temporary_name);
      });
      if (temporary || (InBackupFolder(name) && !NamedLikeADataFile(name))) {
        ++leftovers_;
        break;
      }
    }

    PowerCutFileSystem disk(image);
    const RunEnd rerun = RunTool(disk, GetParam().arguments);
    const DiskImage left = disk.Current();
    bool same = rerun.exit_code == clean_.exit_code;
    for (const DataFile& file : data_files_) {
      const Bytes* bytes = FileIn(left, file.name);
      same = same && (bytes != nullptr) == file.after.has_value() &&
             (bytes == nullptr || *bytes == *file.after);
    }
    if (!same) {
      Break(kUnrecovered, where,
            "the rerun ended with " + std::to_string(rerun.exit_code) + " " + rerun.error +
                " and other data files than the fault-free run");
    }
  }

  // A data file that differs from what it was has its whole backup, and
  // every backup is whole.
  void CheckBackups(const DiskImage& image, const std::string& where) {
    for (const DataFile& file : data_files_) {
      if (!file.before) continue;
      const Bytes* now = FileIn(image, file.name);
      bool backed_up = false;
      for (const auto& [name, bytes] : image.files) {
        if (!InBackupFolder(name) || !EqualIgnoringCase(LastPart(name), file.name)) continue;
        if (bytes == *file.before) {
          backed_up = true;
        } else {
          Break(kUnbacked, where, name + " is not a whole copy of " + file.name);
        }
      }
      if (now != nullptr && *now != *file.before && !backed_up) {
        Break(kUnbacked, where, file.name + " has changed, and its backup is not there");
      }
    }
  }

  void Break(Rule rule, const std::string& where, const std::string& detail) {
    ++broken_[rule];
    ++total_broken_;
    if (examples_.size() < 12) {
      examples_.push_back(std::string(kRuleNames[rule]) + " " + where + ": " + detail);
    }
  }

  void Print() const {
    const CutRun& run = GetParam();
    std::printf("power cuts, %s: %d cut points, %d states (%d distinct, each rerun)", run.what,
                cut_points_, states_, distinct_);
    for (int rule = 0; rule < kRuleCount; ++rule) {
      if (rule == kUnbacked && !run.keeps_backups) continue;
      std::printf(", %s %d", kRuleNames[rule], broken_[rule]);
    }
    std::printf("; %d distinct states hold a leftover temporary file\n", leftovers_);
    std::fflush(stdout);
  }

  DiskImage start_;
  RunEnd clean_;
  std::vector<DataFile> data_files_;
  std::unordered_set<std::string> versions_;  // see VersionKey
  std::optional<PendingOperation> last_write_;
  std::set<std::size_t> fingerprints_;
  std::uint64_t last_changes_ = ~std::uint64_t{0};
  int cut_points_ = 0;
  int states_ = 0;
  int distinct_ = 0;
  int leftovers_ = 0;
  int broken_[kRuleCount] = {};
  int total_broken_ = 0;
  std::vector<std::string> examples_;
};

TEST_P(PowerCuts, EveryCutLeavesWholeFilesAndARerunFinishesTheJob) {
  const CutRun& run = GetParam();
  PowerCutFileSystem disk(start_);
  disk.set_observer([&](const PendingOperation& op) { CutAt(disk, &op); });
  const RunEnd end = RunTool(disk, run.arguments);
  disk.set_observer(nullptr);
  CutAt(disk, nullptr);
  EXPECT_EQ(end.exit_code, clean_.exit_code) << end.error;

  Print();
  EXPECT_GT(cut_points_, 0);
  EXPECT_EQ(total_broken_, 0) << ::testing::PrintToString(examples_);
}

INSTANTIATE_TEST_SUITE_P(EveryRun, PowerCuts, ::testing::ValuesIn(kCutRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
