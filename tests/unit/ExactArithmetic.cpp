/*
 * Computes with sign, 128-bit mantissa and exponent, staying exact until a caller asks for
 * rounding. Addition first brings both operands to one exponent; subtraction and comparison are
 * built on it. RoundToBits and DivideRounded share one rounding routine, while RoundToInteger
 * rounds at the binary point itself. Asserts stop several of the steps that would outgrow the
 * mantissa.
 */
#include "ExactArithmetic.h"

#include <cassert>

int U128::BitLength() const {
    // Zero is handled apart because the count of leading zeros is undefined for it.
    if (hi) return 128 - __builtin_clzll(hi);
    if (lo) return 64 - __builtin_clzll(lo);
    return 0;
}

U128 U128::Shl(int n) const {
    // Shifting a 64-bit half by 64 is undefined, so 0 gets its own exit here and in Shr. n may be
    // at most 127, and bits pushed past the top are lost.
    if (n == 0) return *this;
    if (n >= 64) return {lo << (n - 64), 0};
    return {(hi << n) | (lo >> (64 - n)), lo << n};
}

U128 U128::Shr(int n) const {
    if (n == 0) return *this;
    if (n >= 128) return {};
    if (n >= 64) return {0, hi >> (n - 64)};
    return {hi >> n, (lo >> n) | (hi << (64 - n))};
}

// The counterpart of Shr: for 11 and n = 1, Shr keeps 5 and this returns the dropped 1.
U128 U128::LowBits(int n) const {
    if (n >= 128) return *this;
    if (n >= 64) return {n == 64 ? 0 : hi & ((uint64_t(1) << (n - 64)) - 1), lo};
    return {0, n == 0 ? 0 : lo & ((uint64_t(1) << n) - 1)};
}

U128 U128::Add(U128 b) const {
    U128 r{hi + b.hi, lo + b.lo};
    // An unsigned sum smaller than one of its operands has wrapped, which means a carry into the
    // high half.
    if (r.lo < lo) ++r.hi;
    return r;
}

U128 U128::Sub(U128 b) const {
    assert(Compare(b) >= 0);
    U128 r{hi - b.hi, lo - b.lo};
    if (lo < b.lo) --r.hi;
    return r;
}

U128 U128::MulSmall(uint32_t m) const {
    // Four 32-bit limbs, schoolbook.
    uint32_t limbs[4] = {uint32_t(lo), uint32_t(lo >> 32), uint32_t(hi), uint32_t(hi >> 32)};
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
        // Cannot overflow: (2^32 - 1)^2 plus a 32-bit carry still fits in 64 bits.
        uint64_t t = uint64_t(limb) * m + carry;
        limb = uint32_t(t);
        carry = t >> 32;
    }
    assert(carry == 0);
    return {(uint64_t(limbs[3]) << 32) | limbs[2], (uint64_t(limbs[1]) << 32) | limbs[0]};
}

U128 U128::DivSmall(uint32_t d, uint32_t& remainder) const {
    uint32_t limbs[4] = {uint32_t(hi >> 32), uint32_t(hi), uint32_t(lo >> 32), uint32_t(lo)};
    uint64_t r = 0;
    for (uint32_t& limb : limbs) {
        // Long division from the top limb down. As r stays below d, each quotient digit fits in 32
        // bits.
        uint64_t t = (r << 32) | limb;
        limb = uint32_t(t / d);
        r = t % d;
    }
    remainder = uint32_t(r);
    return {(uint64_t(limbs[0]) << 32) | limbs[1], (uint64_t(limbs[2]) << 32) | limbs[3]};
}

int U128::Compare(U128 b) const {
    if (hi != b.hi) return hi < b.hi ? -1 : 1;
    if (lo != b.lo) return lo < b.lo ? -1 : 1;
    return 0;
}

Dyadic Dyadic::FromInt(int64_t v) {
    Dyadic d;
    d.negative = v < 0;
    d.mantissa = U128::From(v < 0 ? uint64_t(-v) : uint64_t(v));
    return d;
}

namespace {
// Brings both mantissas to the smaller exponent.
void Align(Dyadic& a, Dyadic& b) {
    // A zero takes the other's exponent, so it never forces a shift. Otherwise 3 * 2^0 meeting 1 *
    // 2^-2 becomes 12 * 2^-2.
    if (a.IsZero()) a.exponent = b.exponent;
    if (b.IsZero()) b.exponent = a.exponent;
    if (a.exponent > b.exponent) {
        assert(a.mantissa.BitLength() + a.exponent - b.exponent <= 127);
        a.mantissa = a.mantissa.Shl(a.exponent - b.exponent);
        a.exponent = b.exponent;
    } else if (b.exponent > a.exponent) {
        assert(b.mantissa.BitLength() + b.exponent - a.exponent <= 127);
        b.mantissa = b.mantissa.Shl(b.exponent - a.exponent);
        b.exponent = a.exponent;
    }
}

// Rounds mantissa * 2^exponent to `bits` bits; `sticky` says that a nonzero
// remainder lies below the lowest mantissa bit.
Dyadic RoundMantissa(Dyadic x, int bits, bool sticky) {
    int length = x.mantissa.BitLength();
    if (length <= bits) {
        // Only a sticky remainder below could matter, and it is below half an ulp
        // only if there is room; callers give enough bits that this holds.
        assert(!sticky || length == 0 || length < bits);
        return x;
    }
    int drop = length - bits;
    U128 kept = x.mantissa.Shr(drop);
    U128 dropped = x.mantissa.LowBits(drop);
    U128 half = U128::From(1).Shl(drop - 1);
    int c = dropped.Compare(half);
    // A sticky remainder turns an apparent tie into more than half. For 11 to 3 bits, kept is 5
    // and dropped equals half; 5 is odd, so it becomes 6 * 2 = 12.
    bool up = c > 0 || (c == 0 && (sticky || kept.Bit(0)));
    if (up) kept = kept.Add(U128::From(1));
    x.mantissa = kept;
    x.exponent += drop;
    if (x.mantissa.BitLength() > bits) {  // carried into a new bit: exact power of two
        x.mantissa = x.mantissa.Shr(1);
        x.exponent += 1;
    }
    return x;
}
}  // namespace

Dyadic Add(Dyadic a, Dyadic b) {
    Align(a, b);
    Dyadic r;
    r.exponent = a.exponent;
    // Signs are kept apart from magnitudes, so with unlike signs the smaller magnitude is taken
    // from the larger, as U128::Sub requires.
    if (a.negative == b.negative) {
        r.negative = a.negative;
        r.mantissa = a.mantissa.Add(b.mantissa);
    } else if (a.mantissa.Compare(b.mantissa) >= 0) {
        r.negative = a.negative;
        r.mantissa = a.mantissa.Sub(b.mantissa);
    } else {
        r.negative = b.negative;
        r.mantissa = b.mantissa.Sub(a.mantissa);
    }
    // Zero is kept non-negative.
    if (r.IsZero()) r.negative = false;
    return r;
}

Dyadic Sub(Dyadic a, Dyadic b) {
    if (!b.IsZero()) b.negative = !b.negative;
    return Add(a, b);
}

Dyadic MulInt(Dyadic a, uint32_t m) {
    a.mantissa = a.mantissa.MulSmall(m);
    if (a.IsZero()) a.negative = false;
    return a;
}

Dyadic RoundToBits(Dyadic x, int bits) { return RoundMantissa(x, bits, false); }

Dyadic DivideRounded(Dyadic x, uint32_t d, int bits) {
    if (x.IsZero()) return x;
    // Scale so that the integer quotient has at least bits + 2 bits; the
    // remainder then only decides ties and the sticky bit.
    int dBits = 32 - __builtin_clz(d);
    // A dividend of bits + 2 + dBits bits gives the promised quotient length. For 1 / 3 to 2 bits,
    // 32 / 3 is 10 remainder 2: binary 1010 looks like a tie, the remainder lifts it to 11, and
    // the result is 3/8.
    int shift = bits + 2 + dBits - x.mantissa.BitLength();
    if (shift < 0) shift = 0;
    assert(x.mantissa.BitLength() + shift <= 127);
    uint32_t remainder = 0;
    Dyadic q;
    q.negative = x.negative;
    q.mantissa = x.mantissa.Shl(shift).DivSmall(d, remainder);
    q.exponent = x.exponent - shift;
    return RoundMantissa(q, bits, remainder != 0);
}

int64_t RoundToInteger(Dyadic x) {
    int64_t magnitude;
    if (x.exponent >= 0) {
        magnitude = int64_t(x.mantissa.Shl(x.exponent).lo);
    } else {
        int drop = -x.exponent;
        U128 kept = x.mantissa.Shr(drop);
        U128 dropped = x.mantissa.LowBits(drop);
        U128 half = U128::From(1).Shl(drop - 1);
        int c = dropped.Compare(half);
        // Rounds the magnitude and applies the sign afterwards, which suits ties to even: 2.5
        // gives 2 and -2.5 gives -2.
        if (c > 0 || (c == 0 && kept.Bit(0))) kept = kept.Add(U128::From(1));
        magnitude = int64_t(kept.lo);
    }
    return x.negative ? -magnitude : magnitude;
}

int Compare(Dyadic a, Dyadic b) {
    // The difference is exact, so it is zero only for equal values, even if their mantissas and
    // exponents differ.
    Dyadic d = Sub(a, b);
    if (d.IsZero()) return 0;
    return d.negative ? -1 : 1;
}
