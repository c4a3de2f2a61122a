// -U undoing a -K -A run on real files: to the byte, with each file's owner,
// group, mode and time, the file the run made removed; the restore itself
// undone by the next -U; and every backup folder checked by sha256sum.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "safeguards/backups.h"
#include "support/damaged_universe.h"
#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::ToolRun;

// A data file as the system holds it; none for a file that is not there.
struct FileState {
  Bytes bytes;
  uid_t owner;
  gid_t group;
  mode_t mode;
  timespec modified;

  friend bool operator==(const FileState& a, const FileState& b) {
    return a.bytes == b.bytes && a.owner == b.owner && a.group == b.group && a.mode == b.mode &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
  }
};
using GameState = std::map<std::string, std::optional<FileState>>;

GameState StateOf(const GameDir& dir) {
  GameState state;
  for (const std::string& name : testing::kDamagedDataFiles) {
    struct stat st;
    if (::stat(dir.PathOf(name).c_str(), &st) != 0) {
      state[name] = std::nullopt;
      continue;
    }
    state[name] = FileState{dir.ReadFile(name), st.st_uid, st.st_gid, st.st_mode & 07777, st.st_mtim};
  }
  return state;
}

std::string Describe(const GameState& state) {
  std::string text;
  for (const auto& [name, file] : state) {
    text += name + (file ? " " + std::to_string(file->bytes.size()) + " bytes, mode " +
                               std::to_string(file->mode) + ", owner " +
                               std::to_string(file->owner) + ", time " +
                               std::to_string(file->modified.tv_sec) + "." +
                               std::to_string(file->modified.tv_nsec)
                         : std::string(" not there")) +
            "\n";
  }
  return text;
}

// sha256sum -c in the backup folder `folder`: whether every copy checks.
bool Sha256sumChecks(const GameDir& dir, const std::string& folder) {
  const std::string command =
      "cd '" + dir.PathOf(folder) + "' && sha256sum --quiet --strict -c SHA256SUMS";
  return std::system(command.c_str()) == 0;
}

TEST(Undo, PutsAKeptRunBackToTheByteAndTheNextUndoPutsItBackAgain) {
  GameDir dir;
  for (const auto& [name, bytes] : testing::DamagedUniverse()) dir.WriteFile(name, bytes);
  // Each file with a mode, a time and (as root) an owner of its own.
  const mode_t modes[] = {0640, 0660, 0604};
  for (int i = 0; i < 3; ++i) {
    const std::string path = dir.PathOf(testing::kDamagedDataFiles[i]);
    ASSERT_EQ(::chmod(path.c_str(), modes[i]), 0);
    const timespec times[2] = {{1600000000 + i, 0}, {1500000000 + i, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path.c_str(), 1000 + i, 2000 + i), 0);
    }
  }
  const GameState damaged = StateOf(dir);
  ASSERT_FALSE(damaged.at(kXenosFile.name)) << "the universe should miss XENOS.DAT";

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-K", "-A"}), 0);
  const GameState mended = StateOf(dir);
  ASSERT_TRUE(mended.at(kXenosFile.name));  // the run made it
  const std::string kept = std::string(kBackupRoot) + "/20240307-091502";
  EXPECT_TRUE(Sha256sumChecks(dir, kept));
  EXPECT_EQ(dir.ReadFile(kept + "/CREATED"), (Bytes{'X', 'E', 'N', 'O', 'S', '.', 'D', 'A', 'T', '\n'}));

  // The same second: the restore's own folder takes the suffix -2, and is
  // then the newest.
  ASSERT_EQ(run.Run({"-U"}), 0);
  EXPECT_EQ(StateOf(dir), damaged) << "now:\n" << Describe(StateOf(dir)) << "before the run:\n"
                                   << Describe(damaged);
  const std::vector<std::string> lines = run.ReportLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Restore done: 4 files put back as in " + kept + ".");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Removed XENOS.DAT, which the run of " + kept + " made."),
            lines.end());
  EXPECT_TRUE(Sha256sumChecks(dir, kept + "-2"));

  ASSERT_EQ(run.Run({"-U"}), 0);
  EXPECT_EQ(StateOf(dir), mended) << "now:\n" << Describe(StateOf(dir)) << "mended:\n"
                                  << Describe(mended);
  EXPECT_TRUE(Sha256sumChecks(dir, kept + "-3"));
  // The -3 folder made XENOS.DAT again, where the -2 folder's copy said it was.
  EXPECT_EQ(dir.ReadFile(kept + "-3/CREATED"), dir.ReadFile(kept + "/CREATED"));
}

// A data file that is a symbolic link is put back where it points, as a trim
// replaces it there: the link stays a link.
TEST(Undo, PutsALinkedDataFileBackWhereTheLinkPoints) {
  GameDir dir;
  for (const auto& [name, bytes] : testing::DamagedUniverse()) dir.WriteFile(name, bytes);
  std::filesystem::create_directory(dir.PathOf("store"));
  std::filesystem::rename(dir.PathOf(kMainFile.name), dir.PathOf("store/KVDATA.DAT"));
  std::filesystem::create_symlink("store/KVDATA.DAT", dir.PathOf(kMainFile.name));
  const Bytes damaged = dir.ReadFile("store/KVDATA.DAT");
  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-K", "-A"}), 0);
  const Bytes mended = dir.ReadFile("store/KVDATA.DAT");
  ASSERT_NE(mended, damaged);
  ASSERT_EQ(run.Run({"-U"}), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf(kMainFile.name)));
  EXPECT_EQ(dir.ReadFile("store/KVDATA.DAT"), damaged);
  EXPECT_FALSE(dir.Exists("store/KVDATA.NEW"));
  EXPECT_EQ(dir.ReadFile(std::string(kBackupRoot) + "/20240307-091502-2/KVDATA.DAT"), mended);
}

}  // namespace
}  // namespace kv
