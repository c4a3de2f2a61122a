/*
 * Runs the tool in-process on the test's own files, console and clock.
 */
#include "support/tool_run.h"

#include "shell/kvmedic.h"

namespace kv::testing {

int ToolRun::Run(const std::vector<std::string>& arguments, PassEntries* passes) {
  // Owned here because the platform borrows only a raw pointer.
  std::unique_ptr<RunLock> system_lock = lock_ == nullptr ? MakeRunLock(directory_) : nullptr;
  Platform platform{files_, console_, clock_, nullptr,
                    lock_ != nullptr ? lock_ : system_lock.get()};
  return RunKvmedic(arguments, platform, passes);
}

}  // namespace kv::testing
