/*
 * Computes RGB to HSV and back with exact Dyadic numbers, rounding after each operation as
 * extended-precision code with float stores would. The forward direction takes its channel
 * quotients from one table and picks a formula by the largest channel; the way back reads its
 * ramps from another and picks a row by hue sector. Both tables are function-local statics filled
 * on the first call, which is therefore much slower than later ones.
 */
#include "ReferenceColour.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ExactArithmetic.h"

namespace {
Dyadic Extended(Dyadic x) { return RoundToBits(x, kExtendedBits); }
// Rounds twice on purpose: going to 64 bits first and then to 24 can differ in the last bit from
// going to 24 directly.
Dyadic Single(Dyadic x) { return RoundToBits(Extended(x), kSingleBits); }

// (max - channel) / (max - min) divided in extended and stored as a float,
// for every numerator 0..255 and denominator 1..255.
class ChannelQuotients {
public:
    // Only n <= d is filled, which is enough because max - channel never exceeds max - min. Row 0
    // keeps its default values and is never read, since greys return before the lookup.
    ChannelQuotients() {
        for (int d = 1; d < 256; ++d)
            for (int n = 0; n <= d; ++n)
                table_[d * 256 + n] =
                    RoundToBits(DivideRounded(Dyadic::FromInt(n), d, kExtendedBits), kSingleBits);
    }
    const Dyadic& operator()(int n, int d) const { return table_[d * 256 + n]; }

private:
    std::array<Dyadic, 256 * 256> table_{};
};

// Saturation: (max - min) * 255 / max, nearest, an exact half upwards.
int32_t SaturationOf(int maximum, int minimum) {
    int numerator = (maximum - minimum) * 255;
    int quotient = numerator / maximum;
    int remainder = numerator % maximum;
    // For maximum 2 and minimum 1, 255 / 2 gives 127 with remainder 1; twice 1 reaches 2, so the
    // result is 128.
    return 2 * remainder >= maximum ? quotient + 1 : quotient;
}
}  // namespace

ReferenceHSV ReferenceRGBtoHSV(int red, int green, int blue) {
    static const ChannelQuotients quotient;
    int maximum = std::max({red, green, blue});
    int minimum = std::min({red, green, blue});
    ReferenceHSV result{0, maximum == 0 ? 0 : SaturationOf(maximum, minimum), maximum};
    // Zero here means black or grey: for channels in 0..255 a span of 1 already gives at least 255
    // / 255 = 1. Past this line the span is therefore at least 1.
    if (result.saturation == 0) return result;

    int span = maximum - minimum;
    const Dyadic& rc = quotient(maximum - red, span);
    const Dyadic& gc = quotient(maximum - green, span);
    const Dyadic& bc = quotient(maximum - blue, span);
    Dyadic h;
    if (red == maximum)
        h = Single(Sub(bc, gc));
    else if (green == maximum)
        h = Single(Sub(Extended(Add(Dyadic::FromInt(2), rc)), bc));
    else
        h = Single(Sub(Extended(Add(Dyadic::FromInt(4), gc)), rc));
    h = Single(MulInt(h, 60));
    // Only the red branch can go negative, when blue exceeds green. For (255, 0, 128), 127/255 - 1
    // times 60 is about -30.1, which becomes 329.9 and then hue 330. A hue just below 360 can
    // round up to 360 itself.
    if (h.negative) h = Single(Add(h, Dyadic::FromInt(360)));
    result.hue = int32_t(RoundToInteger(h));
    return result;
}

int32_t ReferenceRamp(int s, int d, int v) {
    Dyadic q = DivideRounded(Dyadic::FromInt(s * d), 360, kExtendedBits);
    Dyadic level = Extended(Sub(Dyadic::FromInt(255), q));
    Dyadic scaled = Extended(MulInt(level, uint32_t(v)));
    return int32_t(RoundToInteger(DivideRounded(scaled, 255, kExtendedBits)));
}

int32_t ReferenceFloor(int s, int v) {
    return int32_t(RoundToInteger(DivideRounded(Dyadic::FromInt((255 - s) * v), 255, kExtendedBits)));
}

namespace {
// For whole-degree hues d = 6h mod 360 is a multiple of 6, so the ramps of every
// (S, d, V) the exhaustive checks need fit in a table of 256 * 61 * 256 bytes.
class RampTable {
public:
    RampTable() : table_(256 * 61 * 256) {
        for (int s = 0; s < 256; ++s)
            for (int step = 0; step <= 60; ++step)
                for (int v = 0; v < 256; ++v)
                    table_[(s * 61 + step) * 256 + v] = uint8_t(ReferenceRamp(s, step * 6, v));
    }
    int operator()(int s, int d, int v) const { return table_[(s * 61 + d / 6) * 256 + v]; }

private:
    std::vector<uint8_t> table_;
};
}  // namespace

int32_t ReferenceHSVtoRGB(int h, int s, int v) {
    static const RampTable ramp;
    int r, g, b;
    if (s == 0) {
        r = g = b = v;
    } else {
        // With H 90, S 255 and V 255, h * 6 is 540, so d is 180 in sector 1. t2 is 127.5, which
        // rounds to the even 128, and the row gives (128, 255, 0).
        int d = (h * 6) % 360;
        int t1 = ReferenceFloor(s, v), t2 = ramp(s, d, v), t3 = ramp(s, 360 - d, v);
        const int rows[6][3] = {{v, t3, t1}, {t2, v, t1}, {t1, v, t3},
                                {t1, t2, v}, {t3, t1, v}, {v, t1, t2}};
        // H 360 would give 2160 / 360 = 6, one past the last row, so the index is held at 5.
        int sector = std::min((h * 6) / 360, 5);
        r = rows[sector][0];
        g = rows[sector][1];
        b = rows[sector][2];
    }
    return (r & 255) | ((g & 255) << 8) | ((b & 255) << 16);
}
