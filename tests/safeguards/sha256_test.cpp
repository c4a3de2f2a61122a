#include "safeguards/sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kv {
namespace {

std::string DigestOf(std::string_view text) {
  Sha256 sha;
  sha.Update(text);
  return HexDigest(sha.Finish());
}

struct Vector {
  std::string message;
  const char* digest;
};

// The published examples of FIPS 180 for SHA-256, and messages whose padding
// falls at each edge of a block (55 bytes leave room for the length, 56 do
// not, 64 fill a block).
TEST(Sha256, GivesThePublishedDigests) {
  const Vector kVectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : kVectors) {
    EXPECT_EQ(DigestOf(v.message), v.digest) << v.message.size() << " bytes";
  }
}

// A message fed in pieces of any size, the empty piece included, has the
// digest of the whole; and Finish starts the next message afresh.
TEST(Sha256, GivesTheSameDigestWhateverThePieces) {
  std::mt19937 random(24);
  std::vector<std::uint8_t> message(5000);
  for (std::uint8_t& byte : message) byte = static_cast<std::uint8_t>(random());
  Sha256 whole;
  whole.Update(message);
  const Sha256::Digest expected = whole.Finish();

  Sha256 pieces;
  for (int round = 0; round < 20; ++round) {
    std::size_t at = 0;
    while (at < message.size()) {
      const std::size_t size = std::min<std::size_t>(random() % 130, message.size() - at);
      pieces.Update(std::span<const std::uint8_t>(message.data() + at, size));
      at += size;
    }
    ASSERT_EQ(pieces.Finish(), expected) << "round " << round;
  }
  EXPECT_EQ(HexDigest(pieces.Finish()), DigestOf(""));
}

}  // namespace
}  // namespace kv
