// Power cuts at every operation of a run. The tool runs in-process on a game
// directory held by the power-cut layer, which knows what has reached the
// disk; before each operation of the run, and after its last, the states a
// cut there can leave (whole sectors of the unflushed writes in any subset, a
// prefix of each folder's unflushed name changes) are taken and each is
// checked:
//
// - every data file that was there is there, under its name (lost);
// - none is shorter than before the run (or than the run leaves it, for a
//   trimmed file), none empty where it was not, and a file the run made is
//   there whole or not at all (shorter);
// - every record equals a version that its file held at some moment of the
//   run, never a mixture of two (torn);
// - under -K, a data file that differs from what it was has its whole backup
//   beside it, and every backup present is whole (without whole backup);
// - a fault-free rerun on the state, with the same switches, ends as the
//   fault-free run ends and leaves its data files exactly (unrecovered), so
//   that no leftover temporary file stops a later run;
// - after the run's last flush, the state is exactly what the finished run
//   left (not final): a rerun that mends it again is not enough there;
// - after the log's flush, the log holds what it held then (log lost).
//
// The counts of each are printed per run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/game_files.h"
#include "platform/ascii_case.h"
#include "platform/errors.h"
#include "safeguards/backups.h"
#include "shell/kvmedic.h"
#include "support/backup_names.h"
#include "support/damaged_universe.h"
#include "support/fixed_clock.h"
#include "support/power_cut_file_system.h"
#include "support/text_console.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KVMEDIC_POWER_CUT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KVMEDIC_POWER_CUT_SANITIZED 1
#endif

namespace kv {
namespace {

using testing::CutChoice;
using testing::CutChoices;
using testing::DiskImage;
using testing::FileMap;
using testing::FixedClock;
using testing::BackupListFaultIn;
using testing::InBackupFolder;
using testing::IsBackupList;
using testing::LastPart;
using testing::PendingOperation;
using testing::PowerCutFileSystem;
using testing::TextConsole;
using testing::Unflushed;
using Bytes = std::vector<std::uint8_t>;

// The random subsets of the unflushed sectors taken at each cut point: a few
// hundred, fewer in the much slower sanitizer build. KVMEDIC_POWER_CUT_SUBSETS
// sets another count for a longer hunt.
int RandomSubsets() {
  if (const char* text = std::getenv("KVMEDIC_POWER_CUT_SUBSETS")) return std::atoi(text);
#ifdef KVMEDIC_POWER_CUT_SANITIZED
  return 40;
#else
  return 300;
#endif
}

// ---------------------------------------------------------------------------
// The layer: what a cut keeps of each kind of change.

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

void Write(File& file, const std::string& text, std::uint64_t offset = 0) {
  EXPECT_EQ(file.WriteAt(offset, BytesOf(text)), kNoError);
}

// A whole-file state: every unflushed sector kept (`data`) or lost, and
// every folder's unflushed name changes kept (`names`) or lost. Both kept is
// what the run sees.
CutChoice Whole(const Unflushed& unflushed, bool data, bool names) {
  return {std::vector<bool>(unflushed.sectors.size(), data),
          names ? unflushed.name_changes
                : std::vector<std::size_t>(unflushed.name_changes.size(), 0)};
}

// Every state a cut now leaves, described, each once.
std::set<std::string> EveryState(const PowerCutFileSystem& disk) {
  std::mt19937_64 random(1);
  std::set<std::string> states;
  for (const CutChoice& choice : CutChoices(disk.Pending(), 100, random)) {
    states.insert(Describe(disk.AfterCut(choice)));
  }
  return states;
}

struct LayerCase {
  const char* name;
  std::function<void(PowerCutFileSystem&)> steps;
  // The image of each whole-file state: every unflushed change lost, names
  // kept, data kept.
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
    {"an unflushed truncation",
     [](PowerCutFileSystem& disk) { EXPECT_EQ(Open(disk, "A")->Truncate(1), kNoError); },
     {"A=old", "A=old", "A=o"}},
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

TEST(PowerCutLayer, TheWholeFileStatesKeepOnlyWhatTheFlushesMadeDurable) {
  for (const LayerCase& c : kLayerCases) {
    PowerCutFileSystem disk(DiskImage{{{"A", BytesOf("old")}}, {}});
    c.steps(disk);
    const Unflushed unflushed = disk.Pending();
    const CutChoice whole[] = {Whole(unflushed, false, false), Whole(unflushed, false, true),
                               Whole(unflushed, true, false)};
    for (std::size_t i = 0; i < std::size(whole); ++i) {
      EXPECT_EQ(Describe(disk.AfterCut(whole[i])), c.after[i]) << c.name << ", state " << i;
    }
    EXPECT_EQ(Describe(disk.AfterCut(Whole(unflushed, true, true))), Describe(disk.Current()))
        << c.name;
  }
}

struct StatesCase {
  const char* name;
  std::function<void(PowerCutFileSystem&)> steps;
  std::set<std::string> states;  // every state a cut leaves, and no other
};

// "A" holds 1024 bytes: "a" in its first sector, "b" in its second.
std::string TwoSectors(char first, char second) {
  return "A=" + std::string(512, first) + std::string(512, second);
}

const StatesCase kStatesCases[] = {
    {"a write across a sector boundary reaches the disk per sector, in any subset",
     [](PowerCutFileSystem& disk) {
       Write(*Open(disk, "A"), std::string(2, 'y') + std::string(2, 'z'), 510);
     },
     {TwoSectors('a', 'b'), "A=" + std::string(510, 'a') + "yy" + std::string(512, 'b'),
      "A=" + std::string(512, 'a') + "zz" + std::string(510, 'b'),
      "A=" + std::string(510, 'a') + "yyzz" + std::string(510, 'b')}},
    {"two writes of one sector: the later, the earlier, both or neither",
     [](PowerCutFileSystem& disk) {
       auto file = Open(disk, "A");
       Write(*file, "x", 0);
       Write(*file, "y", 1);
     },
     {TwoSectors('a', 'b'), "A=x" + std::string(511, 'a') + std::string(512, 'b'),
      "A=ay" + std::string(510, 'a') + std::string(512, 'b'),
      "A=xy" + std::string(510, 'a') + std::string(512, 'b')}},
    {"a write past the end may leave a hole of zeros where its first sector is lost",
     [](PowerCutFileSystem& disk) {
       Write(*Open(disk, "A"), std::string(513, 'n'), 1024);
     },
     {TwoSectors('a', 'b'), TwoSectors('a', 'b') + std::string(512, 'n'),
      TwoSectors('a', 'b') + std::string(512, '\0') + "n",
      TwoSectors('a', 'b') + std::string(513, 'n')}},
    {"a folder keeps a prefix of its name changes, never a later one alone",
     [](PowerCutFileSystem& disk) {
       for (const char* name : {"X", "Y"}) {
         auto file = Make(disk, name);
         EXPECT_EQ(file->Sync(), kNoError);
       }
     },
     {TwoSectors('a', 'b'), TwoSectors('a', 'b') + " X=", TwoSectors('a', 'b') + " X= Y="}},
    {"a rename within a folder is one change: the file is under one name or the other",
     [](PowerCutFileSystem& disk) { EXPECT_EQ(disk.Rename("A", "B"), kNoError); },
     {TwoSectors('a', 'b'), "B=" + TwoSectors('a', 'b').substr(2)}},
    {"a rename between folders is a change of each: under both names, or none",
     [](PowerCutFileSystem& disk) {
       EXPECT_EQ(disk.CreateDirectory("F"), kNoError);
       EXPECT_EQ(disk.SyncDirectory(""), kNoError);
       EXPECT_EQ(disk.Rename("A", "F/A"), kNoError);
     },
     {"F/ " + TwoSectors('a', 'b'), "F/", "F/ " + TwoSectors('a', 'b') + " F/" + TwoSectors('a', 'b'),
      "F/ F/" + TwoSectors('a', 'b')}},
};

TEST(PowerCutLayer, ACutLeavesWholeSectorsInAnySubsetAndAPrefixOfEachFoldersNames) {
  for (const StatesCase& c : kStatesCases) {
    PowerCutFileSystem disk(
        DiskImage{{{"A", BytesOf(std::string(512, 'a') + std::string(512, 'b'))}}, {}});
    c.steps(disk);
    EXPECT_EQ(EveryState(disk), c.states) << c.name;
  }
}

TEST(PowerCutLayer, TheChoicesHoldEveryPrefixOfTheSectorsAndRepeatForOneSeed) {
  PowerCutFileSystem disk(DiskImage{{{"A", Bytes(4096, 'a')}}, {}});
  Write(*Open(disk, "A"), std::string(4096, 'n'));  // eight sectors
  const Unflushed unflushed = disk.Pending();
  ASSERT_EQ(unflushed.sectors.size(), 8u);
  std::mt19937_64 first(7);
  std::mt19937_64 second(7);
  const std::vector<CutChoice> choices = CutChoices(unflushed, 50, first);
  EXPECT_EQ(choices, CutChoices(unflushed, 50, second));
  for (std::size_t count = 0; count <= 8; ++count) {
    std::vector<bool> prefix(8, false);
    std::fill_n(prefix.begin(), count, true);
    EXPECT_NE(std::find(choices.begin(), choices.end(), CutChoice{prefix, {}}), choices.end())
        << count << " sectors";
  }
  // Beyond the 9 prefixes and the 2 whole states they hold, the random ones.
  EXPECT_GT(choices.size(), 9u + 20u);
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

constexpr const char* kLogName = "powercut.log";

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
    {"A", "-A on a damaged universe", {"-A", std::string("-O") + kLogName},
     testing::DamagedUniverse, false},
    {"B", "-B on grown files", {"-B"}, testing::GrownFiles, false},
    {"FL", "-F -L with both trader files missing", {"-F", "-L"}, TraderFilesMissing, false},
    {"KA", "-K -A on a damaged universe", {"-K", "-A", std::string("-O") + kLogName},
     testing::DamagedUniverse, true},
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

std::size_t HashOf(std::size_t seed, std::string_view part) {
  return seed * 1000003u ^ std::hash<std::string_view>{}(part);
}

std::string_view ViewOf(const Bytes& bytes, std::size_t start = 0,
                        std::size_t size = std::string_view::npos) {
  const std::size_t end = std::min(bytes.size(), size == std::string_view::npos ? bytes.size()
                                                                                : start + size);
  return std::string_view(reinterpret_cast<const char*>(bytes.data()) + start, end - start);
}

// A fingerprint of an image, so that an image seen before is not run again.
std::size_t FingerprintOf(const DiskImage& image) {
  std::size_t hash = 0;
  for (const std::string& folder : image.folders) hash = HashOf(hash, folder);
  for (const auto& [name, bytes] : image.files) {
    hash = HashOf(HashOf(hash, name), ViewOf(bytes));
  }
  return hash;
}

enum Rule {
  kLost,
  kShorter,
  kTorn,
  kUnbacked,
  kUnrecovered,
  kNotFinal,
  kLogLost,
  kRuleCount
};
const char* const kRuleNames[kRuleCount] = {"lost",        "shorter",   "torn",
                                            "without whole backup", "unrecovered",
                                            "not final",   "log lost"};

// One data file of a run: the name the tool finds it by, and its bytes
// before the run and after the fault-free run.
struct DataFile {
  const DataFileLayout* layout;
  std::string name;
  std::optional<Bytes> before;
  std::optional<Bytes> after;
};

// The states of one cut point: its operation, and the fingerprints of the
// states it leaves.
struct CutPoint {
  int index;  // of the operation the cut comes before; past the last after the run
  std::string where;
  std::vector<std::size_t> states;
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
    for (const DataFileLayout* layout : kDataFiles) {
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
    for (const DataFile& file : data_files_) {
      if (file.before) KeepVersions(file, *file.before);
    }
  }

  // Every state a cut before `op` (or after the run, for a null `op`) leaves.
  void CutAt(PowerCutFileSystem& disk, const PendingOperation* op) {
    ++cut_points_;
    const std::string type = op == nullptr ? "" : op->type;
    std::string where = op == nullptr ? std::string("after the run")
                                      : "before " + type + " #" + std::to_string(op->index) +
                                            " of " + (op->name.empty() ? "the directory" : op->name);
    if (disk.changes() == last_changes_) {
      // The same states as at the last cut point.
      states_ += static_cast<int>(cut_points_list_.back().states.size());
      cut_points_list_.push_back({op == nullptr ? disk.operations() : op->index, where,
                                  cut_points_list_.back().states});
    } else {
      last_changes_ = disk.changes();
      // Whatever a data file holds now is a version of its records.
      for (const DataFile& file : data_files_) {
        if (const Bytes* bytes = disk.ContentOf(file.name)) KeepVersions(file, *bytes);
      }
      CutPoint point{op == nullptr ? disk.operations() : op->index, where, {}};
      const Unflushed unflushed = disk.Pending();
      std::mt19937_64 random(seed_ + static_cast<std::uint64_t>(point.index));
      const std::vector<CutChoice> choices = CutChoices(unflushed, random_subsets_, random);
      for (std::size_t c = 0; c < choices.size(); ++c) {
        const DiskImage image = disk.AfterCut(choices[c]);
        // Keeping every change is what the run sees: the layer journals
        // every change that the seam's calls make.
        if (c == 0) {
          EXPECT_TRUE(image == disk.Current()) << "the layer lost a change " << where;
        }
        const std::size_t fingerprint = FingerprintOf(image);
        ++states_;
        point.states.push_back(fingerprint);
        BeginState();
        CheckLog(image, where);
        if (fingerprints_.insert(fingerprint).second) {
          ++distinct_;
          Check(image, where + " (state " + std::to_string(c) + ", seed " +
                           std::to_string(seed_ + static_cast<std::uint64_t>(point.index)) + ")");
        }
        EndState();
      }
      std::sort(point.states.begin(), point.states.end());
      point.states.erase(std::unique(point.states.begin(), point.states.end()),
                         point.states.end());
      cut_points_list_.push_back(std::move(point));
    }
    // What a flush makes durable holds for the cuts after it.
    if (type == "sync" || type == "sync folder") last_flush_ = op->index;
    if (type == "sync" && op->name == kLogName) {
      if (const Bytes* log = disk.ContentOf(kLogName)) log_flushed_ = *log;
    }
  }

  // The records of `bytes` as versions of `file`'s records.
  void KeepVersions(const DataFile& file, const Bytes& bytes) {
    for (std::size_t start = 0; start < bytes.size(); start += file.layout->record_size) {
      versions_.insert(VersionKey(file, start, bytes));
    }
  }

  // A record of a data file, by where it starts and its bytes.
  std::size_t VersionKey(const DataFile& file, std::size_t start, const Bytes& bytes) const {
    return HashOf(HashOf(HashOf(0, file.name), std::to_string(start)),
                  ViewOf(bytes, start, file.layout->record_size));
  }

  // After the log's flush, a cut leaves the log as it was then or longer;
  // the log may be gone only while no data file has changed.
  void CheckLog(const DiskImage& image, const std::string& where) {
    if (!log_flushed_) return;
    const Bytes* log = FileIn(image, kLogName);
    if (log == nullptr) {
      for (const DataFile& file : data_files_) {
        const Bytes* now = FileIn(image, file.name);
        if (now != nullptr && (!file.before || *now != *file.before)) {
          Break(kLogLost, where, "the log is gone, and " + file.name + " has changed");
          return;
        }
      }
      return;
    }
    if (log->size() < log_flushed_->size() ||
        !std::equal(log_flushed_->begin(), log_flushed_->end(), log->begin())) {
      Break(kLogLost, where, "the log lost lines it held when flushed");
    }
  }

  void Check(const DiskImage& image, const std::string& where) {
    for (const DataFile& file : data_files_) {
      const Bytes* now = FileIn(image, file.name);
      if (now == nullptr) {
        if (file.before) Break(kLost, where, file.name + " is gone");
        continue;
      }
      // None shorter than before and after the run, none empty where it was
      // not: a file the run made is there whole or not at all.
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
      if (temporary || (InBackupFolder(name) && !NamedLikeADataFile(name) && !IsBackupList(name))) {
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
    if (std::string fault = BackupListFaultIn(image.files); !fault.empty()) {
      Break(kUnbacked, where, fault);
    }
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

  // Every state of a cut point after the last flush is what the finished run
  // left.
  void CheckAfterTheLastFlush(const DiskImage& finished) {
    const std::size_t final_state = FingerprintOf(finished);
    for (const CutPoint& point : cut_points_list_) {
      if (point.index <= last_flush_) continue;
      for (std::size_t state : point.states) {
        if (state == final_state) continue;
        BeginState();
        Break(kNotFinal, point.where, "a state differs from what the finished run left");
        EndState();
      }
    }
  }

  // The rules a state breaks are counted once for the state.
  void BeginState() { state_broken_.fill(false); }
  void EndState() {
    for (int rule = 0; rule < kRuleCount; ++rule) {
      if (state_broken_[rule]) ++broken_[rule];
    }
  }

  void Break(Rule rule, const std::string& where, const std::string& detail) {
    state_broken_[rule] = true;
    if (examples_.size() < 12) {
      examples_.push_back(std::string(kRuleNames[rule]) + " " + where + ": " + detail);
    }
  }

  // The states that break a rule.
  int TotalBroken() const {
    int total = 0;
    for (int count : broken_) total += count;
    return total;
  }

  void Print() const {
    const CutRun& run = GetParam();
    std::printf("power cuts, %s: %d cut points, %d states (%d distinct, each rerun; %d random "
                "subsets a cut point)",
                run.what, cut_points_, states_, distinct_, random_subsets_);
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
  std::unordered_set<std::size_t> versions_;  // see VersionKey
  std::unordered_set<std::size_t> fingerprints_;
  std::vector<CutPoint> cut_points_list_;
  std::uint64_t last_changes_ = ~std::uint64_t{0};
  int last_flush_ = -1;
  std::optional<Bytes> log_flushed_;
  const int random_subsets_ = RandomSubsets();
  const std::uint64_t seed_ = std::hash<std::string>{}(GetParam().name);
  int cut_points_ = 0;
  int states_ = 0;
  int distinct_ = 0;
  int leftovers_ = 0;
  int broken_[kRuleCount] = {};  // states that break each rule
  std::array<bool, kRuleCount> state_broken_ = {};
  std::vector<std::string> examples_;
};

TEST_P(PowerCuts, EveryCutLeavesWholeRecordsAndARerunFinishesTheJob) {
  const CutRun& run = GetParam();
  PowerCutFileSystem disk(start_);
  disk.set_observer([&](const PendingOperation& op) { CutAt(disk, &op); });
  const RunEnd end = RunTool(disk, run.arguments);
  disk.set_observer(nullptr);
  CutAt(disk, nullptr);
  EXPECT_EQ(end.exit_code, clean_.exit_code) << end.error;
  CheckAfterTheLastFlush(disk.Current());

  Print();
  EXPECT_GT(cut_points_, 0);
  EXPECT_EQ(TotalBroken(), 0) << ::testing::PrintToString(examples_);
}

INSTANTIATE_TEST_SUITE_P(EveryRun, PowerCuts, ::testing::ValuesIn(kCutRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
