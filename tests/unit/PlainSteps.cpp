/*
 * Builds a table of 2^24 entries by running TurnHuesPlain once over every 24-bit colour, so that a
 * later step of a pixel is a single lookup. The first call of Get does that work and later calls
 * share the same constant table. TurnRow replaces a pixel's three colour bytes in place, the byte
 * at offset 0 being the lowest of the index.
 */
#include "PlainSteps.h"

#include <cstring>

#include "FpuControl.h"
#include "PixelPass.h"

const PlainSteps& PlainSteps::Get() {
    static const PlainSteps steps;
    return steps;
}

PlainSteps::PlainSteps() : next_(size_t(1) << 24) {
    // Set before the first TurnHuesPlain call, so that the whole table is computed in this
    // precision.
    SetExtendedPrecision();
    constexpr uint32_t kRow = 4096;
    std::vector<uint8_t> row(kRow * 4);
    // 2^24 is a multiple of 4096, so the last batch ends exactly at the table's end.
    for (uint32_t start = 0; start < next_.size(); start += kRow) {
        for (uint32_t i = 0; i < kRow; ++i) {
            const uint32_t colour = start + i;
            row[i * 4] = uint8_t(colour), row[i * 4 + 1] = uint8_t(colour >> 8), row[i * 4 + 2] = uint8_t(colour >> 16);
        }
        TurnHuesPlain(row.data(), int(kRow));
        for (uint32_t i = 0; i < kRow; ++i)
            next_[start + i] = uint32_t(row[i * 4]) | uint32_t(row[i * 4 + 1]) << 8 | uint32_t(row[i * 4 + 2]) << 16;
    }
}

namespace {
uint32_t ColourAt(const uint8_t* pixel) { return uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16; }
}  // namespace

void PlainSteps::TurnRow(uint8_t* Line, int width) const {
    // The table is far larger than the caches: each entry is fetched a few pixels ahead.
    constexpr int kAhead = 16;
    for (int x = 0; x < width; ++x) {
        if (x + kAhead < width) __builtin_prefetch(&next_[ColourAt(Line + 4 * (x + kAhead))]);
        uint8_t* pixel = Line + 4 * x;
        const uint32_t next = next_[ColourAt(pixel)];
        pixel[0] = uint8_t(next), pixel[1] = uint8_t(next >> 8), pixel[2] = uint8_t(next >> 16);
    }
}
