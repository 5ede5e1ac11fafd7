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
    size_t r = 0;
    for (; r < runCount && outEnd - out >= ptrdiff_t(kLongestRun); ++r) {
        fill(out, colours[runs[r].entry]);
        out += runs[r].length;
    }
    for (; r < runCount; ++r) out = std::fill_n(out, runs[r].length, colours[runs[r].entry]);
}
