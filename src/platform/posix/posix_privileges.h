// Privileges on POSIX: a run as root takes the user, group and supplementary
// groups of the game directory's owner where that is another user, and
// follows no link that another user could have made where root owns it.
#ifndef KVMEDIC_PLATFORM_POSIX_POSIX_PRIVILEGES_H_
#define KVMEDIC_PLATFORM_POSIX_POSIX_PRIVILEGES_H_

#include <string>

#include "platform/privileges.h"

namespace kv {

class PosixPrivileges : public Privileges {
 public:
  // `directory` is the game's directory, as the file system's.
  explicit PosixPrivileges(std::string directory = ".");

  Runner Who() override;
  bool OutsideGame(const std::string& name) override;
  std::string CheckLinks(const std::string& name) override;
  std::string SwitchToOwner() override;

 private:
  std::string directory_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_POSIX_POSIX_PRIVILEGES_H_
