// -R is a real run that writes nothing: over many damaged game directories,
// a -R run shows line for line what the same run without -R shows and ends
// with the same error number, or, where the real run ends normally, with its
// closing lines and 0 or 1. Where the real run fails for want of write
// access (a folder that takes no new name, a read-only file, a stale
// temporary name it may not remove), the report-only run, which only reads,
// finishes its check and says where the real run would fail.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "output/log.h"
#include "output/screen.h"
#include "passes/pass_context.h"
#include "passes/passes.h"
#include "platform/ascii_case.h"
#include "platform/file_operations.h"
#include "platform/errors.h"
#include "platform/file_system_wrapper.h"
#include "safeguards/report_only.h"
#include "support/faulty_file_system.h"
#include "sample/universe.h"
#include "shell/kvmedic.h"
#include "support/fixed_clock.h"
#include "support/game_dir.h"
#include "support/native_file_system.h"
#include "support/process_run.h"
#include "support/recording_console.h"
#include "support/status_testing.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;

constexpr DayNumber kToday = 13215;  // of the test clock's date, 7 March 2024
constexpr const char* kReportOnlyLine = "LOG-> Report only: no file was changed.";
constexpr const char* kForeseenStart = "LOG-> Report only: a real run would fail with error ";

// A game directory that takes no new name, no removal and no rename, as one
// the runner may not write to; its files can still be updated in place.
class LockedFolder : public FileSystemWrapper {
 public:
  explicit LockedFolder(FileSystem& base) : FileSystemWrapper(base) {}
  // Its refusals carry no system's words.
  Status CreateNew(const std::string& name, std::unique_ptr<File>*) override {
    return testing::Outcome(kAccessDenied, kCreating, name);
  }
  // As the system answers: a name that is not there is not found before the
  // folder refuses its removal.
  Status Remove(const std::string& name) override {
    return testing::Outcome(base_.Find(name).found() ? kAccessDenied : kFileNotFound, kRemoving,
                            name);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    return testing::Outcome(kAccessDenied, kRenaming, from, to);
  }
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return testing::Outcome(kAccessDenied, kRenaming, from, to);
  }
  Status CreateDirectory(const std::string& name) override {
    return testing::Outcome(kAccessDenied, kCreating, name);
  }
  Status RemoveDirectory(const std::string& name) override {
    return testing::Outcome(kAccessDenied, kRemoving, name);
  }
  Status CheckChange(const std::string&) override { return Status(kAccessDenied, std::string()); }
};

// How a game directory differs from the sample universe's files.
struct Shape {
  sample::DamageOptions damage;
  bool lower_case = false;         // every data file's name in lower case
  bool stale_temporaries = false;  // the temporary names an earlier run left
  bool stale_folders = false;      // folders under the temporary names
  const char* read_only = nullptr; // a data file with no write bit
  bool locked = false;             // the folder takes no new name
};

std::string Describe(const Shape& shape) {
  std::ostringstream out;
  const char* kinds[] = {"sound", "grown", "short", "missing"};
  const auto& d = shape.damage;
  out << "seed " << d.seed << ", " << d.percent << "% damaged, files "
      << kinds[static_cast<int>(d.main_file)] << "/" << kinds[static_cast<int>(d.ship_file)] << "/"
      << kinds[static_cast<int>(d.vashtari_file)] << "/" << kinds[static_cast<int>(d.xenos_file)]
      << (shape.lower_case ? ", lower case" : "") << (shape.stale_temporaries ? ", stale temporaries" : "")
      << (shape.stale_folders ? ", folders at the temporary names" : "")
      << (shape.read_only ? std::string(", read-only ") + shape.read_only : "")
      << (shape.locked ? ", locked folder" : "");
  return out.str();
}

std::string Lower(std::string name) {
  for (char& c : name) c = AsciiLower(c);
  return name;
}

// The files of `shape`, written into `dir`.
void WriteShape(const Shape& shape, GameDir& dir) {
  sample::Universe universe = sample::MakeSoundUniverse(shape.damage.seed, kToday);
  sample::Damage(universe, shape.damage);
  ASSERT_TRUE(sample::WriteUniverse(universe, dir.path()));
  for (const DataFileLayout* layout : kDataFiles) {
    std::string name = layout->name;
    if (shape.lower_case && dir.Exists(name)) {
      fs::rename(dir.PathOf(name), dir.PathOf(Lower(name)));
      name = Lower(name);
    }
    if (shape.stale_temporaries) dir.WriteFile(layout->temporary_name, Bytes(100, 0x5A));
    if (shape.stale_folders) fs::create_directory(dir.PathOf(layout->temporary_name));
    if (shape.read_only != nullptr && std::string(shape.read_only) == layout->name &&
        dir.Exists(name)) {
      fs::permissions(dir.PathOf(name), fs::perms::owner_write | fs::perms::group_write |
                                            fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }
}

std::map<std::string, Bytes> FilesOf(const GameDir& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() ? dir.ReadFile(name) : Bytes{'/'};
  }
  return files;
}

struct Outcome {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
};

Outcome RunIn(GameDir& dir, bool locked, const std::vector<std::string>& arguments) {
  testing::NativeFileSystem native(dir.path());
  LockedFolder locked_folder(native);
  testing::RecordingConsole console;
  testing::FixedClock clock({2024, 3, 8, 6, 0, 0});
  Platform platform{locked ? static_cast<FileSystem&>(locked_folder) : native, console, clock};
  Outcome outcome;
  outcome.exit_code = RunKvmedic(arguments, platform, nullptr);
  outcome.lines = console.Lines();
  outcome.errors = console.error_lines();
  return outcome;
}

// The lines of a report-only run that foresee a real run's failure.
std::vector<std::string> Foreseen(const Outcome& report) {
  std::vector<std::string> lines;
  for (const std::string& line : report.lines) {
    if (line.rfind(kForeseenStart, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// What the -R run must show, given what the real run showed.
void ExpectAgreement(const Outcome& real, const Outcome& report) {
  const std::vector<std::string> foreseen = Foreseen(report);
  if (!foreseen.empty() || real.exit_code == kAccessDenied) {
    // The real run failed (or stopped) for want of write access; the
    // report-only run went on, said so, and counted what it found, or met
    // a failure of its own further on (a short file) that is no lack of
    // write access.
    EXPECT_FALSE(foreseen.empty()) << "the real run's failure is not foreseen";
    EXPECT_FALSE(real.errors.empty()) << "a failure is foreseen where the real run had none";
    if (report.exit_code == 0 || report.exit_code == 1) {
      // Finished (the error stream may still say why a log was refused).
    } else {
      EXPECT_NE(report.exit_code, kAccessDenied) << report.errors.back();
      EXPECT_EQ(report.errors.front(), "KVMedic has ended in error, the errorcode is " +
                                           std::to_string(report.exit_code));
    }
    return;
  }
  EXPECT_EQ(report.errors, real.errors);
  if (real.exit_code != 0) {
    EXPECT_EQ(report.exit_code, real.exit_code);
    EXPECT_EQ(report.lines, real.lines);
    return;
  }
  ASSERT_GE(report.lines.size(), 2u);
  const std::size_t shown = report.lines.size() - 2;
  EXPECT_EQ(std::vector<std::string>(report.lines.begin(), report.lines.begin() + shown),
            real.lines);
  EXPECT_EQ(report.lines[shown], kReportOnlyLine);
  const std::string& count = report.lines[shown + 1];
  EXPECT_EQ(count.rfind("LOG-> Mends found: ", 0), 0u) << count;
  EXPECT_EQ(report.exit_code, count == "LOG-> Mends found: none" ? 0 : 1) << count;
}

std::vector<Shape> Shapes() {
  using sample::FileDamage;
  const char* read_only[] = {nullptr, "XENOS.DAT", nullptr, "VESSELS.DAT", "KVDATA.DAT", "VASHTARI.DAT"};
  std::vector<Shape> shapes;
  for (int i = 0; i < 30; ++i) {
    Shape s;
    s.damage.seed = static_cast<std::uint32_t>(300 + i);
    s.damage.percent = i % 7;
    if (i % 5 == 1) s.damage.main_file = FileDamage::kGrown;
    if (i % 11 == 3) s.damage.main_file = FileDamage::kShort;
    if (i % 4 == 2) s.damage.ship_file = FileDamage::kGrown;
    if (i % 13 == 5) s.damage.ship_file = FileDamage::kShort;
    if (i % 3 == 0) s.damage.vashtari_file = FileDamage::kMissing;
    if (i % 17 == 7) s.damage.vashtari_file = FileDamage::kShort;
    if (i % 4 == 1) s.damage.xenos_file = FileDamage::kMissing;
    if (i % 19 == 9) s.damage.xenos_file = FileDamage::kGrown;
    s.lower_case = i % 3 == 1;
    s.stale_temporaries = i % 4 == 3;
    s.stale_folders = i % 8 == 6;
    s.read_only = read_only[i % 6];
    s.locked = i % 5 == 2 || i % 7 == 1;
    shapes.push_back(s);
  }
  // The plainest case of all: a folder the runner cannot write to, a grown
  // main file to trim and no XENOS.DAT to make.
  Shape locked;
  locked.damage = {.seed = 5, .percent = 2, .main_file = FileDamage::kGrown,
                   .xenos_file = FileDamage::kMissing};
  locked.locked = true;
  shapes.push_back(locked);
  return shapes;
}

const std::vector<std::vector<std::string>> kSwitchSets = {
    {"-A"}, {"-B", "-L"}, {"-F", "-P"}, {"-B", "-T", "-S", "-Oagree.log"}};

TEST(ReportOnlyAgreement, AReportOnlyRunShowsWhatTheRealRunShows) {
  std::map<std::string, int> ends;  // "real -> report" exit codes, for the record
  for (const Shape& shape : Shapes()) {
    for (const auto& switches : kSwitchSets) {
      std::string trace = Describe(shape);
      for (const std::string& s : switches) trace += " " + s;
      SCOPED_TRACE(trace);
      GameDir real_dir;
      GameDir report_dir;
      WriteShape(shape, real_dir);
      WriteShape(shape, report_dir);
      const auto before = FilesOf(report_dir);

      Outcome real = RunIn(real_dir, shape.locked, switches);
      std::vector<std::string> report_switches = switches;
      report_switches.push_back("-R");
      Outcome report = RunIn(report_dir, shape.locked, report_switches);
      ExpectAgreement(real, report);
      ++ends[std::to_string(real.exit_code) + " -> " + std::to_string(report.exit_code) +
             (Foreseen(report).empty() ? "" : " (foreseen)")];

      // Nothing but the log was written.
      auto after = FilesOf(report_dir);
      after.erase("agree.log");
      EXPECT_EQ(after, before);
    }
  }
  std::ostringstream summary;
  for (const auto& [pair, count] : ends) summary << "  " << pair << ": " << count << "\n";
  std::cout << "exit codes, real run -> report-only run:\n" << summary.str();
  // The runs went both ways: normal ends with and without mends, and errors.
  EXPECT_GT(ends["0 -> 1"], 0);
  EXPECT_GT(ends["0 -> 0"], 0);
  EXPECT_GT(ends["5 -> 1 (foreseen)"], 0);
  EXPECT_GT(ends["100 -> 100"], 0);
}

// A 1 TiB KVDATA.DAT of which only the first records hold anything, as a
// failing disk can leave it: -B -R trims it in memory, reading its records
// and nothing past them.
TEST(ReportOnlyAgreement, ATerabyteFileIsTrimmedInMemoryWithoutBeingRead) {
  constexpr std::uint64_t kTerabyte = std::uint64_t{1} << 40;
  GameDir real_dir;
  GameDir report_dir;
  for (GameDir* dir : {&real_dir, &report_dir}) {
    ASSERT_TRUE(sample::WriteUniverse(sample::MakeSoundUniverse(8, kToday), dir->path()));
    fs::resize_file(dir->PathOf(kMainFile.name), kTerabyte);  // sparse: no block is written
  }
  Outcome real = RunIn(real_dir, false, {"-B"});
  Outcome report = RunIn(report_dir, false, {"-R", "-B"});
  EXPECT_EQ(real.exit_code, 0);
  ExpectAgreement(real, report);
  EXPECT_EQ(report.lines.back(), "LOG-> Mends found: 1 (-B 1)");
  EXPECT_EQ(real_dir.SizeOf(kMainFile.name), kMainFile.ExpectedSize());
  EXPECT_EQ(report_dir.SizeOf(kMainFile.name), kTerabyte);

  // The pass alone on the report-only file system: what it holds is the
  // trim's copy, 1702 records, as written.
  testing::NativeFileSystem native(report_dir.path());
  testing::FaultyFileSystem journalled(native);
  ReportOnlyFileSystem report_only(journalled);
  testing::RecordingConsole console;
  testing::FixedClock clock;
  Screen screen(console);
  Log log(screen, native);
  GameFiles files(report_only);
  GameDay day(clock);
  PassContext context{files, day, log, screen};
  CheckFileSizes(context, "-B");
  for (const testing::Operation& op : journalled.journal()) {
    if (op.type == testing::OpType::kRead) {
      EXPECT_LE(op.offset + op.size, kMainFile.ExpectedSize());
    }
  }
  RecordFile trimmed = files.Open(kMainFile);
  EXPECT_EQ(trimmed.Length(), kMainFile.ExpectedSize());
  EXPECT_EQ(report_dir.SizeOf(kMainFile.name), kTerabyte);
}

// What a run as another user ended with, and its standard output and error
// together.
struct ProcessOutcome {
  int exit_code = -1;
  std::string output;
};

// Runs `binary` as the user `uid` of the group `gid` alone in `directory`.
ProcessOutcome RunAs(uid_t uid, gid_t gid, const std::string& directory, const std::string& binary,
                     const std::vector<std::string>& arguments) {
  std::vector<std::string> strings = {binary};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_ends[1], 1);
    ::dup2(pipe_ends[1], 2);
    ::close(pipe_ends[0]);
    if (::chdir(directory.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 ||
        ::setuid(uid) != 0) {
      ::_exit(126);
    }
    ::unsetenv("TERM");
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  ProcessOutcome outcome;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    outcome.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  return outcome;
}

// The same as LockedFolder, for real, as a user who may update the data
// files but not change the names: in a folder of root's, and in a sticky
// folder where a stale temporary file of root's cannot be removed.
struct FolderCase {
  const char* what;
  fs::perms folder;
  bool stale_temporary;  // KVDATA.NEW, root's
};

const FolderCase kFolderCases[] = {
    {"a folder of root's", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec,
     false},
    {"a sticky folder with root's stale KVDATA.NEW", fs::perms::all | fs::perms::sticky_bit, true},
};

// Runs `arguments` as nobody in a sound game whose KVDATA.DAT has grown and
// whose XENOS.DAT is missing, laid out as `folder` says.
ProcessOutcome RunInFolder(const FolderCase& folder, const std::string& binary,
                           const std::vector<std::string>& arguments) {
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNoGroup = 65534;
  GameDir dir;
  EXPECT_TRUE(sample::WriteUniverse(sample::MakeSoundUniverse(5, kToday), dir.path()));
  Bytes main = dir.ReadFile(kMainFile.name);
  main.resize(main.size() + kMainFile.record_size, 0);
  dir.WriteFile(kMainFile.name, main);
  dir.Remove(kXenosFile.name);
  if (folder.stale_temporary) dir.WriteFile(kMainFile.temporary_name, Bytes(10, 1));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::group_write |
                                      fs::perms::others_read | fs::perms::others_write);
  }
  fs::permissions(dir.path(), folder.folder);
  ProcessOutcome outcome = RunAs(kNobody, kNoGroup, dir.path(), binary, arguments);
  EXPECT_FALSE(dir.Exists(kXenosFile.name));
  return outcome;
}

// A copy of the tool in `bin`, a folder that anyone may search, so that the
// user nobody may run it wherever the build lies. Its path.
std::string CopyOfTheTool(const GameDir& bin) {
  const std::string binary = bin.PathOf("kvmedic");
  fs::copy_file(testing::ToolBinary(), binary);
  fs::permissions(bin.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  return binary;
}

TEST(ReportOnlyAgreement, AFolderTheRunnerMayNotChangeIsForeseen) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the tool as a user who may not change the folder";
  }
  GameDir bin;
  const std::string binary = CopyOfTheTool(bin);
  if (!testing::UserCanReach(65534, 65534, binary)) {
    GTEST_SKIP() << "nobody (uid 65534) cannot reach " << binary << " on this machine";
  }
  for (const FolderCase& folder : kFolderCases) {
    SCOPED_TRACE(folder.what);
    const ProcessOutcome real = RunInFolder(folder, binary, {"-B", "-L"});
    const ProcessOutcome report = RunInFolder(folder, binary, {"-B", "-L", "-R"});
    EXPECT_EQ(real.exit_code, kAccessDenied) << real.output;
    // The trim and the file to make are found; the failure is foreseen.
    EXPECT_EQ(report.exit_code, 1) << report.output;
    EXPECT_NE(report.output.find("Report only: a real run would fail with error 5, while "),
              std::string::npos)
        << report.output;
  }
}

// -R needs no more than read access: as a user who may read the game's
// files but write none of them, nor the folder, the check runs to its end,
// changes nothing, and says where a real run would fail.
TEST(ReportOnlyAgreement, AUserWithReadAccessOnlyGetsTheWholeCheck) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the tool as a user with read access";
  GameDir bin;
  const std::string binary = CopyOfTheTool(bin);
  if (!testing::UserCanReach(65534, 65534, binary)) {
    GTEST_SKIP() << "nobody (uid 65534) cannot reach " << binary << " on this machine";
  }
  GameDir dir;
  ASSERT_TRUE(sample::WriteUniverse(sample::MakeSoundUniverse(5, kToday), dir.path()));
  Bytes main = dir.ReadFile(kMainFile.name);
  main[SectorIndex(17) * kMainFile.record_size] ^= 0x40;  // something to find
  dir.WriteFile(kMainFile.name, main);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_read);
  }
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const auto before = FilesOf(dir);
  const ProcessOutcome report = RunAs(65534, 65534, dir.path(), binary, {"-R", "-A"});
  EXPECT_TRUE(report.exit_code == 0 || report.exit_code == 1) << report.output;
  EXPECT_NE(report.output.find("Report only: a real run would fail with error 5, while opening "
                               "KVDATA.DAT"),
            std::string::npos)
      << report.output;
  EXPECT_NE(report.output.find("LOG-> Mends found: "), std::string::npos) << report.output;
  // The folder that takes no names is one cause: one line, however many
  // files a real run would put in place in it.
  size_t folder_lines = 0;
  for (size_t at = report.output.find(", while creating "); at != std::string::npos;
       at = report.output.find(", while creating ", at + 1)) {
    ++folder_lines;
  }
  EXPECT_EQ(folder_lines, 1u) << report.output;
  EXPECT_EQ(report.output.find(", while renaming "), std::string::npos) << report.output;
  EXPECT_EQ(FilesOf(dir), before);
}

}  // namespace
}  // namespace kv
