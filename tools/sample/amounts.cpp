/*
 * Packs a whole amount into a six-byte real, exponent in byte 0 and fraction in the five above,
 * with the sign as the top bit of byte 5.
 */
#include "sample/amounts.h"

#include <bit>

namespace kv::sample {

namespace {
constexpr int kExponentBias = 129;
constexpr int kFractionBits = 39;
}  // namespace

Real48 RealOf(std::uint64_t amount) {
  if (amount == 0) return kReal48Zero;
  // amount = (1 + f / 2^39) * 2^top, the leading 1 not stored.
  const int top = std::bit_width(amount) - 1;
  // For 5, top is 2 and rest 1, giving fraction 2^37 and exponent byte 131.
  const std::uint64_t rest = amount - (std::uint64_t{1} << top);
  const std::uint64_t fraction =
      top <= kFractionBits ? rest << (kFractionBits - top) : rest >> (top - kFractionBits);
  Real48 value;
  value.bytes[0] = static_cast<std::uint8_t>(top + kExponentBias);
  for (int i = 1; i <= 5; ++i) {
    value.bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
  }
  value.bytes[5] &= 0x7F;
  return value;
}

Real48 Negated(Real48 value) {
  value.bytes[5] |= 0x80;
  return value;
}

}  // namespace kv::sample
