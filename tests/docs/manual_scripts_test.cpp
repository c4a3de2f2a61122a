// The shell scripts of the manual (docs/KVMEDIC.DOC) and its crontab of the
// nightly job, each taken out of the manual and run as cron would run it: by
// /bin/sh, under `env -i` with only PATH=/usr/bin:/bin, against a sample
// universe, with the built tool and nightly job in the place of the
// installed ones.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "docs/doc_text.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using testing::Output;
using testing::ProcessResult;
using testing::ReadText;
using testing::SplitLines;
using testing::RunProcess;
using testing::ToolBinary;

const std::string kManual = std::string(KVMEDIC_SOURCE_DIR) + "/docs/KVMEDIC.DOC";
const std::string kSampleMaker = std::string(KVMEDIC_BUILD_DIR) + "/make_game";

// The two paths of the manual's scripts that belong to one board.
const std::string kManualGameDir = "/srv/bbs/doors/korvane";
const std::string kManualTool = "/usr/bin/kvmedic";
const std::string kManualNightly = "/usr/lib/kvmedic/kvmedic-nightly";
const std::string kBuiltNightly = std::string(KVMEDIC_BUILD_DIR) + "/kvmedic-nightly";

// The manual's scripts: each indented block that starts, after a blank line,
// with "#!/bin/sh", a change to the game's directory or a crontab's MAILTO=,
// up to the next line of prose; without their indent.
std::vector<std::string> ManualScripts() {
  std::vector<std::string> lines = SplitLines(ReadText(kManual));
  std::vector<std::string> scripts;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    bool starts = lines[i - 1].empty() &&
                  (lines[i] == "  #!/bin/sh" || lines[i] == "  cd " + kManualGameDir ||
                   lines[i].rfind("  MAILTO=", 0) == 0);
    if (!starts) continue;
    std::string script;
    std::size_t end = i;
    for (; end < lines.size() && (lines[end].empty() || lines[end].rfind("  ", 0) == 0); ++end) {
      script += lines[end].empty() ? "\n" : lines[end].substr(2) + "\n";
    }
    while (script.size() > 1 && script.substr(script.size() - 2) == "\n\n") script.pop_back();
    scripts.push_back(script);
    i = end;
  }
  return scripts;
}

// The one script of the manual that holds `marker`.
std::string ManualScript(const std::string& marker) {
  std::vector<std::string> found;
  for (const std::string& script : ManualScripts()) {
    if (script.find(marker) != std::string::npos) found.push_back(script);
  }
  EXPECT_EQ(found.size(), 1u) << "scripts of the manual holding \"" << marker << "\"";
  return found.empty() ? std::string() : found.front();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

// A sample universe of the sample maker.
void MakeUniverse(const GameDir& dir, int damage_percent) {
  ProcessResult made = RunProcess(dir.path(), kSampleMaker,
                                  {dir.path(), "--seed", "7", "--damage",
                                   std::to_string(damage_percent)},
                                  Output::kPipe);
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

std::map<std::string, Bytes> DataFiles(const GameDir& dir) {
  std::map<std::string, Bytes> files;
  for (const DataFileLayout* layout : kDataFiles) {
    if (dir.Exists(layout->name)) files[layout->name] = dir.ReadFile(layout->name);
  }
  return files;
}

// Runs `script` as cron runs a job: by /bin/sh, under `env -i` with cron's
// PATH=/usr/bin:/bin and `variables` (the crontab's own lines), in the game
// directory `dir`, with this build's tool and nightly job in the place of the
// installed ones.
ProcessResult RunAsCron(std::string script, const GameDir& dir,
                        const std::vector<std::string>& variables = {}) {
  ReplaceAll(script, kManualGameDir, dir.path());
  ReplaceAll(script, kManualNightly, kBuiltNightly);
  ReplaceAll(script, kManualTool, ToolBinary());
  GameDir scripts;
  std::string path = scripts.PathOf("script.sh");
  std::ofstream(path, std::ios::binary) << script;
  std::vector<std::string> arguments = {"-i", "PATH=/usr/bin:/bin", "SHELL=/bin/sh"};
  arguments.insert(arguments.end(), variables.begin(), variables.end());
  arguments.insert(arguments.end(), {"/bin/sh", path});
  return RunProcess(scripts.path(), "/usr/bin/env", arguments, Output::kPipe);
}

// A plain run of the tool, to see what the scripts left.
ProcessResult RunTool(const GameDir& dir, const std::vector<std::string>& arguments) {
  return RunProcess(dir.path(), ToolBinary(), arguments, Output::kPipe);
}

std::string CountLine(const std::string& out) {
  std::size_t at = out.find("LOG-> Mends found: ");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find_first_of("\r\n", at) - at);
}

// The manual's crontab: its variable lines, and the command of its one job.
struct Crontab {
  std::vector<std::string> variables;
  std::string command;
};

Crontab ManualCrontab() {
  Crontab crontab;
  for (const std::string& line : SplitLines(ManualScript("MAILTO="))) {
    if (line.empty() || line[0] == '#') continue;
    if (line.find('=') < line.find(' ')) {
      crontab.variables.push_back(line);
      continue;
    }
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5; ++i) fields >> field;  // minute, hour, day, month, weekday
    std::getline(fields >> std::ws, crontab.command);
  }
  EXPECT_NE(crontab.command, "") << "the manual's crontab has no job";
  return crontab;
}

// The names in a directory, to see that a run added none.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<fs::path> BackupFolders(const GameDir& dir) {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(dir.PathOf("kvmedic-backup"))) {
    folders.push_back(entry.path());
  }
  return folders;
}

TEST(ManualScripts, EveryScriptOfTheManualIsRunHere) {
  // The markers of the scripts the tests below run, one each.
  const std::vector<std::string> kRun = {"kvmedic-nightly", "cp -p", "rm XENOS.DAT", "kvmedic -U"};
  std::vector<std::string> scripts = ManualScripts();
  EXPECT_EQ(scripts.size(), kRun.size());
  for (const std::string& script : scripts) {
    int markers = 0;
    for (const std::string& marker : kRun) markers += script.find(marker) != std::string::npos;
    EXPECT_EQ(markers, 1) << script;
  }
}

TEST(ManualScripts, TheManPageRunsTheNightlyJobAsTheManualsCrontabDoes) {
  std::string page = ReadText(std::string(KVMEDIC_SOURCE_DIR) + "/docs/kvmedic.1");
  ReplaceAll(page, "\\-", "-");
  std::string job = "15 4 * * * " + ManualCrontab().command;
  EXPECT_NE(page.find("\n" + job + "\n"), std::string::npos) << job;
  EXPECT_EQ(page.find("/usr/local/bin"), std::string::npos) << "the package installs in /usr";
}

// The manual's crontab, run on sample universes.
class NightlyJob : public ::testing::Test {
 protected:
  ProcessResult RunCrontab(const GameDir& game, std::vector<std::string> variables = {}) {
    variables.insert(variables.begin(), crontab_.variables.begin(), crontab_.variables.end());
    return RunAsCron(crontab_.command, game, variables);
  }

  Crontab crontab_ = ManualCrontab();
  GameDir game_;
};

TEST_F(NightlyJob, OnASoundUniverseChangesNothingAndSaysNothing) {
  MakeUniverse(game_, 0);
  auto before = DataFiles(game_);
  auto names = Names(game_.path());
  ProcessResult run = RunCrontab(game_);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out + run.err, "") << "cron would mail this";
  EXPECT_EQ(DataFiles(game_), before);
  EXPECT_EQ(Names(game_.path()), names) << "the job writes nothing into the game's directory";
}

TEST_F(NightlyJob, OnADamagedUniverseRepairsWithBackupsALogAndNoDateStamps) {
  MakeUniverse(game_, 5);
  // As the demo has it: a grown main file and a missing trader file too.
  Bytes main_file = game_.ReadFile("KVDATA.DAT");
  main_file.resize(main_file.size() + 2 * kMainFile.record_size, 0x5A);
  game_.WriteFile("KVDATA.DAT", main_file);
  game_.Remove("XENOS.DAT");
  auto before = DataFiles(game_);
  const std::vector<std::string> kJobs = {"-B", "-D", "-E", "-T", "-N", "-S", "-P", "-L", "-F"};
  std::vector<std::string> check_jobs = {"-R"};
  check_jobs.insert(check_jobs.end(), kJobs.begin(), kJobs.end());
  std::string found = CountLine(RunTool(game_, check_jobs).out);
  ASSERT_NE(found, "");
  ASSERT_NE(found, "LOG-> Mends found: none");
  // What the jobs without -C make of it, and what -A (with -C1) would.
  GameDir by_jobs, by_all;
  for (const GameDir* copy : {&by_jobs, &by_all}) {
    for (const auto& [name, bytes] : before) copy->WriteFile(name, bytes);
  }
  ASSERT_EQ(RunTool(by_jobs, kJobs).exit_code, 0);
  ASSERT_EQ(RunTool(by_all, {"-A"}).exit_code, 0);
  ASSERT_NE(DataFiles(by_jobs), DataFiles(by_all)) << "-C1 stamps the records";

  ProcessResult run = RunCrontab(game_);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(": damage found (" + found.substr(6) + ")\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("LOG-> Vashtari repairs complete"), std::string::npos)
      << "the report holds the repair's lines: " << run.out;
  EXPECT_NE(run.out.find(": mended, now sound"), std::string::npos) << run.out;
  EXPECT_EQ(DataFiles(game_), DataFiles(by_jobs)) << "the jobs of -A but -C, and no more";

  ProcessResult check = RunTool(game_, {"-R", "-A"});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_EQ(CountLine(check.out), "LOG-> Mends found: none");
  // Each file that was there before has its whole copy in the one backup folder.
  std::vector<fs::path> folders = BackupFolders(game_);
  ASSERT_EQ(folders.size(), 1u);
  for (const auto& [name, bytes] : before) {
    EXPECT_EQ(ReadText((folders[0] / name).string()), std::string(bytes.begin(), bytes.end()))
        << name;
  }
  EXPECT_NE(ReadText(game_.PathOf("kvmedic.log")).find("LOG-> Vashtari repairs complete"),
            std::string::npos)
      << "the repair is logged";
}

TEST_F(NightlyJob, TakesItsSettingsFromTheEnvironment) {
  MakeUniverse(game_, 5);
  // An old backup folder, past the days kept, and one within them.
  fs::create_directories(game_.PathOf("kvmedic-backup/old"));
  fs::create_directories(game_.PathOf("kvmedic-backup/recent"));
  const auto kNow = fs::file_time_type::clock::now();
  fs::last_write_time(game_.PathOf("kvmedic-backup/old"), kNow - std::chrono::hours(24 * 9));
  fs::last_write_time(game_.PathOf("kvmedic-backup/recent"), kNow - std::chrono::hours(24 * 3));
  ProcessResult run = RunCrontab(game_, {"KVMEDIC_JOBS=-E", "KVMEDIC_LOG=nightly.log",
                                         "KVMEDIC_KEEP_DAYS=5"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Global Reals reset complete"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("End of Player repair"), std::string::npos) << "only -E: " << run.out;
  EXPECT_TRUE(game_.Exists("nightly.log"));
  EXPECT_FALSE(game_.Exists("kvmedic.log"));
  EXPECT_FALSE(game_.Exists("kvmedic-backup/old"));
  EXPECT_TRUE(game_.Exists("kvmedic-backup/recent"));
  EXPECT_EQ(BackupFolders(game_).size(), 2u) << "recent, and tonight's";
  ProcessResult check = RunTool(game_, {"-R", "-E"});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_EQ(RunTool(game_, {"-R", "-P"}).exit_code, 1) << "-P was not run";
}

TEST_F(NightlyJob, FindsATruncatedFileAndRepairsNothing) {
  for (const DataFileLayout* layout : {&kShipFile, &kMainFile}) {
    GameDir game;
    MakeUniverse(game, 5);
    Bytes bytes = game.ReadFile(layout->name);
    bytes.resize(bytes.size() - layout->record_size);
    game.WriteFile(layout->name, bytes);
    auto before = DataFiles(game);
    ProcessResult run = RunCrontab(game);
    EXPECT_EQ(run.exit_code, 100) << layout->name;
    EXPECT_NE(run.err.find("a data file is truncated: keep the game closed"), std::string::npos)
        << layout->name << ": " << run.err;
    EXPECT_NE(run.err.find(std::string(layout->name) + " has been truncated"), std::string::npos)
        << layout->name;
    EXPECT_EQ(DataFiles(game), before) << layout->name << ": only -R may have run";
    EXPECT_FALSE(game.Exists("kvmedic-backup")) << layout->name;
  }
}

TEST_F(NightlyJob, EndsWithTheCodeOfWhatKeptItFromFinishing) {
  MakeUniverse(game_, 5);
  GameDir tools;
  std::string not_executable = tools.PathOf("kvmedic");
  std::ofstream(not_executable) << "#!/bin/sh\n";
  ::chmod(not_executable.c_str(), 0644);
  // A trader file cut short: every -F run ends in error 100 until it is
  // removed.
  GameDir short_trader;
  MakeUniverse(short_trader, 5);
  Bytes vashtari = short_trader.ReadFile("VASHTARI.DAT");
  vashtari.resize(vashtari.size() / 2);
  short_trader.WriteFile("VASHTARI.DAT", vashtari);
  GameDir no_game;
  struct Case {
    const char* what;
    const GameDir& game;
    std::vector<std::string> variables;
    int exit_code;
    std::string says;
  };
  const Case kCases[] = {
      {"no tool", game_, {"KVMEDIC=" + tools.PathOf("missing/kvmedic")}, 127,
       "kvmedic was not found (127)"},
      {"a tool that cannot be run", game_, {"KVMEDIC=" + not_executable}, 126,
       "cannot be run (126): not executable"},
      {"a short trader file", short_trader, {}, 100, "While reading VASHTARI.DAT"},
      {"a directory without the game: the start-up's stop", no_game, {}, 2,
       "the check did not finish: kvmedic ended with 2"},
  };
  for (const Case& c : kCases) {
    auto before = DataFiles(c.game);
    ProcessResult run = RunCrontab(c.game, c.variables);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.out << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(DataFiles(c.game), before) << c.what;
  }
  // A game directory that is not there.
  std::string command = crontab_.command;
  ReplaceAll(command, kManualGameDir, game_.PathOf("gone"));
  ProcessResult run = RunAsCron(command, game_, crontab_.variables);
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_NE(run.err.find("the game's directory cannot be entered"), std::string::npos) << run.err;
}

TEST_F(NightlyJob, TriesAgainWhileAnotherRunHoldsTheGameAndThenEndsWith33) {
  MakeUniverse(game_, 5);
  auto before = DataFiles(game_);
  // A tool that always finds another run working in the directory, and
  // counts its starts.
  GameDir tools;
  std::string locked = tools.PathOf("kvmedic");
  std::ofstream(locked) << "#!/bin/sh\necho \"$*\" >>" << tools.PathOf("starts") << "\n"
                        << "echo 'Another run of KVMEDIC is working in this directory.'\n"
                        << "exit 33\n";
  ::chmod(locked.c_str(), 0755);
  ProcessResult run = RunCrontab(game_, {"KVMEDIC=" + locked, "KVMEDIC_RETRIES=2",
                                         "KVMEDIC_RETRY_WAIT=0"});
  EXPECT_EQ(run.exit_code, 33) << run.out << run.err;
  EXPECT_EQ(SplitLines(ReadText(tools.PathOf("starts"))).size(), 3u) << "one start, two tries more";
  EXPECT_NE(run.out.find("trying again in 0 seconds"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("another run of kvmedic is working in this directory: nothing was "
                         "changed, try later (33)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(DataFiles(game_), before);
}

TEST_F(NightlyJob, LeavesAGameThatAnotherRunHoldsAsItIs) {
  MakeUniverse(game_, 5);
  auto before = DataFiles(game_);
  auto names = Names(game_.path());
  // The game's lock, as a run of the tool takes it: flock of the directory.
  int held = ::open(game_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  ProcessResult run = RunCrontab(game_, {"KVMEDIC_RETRIES=1", "KVMEDIC_RETRY_WAIT=0"});
  ::close(held);
  EXPECT_EQ(run.exit_code, 33) << run.out << run.err;
  EXPECT_NE(run.out.find("trying again in 0 seconds"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("nothing was changed, try later (33)"), std::string::npos) << run.err;
  EXPECT_EQ(DataFiles(game_), before);
  EXPECT_EQ(Names(game_.path()), names);

  // Once the other run is done, the next night mends it.
  EXPECT_EQ(RunCrontab(game_).exit_code, 0);
  EXPECT_NE(DataFiles(game_), before);
}

TEST_F(NightlyJob, AsRootWorksAsTheOwnerOfTheGamesDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the game to another user needs root";
  constexpr uid_t kGameUser = 4321;
  constexpr gid_t kGameGroup = 4322;
  MakeUniverse(game_, 5);
  fs::permissions(game_.path(), fs::perms(02775));
  ASSERT_EQ(::chown(game_.path().c_str(), kGameUser, kGameGroup), 0);
  for (const DataFileLayout* layout : kDataFiles) {
    std::string path = game_.PathOf(layout->name);
    fs::permissions(path, fs::perms(0664));
    ASSERT_EQ(::chown(path.c_str(), kGameUser, kGameGroup), 0);
  }
  // A copy of the tool that the game's user may run, wherever the build is.
  GameDir tools;
  fs::permissions(tools.path(), fs::perms(0755));
  fs::copy_file(ToolBinary(), tools.PathOf("kvmedic"));
  fs::permissions(tools.PathOf("kvmedic"), fs::perms(0755));
  ProcessResult run = RunCrontab(game_, {"KVMEDIC=" + tools.PathOf("kvmedic")});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  ASSERT_EQ(BackupFolders(game_).size(), 1u);
  std::vector<std::string> made = {"kvmedic.log", "kvmedic-backup",
                                   "kvmedic-backup/" + BackupFolders(game_)[0].filename().string()};
  for (const DataFileLayout* layout : kDataFiles) made.push_back(layout->name);
  for (const std::string& name : made) {
    struct stat file {};
    ASSERT_EQ(::stat(game_.PathOf(name).c_str(), &file), 0) << name;
    EXPECT_EQ(file.st_uid, kGameUser) << name;
    EXPECT_EQ(file.st_gid, kGameGroup) << name;
  }
  for (const DataFileLayout* layout : kDataFiles) {
    EXPECT_EQ(fs::status(game_.PathOf(layout->name)).permissions(), fs::perms(0664))
        << layout->name;
  }
}

TEST(RestoreScript, PutsBackTheFilesOfTheBackupFolderWithTheirModeAndTime) {
  GameDir game;
  MakeUniverse(game, 5);
  // As a board has them: the group may write, and yesterday's time; and,
  // where the test may give files away, the game's own user.
  const auto kYesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
  const bool gives_owner = ::geteuid() == 0;
  constexpr uid_t kGameUser = 4321;
  constexpr gid_t kGameGroup = 4322;
  for (const DataFileLayout* layout : kDataFiles) {
    std::string path = game.PathOf(layout->name);
    fs::permissions(path, fs::perms(0664));
    fs::last_write_time(path, kYesterday);
    if (gives_owner) {
      ASSERT_EQ(::chown(path.c_str(), kGameUser, kGameGroup), 0);
    }
  }
  auto before = DataFiles(game);
  ASSERT_EQ(RunTool(game, {"-K", "-A"}).exit_code, 0);
  ASSERT_NE(DataFiles(game), before);
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(game.PathOf("kvmedic-backup"))) {
    folders.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(folders.size(), 1u);

  std::string script = ManualScript("cp -p");
  ReplaceAll(script, "kvmedic-backup/20240307-091502/", "kvmedic-backup/" + folders[0] + "/");
  ProcessResult run = RunAsCron(script, game);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(DataFiles(game), before);
  for (const auto& [name, bytes] : before) {
    EXPECT_EQ(fs::status(game.PathOf(name)).permissions(), fs::perms(0664)) << name;
    EXPECT_EQ(fs::last_write_time(game.PathOf(name)), kYesterday) << name;
    struct stat restored {};
    ASSERT_EQ(::stat(game.PathOf(name).c_str(), &restored), 0);
    if (gives_owner) {
      EXPECT_EQ(restored.st_uid, kGameUser) << name;
      EXPECT_EQ(restored.st_gid, kGameGroup) << name;
    }
  }
  if (!gives_owner) std::cout << "[ SKIPPED  ] the owner: not run as root\n";
}

// The manual's way to undo a run: -R -U reports the restore (exit code 1: it
// would change files), -U makes it, trader file that the run made included.
TEST(UndoScript, PutsBackTheStateBeforeTheKeptRun) {
  GameDir game;
  MakeUniverse(game, 5);
  fs::remove(game.PathOf(kXenosFile.name));
  const auto before = DataFiles(game);
  ASSERT_EQ(RunTool(game, {"-K", "-A"}).exit_code, 0);
  ASSERT_TRUE(game.Exists(kXenosFile.name));
  ASSERT_NE(DataFiles(game), before);

  const std::string script = ManualScript("kvmedic -U");
  ProcessResult run = RunAsCron(script, game);
  // The script's exit code is its last command's: the restore's.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("Files to restore: 4"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Restore done: 4 files put back"), std::string::npos) << run.out;
  EXPECT_EQ(DataFiles(game), before);
  EXPECT_FALSE(game.Exists(kXenosFile.name));
  EXPECT_TRUE(game.Exists("kvmedic.log"));
}

TEST(TraderFileScript, MakesAShortXenosFileAnewAndBlank) {
  GameDir game;
  MakeUniverse(game, 0);
  Bytes bytes = game.ReadFile("XENOS.DAT");
  bytes.resize(10 * kXenosFile.record_size);
  game.WriteFile("XENOS.DAT", bytes);
  ASSERT_EQ(RunTool(game, {"-L"}).exit_code, 100) << "a short trader file stops -L";

  ProcessResult run = RunAsCron(ManualScript("rm XENOS.DAT"), game);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(game.ReadFile("XENOS.DAT"), Bytes(kXenosFile.ExpectedSize(), 0));
  ProcessResult check = RunTool(game, {"-R", "-A"});
  EXPECT_EQ(check.exit_code, 0) << check.out;
}

}  // namespace
}  // namespace kv
