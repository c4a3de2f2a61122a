/*
 * Checks the ordering of 6-byte Pascal reals and the range test built for them. Byte 0 is the
 * exponent, biased by 129, with 0 meaning zero; the top bit of byte 5 is the sign, and the other
 * bits are the fraction below an implied leading 1. The order differs from plain arithmetic in one
 * point: a zero with its sign bit set is below an ordinary zero. Most tests fill a table of Case
 * and pass it to ExpectOrders, which tries both directions.
 */
#include "database/real48.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kv {
namespace {

std::string Hex(const Real48& r) {
  std::string text;
  // Two hex digits, a space and the terminating null.
  char byte[4];
  for (std::uint8_t b : r.bytes) {
    std::snprintf(byte, sizeof byte, "%02X ", b);
    text += byte;
  }
  return text;
}

// `r` with its lowest fraction byte one step up: the next value above it.
Real48 OneStepUp(Real48 r) {
  // There is no carry into byte 2, so byte 1 must be below 0xFF; at 0xFF it would wrap to 0 and
  // give a smaller value.
  ++r.bytes[1];
  return r;
}

Real48 Negated(Real48 r) {
  // Flips the sign bit and leaves the top seven fraction bits in the same byte alone.
  r.bytes[5] ^= 0x80;
  return r;
}

constexpr Real48 kNegativeZero{{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}};
constexpr Real48 kZeroWithJunk{{0x00, 0x12, 0x34, 0x56, 0x78, 0x12}};
constexpr Real48 kMinusOneBillion{{0x9E, 0x00, 0x00, 0x28, 0x6B, 0xEE}};
constexpr Real48 kMinusHalf{{0x80, 0x00, 0x00, 0x00, 0x00, 0x80}};
// 0xA2 is 162, and 162 - 129 = 33; with a fraction of 0 the value is exactly 2 to the 33rd, or 8
// 589 934 592.
constexpr Real48 kTwoToThe33{{0xA2, 0x00, 0x00, 0x00, 0x00, 0x00}};
constexpr Real48 kSmallestPositive{{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}};
constexpr Real48 kLargestNegative{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

struct Case {
  Real48 a, b;
  int order;  // CompareReal48(a, b)
};

// Swapping the operands must give the negated result, so one row tests two calls. The result is
// compared exactly: it has to be -1, 0 or 1, not just any number of the right sign.
void ExpectOrders(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(CompareReal48(c->a, c->b), c->order) << Hex(c->a) << "vs " << Hex(c->b);
    EXPECT_EQ(CompareReal48(c->b, c->a), -c->order) << Hex(c->b) << "vs " << Hex(c->a);
  }
}

// The row that begins with 0xA1, 0x01 is five billion plus one step of the lowest fraction bit,
// which at this exponent is 1/128.
TEST(CompareReal48, DecidesTheGamesCases) {
  const Case cases[] = {
      {kNegativeZero, kReal48Zero, -1},
      {kZeroWithJunk, kReal48Zero, 0},
      {kReal48FiveBillion, kReal48FiveBillion, 0},
      {{{0xA1, 0x01, 0x00, 0xF9, 0x02, 0x15}}, kReal48FiveBillion, 1},
      {kMinusOneBillion, kReal48Zero, -1},
      {kMinusOneBillion, kReal48OneBillion, -1},
      {kTwoToThe33, kReal48FiveBillion, 1},
      {kMinusHalf, kReal48Zero, -1},
  };
  ExpectOrders(std::begin(cases), std::end(cases));
}

// The nearest value above a bound must already compare as greater. For the negated pair the order
// turns round, as the larger magnitude is the lower value.
TEST(CompareReal48, EachConstantIsItsOwnBound) {
  for (const Real48& c : {kReal48FiveThousand, kReal48FiveMillion,
                          kReal48OneBillion, kReal48FiveBillion}) {
    const Case cases[] = {
        {c, c, 0},
        {OneStepUp(c), c, 1},
        {c, kReal48Zero, 1},
        {Negated(c), kReal48Zero, -1},
        {Negated(OneStepUp(c)), Negated(c), -1},
    };
    ExpectOrders(std::begin(cases), std::end(cases));
  }
}

// The first row has the highest exponent on the negative side and the lowest on the positive side,
// so a compare that looked at exponents first would get it backwards.
TEST(CompareReal48, SignBitDecidesBeforeAnythingElse) {
  const Case cases[] = {
      {kLargestNegative, kSmallestPositive, -1},
      {kNegativeZero, kZeroWithJunk, -1},
      {kNegativeZero, kSmallestPositive, -1},
      // Two negative zeros are equal whatever else they hold.
      {kNegativeZero, {{0x00, 0xFF, 0x01, 0x02, 0x03, 0xFF}}, 0},
  };
  ExpectOrders(std::begin(cases), std::end(cases));
}

// These values have a clear sign bit, so they equal plain zero whatever their fraction bytes hold.
// The smallest positive value still beats them, since its exponent is 1 and theirs is 0.
TEST(CompareReal48, ExponentZeroIsZeroWhateverFollows) {
  const Real48 junk[] = {
      kZeroWithJunk,
      {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {{0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Real48& z : junk) {
    const Case cases[] = {
        {z, kReal48Zero, 0},
        {z, kZeroWithJunk, 0},
        {kSmallestPositive, z, 1},
    };
    ExpectOrders(std::begin(cases), std::end(cases));
  }
}

// Same exponent, same sign: the fraction is compared from its most
// significant byte (5) down to byte 1, as 16-bit words 5:4 and 3:2 and then
// byte 1, so a higher byte wins against everything below it.
TEST(CompareReal48, FractionBytesCountFromTheTop) {
  // In the first row 2.0 beats the value just below it on the exponent alone. In the next four,
  // the bytes under the deciding one are 0 on the left and 0xFF on the right, so a compare that
  // began at the low end would fail.
  const Case cases[] = {
      {{{0x82, 0x00, 0x00, 0x00, 0x00, 0x00}}, {{0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}, 1},
      {{{0x81, 0x00, 0x00, 0x00, 0x00, 0x01}}, {{0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}}, 1},
      {{{0x81, 0x00, 0x00, 0x00, 0x01, 0x00}}, {{0x81, 0xFF, 0xFF, 0xFF, 0x00, 0x00}}, 1},
      {{{0x81, 0x00, 0x00, 0x01, 0x00, 0x00}}, {{0x81, 0xFF, 0xFF, 0x00, 0x00, 0x00}}, 1},
      {{{0x81, 0x00, 0x01, 0x00, 0x00, 0x00}}, {{0x81, 0xFF, 0x00, 0x00, 0x00, 0x00}}, 1},
      {{{0x81, 0x02, 0x00, 0x00, 0x00, 0x00}}, {{0x81, 0x01, 0x00, 0x00, 0x00, 0x00}}, 1},
  };
  ExpectOrders(std::begin(cases), std::end(cases));
}

// With both signs set the larger magnitude is the lower value. The last row shows it in the
// fraction: the left side is further from zero by a single lowest step.
TEST(CompareReal48, BothNegativeReversesTheOrder) {
  const Real48 minus_five_thousand = Negated(kReal48FiveThousand);
  const Case cases[] = {
      {kMinusOneBillion, minus_five_thousand, -1},
      {minus_five_thousand, kMinusHalf, -1},
      {kLargestNegative, kMinusOneBillion, -1},
      {kMinusOneBillion, kMinusOneBillion, 0},
      {Negated(kTwoToThe33), Negated(kReal48FiveBillion), -1},
      {{{0x81, 0x00, 0x00, 0x00, 0x00, 0x81}}, {{0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}}, -1},
  };
  ExpectOrders(std::begin(cases), std::end(cases));
}

// Both ends belong to the range: zero and the bound itself are inside. A negative zero is outside,
// because its sign bit puts it below zero in CompareReal48's order.
TEST(IsOutsideZeroTo, ClearsNegativesAndValuesAboveTheBound) {
  const struct {
    Real48 value;
    bool outside;
  } cases[] = {
      {kReal48Zero, false},
      {kZeroWithJunk, false},
      {kReal48FiveBillion, false},
      {kReal48OneBillion, false},
      {{{0xA1, 0x80, 0x00, 0xF9, 0x02, 0x15}}, true},  // 5 000 000 001
      {kTwoToThe33, true},
      {kNegativeZero, true},
      {kMinusHalf, true},
      {kMinusOneBillion, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOutsideZeroTo(c.value, kReal48FiveBillion), c.outside) << Hex(c.value);
  }
}

}  // namespace
}  // namespace kv
