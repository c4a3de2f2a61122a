#include "support/tool_run.h"

#include "shell/kvmedic.h"

namespace kv::testing {

int ToolRun::Run(const std::vector<std::string>& arguments, PassEntries* passes) {
  Platform platform{files_, console_, clock_};
  return RunKvmedic(arguments, platform, passes);
}

}  // namespace kv::testing
