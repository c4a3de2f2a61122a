// The digests against the system's sha256sum, on real files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "safeguards/sha256.h"
#include "support/game_dir.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;

// What sha256sum says of `path`: the digest before its two spaces.
std::string SystemDigest(const std::string& path) {
  const std::string command = "sha256sum '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = ::pclose(pipe);
  if (!read || status != 0) return "sha256sum failed";
  return std::string(line).substr(0, 64);
}

// Files of sizes around the block and padding edges, and one larger than the
// blocks a backup copies in, of random bytes and of the zeros a sparse copy
// holds.
TEST(Sha256, AgreesWithSha256sumOnRealFiles) {
  GameDir dir;
  std::mt19937 random(2026);
  const std::size_t kSizes[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 214452, (1 << 20) + 3};
  for (std::size_t size : kSizes) {
    for (bool zeros : {false, true}) {
      Bytes bytes(size);
      if (!zeros) {
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
      }
      const std::string name = "file" + std::to_string(size) + (zeros ? "z" : "r");
      dir.WriteFile(name, bytes);
      Sha256 sha;
      sha.Update(bytes);
      EXPECT_EQ(HexDigest(sha.Finish()), SystemDigest(dir.PathOf(name))) << name;
    }
  }
}

}  // namespace
}  // namespace kv
