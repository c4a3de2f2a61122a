// Which logs a run as root opens before it works as the game directory's
// owner, and which links it follows in a directory that root owns. The links
// are given their owners with lchown, so the tests need root.
#include "platform/posix/posix_privileges.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/game_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::GameDir;

// A uid that no account has: the links "another user" made.
constexpr uid_t kOtherUser = 2999999;

class PosixPrivilegesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving links their owners needs root";
  }

  // A link at `path` to `target`, owned by `owner`.
  static void Link(const std::string& target, const std::string& path, uid_t owner) {
    fs::create_symlink(target, path);
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
  }
};

TEST_F(PosixPrivilegesTest, ALogIsOutsideTheGameOnlyWhenNoPartIsLookedUpInIt) {
  GameDir top;  // holds the game's directory and a folder beside it
  const std::string game = top.PathOf("game");
  const std::string beside = top.PathOf("beside");
  fs::create_directories(game + "/logs");
  fs::create_directory(beside);
  Link(beside, game + "/out", 0);                  // from the game to outside
  Link(game + "/logs", beside + "/to-game", 0);    // from outside into the game
  Link(game, top.PathOf("game-again"), 0);         // the game under another name
  PosixPrivileges privileges(game);

  const struct {
    std::string name;
    bool outside;
  } cases[] = {
      {"run.log", false},
      {"logs/run.log", false},
      {"out/run.log", false},  // a link in the game's directory: its owner's to choose
      {"", false},
      {"./run.log", false},
      {"../run.log", true},
      {"../beside/run.log", true},
      {beside + "/run.log", true},
      {beside + "/to-game/run.log", false},
      {top.PathOf("game-again") + "/run.log", false},
      // "game" is looked up beside the game, and ".." names no entry of it.
      {top.PathOf("game/../beside/run.log"), true},
      {top.PathOf("game/logs/../../beside/run.log"), false},
      {"/run.log", true},
      {beside + "/missing/run.log", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(privileges.OutsideGame(c.name), c.outside) << "'" << c.name << "'";
  }
}

TEST_F(PosixPrivilegesTest, OnlyRootsLinksAreFollowedInAFolderOthersMayWrite) {
  GameDir top;
  const std::string game = top.PathOf("game");  // root's, shared with a group
  const std::string users = top.PathOf("users");  // another user's folder
  const std::string closed = top.PathOf("closed");  // root's, 0755
  fs::create_directories(game + "/kvmedic-backup");
  fs::create_directory(users);
  fs::create_directory(closed);
  ASSERT_EQ(::chmod(game.c_str(), 02775), 0);
  ASSERT_EQ(::chown(users.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
  Link(users, game + "/ROOTS.DAT", 0);
  Link("/etc/passwd", game + "/KVDATA.DAT", kOtherUser);
  Link("/etc/passwd", users + "/FILE", kOtherUser);
  Link("/etc/passwd", closed + "/FILE", kOtherUser);  // only root could have put it there
  Link(users + "/FILE", game + "/CHAIN.DAT", 0);
  Link("kvmedic-backup", game + "/backups", kOtherUser);
  PosixPrivileges privileges(game);

  const struct {
    std::string name;
    std::string refused_link;  // "" when followed
  } cases[] = {
      {"VESSELS.DAT", ""},  // not there: nothing to follow
      {"kvmedic-backup/stamp/KVDATA.DAT", ""},
      {"ROOTS.DAT", ""},
      {"KVDATA.DAT", "KVDATA.DAT"},
      {"ROOTS.DAT/FILE", users + "/FILE"},
      {"CHAIN.DAT", users + "/FILE"},
      {"backups/run.log", "backups"},
      {closed + "/FILE", ""},
      {game + "/KVDATA.DAT", game + "/KVDATA.DAT"},
  };
  for (const auto& c : cases) {
    const std::string refusal = privileges.CheckLinks(c.name);
    if (c.refused_link.empty()) {
      EXPECT_EQ(refusal, "") << c.name;
      continue;
    }
    EXPECT_EQ(refusal.rfind(c.refused_link + " is a link of user " +
                                std::to_string(kOtherUser) + " in a folder that others may write",
                            0),
              0u)
        << c.name << ": " << refusal;
    const bool named_itself = c.refused_link == c.name;
    EXPECT_EQ(refusal.find("(on the way to " + c.name + ")") != std::string::npos, !named_itself)
        << refusal;
  }
}

}  // namespace
}  // namespace kv
