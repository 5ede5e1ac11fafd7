// The frame step of a row with the table of colours met before (HueStepTable.h):
// a group whose colours all have their entries is turned from them, with no
// division and no rounding to decide; other groups are computed by the kernel
// (HueStepKernel.h), and the first ones of a row write their colours' entries.
//
// An entry is written only once its colour's turned pixel is final: a lane
// deferred to HSVtoRGB gets its entry when its block is finished, so no later
// group of the same block can be turned from an entry that is not yet right.
//
// Needs of Lanes, beside the kernel's: Table, Lookup, Order, Gather,
// SpreadPairs, MultiplyAddBytes, MultiplyAddWords and TurnByEntry.
#pragma once

#include <cstdint>

#include "HueStepKernel.h"
#include "HueStepTable.h"

namespace {

#define Inline __attribute__((always_inline)) inline

// Each colour's sector by the order of its channels (OrderOf; a grey pixel
// stays as it is in any sector), and the parts of an entry.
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

// Turns a group as TurnGroupAt does and writes the entries of its lanes that
// are final. A deferred lane's entry, less its new middle channel, goes to
// bits 24-31 of `deferred` for LearnDeferredPixels.
template <class Lanes>
Inline unsigned TurnAndLearnGroupAt(const Constants<Lanes>& k, const TablesOf<Lanes>& t, const EntryParts<Lanes>& e,
                                    uint8_t* pixels, uint8_t* table, typename Lanes::Int& deferred) {
    using VInt = typename Lanes::Int;
    VInt p;
    __builtin_memcpy(&p, pixels, sizeof p);
    const auto turned = TurnGroup<Lanes>(k, t, p);
    __builtin_memcpy(pixels, &turned.pixels, sizeof p);
    const Channels<typename Lanes::Bytes, VInt> c(p);
    const VInt Middle = Sorted<VInt>(c, k.byte).Middle;
    const VInt sectorBefore = Lanes::Lookup(e.sectorOfOrder, Lanes::Order(p));
    const VInt next = (sectorBefore != turned.sector) & e.nextSector;
    const VInt entry = next | ((turned.newMiddle - Middle + e.bias) & e.change);
    const VInt colours = EntryIndexOf(e, p);
    const unsigned onHalf = Lanes::LaneBits(turned.onHalf);
    for (size_t lane = 0; lane < sizeof p / 4; ++lane)
        if (!(onHalf >> lane & 1)) table[colours[lane]] = uint8_t(entry[lane]);
    deferred = turned.hueAndSaturation | (next | ((e.bias - Middle) & e.change)) << 24;
    return onHalf;
}

// FinishDeferredPixels for a group that learns: each finished pixel's entry,
// from bits 24-31 of its lane of `hues` and its new middle channel.
template <class VInt>
void FinishAndLearnDeferredPixels(uint8_t* group, unsigned lanes, const VInt& hues, uint8_t* table) {
    static constexpr int middleByte[6] = {1, 2, 0, 1, 2, 0};  // by sector: green, red, blue, ...
    for (int lane = 0; lanes != 0; ++lane, lanes >>= 1) {
        if (!(lanes & 1)) continue;
        uint8_t* pixel = group + 4 * lane;
        const uint32_t colour = EntryIndex(pixel[0], pixel[1], pixel[2]);
        FinishDeferredPixel(pixel, hues[lane]);
        const uint8_t partial = uint8_t(hues[lane] >> 24);
        const int Hue = hues[lane] & 0xFFFF;
        table[colour] = (partial & kNextSector) | ((partial + pixel[middleByte[Hue / 60]]) & 0x7F);
    }
}

// The row with the table. A pass writes the entries of a quarter of the row's
// whole groups (rounded up), the first ones it computes, and of the pixels after
// the last whole group: learning costs about half as much again as computing,
// and a frame of colours never met before (the first one) would otherwise take
// more than three steady frames. Entries come in over the first cycles of
// frames; until then the other groups are computed.
template <class Lanes>
void TurnRowLearning(uint8_t* Line, int width, uint8_t* table) {
    constexpr int lanes = sizeof(typename Lanes::Int) / 4;
    const Constants<Lanes> k;
    const TablesOf<Lanes> t;
    const EntryParts<Lanes> e;
    const int groupsEnd = width - width % lanes;
    int toLearn = (groupsEnd / lanes + 3) / 4;
    // Where the table is asked next, and how far after that when it knows none.
    // After an unknown group the next ones are mostly unknown too (a frame of
    // colours not met before), and asking costs a cache miss there: after a miss
    // the gap doubles, from 16 groups at the row's start and from 8 after a hit.
    int askAt = 0, askGap = 8 * lanes;
    int x = 0;
    while (x < groupsEnd) {
        DeferredGroups<Lanes> deferred;
        bool learnt[DeferredGroups<Lanes>::kBlock];
        const int blockEnd = std::min(x + DeferredGroups<Lanes>::kBlock * lanes, groupsEnd);
        for (; x < blockEnd; x += lanes) {
            if (x == askAt) {
                const int start = x;
                x = TurnKnownGroups<Lanes>(e, Line, x, blockEnd, table);
                askGap = x != start ? 8 * lanes : 2 * askGap;
                askAt = x == blockEnd ? x : x + askGap;
                if (x == blockEnd) break;
            }
            const bool learn = toLearn > 0;
            toLearn -= learn;
            learnt[deferred.count] = learn;
            deferred.Add(x, learn ? TurnAndLearnGroupAt<Lanes>(k, t, e, Line + 4 * x, table, deferred.NextHues())
                                  : TurnGroupAt<Lanes>(k, t, Line + 4 * x, deferred.NextHues()));
        }
        for (int i = 0; i < deferred.count; ++i) {
            uint8_t* group = Line + 4 * deferred.at[i];
            if (learnt[i])
                FinishAndLearnDeferredPixels(group, deferred.lanes[i], deferred.hues[i], table);
            else
                FinishDeferredPixels(group, deferred.lanes[i], deferred.hues[i]);
        }
    }
    if (x < width)
        TurnTail<Lanes>(Line + 4 * x, width - x, [&](uint8_t* group) {
            typename Lanes::Int hues;
            FinishAndLearnDeferredPixels(group, TurnAndLearnGroupAt<Lanes>(k, t, e, group, table, hues), hues, table);
        });
}

// Whether a row's colours lie close together, as in a photograph, so that its
// entries share the table's cache lines and pages. Where they jump about (many
// scattered colours), every lookup waits on memory and the table costs more than
// it saves, whether or not the colours are known. Sampled: pixels four apart,
// every 32nd pixel; a sample is far when a channel differs by more than 24, and
// the row is near when at most a quarter of its samples are far.
inline bool ColoursAreNear(const uint8_t* Line, int width) {
    int samples = 0, far = 0;
    for (int x = 0; x + 4 < width; x += 32, ++samples) {
        const uint8_t *a = Line + 4 * x, *b = a + 16;
        auto apart = [](int u, int v) { return u - v > 24 || v - u > 24; };
        far += apart(a[0], b[0]) || apart(a[1], b[1]) || apart(a[2], b[2]);
    }
    return far * 4 <= samples;
}

// The row from the table where its colours are near; elsewhere, or without a
// table (its allocation failed), computed, neither reading nor writing entries.
template <class Lanes>
void TurnRowWithTable(uint8_t* Line, int width, uint8_t* table) {
    if (table && ColoursAreNear(Line, width))
        TurnRowLearning<Lanes>(Line, width, table);
    else
        TurnRow<Lanes>(Line, width);
}

#undef Inline

}  // namespace
