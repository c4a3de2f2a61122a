#include "platform/posix/posix_privileges.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

namespace kv {

namespace {

// As many links as the system itself follows before it calls it a loop.
constexpr int kMostLinks = 40;

std::deque<std::string> PartsOf(const std::string& name) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Join(const std::string& folder, const std::string& part) {
  return folder == "/" ? "/" + part : folder + "/" + part;
}

// A path met on the way to a relative name, as the operator would write it:
// relative to the game's directory `start`.
std::string Shown(const std::string& path, const std::string& start) {
  const std::string prefix = start + "/";
  return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

// Resolves `name`, relative to `start` unless it is absolute, one part at a
// time as the system does, following links. `before_part` is told the folder
// in which each named part is about to be looked up ("." and ".." name no
// entry that anyone could make); `on_link` is told each link met, with the
// folder that holds it. Either one returning false ends the walk. So does a
// part that is not there or cannot be looked up: the operation that follows
// fails there by itself.
void Walk(const std::string& start, const std::string& name,
          const std::function<bool(const std::string& folder)>& before_part,
          const std::function<bool(const std::string& folder, const std::string& link,
                                   const struct stat& status)>& on_link) {
  std::deque<std::string> parts = PartsOf(name);
  std::string current = !name.empty() && name[0] == '/' ? "/" : start;
  int links = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      current = Join(current, "..");
      continue;
    }
    if (!before_part(current)) return;
    std::string path = Join(current, part);
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return;
    if (!S_ISLNK(status.st_mode)) {
      current = path;
      continue;
    }
    if (!on_link(current, path, status) || ++links > kMostLinks) return;
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return;
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    std::deque<std::string> target_parts = PartsOf(target);
    parts.insert(parts.begin(), target_parts.begin(), target_parts.end());
    // assign(1, '/'): g++ 12 warns (-Wrestrict, a false alarm) of
    // current = "/" here at -O2 and above.
    if (target[0] == '/') current.assign(1, '/');
  }
}

// The folder's path with every link and "." or ".." resolved, or "".
std::string RealPathOf(const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string path(real);
  std::free(real);
  return path;
}

// "user bbs (1001)", or "user 1001" where the system has no name for it.
std::string UserText(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  std::string text = "user ";
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return text + found->pw_name + " (" + std::to_string(uid) + ")";
  }
  return text + std::to_string(uid);
}

}  // namespace

PosixPrivileges::PosixPrivileges(std::string directory) : directory_(std::move(directory)) {}

Privileges::Runner PosixPrivileges::Who() {
  if (::geteuid() != 0) return Runner::kUser;
  struct stat game;
  // A directory that cannot be looked at is root's as far as the run can
  // tell: its links are then checked, and its lookups fail by themselves.
  if (::stat(directory_.c_str(), &game) == 0 && game.st_uid != 0) return Runner::kRootForOwner;
  return Runner::kRoot;
}

bool PosixPrivileges::OutsideGame(const std::string& name) {
  const std::string game = RealPathOf(directory_);
  auto in_game = [&game](const std::string& folder) {
    std::string real = RealPathOf(folder);
    return !game.empty() && !real.empty() &&
           (real == game || game == "/" || real.rfind(game + "/", 0) == 0);
  };
  bool outside = true;
  bool looked = false;
  Walk(
      directory_, name,
      [&](const std::string& folder) {
        looked = true;
        if (in_game(folder)) outside = false;
        return outside;
      },
      [](const std::string&, const std::string&, const struct stat&) { return true; });
  // A name without a part to look up (empty, or only "." and "..") is the
  // folder it starts in.
  if (!looked) outside = !in_game(!name.empty() && name[0] == '/' ? "/" : directory_);
  return outside;
}

std::string PosixPrivileges::CheckLinks(const std::string& name) {
  std::string refusal;
  Walk(
      directory_, name, [](const std::string&) { return true; },
      [&](const std::string& folder, const std::string& link, const struct stat& status) {
        struct stat holder;
        // A folder that only its owner, root, may write holds only root's
        // links; one that cannot be looked at is taken as shared.
        bool shared = ::stat(folder.c_str(), &holder) != 0 || holder.st_uid != 0 ||
                      (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (!shared || status.st_uid == 0) return true;
        const std::string shown =
            !name.empty() && name[0] == '/' ? link : Shown(link, directory_);
        refusal = shown + " is a link of " +
                  UserText(status.st_uid) +
                  " in a folder that others may write, and a run as root follows only root's"
                  " links there";
        if (shown != name) refusal += " (on the way to " + name + ")";
        return false;
      });
  return refusal;
}

std::string PosixPrivileges::SwitchToOwner() {
  struct stat game;
  if (::stat(directory_.c_str(), &game) != 0) {
    return std::string("the game's directory cannot be looked at: ") + std::strerror(errno);
  }
  const uid_t owner = game.st_uid;
  // The owner's own group and groups, as a login of the owner would have
  // them; an owner the system has no entry for gets the directory's group
  // alone, which is what the directory already gives that group's users.
  gid_t group = game.st_gid;
  std::vector<gid_t> groups{group};
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    group = found->pw_gid;
    int count = 32;
    for (;;) {
      groups.assign(static_cast<std::size_t>(count), 0);
      int asked = count;
      if (::getgrouplist(found->pw_name, group, groups.data(), &count) >= 0) {
        groups.resize(static_cast<std::size_t>(count));
        break;
      }
      if (count <= asked) count = asked * 2;  // some systems leave it as it was
    }
  }
  // All of root's rights go, the saved ones too: nothing after this needs
  // them (a log outside the game is open already, and every file the run
  // makes is then the owner's by construction), and none can come back.
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(group, group, group) != 0 ||
      ::setresuid(owner, owner, owner) != 0) {
    return "cannot work as " + UserText(owner) +
           ", the owner of the game's directory: " + std::strerror(errno);
  }
  if (owner != 0 && ::setuid(0) == 0) {
    return "root's rights could not be given up";
  }
  return std::string();
}

}  // namespace kv
