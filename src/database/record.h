// A record is its bytes; a field is a named constant that knows its offset and
// type. Fields are read and written little-endian by the helpers below, so the
// bytes that no field names travel untouched by construction.
#ifndef KVMEDIC_DATABASE_RECORD_H_
#define KVMEDIC_DATABASE_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "database/real48.h"

namespace kv {

struct Int16Field {
  std::size_t offset;
};

struct Int32Field {
  std::size_t offset;
};

// A length byte followed by `capacity` character bytes.
struct TextField {
  std::size_t offset;
  std::size_t capacity;
};

struct Real48Field {
  std::size_t offset;
};

// `count` signed 16-bit values side by side, such as the six warp lanes.
struct Int16ArrayField {
  std::size_t offset;
  std::size_t count;
  constexpr Int16Field operator[](std::size_t i) const {
    return Int16Field{offset + 2 * i};
  }
};

template <std::size_t N>
struct Record {
  static constexpr std::size_t kSize = N;

  std::array<std::uint8_t, N> bytes{};

  std::int16_t Get(Int16Field f) const {
    return static_cast<std::int16_t>(bytes[f.offset] |
                                     (bytes[f.offset + 1] << 8));
  }
  void Set(Int16Field f, std::int16_t value) {
    auto u = static_cast<std::uint16_t>(value);
    bytes[f.offset] = static_cast<std::uint8_t>(u & 0xFF);
    bytes[f.offset + 1] = static_cast<std::uint8_t>(u >> 8);
  }

  std::int32_t Get(Int32Field f) const {
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      u |= static_cast<std::uint32_t>(bytes[f.offset + i]) << (8 * i);
    }
    return static_cast<std::int32_t>(u);
  }
  void Set(Int32Field f, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
      bytes[f.offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
  }

  Real48 Get(Real48Field f) const {
    Real48 value;
    for (std::size_t i = 0; i < Real48::kSize; ++i) {
      value.bytes[i] = bytes[f.offset + i];
    }
    return value;
  }
  void Set(Real48Field f, const Real48& value) {
    for (std::size_t i = 0; i < Real48::kSize; ++i) {
      bytes[f.offset + i] = value.bytes[i];
    }
  }

  // The whole field: its length byte and all `capacity` character bytes.
  std::span<std::uint8_t> Text(TextField f) {
    return std::span<std::uint8_t>(bytes).subspan(f.offset, f.capacity + 1);
  }
  std::span<const std::uint8_t> Text(TextField f) const {
    return std::span<const std::uint8_t>(bytes).subspan(f.offset,
                                                        f.capacity + 1);
  }
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_RECORD_H_
