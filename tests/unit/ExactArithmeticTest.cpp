#include "ExactArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The value as a long double, exact for the small cases below.
long double ToLongDouble(Dyadic d) {
    long double m = static_cast<long double>(d.mantissa.hi) * 18446744073709551616.0L +
                    static_cast<long double>(d.mantissa.lo);
    long double v = std::ldexp(m, d.exponent);
    return d.negative ? -v : v;
}
}  // namespace

TEST(ExactArithmetic, RoundsTiesToEven) {
    struct Case { int64_t value; int bits; int64_t expected; };
    const Case cases[] = {
        {0b1011, 3, 0b1100},   // 11 -> 12 (tie, odd kept rounds up)
        {0b1001, 3, 0b1000},   // 9 -> 8 (tie, even kept stays)
        {0b10001, 3, 0b10000}, // 17 -> 16 (below half)
        {0b10111, 3, 0b11000}, // 23 -> 24 (above half)
        {0b1111, 3, 0b10000},  // carries into a new bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToLongDouble(RoundToBits(Dyadic::FromInt(c.value), c.bits)), c.expected)
            << c.value;
}

TEST(ExactArithmetic, DividesWithStickyRemainder) {
    // 1/3 to 4 bits: 0.0101|0101.. -> 0.01011 (below half)
    EXPECT_EQ(ToLongDouble(DivideRounded(Dyadic::FromInt(1), 3, 4)), 11.0L / 32);
    // 5/8 to 2 bits: 0.101 is a tie -> 0.10 (even)
    EXPECT_EQ(ToLongDouble(DivideRounded(Dyadic::FromInt(5), 8, 2)), 0.5L);
    // 7/16 to 2 bits: 0.0111 tie -> 0.100
    EXPECT_EQ(ToLongDouble(DivideRounded(Dyadic::FromInt(7), 16, 2)), 0.5L);
    // 11/24 = 0.01110101..: to 2 bits above the tie -> 0.100
    EXPECT_EQ(ToLongDouble(DivideRounded(Dyadic::FromInt(11), 24, 2)), 0.5L);
}

TEST(ExactArithmetic, RoundsToIntegerHalfToEven) {
    const std::pair<int64_t, int64_t> halves[] = {{5, 2}, {7, 4}, {-5, -2}, {-7, -4}, {9, 4}};
    for (auto [twice, expected] : halves) {
        Dyadic d = Dyadic::FromInt(twice);
        d.exponent = -1;
        EXPECT_EQ(RoundToInteger(d), expected) << twice << "/2";
    }
    EXPECT_EQ(RoundToInteger(Sub(Dyadic::FromInt(3), DivideRounded(Dyadic::FromInt(1), 3, 64))), 3);
}
