// -K on a data file that is a symbolic link: the file is backed up where the
// link points, before the trim replaces it there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backup_file_system.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::ToolRun;

TEST(LinkedBackup, AGrownLinkedMainFileIsBackedUpBeforeItsTrim) {
  GameDir dir;
  dir.WriteBlankGame();
  ToolRun repair(dir);
  ASSERT_EQ(repair.Run({"-A"}), 0);
  Bytes grown = dir.ReadFile("KVDATA.DAT");
  grown.resize(grown.size() + 126, 7);
  ASSERT_EQ(::mkdir(dir.PathOf("data").c_str(), 0755), 0);
  dir.WriteFile("data/KVDATA.DAT", grown);
  dir.Remove("KVDATA.DAT");
  ASSERT_EQ(::symlink("data/KVDATA.DAT", dir.PathOf("KVDATA.DAT").c_str()), 0);

  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-K", "-B"}), 0);
  const std::string backup = std::string(kBackupRoot) + "/20240307-091502/KVDATA.DAT";
  ASSERT_TRUE(dir.Exists(backup));
  EXPECT_EQ(dir.ReadFile(backup), grown);
  EXPECT_EQ(dir.SizeOf("data/KVDATA.DAT"), grown.size() - 126);
  std::vector<std::string> lines = run.ReportLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Backup written: " + backup), lines.end());
}

}  // namespace
}  // namespace kv
