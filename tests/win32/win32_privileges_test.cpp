// What a run by an administrator checks on Windows: names that lead through
// no reparse point are followed, whatever form they take. (Wine makes no
// reparse points, so the refusal itself is left to a real Windows.)
#include "platform/win32/win32_privileges.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/game_dir.h"

namespace kv {
namespace {

using testing::GameDir;

TEST(Win32Privileges, NamesWithoutReparsePointsAreFollowed) {
  GameDir dir;
  std::filesystem::create_directories(dir.PathOf("kvmedic-backup/20261226-031500"));
  dir.WriteFile("KVDATA.DAT", testing::Bytes{1, 2, 3});
  dir.WriteFile("kvmedic-backup/20261226-031500/KVDATA.DAT", testing::Bytes{1});
  Win32Privileges privileges(dir.path());
  const std::string absolute = std::filesystem::absolute(dir.path()).string();
  const char* const relative[] = {
      "KVDATA.DAT", "kvmedic-backup", "kvmedic-backup/20261226-031500/KVDATA.DAT",
      "kvmedic-backup\\20261226-031500\\KVDATA.DAT", "missing/KVDATA.DAT", "./KVDATA.DAT",
      "kvmedic-backup/../KVDATA.DAT", "",
  };
  for (const char* name : relative) EXPECT_EQ(privileges.CheckLinks(name), "") << name;
  EXPECT_EQ(privileges.CheckLinks(absolute + "\\KVDATA.DAT"), "");
  EXPECT_EQ(privileges.CheckLinks(absolute + "/kvmedic-backup/20261226-031500"), "");
  // Never a switch of user.
  EXPECT_NE(privileges.Who(), Privileges::Runner::kRootForOwner);
  EXPECT_EQ(privileges.SwitchToOwner(), "");
}

}  // namespace
}  // namespace kv
