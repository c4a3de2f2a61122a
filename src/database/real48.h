// The six-byte real of the game's files. The tool never calculates with these
// values: it compares them with a few constants, decided on the bytes alone,
// and clears them or stores a constant in their place.
#ifndef KVMEDIC_DATABASE_REAL48_H_
#define KVMEDIC_DATABASE_REAL48_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv {

// Byte 0: exponent biased by 129 (0 means zero); bytes 1 to 5: the fraction,
// least significant first; bit 7 of byte 5: the sign.
struct Real48 {
  static constexpr std::size_t kSize = 6;
  std::array<std::uint8_t, kSize> bytes{};

  bool SignBit() const { return (bytes[5] & 0x80) != 0; }

  friend bool operator==(const Real48&, const Real48&) = default;
};

// The constants of the checks, in file byte order.
inline constexpr Real48 kReal48Zero{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
inline constexpr Real48 kReal48FiveThousand{{0x8D, 0x00, 0x00, 0x00, 0x40, 0x1C}};
inline constexpr Real48 kReal48FiveMillion{{0x97, 0x00, 0x00, 0x80, 0x96, 0x18}};
inline constexpr Real48 kReal48OneBillion{{0x9E, 0x00, 0x00, 0x28, 0x6B, 0x6E}};
inline constexpr Real48 kReal48FiveBillion{{0xA1, 0x00, 0x00, 0xF9, 0x02, 0x15}};

// -1, 0 or 1 as `a` is below, equal to or above `b`: the sign bit first, then
// the exponents, then the fraction bytes from the most significant down.
int CompareReal48(const Real48& a, const Real48& b);

// True when `value` is below 0 or above `upper`: the test of every amount check.
bool IsOutsideZeroTo(const Real48& value, const Real48& upper);

}  // namespace kv

#endif  // KVMEDIC_DATABASE_REAL48_H_
