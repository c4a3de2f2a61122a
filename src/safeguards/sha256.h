// SHA-256 (FIPS 180-4), fed in pieces of any size: what the backup folders'
// lists hold for each copy, so that a restore can tell a copy that is still
// the one that was taken from one that has changed since.
#ifndef KVMEDIC_SAFEGUARDS_SHA256_H_
#define KVMEDIC_SAFEGUARDS_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv {

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256();

  // Adds `bytes` to the message.
  void Update(std::span<const std::uint8_t> bytes);
  void Update(std::string_view text);
  // Pads the message and returns its digest; the object then starts a new
  // message.
  Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_;
  std::size_t block_used_ = 0;
  std::uint64_t message_bytes_ = 0;
};

// The digest as 64 lower-case hex digits, as sha256sum writes it.
std::string HexDigest(const Sha256::Digest& digest);

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_SHA256_H_
