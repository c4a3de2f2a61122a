/*
 * Tries the PATH directories from left to right and returns the first candidate that access grants
 * X_OK.
 */
#include "support/program_path.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace kv::testing {

std::string ProgramPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string directory(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // For "/bin::/usr/bin" the second pass finds its colon at 0 and skips the empty entry.
    if (directory.empty()) continue;
    std::string candidate = directory + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

}  // namespace kv::testing
