#include "database/real48.h"

namespace kv {

namespace {

// Magnitude order of two values of the same sign.
int CompareMagnitudes(const Real48& a, const Real48& b) {
  if (a.bytes[0] != b.bytes[0]) return a.bytes[0] < b.bytes[0] ? -1 : 1;
  if (a.bytes[0] == 0) return 0;  // both zero, whatever else they hold
  // Bytes 5 and 4, then 3 and 2, as unsigned 16-bit numbers (the sign bits
  // in byte 5 are equal here, so they cannot decide).
  auto word = [](const Real48& r, int high) {
    return (r.bytes[high] << 8) | r.bytes[high - 1];
  };
  for (int high : {5, 3}) {
    int x = word(a, high);
    int y = word(b, high);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.bytes[1] != b.bytes[1]) return a.bytes[1] < b.bytes[1] ? -1 : 1;
  return 0;
}

}  // namespace

int CompareReal48(const Real48& a, const Real48& b) {
  if (a.SignBit() != b.SignBit()) return a.SignBit() ? -1 : 1;
  int order = CompareMagnitudes(a, b);
  return a.SignBit() ? -order : order;
}

bool IsOutsideZeroTo(const Real48& value, const Real48& upper) {
  return CompareReal48(value, kReal48Zero) < 0 ||
         CompareReal48(value, upper) > 0;
}

}  // namespace kv
