// Integer helpers of the runtime with the rounding rules the program relies on.
#pragma once

#include <cstdint>

// Nearest integer, an exact half going to the even neighbour: the x87 store
// rounds by the control word, which start-up sets to round-to-nearest.
inline int32_t Round(long double x) {
    int32_t result;
    __asm__("fistpl %0" : "=m"(result) : "t"(x) : "st");
    return result;
}

// number * numerator / denominator with an exact 64-bit product, rounded to the
// nearest integer, an exact half away from zero; -1 for a zero denominator: the
// system's MulDiv rule, under a name of its own so that a file that sees both
// never calls one for the other.
inline int32_t MulDivRounded(int32_t number, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    uint64_t d = denominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(denominator))
                                 : static_cast<uint64_t>(denominator);
    uint64_t q = (p + d / 2) / d;
    return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

// Stores an extended value into a 32-bit float through memory, so that it is
// really rounded to single precision even where the compiler keeps excess
// precision in x87 registers.
inline float ToSingle(long double x) {
    volatile float stored = static_cast<float>(x);
    return stored;
}
