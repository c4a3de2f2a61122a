// Privileges on Windows: no switch of user exists, so a run by an
// administrator follows a link (a reparse point: symbolic link, junction or
// other) on the way to a name only when the link is the runner's own, the
// Administrators' or the system's, as far as Windows tells a link's owner.
#ifndef KVMEDIC_PLATFORM_WIN32_WIN32_PRIVILEGES_H_
#define KVMEDIC_PLATFORM_WIN32_WIN32_PRIVILEGES_H_

#include <string>

#include "platform/privileges.h"

namespace kv {

class Win32Privileges : public Privileges {
 public:
  // `directory` is the game's directory, as the file system's.
  explicit Win32Privileges(std::string directory = ".");

  // kRoot while the process holds the Administrators' rights (elevated), or
  // where Windows cannot tell; else kUser; never kRootForOwner.
  Runner Who() override;
  // Not asked: a run on Windows never changes its user.
  bool OutsideGame(const std::string& name) override;
  std::string CheckLinks(const std::string& name) override;
  // Nothing to switch to: always "".
  std::string SwitchToOwner() override;

 private:
  std::string directory_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_WIN32_WIN32_PRIVILEGES_H_
