/*
 * Computes a SHA-256 digest from a message fed in pieces. Update gathers bytes in block_ and hands
 * each full 64-byte block to Compress, which folds it into state_. Finish pads what is left,
 * writes state_ out as the digest and resets the object for the next message. Pieces must arrive
 * in message order, but where they are split does not change the digest.
 */
#include "safeguards/sha256.h"

#include <algorithm>

namespace kv {

namespace {

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

// `n` must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit word.
constexpr std::uint32_t RotateRight(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

}  // namespace

Sha256::Sha256() : state_(kInitialState), block_{} {}

// Reads exactly 64 bytes at `block` and changes only state_; the callers keep block_used_ and
// message_bytes_.
void Sha256::Compress(const std::uint8_t* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Big-endian whatever the machine: 61 62 63 80 (hex) becomes 0x61626380. Each byte is widened
    // first, so that the shift by 24 stays unsigned.
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    // Sums here and in the rounds wrap modulo 2^32, as the algorithm requires.
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  // One round, its eight words named by where they stand in it: d becomes
  // the new e and h the new a. Eight rounds in turn bring the names back to
  // where they began, so no word is moved between rounds.
  auto round = [&w](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d,
                    std::uint32_t e, std::uint32_t f, std::uint32_t g, std::uint32_t& h,
                    int i) {
    const std::uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    // Takes the bit of f where e has a 1 and that of g where it has a 0.
    const std::uint32_t choice = g ^ (e & (f ^ g));
    const std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
    const std::uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    // Each bit is the value that at least two of a, b and c have.
    const std::uint32_t majority = (a & b) | (c & (a | b));
    d += t1;
    // t1 already holds the old h, so h can be overwritten here.
    h = t1 + s0 + majority;
  };
  for (int i = 0; i < 64; i += 8) {
    round(a, b, c, d, e, f, g, h, i);
    round(h, a, b, c, d, e, f, g, i + 1);
    round(g, h, a, b, c, d, e, f, i + 2);
    round(f, g, h, a, b, c, d, e, i + 3);
    round(e, f, g, h, a, b, c, d, i + 4);
    round(d, e, f, g, h, a, b, c, i + 5);
    round(c, d, e, f, g, h, a, b, i + 6);
    round(b, c, d, e, f, g, h, a, i + 7);
  }
  // Added to the old state, not stored over it, so that each block's result depends on all blocks
  // before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

// Between calls block_used_ is below 64. With 10 bytes held, a piece of 100 gives 54 to fill the
// block, and the other 46 wait in block_.
void Sha256::Update(std::span<const std::uint8_t> bytes) {
  message_bytes_ += bytes.size();
  std::size_t done = 0;
  if (block_used_ > 0) {
    const std::size_t take = std::min(bytes.size(), block_.size() - block_used_);
    std::copy_n(bytes.begin(), take, block_.begin() + block_used_);
    block_used_ += take;
    done = take;
    // Still short of a block: going on would compress it half filled.
    if (block_used_ < block_.size()) return;
    Compress(block_.data());
    block_used_ = 0;
  }
  // Whole blocks straight from the caller's bytes, without a copy.
  for (; bytes.size() - done >= block_.size(); done += block_.size()) {
    Compress(bytes.data() + done);
  }
  std::copy(bytes.begin() + done, bytes.end(), block_.begin());
  block_used_ = bytes.size() - done;
}

void Sha256::Update(std::string_view text) {
  Update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                       text.size()));
}

Sha256::Digest Sha256::Finish() {
  // Taken from the message's own bytes, before padding is added.
  const std::uint64_t message_bits = message_bytes_ * 8;
  // A 1 bit, zeros up to 8 bytes short of a block's end, then the length in
  // bits, big-endian.
  block_[block_used_++] = 0x80;
  // The length needs the last 8 bytes. With 55 bytes held the 0x80 makes 56 and it still fits;
  // with 56 it makes 57, so this block is closed and another one carries the length.
  if (block_used_ > block_.size() - 8) {
    std::fill(block_.begin() + block_used_, block_.end(), 0);
    Compress(block_.data());
    block_used_ = 0;
  }
  std::fill(block_.begin() + block_used_, block_.end() - 8, 0);
  for (int i = 0; i < 8; ++i) {
    // The lowest byte goes last: a 3-byte message has 24 bits, so block_[63] becomes 0x18.
    block_[block_.size() - 1 - i] = static_cast<std::uint8_t>(message_bits >> (8 * i));
  }
  Compress(block_.data());

  Digest digest;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) {
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
  }
  // block_ keeps its old bytes, which block_used_ at 0 marks as unused.
  state_ = kInitialState;
  block_used_ = 0;
  message_bytes_ = 0;
  return digest;
}

std::string HexDigest(const Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    // High half first, and always two digits: 0x0a gives "0a".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}

}  // namespace kv
