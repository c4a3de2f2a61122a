// The built tool on hostile files and in hostile surroundings, run as a user
// would run it: each data file missing, empty, cut or grown, a directory or a
// dangling link in its place, a main file the user may not write, output that
// cannot be written, overlong and countless parameters. Each case must end
// the way the tool promises, with a clear message, and lose nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "support/child_process.h"
#include "support/damaged_universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"
#include "support/small_tmpfs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::DamagedFiles;
using testing::FileMap;
using testing::GameDir;
using testing::Output;
using testing::RunProcess;
using testing::ToolBinary;
using testing::UserCanReach;
using Bytes = std::vector<std::uint8_t>;

std::string ErrorLine(int code) {
  return "KVMedic has ended in error, the errorcode is " + std::to_string(code) + "\n";
}

// Every data file but `except` is there at its standard size.
void ExpectOthersWhole(const GameDir& dir, const std::string& except, const std::string& label) {
  for (const DataFileLayout* layout : kDataFiles) {
    if (layout->name == except) continue;
    ASSERT_TRUE(dir.Exists(layout->name)) << label << ": " << layout->name << " is gone";
    EXPECT_EQ(dir.SizeOf(layout->name), layout->ExpectedSize()) << label << ": " << layout->name;
  }
}

enum class Shape {
  kMissing,
  kEmpty,
  kOneByte,
  kOneRecordShort,
  kOneRecordLong,
  kPartRecordLong,
  kDirectory,
  kDanglingLink,
};

const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::kMissing: return "missing";
    case Shape::kEmpty: return "empty";
    case Shape::kOneByte: return "one byte";
    case Shape::kOneRecordShort: return "one record short";
    case Shape::kOneRecordLong: return "one record long";
    case Shape::kPartRecordLong: return "part of a record long";
    case Shape::kDirectory: return "a directory";
    case Shape::kDanglingLink: return "a dangling link";
  }
  return "?";
}

// What becomes of the hostile file.
enum class After {
  kAsItWas,     // the same kind of thing, of the same size
  kTrimmed,     // cut back to its standard size
  kCreated,     // made afresh at its standard size
  kStillMissing,
};

struct HostileCase {
  const DataFileLayout* layout;
  Shape shape;
  int exit_code;
  const char* message;  // shown on the screen or with the error
  After after;
};

constexpr const char* kNoMainFile = "The file KVDATA.DAT is not located in the current subdir";
constexpr const char* kNoShipFile = "(VESSELS.DAT) could not";
constexpr const char* kReadError = "the errorcode is 100";
constexpr const char* kShipsCut = "VESSELS.DAT has been truncated.  (some of the file is missing)";
constexpr const char* kReadOnly = "Files that must be updated have been changed to read only";
constexpr const char* kNotFound = "A file required by KVMedic was not found in the KVGAME subdir";

const HostileCase kHostileCases[] = {
    {&kMainFile, Shape::kMissing, 2, kNoMainFile, After::kStillMissing},
    {&kMainFile, Shape::kEmpty, 100, kReadError, After::kAsItWas},
    {&kMainFile, Shape::kOneByte, 100, kReadError, After::kAsItWas},
    {&kMainFile, Shape::kOneRecordShort, 100,
     "KVDATA.DAT has been truncated.  (some of the file is missing)", After::kAsItWas},
    {&kMainFile, Shape::kOneRecordLong, 0,
     "KVDATA.DAT has had additional disk space concatenated to it.", After::kTrimmed},
    {&kMainFile, Shape::kPartRecordLong, 0, "KVDATA.DAT file is the correct size.",
     After::kAsItWas},
    {&kMainFile, Shape::kDirectory, 5, kNoMainFile, After::kAsItWas},
    {&kMainFile, Shape::kDanglingLink, 2, kNoMainFile, After::kAsItWas},

    {&kShipFile, Shape::kMissing, 2, kNoShipFile, After::kStillMissing},
    {&kShipFile, Shape::kEmpty, 100, kShipsCut, After::kAsItWas},
    {&kShipFile, Shape::kOneByte, 100, kShipsCut, After::kAsItWas},
    {&kShipFile, Shape::kOneRecordShort, 100, kShipsCut, After::kAsItWas},
    {&kShipFile, Shape::kOneRecordLong, 0,
     "VESSELS.DAT has had additional disk space concatenated to it.", After::kTrimmed},
    {&kShipFile, Shape::kPartRecordLong, 0, "VESSELS.DAT file is the correct size.",
     After::kAsItWas},
    {&kShipFile, Shape::kDirectory, 5, kNoShipFile, After::kAsItWas},
    {&kShipFile, Shape::kDanglingLink, 2, kNoShipFile, After::kAsItWas},

    {&kVashtariFile, Shape::kMissing, 0, "Vashtari repairs complete", After::kCreated},
    {&kVashtariFile, Shape::kEmpty, 100, kReadError, After::kAsItWas},
    {&kVashtariFile, Shape::kOneByte, 100, kReadError, After::kAsItWas},
    {&kVashtariFile, Shape::kOneRecordShort, 100, kReadError, After::kAsItWas},
    {&kVashtariFile, Shape::kOneRecordLong, 0, "Vashtari repairs complete", After::kAsItWas},
    {&kVashtariFile, Shape::kPartRecordLong, 0, "Vashtari repairs complete", After::kAsItWas},
    {&kVashtariFile, Shape::kDirectory, 5, kReadOnly, After::kAsItWas},
    {&kVashtariFile, Shape::kDanglingLink, 2, kNotFound, After::kAsItWas},

    {&kXenosFile, Shape::kMissing, 0, "Xenos repairs complete", After::kCreated},
    {&kXenosFile, Shape::kEmpty, 100, kReadError, After::kAsItWas},
    {&kXenosFile, Shape::kOneByte, 100, kReadError, After::kAsItWas},
    {&kXenosFile, Shape::kOneRecordShort, 100, kReadError, After::kAsItWas},
    {&kXenosFile, Shape::kOneRecordLong, 0, "Xenos repairs complete", After::kAsItWas},
    {&kXenosFile, Shape::kPartRecordLong, 0, "Xenos repairs complete", After::kAsItWas},
    {&kXenosFile, Shape::kDirectory, 5, kReadOnly, After::kAsItWas},
    {&kXenosFile, Shape::kDanglingLink, 2, kNotFound, After::kAsItWas},
};

// Gives the file of `layout` in `dir` its hostile shape; returns its size in
// that shape (0 for a directory, a link or a missing file).
std::uint64_t GiveShape(const GameDir& dir, const DataFileLayout& layout, Shape shape) {
  Bytes bytes = dir.ReadFile(layout.name);
  const Bytes filler(layout.record_size, 0x5A);
  switch (shape) {
    case Shape::kMissing: dir.Remove(layout.name); return 0;
    case Shape::kEmpty: bytes.clear(); break;
    case Shape::kOneByte: bytes.assign(1, 0x2A); break;
    case Shape::kOneRecordShort: bytes.resize(bytes.size() - layout.record_size); break;
    case Shape::kOneRecordLong: bytes.insert(bytes.end(), filler.begin(), filler.end()); break;
    case Shape::kPartRecordLong:
      bytes.insert(bytes.end(), filler.begin(), filler.begin() + layout.record_size / 2);
      break;
    case Shape::kDirectory:
      dir.Remove(layout.name);
      fs::create_directory(dir.PathOf(layout.name));
      return 0;
    case Shape::kDanglingLink:
      // The link leads into a folder that is not there, so nothing can be
      // made through it either.
      dir.Remove(layout.name);
      fs::create_symlink(std::string("no-such-folder/") + layout.name, dir.PathOf(layout.name));
      return 0;
  }
  dir.WriteFile(layout.name, bytes);
  return bytes.size();
}

TEST(HostileFiles, EachDataFileInEveryShapeEndsAsPromisedAndLosesNothing) {
  const FileMap game = DamagedFiles();
  for (const HostileCase& c : kHostileCases) {
    const std::string label = std::string(c.layout->name) + " " + ShapeName(c.shape);
    GameDir dir;
    dir.WriteFiles(game);
    const std::uint64_t size = GiveShape(dir, *c.layout, c.shape);

    auto result = RunProcess(dir.path(), ToolBinary(), {"-A"}, Output::kPipe);
    EXPECT_EQ(result.signal, 0) << label;
    EXPECT_EQ(result.exit_code, c.exit_code) << label << "\n" << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
        << label << ": no \"" << c.message << "\"\n"
        << result.out << result.err;
    // The tool's own stops end with the failed open's number, but without
    // the error exit's lines.
    const bool own_stop = std::string(c.message) == kNoMainFile ||
                          std::string(c.message) == kNoShipFile;
    if (c.exit_code != 0 && !own_stop) {
      EXPECT_EQ(result.err.substr(0, ErrorLine(c.exit_code).size()), ErrorLine(c.exit_code))
          << label;
    } else if (c.shape == Shape::kDirectory) {
      // The tool's own stop says what it found in the file's place.
      EXPECT_EQ(result.err,
                std::string("While opening ") + c.layout->name + ": Is a directory\n");
    } else {
      EXPECT_EQ(result.err, "") << label;
    }

    const fs::path path = dir.PathOf(c.layout->name);
    const fs::file_status status = fs::symlink_status(path);
    switch (c.after) {
      case After::kAsItWas:
        if (c.shape == Shape::kDirectory) {
          EXPECT_TRUE(fs::is_directory(status)) << label;
        } else if (c.shape == Shape::kDanglingLink) {
          if (!fs::is_symlink(status)) {
            ADD_FAILURE() << label << ": the link was replaced";
          } else {
            EXPECT_FALSE(fs::exists(path)) << label << ": something was made through the link";
          }
        } else {
          ASSERT_TRUE(fs::is_regular_file(status)) << label;
          EXPECT_EQ(dir.SizeOf(c.layout->name), size) << label;
        }
        break;
      case After::kTrimmed:
      case After::kCreated:
        ASSERT_TRUE(fs::is_regular_file(status)) << label;
        EXPECT_EQ(dir.SizeOf(c.layout->name), c.layout->ExpectedSize()) << label;
        break;
      case After::kStillMissing:
        EXPECT_FALSE(fs::exists(status)) << label;
        break;
    }
    EXPECT_FALSE(dir.Exists("KVDATA.NEW") || dir.Exists("VSLDATA.NEW")) << label;
    ExpectOthersWhole(dir, c.layout->name, label);
  }
  std::printf("hostile files: %zu shapes of the four data files, each through -A\n",
              std::size(kHostileCases));
  std::fflush(stdout);
}

// The setpriv program, which runs a program as another user.
std::string SetprivPath() {
  for (const char* path : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// The program and arguments that run the tool with `tool_arguments` as a
// user without privileges, who owns the game directory and everything in it,
// when the test runs as root (root may write any file); the tool itself
// otherwise. Empty when that user cannot reach the tool or the game here.
std::vector<std::string> AsNormalUser(const GameDir& dir,
                                      const std::vector<std::string>& tool_arguments) {
  std::vector<std::string> command = {ToolBinary()};
  if (::geteuid() != 0) {
    command.insert(command.end(), tool_arguments.begin(), tool_arguments.end());
    return command;
  }
  const std::string setpriv = SetprivPath();
  EXPECT_NE(setpriv, "") << "setpriv is needed to run the tool as a normal user";
  const std::string games = fs::path(dir.path()).parent_path().string();
  if (setpriv.empty() || !UserCanReach(65534, 65534, ToolBinary()) ||
      !UserCanReach(65534, 65534, games)) {
    return {};
  }
  EXPECT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
  EXPECT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
  }
  command = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", ToolBinary()};
  command.insert(command.end(), tool_arguments.begin(), tool_arguments.end());
  return command;
}

TEST(HostileSurroundings, AMainFileTheUserMayNotWriteStopsAtStartUp) {
  GameDir dir;
  dir.WriteFiles(DamagedFiles());
  const Bytes main = dir.ReadFile(kMainFile.name);
  fs::permissions(dir.PathOf(kMainFile.name), fs::perms::owner_read | fs::perms::group_read |
                                                  fs::perms::others_read);
  std::vector<std::string> command = AsNormalUser(dir, {"-A"});
  if (command.empty()) {
    GTEST_SKIP() << "nobody (uid 65534) cannot reach the tool or the game on this machine";
  }
  auto result = RunProcess(dir.path(), command[0], {command.begin() + 1, command.end()},
                           Output::kPipe);
  EXPECT_EQ(result.exit_code, kAccessDenied) << result.out << result.err;
  EXPECT_NE(result.out.find(kNoMainFile), std::string::npos) << result.out << result.err;
  EXPECT_NE(result.out.find("Change to the subdirectory where it is and rerun this util."),
            std::string::npos);
  EXPECT_EQ(dir.ReadFile(kMainFile.name), main);
  ExpectOthersWhole(dir, kMainFile.name, "read-only KVDATA.DAT");
}

TEST(HostileSurroundings, ALogTheUserMayNotAppendToSaysWhy) {
  // A root run made the log, 0644: the next run, as the board's own user,
  // may read it but not append to it.
  GameDir dir;
  dir.WriteFiles(DamagedFiles());
  dir.WriteFile("kvmedic.log", Bytes{'x', '\r', '\n'});
  std::vector<std::string> command = AsNormalUser(dir, {"-Okvmedic.log", "-D"});
  if (command.empty()) {
    GTEST_SKIP() << "nobody (uid 65534) cannot reach the tool or the game on this machine";
  }
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.PathOf("kvmedic.log").c_str(), 0, 0), 0);
  }
  ASSERT_EQ(::chmod(dir.PathOf("kvmedic.log").c_str(), ::geteuid() == 0 ? 0644 : 0444), 0);
  auto result = RunProcess(dir.path(), command[0], {command.begin() + 1, command.end()},
                           Output::kPipe);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("LOG-> Invalid filename for log: kvmedic.log\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "While opening kvmedic.log: Permission denied\n");
  EXPECT_NE(result.out.find("LOG-> Errant pointer scan complete (->ports)\n"), std::string::npos);
  EXPECT_EQ(dir.ReadFile("kvmedic.log"), (Bytes{'x', '\r', '\n'}));
}

TEST(HostileSurroundings, ATrimOnAFullDiskSaysNoSpaceLeftAndLosesNothing) {
  // The game on a disk of 65 pages, 60 of which its files take: the trim's
  // copy of KVDATA.DAT gets 5, and the system cuts its write short without
  // an error number.
  GameDir outer;
  ASSERT_EQ(::mkdir(outer.PathOf("disk").c_str(), 0755), 0);
  testing::SmallTmpfs disk(outer.PathOf("disk"), 65 * 4);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted: " << disk.refusal();
  const std::string game = outer.PathOf("disk");
  FileMap files = DamagedFiles();
  files[kMainFile.name].resize(kMainFile.ExpectedSize() + kMainFile.record_size, 0x55);
  for (const auto& [name, bytes] : files) {
    std::FILE* out = std::fopen((game + "/" + name).c_str(), "wb");
    ASSERT_NE(out, nullptr) << name;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size()) << name;
    ASSERT_EQ(std::fclose(out), 0) << name;
  }
  auto result = RunProcess(game, ToolBinary(), {"-B"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 101) << result.out;
  EXPECT_EQ(result.err, ErrorLine(101) + "While writing KVDATA.NEW: No space left on device\n");
  // The grown file is as it was, and no part of its copy is left.
  EXPECT_EQ(fs::file_size(game + "/" + kMainFile.name),
            kMainFile.ExpectedSize() + kMainFile.record_size);
  EXPECT_FALSE(fs::exists(game + "/KVDATA.NEW"));
  for (const DataFileLayout* layout : kDataFiles) {
    if (layout == &kMainFile) continue;
    EXPECT_EQ(fs::file_size(game + "/" + layout->name), layout->ExpectedSize()) << layout->name;
  }
}

// Output that cannot be written ends the run with 101 and changes nothing.
TEST(HostileSurroundings, OutputThatCannotBeWrittenEndsWith101AndLosesNothing) {
  const FileMap game = DamagedFiles();
  enum class Out { kFullDevice, kClosedPipe, kPipe };
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Out out;           // where standard output goes
    const char* what;  // what the last error line names (the system's words may follow)
  };
  const Case cases[] = {
      {"standard output on a full device", {"-A"}, Out::kFullDevice, "writing to the screen\n"},
      {"standard output a closed pipe", {"-A"}, Out::kClosedPipe, "writing to the screen\n"},
      {"the log on a full device", {"-O/dev/full", "-A"}, Out::kPipe, "writing /dev/full"},
  };
  for (const Case& c : cases) {
    GameDir dir;
    dir.WriteFiles(game);
    int exit_code = -1;
    std::string errors;
    if (c.out == Out::kFullDevice) {
      GameDir scratch;  // for the error output
      pid_t pid = testing::StartChild(dir.path(), ToolBinary(), c.arguments, "/dev/full",
                                      scratch.PathOf("err"));
      testing::ChildEnd end = testing::WaitForChild(pid);
      EXPECT_EQ(end.signal, 0) << c.name;
      exit_code = end.exit_code;
      Bytes bytes = scratch.ReadFile("err");
      errors.assign(bytes.begin(), bytes.end());
    } else {
      auto result = RunProcess(dir.path(), ToolBinary(), c.arguments,
                               c.out == Out::kClosedPipe ? Output::kClosedPipe : Output::kPipe);
      EXPECT_EQ(result.signal, 0) << c.name;
      exit_code = result.exit_code;
      errors = result.err;
    }
    EXPECT_EQ(exit_code, 101) << c.name;
    const std::string expected = ErrorLine(101) + "While " + c.what;
    EXPECT_EQ(errors.substr(0, expected.size()), expected) << c.name;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << c.name << ": " << errors;
    // Nothing has been mended: the run ended at its first line of output, or,
    // for the log, before the first pass.
    for (const DataFileLayout* layout : kDataFiles) {
      if (layout == &kMainFile) continue;  // start-up fills in its settings
      EXPECT_EQ(dir.ReadFile(layout->name), game.at(layout->name)) << c.name << ": " << layout->name;
    }
    ExpectOthersWhole(dir, "", c.name);
  }
}

TEST(HostileSurroundings, ALogInAMissingDirectoryIsRefusedAndTheRunGoesOn) {
  GameDir dir;
  dir.WriteFiles(DamagedFiles());
  auto result = RunProcess(dir.path(), ToolBinary(), {"-Ono-such-folder/repair.log", "-D"},
                           Output::kPipe);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("LOG-> Invalid filename for log: no-such-folder/repair.log\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("LOG-> Errant pointer scan complete (->ports)\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "While creating no-such-folder/repair.log: No such file or directory\n");
  EXPECT_FALSE(dir.Exists("no-such-folder"));
  ExpectOthersWhole(dir, "", "log in a missing directory");
}

TEST(HostileSurroundings, OnlyTheFirst160CharactersOfAParameterCount) {
  GameDir dir;
  dir.WriteFiles(DamagedFiles());
  // The day count of -C is read from the first 160 characters, which read 7;
  // the letters behind them would make it no number at all.
  const std::string days = "-C" + std::string(157, '0') + "7" + std::string(40, 'x');
  // A log name of 300 characters cannot be opened; its report line is cut to
  // 160 characters.
  const std::string log_name(300, 'L');
  auto result = RunProcess(dir.path(), ToolBinary(), {"-O" + log_name, days}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("LOG-> Date will be set to 7 day(s) ago for all records.\n"),
            std::string::npos)
      << result.out;
  const std::string refusal = "Invalid filename for log: ";
  EXPECT_NE(result.out.find("LOG-> " + refusal + log_name.substr(0, 160 - refusal.size()) + "\n"),
            std::string::npos)
      << result.out;
  ExpectOthersWhole(dir, "", "overlong parameters");
}

TEST(HostileSurroundings, AThousandParametersAreEachLookedAt) {
  GameDir dir;
  dir.WriteFiles(DamagedFiles());
  std::vector<std::string> arguments;
  for (int i = 1; i < 1000; ++i) arguments.push_back("stray" + std::to_string(i));
  arguments.push_back("x-Dx");  // the last of the thousand holds a switch
  auto result = RunProcess(dir.path(), ToolBinary(), arguments, Output::kPipe);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string done = "LOG-> Errant pointer scan complete (->ports)\n";
  std::size_t first = result.out.find(done);
  EXPECT_NE(first, std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(done, first + 1), std::string::npos) << "ran more than once";
  ExpectOthersWhole(dir, "", "a thousand parameters");
}

}  // namespace
}  // namespace kv
