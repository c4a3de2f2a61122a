// The shell scripts of the manual (docs/KVMEDIC.DOC), each taken out of the
// manual and run as cron would run it: by /bin/sh, under `env -i` with only
// PATH=/usr/bin:/bin, against a sample universe, with the built tool in the
// place of the installed one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
const std::string kManualTool = "/usr/local/bin/kvmedic";

// The manual's scripts: each indented block that starts, after a blank line,
// with "#!/bin/sh" or with a change to the game's directory, up to the next
// line of prose; without their indent.
std::vector<std::string> ManualScripts() {
  std::vector<std::string> lines = SplitLines(ReadText(kManual));
  std::vector<std::string> scripts;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    bool starts = lines[i - 1].empty() &&
                  (lines[i] == "  #!/bin/sh" || lines[i] == "  cd " + kManualGameDir);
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
  for (const DataFileSpec* layout : kDataFiles) {
    if (dir.Exists(layout->name)) files[layout->name] = dir.ReadFile(layout->name);
  }
  return files;
}

// Runs `script` as cron would, in the game directory `dir`, with `tool` as
// the installed tool.
ProcessResult RunAsCron(std::string script, const GameDir& dir,
                        const std::string& tool = ToolBinary()) {
  ReplaceAll(script, kManualGameDir, dir.path());
  ReplaceAll(script, kManualTool, tool);
  GameDir scripts;
  std::string path = scripts.PathOf("script.sh");
  std::ofstream(path, std::ios::binary) << script;
  return RunProcess(scripts.path(), "/usr/bin/env",
                    {"-i", "PATH=/usr/bin:/bin", "/bin/sh", path}, Output::kPipe);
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

TEST(ManualScripts, EveryScriptOfTheManualIsRunHere) {
  // The markers of the scripts the tests below run, one each.
  const std::vector<std::string> kRun = {"kvmedic-nightly", "cp -p", "rm XENOS.DAT"};
  std::vector<std::string> scripts = ManualScripts();
  EXPECT_EQ(scripts.size(), kRun.size());
  for (const std::string& script : scripts) {
    int markers = 0;
    for (const std::string& marker : kRun) markers += script.find(marker) != std::string::npos;
    EXPECT_EQ(markers, 1) << script;
  }
}

class NightlyScript : public ::testing::Test {
 protected:
  std::string script_ = ManualScript("kvmedic-nightly");
  GameDir game_;
};

TEST_F(NightlyScript, OnASoundUniverseChangesNothingAndSaysNothing) {
  MakeUniverse(game_, 0);
  auto before = DataFiles(game_);
  ProcessResult run = RunAsCron(script_, game_);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out + run.err, "") << "cron would mail this";
  EXPECT_EQ(DataFiles(game_), before);
  EXPECT_FALSE(game_.Exists("kvmedic-backup"));
  EXPECT_EQ(CountLine(ReadText(game_.PathOf("kvmedic.out"))), "LOG-> Mends found: none");
}

TEST_F(NightlyScript, OnADamagedUniverseRepairsWithBackupsAndSaysWhatItMended) {
  MakeUniverse(game_, 5);
  // As the demo has it: a grown main file and a missing trader file too.
  Bytes main_file = game_.ReadFile("KVDATA.DAT");
  main_file.resize(main_file.size() + 2 * kMainFile.record_size, 0x5A);
  game_.WriteFile("KVDATA.DAT", main_file);
  game_.Remove("XENOS.DAT");
  auto before = DataFiles(game_);
  std::string found = CountLine(RunTool(game_, {"-R", "-A"}).out);
  ASSERT_NE(found, "");
  ASSERT_NE(found, "LOG-> Mends found: none");

  ProcessResult run = RunAsCron(script_, game_);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "kvmedic mended the Korvane files: " + found.substr(6) + "\n");

  ProcessResult check = RunTool(game_, {"-R", "-A"});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_EQ(CountLine(check.out), "LOG-> Mends found: none");
  EXPECT_EQ(game_.SizeOf("KVDATA.DAT"), kMainFile.ExpectedSize());
  EXPECT_EQ(game_.SizeOf("XENOS.DAT"), kXenosFile.ExpectedSize());
  // Each file that was there before has its whole copy in the one backup folder.
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(game_.PathOf("kvmedic-backup"))) {
    folders.push_back(entry.path());
  }
  ASSERT_EQ(folders.size(), 1u);
  for (const auto& [name, bytes] : before) {
    EXPECT_EQ(ReadText((folders[0] / name).string()), std::string(bytes.begin(), bytes.end()))
        << name;
  }
  EXPECT_NE(ReadText(game_.PathOf("kvmedic.log")).find("LOG-> Vashtari repairs complete"),
            std::string::npos)
      << "the repair is logged";
}

TEST_F(NightlyScript, FindsATruncatedFileWhateverTheExitCodeAndLeavesItAlone) {
  for (const DataFileSpec* layout : {&kShipFile, &kMainFile}) {
    GameDir game;
    MakeUniverse(game, 5);
    Bytes bytes = game.ReadFile(layout->name);
    bytes.resize(bytes.size() - layout->record_size);
    game.WriteFile(layout->name, bytes);
    auto before = DataFiles(game);
    ProcessResult run = RunAsCron(script_, game);
    EXPECT_EQ(run.exit_code, 1) << layout->name;
    EXPECT_NE(run.err.find("a Korvane data file is truncated: keep the game closed"),
              std::string::npos)
        << layout->name << ": " << run.err;
    EXPECT_NE(run.err.find(std::string(layout->name) + " has been truncated"), std::string::npos)
        << layout->name;
    EXPECT_EQ(DataFiles(game), before) << layout->name << ": only -R may have run";
  }
}

TEST_F(NightlyScript, TellsTheShellsCodesFromTheToolsOwn) {
  MakeUniverse(game_, 5);
  auto before = DataFiles(game_);
  GameDir tools;
  std::string not_executable = tools.PathOf("kvmedic");
  std::ofstream(not_executable) << "#!/bin/sh\n";
  ::chmod(not_executable.c_str(), 0644);
  struct Case {
    const char* what;
    std::string tool;
    std::string says;
  };
  const Case kCases[] = {
      {"a tool that is not there", tools.PathOf("missing/kvmedic"), "was not found (127)"},
      {"a tool that cannot be run", not_executable, "cannot be run (126)"},
  };
  for (const Case& c : kCases) {
    ProcessResult run = RunAsCron(script_, game_, c.tool);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.find("ended in error"), std::string::npos) << c.what << ": " << run.err;
  }
  // An output file that cannot be written: the shell's 2 is not kvmedic's.
  fs::remove(game_.PathOf("kvmedic.out"));
  fs::create_directory(game_.PathOf("kvmedic.out"));
  ProcessResult run = RunAsCron(script_, game_);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("cannot write " + game_.PathOf("kvmedic.out")), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("ended in error"), std::string::npos) << run.err;
  EXPECT_EQ(DataFiles(game_), before);
}

TEST_F(NightlyScript, TellsTheToolsStopsAndErrorsApart) {
  struct Case {
    const char* what;
    const char* remove;      // a data file taken away, or nullptr
    const char* shorten;     // a data file cut to half its size, or nullptr
    std::vector<std::string> says;
  };
  const Case kCases[] = {
      {"no main file: the start-up's own stop", "KVDATA.DAT", nullptr, {"kvmedic stopped early"}},
      {"a short trader file: error 100", nullptr, "XENOS.DAT",
       {"kvmedic ended in error 100:", "While reading XENOS.DAT"}},
  };
  for (const Case& c : kCases) {
    GameDir game;
    MakeUniverse(game, 5);
    if (c.remove != nullptr) game.Remove(c.remove);
    if (c.shorten != nullptr) {
      Bytes bytes = game.ReadFile(c.shorten);
      bytes.resize(bytes.size() / 2);
      game.WriteFile(c.shorten, bytes);
    }
    auto before = DataFiles(game);
    ProcessResult run = RunAsCron(script_, game);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    for (const std::string& words : c.says) {
      EXPECT_NE(run.err.find(words), std::string::npos) << c.what << ": " << run.err;
    }
    EXPECT_EQ(DataFiles(game), before) << c.what;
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
  for (const DataFileSpec* layout : kDataFiles) {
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
