// Exact dyadic arithmetic for the reference colour model: numbers are
// sign * mantissa * 2^exponent with a 128-bit mantissa, and every rounding is
// done explicitly, to a given number of significant bits, half to even. It uses
// integers only, so it does not depend on the FPU it runs on.
#pragma once

#include <cstdint>

struct U128 {
    uint64_t hi = 0, lo = 0;

    static U128 From(uint64_t v) { return {0, v}; }
    bool IsZero() const { return hi == 0 && lo == 0; }
    int BitLength() const;
    bool Bit(int n) const { return n >= 64 ? (hi >> (n - 64)) & 1 : (lo >> n) & 1; }
    U128 Shl(int n) const;
    U128 Shr(int n) const;
    U128 LowBits(int n) const;  // the n lowest bits
    U128 Add(U128 b) const;
    U128 Sub(U128 b) const;     // requires *this >= b
    U128 MulSmall(uint32_t m) const;
    U128 DivSmall(uint32_t d, uint32_t& remainder) const;
    int Compare(U128 b) const;
};

struct Dyadic {
    bool negative = false;
    U128 mantissa;
    int exponent = 0;

    static Dyadic FromInt(int64_t v);
    bool IsZero() const { return mantissa.IsZero(); }
};

Dyadic Add(Dyadic a, Dyadic b);
Dyadic Sub(Dyadic a, Dyadic b);
Dyadic MulInt(Dyadic a, uint32_t m);

// Rounds to `bits` significant bits, nearest, ties to even.
Dyadic RoundToBits(Dyadic x, int bits);

// The quotient x / d rounded to `bits` significant bits, nearest, ties to even.
Dyadic DivideRounded(Dyadic x, uint32_t d, int bits);

// Nearest integer, ties to even.
int64_t RoundToInteger(Dyadic x);

int Compare(Dyadic a, Dyadic b);

constexpr int kExtendedBits = 64;
constexpr int kSingleBits = 24;
