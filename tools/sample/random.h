// A small random source whose every step is written out here, so that one
// seed gives the same universe with every compiler and standard library (the
// distributions of <random> differ between libraries).
#ifndef KVMEDIC_TOOLS_SAMPLE_RANDOM_H_
#define KVMEDIC_TOOLS_SAMPLE_RANDOM_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv::sample {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // The next 64 random bits (splitmix64).
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A number from `low` to `high`, both included.
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>(Next() % span);
  }
  std::int16_t Int16(int low, int high) { return static_cast<std::int16_t>(Between(low, high)); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 56); }

  // True in `percent` of the calls.
  bool Percent(int percent) { return Between(0, 99) < percent; }

  template <typename T>
  const T& Pick(std::span<const T> items) {
    return items[static_cast<std::size_t>(Between(0, static_cast<std::int64_t>(items.size()) - 1))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace kv::sample

#endif  // KVMEDIC_TOOLS_SAMPLE_RANDOM_H_
