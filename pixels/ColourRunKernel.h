// The runs' write for any vector width: each run a fill of kLongestRun pixels
// whatever its length, `fill(out, colour)`, while that many pixels are left;
// the last few pixels, fewer than a fill, one at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ColourRun.h"

template <class Fill>
inline void WriteColourRunsWith(const ColourRun* runs, size_t runCount, const uint32_t* colours, uint32_t* out,
                                size_t count, Fill fill) {
    uint32_t* const outEnd = out + count;
    const ColourRun* run = runs;
    // While a fill fits there are runs left: the lengths left add up to the pixels left.
    for (; outEnd - out >= ptrdiff_t(kLongestRun); ++run) {
        fill(out, colours[run->entry]);
        out += run->length;
    }
    for (; run != runs + runCount; ++run) out = std::fill_n(out, run->length, colours[run->entry]);
}
