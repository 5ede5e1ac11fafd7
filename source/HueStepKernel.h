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
// Where the fast pass keeps a table (HueStepTable.h), a colour met before is
// turned from its entry instead, in rows of near colours: no division, no
// rounding to decide.
//
// Included by one source file per instruction set, each with its own vector
// width; everything here has internal linkage so that no code compiled for a
// wider instruction set is shared with the others.
#pragma once

#include <cstdint>
#include <type_traits>

#include "ColourModel.h"
#include "FrameRules.h"
#include "HueStepTable.h"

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

// HSVtoRGB itself for the pixels deferred because their middle channel fell on a
// half, after their block of groups: deciding within the loop would stall it on
// every such group. `deferred` holds each lane's hue and saturation; with a table
// also the colour's entry less its new middle channel, in bits 24-31.
template <class VInt>
void FinishDeferredPixels(uint8_t* group, unsigned lanes, const VInt& deferred, uint8_t* table = nullptr) {
    for (int lane = 0; lanes != 0; ++lane, lanes >>= 1) {
        if (!(lanes & 1)) continue;
        uint8_t* pixel = group + 4 * lane;
        const uint32_t colour = EntryIndex(pixel[0], pixel[1], pixel[2]);
        const uint8_t Value = pixel[0] > pixel[1] ? (pixel[0] > pixel[2] ? pixel[0] : pixel[2])
                                                  : (pixel[1] > pixel[2] ? pixel[1] : pixel[2]);
        const int32_t Hue = deferred[lane] & 0xFFFF;
        const int32_t packed = HSVtoRGB(Hue, uint8_t(deferred[lane] >> 16), Value);
        pixel[2] = uint8_t(packed), pixel[1] = uint8_t(packed >> 8), pixel[0] = uint8_t(packed >> 16);
        if (table) {
            static constexpr int middleByte[6] = {1, 2, 0, 1, 2, 0};  // by sector: green, red, blue, ...
            const uint8_t partial = uint8_t(deferred[lane] >> 24);
            table[colour] = (partial & kNextSector) | ((partial + pixel[middleByte[Hue / 60]]) & 0x7F);
        }
    }
}

// For the table: each colour's sector by the order of its channels (OrderOf; a
// grey pixel stays as it is in any sector), and the parts of an entry.
template <class Lanes>
struct EntryParts {
    using VInt = typename Lanes::Int;
    VInt sectorOfOrder = Lanes::Table(0, 3, 1, 2, 5, 4, 0, 0);
    VInt change = Splat<VInt>(0x7F), bias = Splat<VInt>(kMiddleChangeBias);
    VInt nextSector = Splat<VInt>(kNextSector);
    // EntryIndex by multiplying bytes and words: the channels' low and high four
    // bits, and their weights.
    VInt nibble = Splat<VInt>(0x0F0F0F);
    VInt lowBytes = Splat<VInt>(0x00100401), lowWords = Splat<VInt>(0x00010001);
    VInt highBytes = Splat<VInt>(0x00011001), highWords = Splat<VInt>(0x01000001);
};

// The low four bits of each channel, spread (Lanes::SpreadPairs) and interleaved,
// give bits 0-11 of EntryIndex; the high four bits side by side give the rest.
template <class Lanes>
Inline typename Lanes::Int EntryIndexOf(const EntryParts<Lanes>& e, typename Lanes::Int p) {
    const auto spread = Lanes::SpreadPairs(p & e.nibble);
    const auto low = Lanes::MultiplyAddWords(Lanes::MultiplyAddBytes(spread, e.lowBytes), e.lowWords);
    const auto high = Lanes::MultiplyAddWords(Lanes::MultiplyAddBytes((p >> 4) & e.nibble, e.highBytes), e.highWords);
    return low | high << 12;
}

struct NoEntries {};

template <class Lanes, bool kTable>
using EntryPartsOf = std::conditional_t<kTable, EntryParts<Lanes>, NoEntries>;

// Turns a group from the table if every lane's colour has its entry there.
template <class Lanes>
Inline bool TurnKnownGroupAt(const EntryParts<Lanes>& e, uint8_t* pixels, const uint8_t* table) {
    using VInt = typename Lanes::Int;
    VInt p;
    __builtin_memcpy(&p, pixels, sizeof p);
    const VInt entry = Lanes::Gather(table, EntryIndexOf(e, p));
    if (Lanes::LaneBits(entry == VInt{})) return false;
    const VInt turned = Lanes::TurnByEntry(p, entry);
    __builtin_memcpy(pixels, &turned, sizeof p);
    return true;
}

// Turns the groups from x on from the table while their colours are known;
// returns where the first group with an unknown colour starts, or `end`. Not
// inlined: this loop is the steady frame's, and gets the registers to itself.
template <class Lanes>
__attribute__((noinline)) int TurnKnownGroups(const EntryParts<Lanes>& e, uint8_t* Line, int x, int end,
                                              const uint8_t* table) {
    constexpr int lanes = sizeof(typename Lanes::Int) / 4;
    while (x < end && TurnKnownGroupAt<Lanes>(e, Line + 4 * x, table)) x += lanes;
    return x;
}

// Turns a group in place; a lane whose middle channel fell on a half keeps its
// pixel and has its bit set in the result, its hue and saturation in `deferred`.
// With a table, the group's colours get their entries (the deferred ones from
// FinishDeferredPixels).
template <class Lanes, bool kTable>
Inline unsigned TurnGroupAt(const Constants<Lanes>& k, const TablesOf<Lanes>& t, const EntryPartsOf<Lanes, kTable>& e,
                            uint8_t* pixels, uint8_t* table, typename Lanes::Int& deferred) {
    using VInt = typename Lanes::Int;
    VInt p;
    __builtin_memcpy(&p, pixels, sizeof p);
    const auto turned = TurnGroup<Lanes>(k, t, p);
    __builtin_memcpy(pixels, &turned.pixels, sizeof p);
    deferred = turned.hueAndSaturation;
    if constexpr (kTable) {
        const Channels<typename Lanes::Bytes, VInt> c(p);
        const VInt Middle = Sorted<VInt>(c, k.byte).Middle;
        const VInt sectorBefore = Lanes::Lookup(e.sectorOfOrder, Lanes::Order(p));
        const VInt next = (sectorBefore != turned.sector) & e.nextSector;
        const VInt entry = next | ((turned.newMiddle - Middle + e.bias) & e.change);
        const VInt colours = EntryIndexOf(e, p);
        for (size_t lane = 0; lane < sizeof p / 4; ++lane) table[colours[lane]] = uint8_t(entry[lane]);
        deferred |= (next | ((e.bias - Middle) & e.change)) << 24;
    }
    return Lanes::LaneBits(turned.onHalf);
}

// The row: blocks of whole groups, then the last few pixels through a padded group.
//
// With a table, a pass writes the entries of at most a quarter of the row's
// groups, the first ones it computes: learning costs about half as much again as
// computing, and a frame of colours never met before (the first one) would
// otherwise take more than three steady frames. Entries come in over the first
// cycles of frames; until then the other groups are computed.
template <class Lanes, bool kTable>
void TurnRowOf(uint8_t* Line, int width, uint8_t* table) {
    constexpr int lanes = sizeof(typename Lanes::Int) / 4;
    constexpr int kBlock = 64;
    const Constants<Lanes> k;
    const TablesOf<Lanes> t;
    const EntryPartsOf<Lanes, kTable> e;
    const int groupsEnd = width - width % lanes;
    [[maybe_unused]] int toLearn = (groupsEnd / lanes + 3) / 4;
    // Where the table is asked next, and how far after that when it knows none.
    [[maybe_unused]] int askAt = 0, askGap = 8 * lanes;
    int x = 0;
    while (x < groupsEnd) {
        // The groups with pixels deferred to FinishDeferredPixels: where, which lanes, their hues,
        // whether they write their entries.
        int deferredAt[kBlock];
        unsigned deferredLanes[kBlock];
        typename Lanes::Int deferredHues[kBlock];
        bool deferredLearn[kBlock];
        int count = 0;
        const int blockEnd = x + kBlock * lanes < groupsEnd ? x + kBlock * lanes : groupsEnd;
        for (; x < blockEnd; x += lanes) {
            bool learn = false;
            if constexpr (kTable) {
                // After an unknown group the next ones are mostly unknown too (a
                // frame of colours not met before), and asking costs a cache miss
                // there: the table is asked again 8 groups on, then twice as far
                // each time it knew none.
                if (x == askAt) {
                    const int start = x;
                    x = TurnKnownGroups<Lanes>(e, Line, x, blockEnd, table);
                    askGap = x != start ? 8 * lanes : 2 * askGap;
                    askAt = x == blockEnd ? x : x + askGap;
                    if (x == blockEnd) break;
                }
                learn = toLearn > 0;
                toLearn -= learn;
            }
            const unsigned onHalf =
                learn ? TurnGroupAt<Lanes, kTable>(k, t, e, Line + 4 * x, table, deferredHues[count])
                      : TurnGroupAt<Lanes, false>(k, t, NoEntries{}, Line + 4 * x, nullptr, deferredHues[count]);
            deferredAt[count] = x;
            deferredLanes[count] = onHalf;
            deferredLearn[count] = learn;
            count += onHalf != 0;
        }
        for (int i = 0; i < count; ++i)
            FinishDeferredPixels(Line + 4 * deferredAt[i], deferredLanes[i], deferredHues[i],
                                 deferredLearn[i] ? table : nullptr);
    }
    if (x < width) {
        uint8_t tail[lanes * 4] = {};
        __builtin_memcpy(tail, Line + 4 * x, 4 * (width - x));
        typename Lanes::Int hues;
        FinishDeferredPixels(tail, TurnGroupAt<Lanes, kTable>(k, t, e, tail, table, hues), hues, table);
        __builtin_memcpy(Line + 4 * x, tail, 4 * (width - x));
    }
}

template <class Lanes>
void TurnRow(uint8_t* Line, int width) {
    TurnRowOf<Lanes, false>(Line, width, nullptr);
}

// Whether a row's colours lie close together, as in a photograph, so that its
// entries share the table's cache lines and pages. Where they jump about (many
// scattered colours), every lookup waits on memory and the table costs more than
// it saves, whether or not the colours are known. Sampled: pixels four apart,
// every 32nd pixel; near if no channel differs by more than 24.
inline bool ColoursAreNear(const uint8_t* Line, int width) {
    int samples = 0, far = 0;
    for (int x = 0; x + 4 < width; x += 32, ++samples) {
        const uint8_t *a = Line + 4 * x, *b = a + 16;
        auto apart = [](int u, int v) { return u - v > 24 || v - u > 24; };
        far += apart(a[0], b[0]) || apart(a[1], b[1]) || apart(a[2], b[2]);
    }
    return far * 4 <= samples;
}

// The same, turning the colours met before from the table where the row's
// colours are near; elsewhere, or without a table (its allocation failed), as
// above, neither reading nor writing entries.
template <class Lanes>
void TurnRowWithTable(uint8_t* Line, int width, uint8_t* table) {
    if (table && ColoursAreNear(Line, width))
        TurnRowOf<Lanes, true>(Line, width, table);
    else
        TurnRow<Lanes>(Line, width);
}

#undef Inline

}  // namespace
