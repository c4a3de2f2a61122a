// Every operation of a fault-free run, failed in turn in each way a disk can
// fail it. The whole tool runs in-process on a damaged universe held in
// memory; for each file-system operation N of the fault-free run and each
// kind of failure that operation can suffer, a fresh copy of the universe is
// run with the Nth operation failing, and then run again without a fault.
//
// Each faulted run must end the way its failure calls for (through the error
// exit with the failure's number, or the tool's own stop where the tool
// handles that failure itself); leave every data file present, the same file
// as before unless the fault-free run replaces it, and not shorter than the
// smaller of its sizes before and after the fault-free run (a trim shortens a
// grown file); leave no temporary copy or part of a backup, and under -K a
// whole backup of every file it changed; in a run of one pass, leave every
// record either as it was or as the fault-free run left it; and the
// fault-free rerun must leave exactly the files of the fault-free run. The
// counts of faults and of failures of each check are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "platform/ascii_case.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "shell/kvmedic.h"
#include "support/backup_names.h"
#include "support/damaged_universe.h"
#include "support/faulty_file_system.h"
#include "support/fixed_clock.h"
#include "support/memory_file_system.h"
#include "support/text_console.h"

namespace kv {
namespace {

using testing::DamagedUniverse;
using testing::FaultyFileSystem;
using testing::Fault;
using testing::FileMap;
using testing::FixedClock;
using testing::BackupListFaultIn;
using testing::InBackupFolder;
using testing::IsBackupList;
using testing::LastPart;
using testing::kDamagedDataFiles;
using testing::kDamagedShipFileName;
using testing::MemoryFileSystem;
using testing::Operation;
using testing::OpType;
using testing::OpTypeName;
using testing::TextConsole;
using Bytes = std::vector<std::uint8_t>;

// One kind of failure, and the operations it can strike.
struct FailureKind {
  const char* name;
  std::vector<OpType> types;
  int code;
  bool partial;            // half the read or write is done first
  bool sticky;             // every later operation of the type fails too
  bool not_there = false;  // a lookup answers that a name that is there is not
};

// A write that stops halfway on a disk that then refuses every write leaves
// that one record torn: nothing can put it down whole until the disk takes
// writes again. For this kind only, the record check is not made; the rerun
// must still rewrite the record whole.
bool MayTear(const FailureKind& kind) { return kind.partial && kind.sticky; }

// The operations that ask about a name or a handle and change nothing.
const std::vector<OpType> kLookups = {OpType::kFind,        OpType::kIdentity,
                                      OpType::kAttributes,  OpType::kResolveLink,
                                      OpType::kCheckChange, OpType::kFileIdentity,
                                      OpType::kCheckWrite,  OpType::kListFolder};

const FailureKind kFailureKinds[] = {
    {"read error", {OpType::kRead, OpType::kLength}, 100, false, false},
    {"short read", {OpType::kRead}, 100, true, false},
    {"write error", {OpType::kWrite}, 101, false, false},
    {"disk full", {OpType::kWrite}, 101, false, true},
    {"short write", {OpType::kWrite}, 101, true, false},
    {"short write, disk full", {OpType::kWrite}, 101, true, true},
    {"failed truncation", {OpType::kTruncate}, 101, false, false},
    {"access denied at open",
     {OpType::kOpenForUpdate, OpType::kOpenForReading, OpType::kCreateNew,
      OpType::kCreateDirectory, OpType::kHardLink},
     5, false, false},
    {"failed rename", {OpType::kRename, OpType::kRenameNoReplace}, 5, false, false},
    {"failed remove", {OpType::kRemove}, 5, false, false},
    {"failed owner or mode", {OpType::kSetAttributes}, 5, false, false},
    {"failed flush or sync", {OpType::kSync, OpType::kSyncDirectory}, 101, false, false},
    {"failed close", {OpType::kClose}, 101, false, false},
    // The lookups: "is this name there, and which file is it?"
    {"I/O error at lookup", kLookups, 100, false, false},
    {"access denied at lookup", kLookups, 5, false, false},
    {"no free handle at lookup", kLookups, 4, false, false},
    // Find answers "not there"; the others answer "no such file".
    {"not there, yet there",
     {OpType::kFind, OpType::kIdentity, OpType::kAttributes, OpType::kResolveLink,
      OpType::kCheckChange},
     2, false, false, true},
};

bool IsLookup(OpType type) {
  return std::find(kLookups.begin(), kLookups.end(), type) != kLookups.end();
}

bool IsLookup(const FailureKind& kind) {
  return std::all_of(kind.types.begin(), kind.types.end(), [](OpType type) { return IsLookup(type); });
}

// An open of a data file: for update, or for reading in a report-only run.
bool IsOpen(OpType type) { return type == OpType::kOpenForUpdate || type == OpType::kOpenForReading; }

bool Strikes(const FailureKind& kind, OpType type) {
  return std::find(kind.types.begin(), kind.types.end(), type) != kind.types.end();
}


struct SweepCase {
  const char* name;
  std::vector<std::string> arguments;
  bool single_pass;               // its records must each be as before or after
  bool without_vashtari = false;  // VASHTARI.DAT missing, so that -F creates it
  bool keeps_backups = false;     // -K
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

// The log file of the sweep that writes one.
constexpr const char* kLogName = "repair.log";

const SweepCase kSweepCases[] = {
    {"A", {"-A"}, false},
    {"B", {"-B"}, true},
    {"C5", {"-C5"}, true},
    {"D", {"-D"}, true},
    {"E", {"-E"}, true},
    {"P", {"-P"}, true},
    {"S", {"-S"}, true},
    {"T", {"-T"}, true},
    {"N", {"-N"}, true},
    {"F", {"-F"}, true},
    {"FCreating", {"-F"}, true, true},
    {"L", {"-L"}, true},
    {"K", {"-K"}, true, false, true},
    {"KS", {"-K", "-S"}, true, false, true},
    {"KA", {"-K", "-A"}, false, false, true},
    {"OS", {std::string("-O") + kLogName, "-S"}, true},
    {"R", {"-R"}, true},
    {"RA", {"-R", "-A"}, true},  // writes nothing: every record as before
};

bool HasSwitch(const SweepCase& c, char letter) {
  const std::string wanted = {'-', letter};
  return std::any_of(c.arguments.begin(), c.arguments.end(),
                     [&](const std::string& a) { return a.find(wanted) != std::string::npos; });
}

bool RunsSizeCheck(const SweepCase& c) { return HasSwitch(c, 'A') || HasSwitch(c, 'B'); }
bool ReportsOnly(const SweepCase& c) { return HasSwitch(c, 'R'); }

// What one run of the tool left behind.
struct Outcome {
  int exit_code = 0;
  std::string screen;
  std::vector<std::string> error_lines;
  std::vector<Operation> journal;  // kept for the fault-free run only
  int fired_at = -1;  // the index of the operation the fault failed, in the run
};

Outcome RunTool(MemoryFileSystem& disk, const std::vector<std::string>& arguments,
                const Fault& fault, bool keep_journal) {
  FaultyFileSystem files(disk);
  files.set_journalling(keep_journal);
  files.SetFault(fault);
  TextConsole console;
  FixedClock clock;
  Platform platform{files, console, clock};
  Outcome outcome;
  outcome.exit_code = RunKvmedic(arguments, platform);
  outcome.screen = console.text();
  outcome.error_lines = console.error_lines();
  outcome.fired_at = files.fired_at();
  if (keep_journal) outcome.journal = files.journal();
  return outcome;
}

// The data files of a directory by name, without copying them: null for one
// that is not there.
using DataFiles = std::map<std::string, const Bytes*>;

DataFiles DataFilesIn(const FileMap& files) {
  DataFiles data;
  for (const std::string& name : kDamagedDataFiles) {
    auto it = files.find(name);
    data[name] = it == files.end() ? nullptr : &it->second;
  }
  return data;
}

DataFiles DataFilesIn(const MemoryFileSystem& disk) {
  DataFiles data;
  for (const std::string& name : kDamagedDataFiles) data[name] = disk.BytesOf(name);
  return data;
}

// Whether the same files are there, with the same bytes.
bool SameFiles(const DataFiles& a, const DataFiles& b) {
  for (const auto& [name, bytes] : a) {
    const Bytes* other = b.at(name);
    if ((bytes == nullptr) != (other == nullptr) || (bytes != nullptr && *bytes != *other)) {
      return false;
    }
  }
  return true;
}

std::size_t RecordSizeOf(const std::string& name) {
  for (const DataFileLayout* layout : kDataFiles) {
    if (name == layout->name) return layout->record_size;
  }
  return kShipFile.record_size;  // the ship file, found under its other case
}

// Whether the bytes [start, end) of `faulted` are those of `reference` there.
bool SameRange(const Bytes& faulted, const Bytes* reference, std::size_t start,
               std::size_t end) {
  return reference != nullptr && reference->size() >= end &&
         std::equal(faulted.begin() + static_cast<std::ptrdiff_t>(start),
                    faulted.begin() + static_cast<std::ptrdiff_t>(end),
                    reference->begin() + static_cast<std::ptrdiff_t>(start));
}

// The end a failure of operation `index` calls for.
struct ExpectedEnd {
  enum Kind {
    kErrorExit,      // through the error exit, with the failure's number
    kOwnStop,        // the tool's own stop, showing screen_text
    kCarriesOn,      // as the fault-free run ends, with its files
    kTakenAsMissing  // a name taken as missing: an error exit with 2 (a file
                     // to open gone) or 5 (a name to make taken), or the
                     // fault-free end where the name was indeed not there
  } kind;
  std::string screen_text;  // what the tool's own stop shows
};

ExpectedEnd ExpectedEndOf(const SweepCase& c, const std::vector<Operation>& journal,
                          std::size_t index, const FailureKind& kind) {
  const Operation& op = journal[index];
  // The erase of the ship status file ignores every failure of its removal
  // (the operations after its first lookup); that lookup, when it could not
  // tell, ends the run as every lookup does.
  if (op.name == "vslstat.dat") {
    const bool first = std::none_of(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(index),
                                    [](const Operation& o) { return o.name == "vslstat.dat"; });
    if (!first || kind.not_there) return {ExpectedEnd::kCarriesOn, ""};
  }
  // A log that cannot be looked up or opened is reported, and the run goes on
  // without it.
  if (op.name == kLogName && (op.type == OpType::kFind || op.type == OpType::kOpenForUpdate ||
                              op.type == OpType::kCreateNew)) {
    return {ExpectedEnd::kCarriesOn, ""};
  }
  // A log made in the game's directory is given the directory's owner and
  // group where the system tells them and lets them be given; the log works
  // either way.
  if (op.type == OpType::kAttributes || op.type == OpType::kSetAttributes) {
    for (std::size_t back = 1; back <= 3 && back <= index; ++back) {
      const Operation& made = journal[index - back];
      if (made.type == OpType::kCreateNew && made.name == kLogName) {
        return {ExpectedEnd::kCarriesOn, ""};
      }
    }
  }
  // Which file a name or a handle is, is asked only to tell the log from the
  // game's files: a log whose own identity cannot be had is refused, and a
  // game file whose identity cannot be had is none the log can be.
  if (op.type == OpType::kIdentity || op.type == OpType::kFileIdentity) {
    return {ExpectedEnd::kCarriesOn, ""};
  }
  // A report-only run asks where a link leads only to keep one copy of what
  // it wrote per file; when it cannot tell, it keeps it under the name.
  if (ReportsOnly(c) && op.type == OpType::kResolveLink) return {ExpectedEnd::kCarriesOn, ""};
  // What a report-only run asks to foresee a real run's failure (may this
  // file be written, this name be made or replaced) is answered by the
  // foresight: a refusal is told in a line, and the run goes on.
  if (ReportsOnly(c) && (op.type == OpType::kCheckWrite || op.type == OpType::kCheckChange)) {
    return {ExpectedEnd::kCarriesOn, ""};
  }
  // A backup the file system will not make as a second name of the file is
  // made as a copy.
  if (op.type == OpType::kHardLink) return {ExpectedEnd::kCarriesOn, ""};
  // Which backups share their file with a data file is asked of every
  // backup folder; a folder that cannot be listed holds none to separate.
  if (op.type == OpType::kListFolder && op.name.find('/') != std::string::npos) {
    return {ExpectedEnd::kCarriesOn, ""};
  }
  const ExpectedEnd otherwise{kind.not_there ? ExpectedEnd::kTakenAsMissing : ExpectedEnd::kErrorExit,
                              ""};
  // A lookup next to the open of the name it looks up, with only lookups of
  // that name between, is part of that open (finding the name, following a
  // link) and fails as the open would.
  std::size_t open = index;
  auto of_the_name = [&](std::size_t i) {
    return EqualIgnoringCase(journal[i].name, op.name) &&
           (IsOpen(journal[i].type) || IsLookup(journal[i].type));
  };
  if (IsLookup(op.type)) {
    for (std::size_t i = index + 1; i < journal.size() && of_the_name(i); ++i) {
      if (IsOpen(journal[i].type)) {
        open = i;
        break;
      }
    }
    for (std::size_t i = index; open == index && i-- > 0 && of_the_name(i);) {
      if (IsOpen(journal[i].type)) open = i;
    }
  }
  if (!IsOpen(journal[open].type)) return otherwise;
  auto first_open = [&](const std::string& name, std::size_t from) {
    for (std::size_t i = from; i < journal.size(); ++i) {
      if (IsOpen(journal[i].type) && journal[i].name == name) return i;
    }
    return journal.size();
  };
  // Start-up, and the size check, stop the run themselves when they cannot
  // open their file.
  if (open == first_open(kMainFile.name, 0)) {
    return {ExpectedEnd::kOwnStop, "The file KVDATA.DAT is not located in the current subdir"};
  }
  if (RunsSizeCheck(c)) {
    std::size_t ship_open = first_open(kDamagedShipFileName, 0);
    if (open == ship_open) {
      return {ExpectedEnd::kOwnStop, "(VESSELS.DAT) could not"};
    }
    if (open == first_open(kMainFile.name, ship_open)) {
      return {ExpectedEnd::kOwnStop, "(KVDATA.DAT) could not be found."};
    }
  }
  return otherwise;
}

// The checks of every faulted run, with their failure counts.
enum Check { kFired, kEnd, kPresent, kReplaced, kRecords, kLeftover, kBackup, kRerun, kCheckCount };
const char* const kCheckNames[kCheckCount] = {"fired",   "end",      "present", "replaced",
                                              "records", "leftover", "backup",  "rerun"};

// Which file each data file is, by the name it is found under.
using Identities = std::map<std::string, std::optional<FileIdentity>>;

Identities IdentitiesIn(MemoryFileSystem& disk) {
  Identities identities;
  for (const std::string& name : kDamagedDataFiles) {
    FileIdentity identity;
    identities[name] =
        disk.Identity(name, &identity) == kNoError ? std::optional(identity) : std::nullopt;
  }
  return identities;
}

// A file that a run which failed must not leave: the temporary copy of a
// data file, or a file in a backup folder that is neither named as a data
// file nor one of the folder's lists (a backup or a list not yet whole).
std::string LeftoverIn(const FileMap& files) {
  for (const auto& entry : files) {
    const std::string& name = entry.first;
    const bool temporary = std::any_of(std::begin(kDataFiles), std::end(kDataFiles),
                                       [&](const DataFileLayout* layout) {
                                         return EqualIgnoringCase(name, layout->temporary_name);
                                       });
    if (temporary || (InBackupFolder(name) && !IsDataFileName(LastPart(name)) && !IsBackupList(name))) {
      return name;
    }
  }
  return std::string();
}

// Every backup is a whole copy of its original, every data file that
// differs from what it was has one, and every list entry matches its copy.
std::string BackupFaultIn(const FileMap& files, const DataFiles& before, const DataFiles& now) {
  if (std::string fault = BackupListFaultIn(files); !fault.empty()) return fault;
  for (const auto& [name, original] : before) {
    if (original == nullptr) continue;
    bool backed_up = false;
    for (const auto& [path, bytes] : files) {
      if (!InBackupFolder(path) || !EqualIgnoringCase(LastPart(path), name)) continue;
      if (bytes != *original) return path + " is not a whole copy of " + name;
      backed_up = true;
    }
    if (!backed_up && (now.at(name) == nullptr || *now.at(name) != *original)) {
      return name + " has changed without its backup";
    }
  }
  return std::string();
}

struct Tally {
  int faults = 0;
  int failures[kCheckCount] = {};
};

class FaultSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void Fail(Check check, const FailureKind& kind, const Operation& op, std::size_t index,
            const std::string& detail) {
    ++tallies_[kind.name].failures[check];
    ++total_failures_;
    if (examples_.size() < 12) {
      examples_.push_back(std::string(kCheckNames[check]) + ": " + kind.name + " on " +
                          OpTypeName(op.type) + " #" + std::to_string(index) + " of " +
                          (op.name.empty() ? "the directory" : op.name) + " at " +
                          std::to_string(op.offset) + ": " + detail);
    }
  }

  void Print(const SweepCase& c, std::size_t operations) {
    int faults = 0;
    int lookup_faults = 0;
    for (const FailureKind& kind : kFailureKinds) {
      faults += tallies_[kind.name].faults;
      if (IsLookup(kind)) lookup_faults += tallies_[kind.name].faults;
    }
    std::string arguments;
    for (const std::string& argument : c.arguments) arguments += " " + argument;
    std::printf("fault sweep%s%s: %zu operations, %d faults injected (%d at lookups)\n",
                arguments.c_str(), c.without_vashtari ? " (VASHTARI.DAT missing)" : "",
                operations, faults, lookup_faults);
    std::printf("  %-24s %7s", "failure", "faults");
    for (const char* check : kCheckNames) std::printf(" %8s", check);
    std::printf("\n");
    for (const FailureKind& kind : kFailureKinds) {
      const Tally& tally = tallies_[kind.name];
      std::printf("  %-24s %7d", kind.name, tally.faults);
      for (int check = 0; check < kCheckCount; ++check) {
        if ((check == kRecords && (!c.single_pass || MayTear(kind))) ||
            (check == kBackup && !c.keeps_backups)) {
          std::printf(" %8s", "-");
        } else {
          std::printf(" %8d", tally.failures[check]);
        }
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }

  std::map<std::string, Tally> tallies_;
  std::vector<std::string> examples_;
  int total_failures_ = 0;
};

TEST_P(FaultSweep, EveryFailureEndsCleanlyAndARerunFinishesTheJob) {
  const SweepCase& c = GetParam();
  FileMap universe = DamagedUniverse();
  if (c.without_vashtari) universe.erase(kVashtariFile.name);
  const DataFiles before = DataFilesIn(universe);

  MemoryFileSystem disk(universe);
  const Outcome clean = RunTool(disk, c.arguments, Fault{}, true);
  const FileMap repaired = disk.Files();
  const DataFiles after = DataFilesIn(repaired);
  ASSERT_TRUE(clean.error_lines.empty()) << clean.error_lines.front();
  ASSERT_EQ(LeftoverIn(repaired), "");
  if (c.keeps_backups) {
    ASSERT_EQ(BackupFaultIn(repaired, before, after), "");
  }
  // The files the fault-free run puts a new file in the place of (a trim, a
  // file made): only those may be other files after a faulted run.
  disk.Load(universe);
  const Identities loaded = IdentitiesIn(disk);
  RunTool(disk, c.arguments, Fault{}, false);
  const Identities replaced = IdentitiesIn(disk);

  // Every operation, under the sanitizers too: with reads made ahead and
  // writes gathered, a run is a few hundred operations.
  std::map<OpType, int> seen;  // operations of each type so far
  for (std::size_t index = 0; index < clean.journal.size(); ++index) {
    const Operation& op = clean.journal[index];
    const int nth = ++seen[op.type];
    for (const FailureKind& kind : kFailureKinds) {
      if (!Strikes(kind, op.type)) continue;
      ++tallies_[kind.name].faults;
      const ExpectedEnd expected = ExpectedEndOf(c, clean.journal, index, kind);

      disk.Load(universe);
      const Identities were = IdentitiesIn(disk);
      const Outcome faulted = RunTool(
          disk, c.arguments,
          Fault{op.type, nth, kind.code, kind.partial, kind.sticky, kind.not_there}, false);
      const DataFiles left = DataFilesIn(disk);
      const FileMap left_files = disk.Files();
      if (faulted.fired_at != static_cast<int>(index)) {
        Fail(kFired, kind, op, index, "the run took another course before the fault");
      }

      // The end the failure calls for. Its last error line names the file the
      // fault struck, after an error exit and after an own stop alike (but a
      // name taken as missing).
      std::string end_error;
      // Windows writes the path with backslashes.
      std::string shown_name = op.name;
#ifdef _WIN32
      std::replace(shown_name.begin(), shown_name.end(), '/', '\\');
#endif
      const bool names_file =
          !faulted.error_lines.empty() && faulted.error_lines.back().rfind("While ", 0) == 0 &&
          faulted.error_lines.back().find(shown_name) != std::string::npos;
      switch (expected.kind) {
        case ExpectedEnd::kErrorExit: {
          std::string line =
              "KVMedic has ended in error, the errorcode is " + std::to_string(kind.code);
          if (faulted.exit_code != kind.code || faulted.error_lines.empty() ||
              faulted.error_lines.front() != line) {
            end_error = "exit " + std::to_string(faulted.exit_code) + ", expected " +
                        std::to_string(kind.code);
          } else if (!names_file) {
            end_error = "the last error line \"" + faulted.error_lines.back() +
                        "\" does not name " + op.name;
          }
          break;
        }
        case ExpectedEnd::kOwnStop: {
          // A name that is "not there" is a missing file, which the stop's
          // own lines tell of: no error line. The stop ends with the failed
          // open's number, and a report-only run claims no count of mends.
          const int stop_code = kind.not_there ? static_cast<int>(kFileNotFound) : kind.code;
          if (faulted.exit_code != stop_code ||
              faulted.screen.find("Mends found") != std::string::npos ||
              (kind.not_there ? !faulted.error_lines.empty()
                              : faulted.error_lines.size() != 1 || !names_file) ||
              faulted.screen.find(expected.screen_text) == std::string::npos) {
            end_error = "exit " + std::to_string(faulted.exit_code) +
                        ", expected the stop showing \"" + expected.screen_text + "\"" +
                        (faulted.error_lines.empty() ? "" : ", not " + faulted.error_lines.front());
          }
          break;
        }
        case ExpectedEnd::kCarriesOn:
          if (faulted.exit_code != clean.exit_code || !SameFiles(left, after)) {
            end_error = "exit " + std::to_string(faulted.exit_code) +
                        ", expected the fault-free run's end";
          }
          break;
        case ExpectedEnd::kTakenAsMissing: {
          const bool error_exit =
              (faulted.exit_code == kFileNotFound || faulted.exit_code == kAccessDenied) &&
              !faulted.error_lines.empty() &&
              faulted.error_lines.front() == "KVMedic has ended in error, the errorcode is " +
                                                 std::to_string(faulted.exit_code);
          if (!error_exit && (faulted.exit_code != clean.exit_code || !SameFiles(left, after))) {
            end_error = "exit " + std::to_string(faulted.exit_code) +
                        ", expected 2, 5 or the fault-free run's end";
          }
          break;
        }
      }
      if (!end_error.empty()) Fail(kEnd, kind, op, index, end_error);

      // Every data file there, and not shorter than before and after.
      for (const auto& [name, was] : before) {
        if (was == nullptr) continue;
        const Bytes* now = left.at(name);
        std::size_t floor = was->size();
        if (after.at(name) != nullptr) floor = std::min(floor, after.at(name)->size());
        if (now == nullptr || now->size() < floor) {
          Fail(kPresent, kind, op, index,
               name + (now ? " shrank to " + std::to_string(now->size()) : " is gone"));
        }
      }

      // Every data file the same file as before, but those the fault-free run
      // replaces.
      const Identities now = IdentitiesIn(disk);
      for (const auto& [name, identity] : were) {
        if (identity && now.at(name) != identity && replaced.at(name) == loaded.at(name)) {
          Fail(kReplaced, kind, op, index, name + " is another file than before");
        }
      }

      // No temporary copy or part of a backup left behind; every backup
      // whole, and every changed file backed up.
      if (std::string leftover = LeftoverIn(left_files); !leftover.empty()) {
        Fail(kLeftover, kind, op, index, leftover + " is left");
      }
      if (c.keeps_backups) {
        if (std::string fault = BackupFaultIn(left_files, before, left); !fault.empty()) {
          Fail(kBackup, kind, op, index, fault);
        }
      }

      // In a run of one pass, no record torn or foreign.
      if (c.single_pass && !MayTear(kind)) {
        for (const auto& [name, now] : left) {
          if (now == nullptr) continue;
          const std::size_t size = RecordSizeOf(name);
          for (std::size_t start = 0; start < now->size(); start += size) {
            std::size_t end = std::min(now->size(), start + size);
            if (!SameRange(*now, before.at(name), start, end) &&
                !SameRange(*now, after.at(name), start, end)) {
              Fail(kRecords, kind, op, index,
                   "record " + std::to_string(start / size) + " of " + name +
                       " is neither as before nor as after");
              break;
            }
          }
        }
      }

      // A fault-free rerun finishes the job.
      const Outcome rerun = RunTool(disk, c.arguments, Fault{}, false);
      if (rerun.exit_code != clean.exit_code || !SameFiles(DataFilesIn(disk), after)) {
        Fail(kRerun, kind, op, index,
             "the rerun ended with " + std::to_string(rerun.exit_code) +
                 (rerun.error_lines.empty() ? "" : " (" + rerun.error_lines.front() + ")") +
                 " and other files than the fault-free run");
      }
    }
  }

  Print(c, clean.journal.size());
  EXPECT_EQ(total_failures_, 0) << ::testing::PrintToString(examples_);
}

INSTANTIATE_TEST_SUITE_P(EverySwitch, FaultSweep, ::testing::ValuesIn(kSweepCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
