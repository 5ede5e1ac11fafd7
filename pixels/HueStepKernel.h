// The frame step of a row, several pixels at a time, with the same results as
// RGBtoHSV -> hue step -> HSVtoRGB for every colour.
//
// Why it can be exact without extended arithmetic:
// - Hue: of the three channel ratios (Maximum - channel) / span, the largest
//   channel's is 0 and the smallest's is 1; only the middle one needs a division,
//   and a correctly rounded single-precision division equals the extended
//   division stored to single. Every later step of RGBtoHSV (the branch sum, * 60,
//   + 360) is one operation on exact operands followed by a store to single,
//   which is what one single-precision operation computes.
// - HSVtoRGB gives back the pixel's largest channel (V) and smallest one (t1),
//   so only the middle channel is computed: V - S * V * j / 15300 with j the
//   sector's step count (e or 60 - e), rounded. Integers up to 2^24 are exact in
//   floats, so the remainder tells whether the quotient lies on a half; only then
//   does extended rounding decide, and such pixels (a few in a thousand) are
//   finished by HSVtoRGB itself.
//
// Included by one source file per instruction set, each with its own vector
// width; everything here has internal linkage so that no code compiled for a
// wider instruction set is shared with the others.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "ColourModel.h"
#include "FrameRules.h"

namespace {

// A group is some eighty instructions; it must stay inside the row's loop.
#define Inline __attribute__((always_inline)) inline

template <class VInt>
Inline VInt Select(VInt mask, VInt yes, VInt no) {
    return (yes & mask) | (no & ~mask);
}

template <class VFloat, class VInt>
Inline VFloat Select(VInt mask, VFloat yes, VFloat no) {
    return reinterpret_cast<VFloat>(Select(mask, reinterpret_cast<VInt>(yes), reinterpret_cast<VInt>(no)));
}

template <class VFloat>
Inline auto Bits(VFloat x) {
    typedef int32_t VInt __attribute__((vector_size(sizeof(VFloat))));
    return reinterpret_cast<VInt>(x);
}

// A vector constant the compiler keeps in a register or memory operand rather
// than building it again inside the loop.
template <class V, class T>
Inline V Splat(T value) {
    V v = V{} + value;
    __asm__("" : "+x"(v));
    return v;
}

// The three channels of each lane in its low byte, as byte vectors.
template <class VBytes, class VInt>
struct Channels {
    VBytes blue, green, red;
    explicit Channels(VInt p)
        : blue(reinterpret_cast<VBytes>(p)), green(reinterpret_cast<VBytes>(p >> 8)),
          red(reinterpret_cast<VBytes>(p >> 16)) {}
};

template <class VBytes>
Inline VBytes Larger(VBytes a, VBytes b) { return a > b ? a : b; }
template <class VBytes>
Inline VBytes Smaller(VBytes a, VBytes b) { return a < b ? a : b; }

// The largest, middle and smallest channel of each lane.
template <class VInt>
struct Sorted {
    VInt Maximum, Middle, Minimum;
    template <class VBytes>
    Sorted(const Channels<VBytes, VInt>& c, VInt byte) {
        const VBytes largestOfTwo = Larger(c.blue, c.green), smallestOfTwo = Smaller(c.blue, c.green);
        Maximum = reinterpret_cast<VInt>(Larger(largestOfTwo, c.red)) & byte;
        Minimum = reinterpret_cast<VInt>(Smaller(smallestOfTwo, c.red)) & byte;
        Middle = reinterpret_cast<VInt>(Larger(smallestOfTwo, Smaller(largestOfTwo, c.red))) & byte;
    }
};

// The order of the channels: x = Red >= Green, y = Green >= Blue, z = Blue >= Red,
// index 4x + 2y + z.
template <class VInt, class VBytes>
Inline VInt OrderOf(const Channels<VBytes, VInt>& c, VInt i4, VInt i2, VInt i1) {
    auto atLeast = [](VBytes a, VBytes b) { return reinterpret_cast<VInt>(Larger(a, b) == a); };
    return (atLeast(c.red, c.green) & i4) | (atLeast(c.green, c.blue) & i2) | (atLeast(c.blue, c.red) & i1);
}

template <class Lanes>
struct Constants {
    using VInt = typename Lanes::Int;
    using VFloat = typename Lanes::Float;
    VInt byte = Splat<VInt>(255), alpha = Splat<VInt>(int32_t(0xFF000000));
    VFloat f255 = Splat<VFloat>(255.0f), f60 = Splat<VFloat>(60.0f), f360 = Splat<VFloat>(360.0f);
    VFloat one = Splat<VFloat>(1.0f), two = Splat<VFloat>(2.0f), three = Splat<VFloat>(3.0f);
    VFloat minusOne = Splat<VFloat>(-1.0f);
    VInt i1 = Splat<VInt>(1), i2 = Splat<VInt>(2), i4 = Splat<VInt>(4);
    // Hues above wrapAt (350) turn to hue - wrapAt (1..10), the others by a step.
    VInt wrapAt = Splat<VInt>(kHueWrap - 2 * kHueStep), step = Splat<VInt>(kHueStep), i60 = Splat<VInt>(60);
    VInt i119 = Splat<VInt>(119), i120 = Splat<VInt>(120), i239 = Splat<VInt>(239);
    VInt sixtieth = Splat<VInt>(1093);  // floor(h * 1093 / 65536) = floor(h / 60) for h < 360
    VFloat rampUnit = Splat<VFloat>(1.0f / 15300), f15300 = Splat<VFloat>(15300.0f);
    VInt magnitude = Splat<VInt>(0x7FFFFFFF), half = Bits(Splat<VFloat>(7650.0f));
};

// Eight-entry tables looked up per lane, where the instruction set can.
//
// The hue's branch sum by the order of the channels (OrderOf). A tie between the two
// smaller channels gives the same sum whichever counts as the smallest; a largest
// channel shared by red and blue takes blue's formula, which gives the hue that
// red's gives with 360 added.
template <class Lanes>
struct Tables {
    using VInt = typename Lanes::Int;
    using VFloat = typename Lanes::Float;
    static constexpr int32_t Sign = int32_t(0x80000000);
    //                         index: 0     1     2     3     4      5     6     7 (grey)
    VFloat base = Lanes::Table(0.0f, 3.0f, 1.0f, 3.0f, -1.0f, 5.0f, 1.0f, 0.0f);
    VInt falling = Lanes::Table(0, 0, 0, Sign, 0, Sign, Sign, 0);
    VFloat wrap = Lanes::Table(0.0f, 0.0f, 0.0f, 0.0f, 360.0f, 0.0f, 0.0f, 0.0f);
    // Bit offsets of V, the middle value and t1 by sector: HSVtoRGB's switch;
    // sector 6, where the table's step leaves sector 5, is sector 0.
    VInt valueAt = Lanes::Table(16, 8, 8, 0, 0, 16, 16, 0);
    VInt middleAt = Lanes::Table(8, 16, 0, 8, 16, 0, 8, 0);
    VInt minimumAt = Lanes::Table(0, 0, 16, 16, 8, 8, 0, 0);
};

// Where there are no per-lane tables, the branches of RGBtoHSV and the switch
// of HSVtoRGB are written out with masks.
template <class Lanes>
struct NoTables {};

template <class Lanes>
using TablesOf = std::conditional_t<Lanes::kTables, Tables<Lanes>, NoTables<Lanes>>;

// RGBtoHSV's H after the branch sum, * 60 and + 360, each rounded to single:
// (branch - 1) + ratio when the hue rises, (branch + 1) - ratio when it falls, with
// branch 0, 2, 4 for a largest red, green, blue and ratio the middle channel's.
template <class Lanes, class VBytes, class VInt, class VFloat>
Inline VFloat HueDegrees(const Constants<Lanes>& k, const TablesOf<Lanes>& t, const Channels<VBytes, VInt>& c,
                         VInt Maximum, VInt Middle, VInt Minimum, VFloat middleRatio) {
    if constexpr (Lanes::kTables) {
        const VInt order = OrderOf(c, k.i4, k.i2, k.i1);
        const VFloat signedRatio = reinterpret_cast<VFloat>(Bits(middleRatio) ^ Lanes::Lookup(t.falling, order));
        const VFloat sum = Lanes::Lookup(t.base, order) + signedRatio;
        return sum * k.f60 + Lanes::Lookup(t.wrap, order);  // + 0 leaves H as it is
    } else {
        const VInt Blue = reinterpret_cast<VInt>(c.blue) & k.byte, Green = reinterpret_cast<VInt>(c.green) & k.byte;
        const VInt Red = reinterpret_cast<VInt>(c.red) & k.byte;
        const VInt redBranch = (Red == Maximum);
        const VInt greenBranch = (Green == Maximum) & ~redBranch;
        const VInt blueBranch = ~(redBranch | greenBranch);
        const VInt rising =
            (redBranch & (Blue > Green)) | (greenBranch & (Red > Blue)) | (blueBranch & (Green > Red));
        const VFloat below = Select(redBranch, k.minusOne, Select(greenBranch, k.one, k.three));
        // A red hue rising from below the smallest channel's ratio 1 is negative: + 360.
        const VFloat wrap = Select(redBranch & rising & (Middle > Minimum), k.f360, VFloat{});
        const VFloat sum = Select(rising, below + middleRatio, (below + k.two) - middleRatio);
        return sum * k.f60 + wrap;
    }
}

// The turned pixel's channels: V, the middle value and t1 placed by the sector.
template <class Lanes, class VInt>
Inline VInt Arrange(const TablesOf<Lanes>& t, VInt sector, VInt Maximum, VInt NewMiddle, VInt Minimum) {
    if constexpr (Lanes::kShuffles) {
        return Lanes::Arrange(sector, Maximum, NewMiddle, Minimum);
    } else if constexpr (Lanes::kTables) {
        return (Maximum << Lanes::Lookup(t.valueAt, sector)) | (NewMiddle << Lanes::Lookup(t.middleAt, sector)) |
               (Minimum << Lanes::Lookup(t.minimumAt, sector));
    } else {
        const VInt s0 = sector == 0, s1 = sector == 1, s2 = sector == 2;
        const VInt s3 = sector == 3, s4 = sector == 4, s5 = sector == 5;
        const VInt a = Select(s0 | s5, Maximum, Select(s1 | s4, NewMiddle, Minimum));
        const VInt b = Select(s1 | s2, Maximum, Select(s0 | s3, NewMiddle, Minimum));
        const VInt c = Select(s3 | s4, Maximum, Select(s2 | s5, NewMiddle, Minimum));
        return (a << 16) | (b << 8) | c;
    }
}

// One group turned: the new pixels, and a mask of the lanes whose middle channel
// fell on an exact half, which keep their pixel for HSVtoRGB to finish.
template <class VInt>
struct Turned {
    VInt pixels;
    VInt onHalf;
    VInt hueAndSaturation;  // what HSVtoRGB needs there: h | S << 16
    VInt sector, newMiddle;  // where the turned pixel is, and its middle channel
};

template <class Lanes>
Inline Turned<typename Lanes::Int> TurnGroup(const Constants<Lanes>& k, const TablesOf<Lanes>& t,
                                             typename Lanes::Int p) {
    using VInt = typename Lanes::Int;
    using VFloat = typename Lanes::Float;
    using VBytes = typename Lanes::Bytes;
    const Channels<VBytes, VInt> c(p);
    const Sorted<VInt> sorted(c, k.byte);
    const VInt Maximum = sorted.Maximum, Middle = sorted.Middle, Minimum = sorted.Minimum;

    // Saturation = MulDivRounded(span, 255, Maximum): (255 * span + Maximum div 2) div Maximum;
    // 0 for grey, whose channels then all stay as they are.
    const VInt span = Maximum - Minimum;
    const VFloat V = __builtin_convertvector(Maximum, VFloat);
    const VFloat numerator = __builtin_convertvector((span << 8) - span + (Maximum >> 1), VFloat);
    const VInt S = __builtin_convertvector(numerator / Lanes::Max(V, k.one), VInt);
    const VFloat spanOrOne = Lanes::Max(__builtin_convertvector(span, VFloat), k.one);
    const VFloat VS = V * __builtin_convertvector(S, VFloat);
    const VFloat VSUnits = VS * k.rampUnit;  // S * V / 15300, near enough to round correctly

    const VFloat middleRatio = __builtin_convertvector(Maximum - Middle, VFloat) / spanOrOne;
    VInt Hue = Lanes::RoundToInt(HueDegrees(k, t, c, Maximum, Middle, Minimum, middleRatio));

    // The step: h 0..350 becomes h + 5, h 351..360 becomes h - 350.
    Hue = Lanes::Select(Hue > k.wrapAt, Hue - k.wrapAt, Hue + k.step);

    // HSVtoRGB's sector and its middle channel, t2 = Ramp(S, 6e) in odd sectors and
    // t3 = Ramp(S, 360 - 6e) in even ones, e = h - 60 sector: either way the hue's
    // distance in steps of 6 degrees from 60, 180 or 300, whichever is in its third.
    const VInt sector = Lanes::MultiplyHigh16(Hue, k.sixtieth);
    const VInt centre = k.i60 + ((Hue > k.i119) & k.i120) + ((Hue > k.i239) & k.i120);
    const VFloat steps = __builtin_convertvector(Lanes::Abs(Hue - centre), VFloat);
    const VFloat lowered = VS * steps;  // exact, below 2^22
    const VInt drop = Lanes::RoundToInt(VSUnits * steps);
    const VFloat remainder = lowered - __builtin_convertvector(drop, VFloat) * k.f15300;
    const VInt onHalf = (Bits(remainder) & k.magnitude) == k.half;
    const VInt NewMiddle = Maximum - drop;

    const VInt turned = (p & k.alpha) | Arrange<Lanes>(t, sector, Maximum, NewMiddle, Minimum);
    return {Lanes::Select(onHalf, p, turned), onHalf, Hue | (S << 16), sector, NewMiddle};
}

// HSVtoRGB itself for a pixel deferred because its middle channel fell on a
// half; `hueAndSaturation` as Turned's (bits 24-31 are ignored).
inline void FinishDeferredPixel(uint8_t* pixel, int32_t hueAndSaturation) {
    const uint8_t Value = pixel[0] > pixel[1] ? (pixel[0] > pixel[2] ? pixel[0] : pixel[2])
                                              : (pixel[1] > pixel[2] ? pixel[1] : pixel[2]);
    const int32_t packed = HSVtoRGB(hueAndSaturation & 0xFFFF, uint8_t(hueAndSaturation >> 16), Value);
    pixel[2] = uint8_t(packed), pixel[1] = uint8_t(packed >> 8), pixel[0] = uint8_t(packed >> 16);
}

// Turns a group in place; a lane whose middle channel fell on a half keeps its
// pixel and has its bit set in the result, its hue and saturation in `deferred`.
template <class Lanes>
Inline unsigned TurnGroupAt(const Constants<Lanes>& k, const TablesOf<Lanes>& t, uint8_t* pixels,
                            typename Lanes::Int& deferred) {
    using VInt = typename Lanes::Int;
    VInt p;
    __builtin_memcpy(&p, pixels, sizeof p);
    const auto turned = TurnGroup<Lanes>(k, t, p);
    __builtin_memcpy(pixels, &turned.pixels, sizeof p);
    deferred = turned.hueAndSaturation;
    return Lanes::LaneBits(turned.onHalf);
}

// The groups of a block of a row whose pixels wait for HSVtoRGB: deciding the
// halves within the loop would stall it on every such group.
template <class Lanes>
struct DeferredGroups {
    static constexpr int kBlock = 64;  // groups
    int at[kBlock];                    // where the group starts
    unsigned lanes[kBlock];            // which of its lanes wait
    typename Lanes::Int hues[kBlock];  // their hues and saturations
    int count = 0;

    // Where the next group's hues go; Add keeps them if any lane waits.
    typename Lanes::Int& NextHues() { return hues[count]; }
    void Add(int x, unsigned onHalf) {
        at[count] = x;
        lanes[count] = onHalf;
        count += onHalf != 0;
    }
};

template <class VInt>
void FinishDeferredPixels(uint8_t* group, unsigned lanes, const VInt& hues) {
    for (int lane = 0; lanes != 0; ++lane, lanes >>= 1)
        if (lanes & 1) FinishDeferredPixel(group + 4 * lane, hues[lane]);
}

// The last few pixels of a row, through a padded group that `turnGroup` turns
// in place, its deferred pixels included.
template <class Lanes, class TurnGroupInPlace>
void TurnTail(uint8_t* pixels, int count, TurnGroupInPlace turnGroup) {
    uint8_t tail[sizeof(typename Lanes::Int)] = {};
    __builtin_memcpy(tail, pixels, 4 * count);
    turnGroup(tail);
    __builtin_memcpy(pixels, tail, 4 * count);
}

// The row: blocks of whole groups, each block's deferred pixels finished after
// it, then the last few pixels.
template <class Lanes>
void TurnRow(uint8_t* Line, int width) {
    constexpr int lanes = sizeof(typename Lanes::Int) / 4;
    const Constants<Lanes> k;
    const TablesOf<Lanes> t;
    const int groupsEnd = width - width % lanes;
    int x = 0;
    while (x < groupsEnd) {
        DeferredGroups<Lanes> deferred;
        const int blockEnd = std::min(x + DeferredGroups<Lanes>::kBlock * lanes, groupsEnd);
        for (; x < blockEnd; x += lanes) deferred.Add(x, TurnGroupAt<Lanes>(k, t, Line + 4 * x, deferred.NextHues()));
        for (int i = 0; i < deferred.count; ++i)
            FinishDeferredPixels(Line + 4 * deferred.at[i], deferred.lanes[i], deferred.hues[i]);
    }
    if (x < width)
        TurnTail<Lanes>(Line + 4 * x, width - x, [&](uint8_t* group) {
            typename Lanes::Int hues;
            FinishDeferredPixels(group, TurnGroupAt<Lanes>(k, t, group, hues), hues);
        });
}

#undef Inline

}  // namespace
