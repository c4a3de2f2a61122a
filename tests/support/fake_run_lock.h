// A run lock that answers as the test sets it, and counts what was asked.
#ifndef KVMEDIC_TESTS_SUPPORT_FAKE_RUN_LOCK_H_
#define KVMEDIC_TESTS_SUPPORT_FAKE_RUN_LOCK_H_

#include <map>
#include <string>
#include <vector>

#include "platform/run_lock.h"

namespace kv::testing {

class FakeRunLock : public RunLock {
 public:
  LockAnswer directory;                     // the directory lock's answer
  std::map<std::string, LockAnswer> files;  // by name; any other is kAlone
  std::vector<std::string> checked;         // the names CheckFile was asked of

  LockAnswer LockDirectory() override { return directory; }
  LockAnswer CheckFile(const std::string& name) override {
    checked.push_back(name);
    auto found = files.find(name);
    return found == files.end() ? LockAnswer{} : found->second;
  }
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_FAKE_RUN_LOCK_H_
