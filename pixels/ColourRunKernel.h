// The runs' write for any vector width: each run a fill of `atOnce` pixels
// whatever its length, which most runs are shorter than, so that there is no
// branch to mispredict; the runs after a short one write the pixels past its
// end again. `store(out, colour)` writes `lanes` pixels of one colour. The
// wider the fill, the fewer runs take the branch to a longer one, and the more
// bytes each short one stores.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ColourRun.h"

template <int lanes, int atOnce, class Store>
inline void WriteColourRunsWith(const ColourRun* runs, size_t runCount, const uint32_t* colours, uint32_t* out,
                                size_t count, Store store) {
    static_assert(atOnce % lanes == 0);
    uint32_t* const outEnd = out + count;
    for (size_t r = 0; r < runCount; ++r) {
        const uint32_t colour = colours[runs[r].entry];
        uint32_t* const end = out + runs[r].length;
        if (outEnd - out >= atOnce) {
            for (int lane = 0; lane < atOnce; lane += lanes) store(out + lane, colour);
            for (out += atOnce; out < end && outEnd - out >= lanes; out += lanes) store(out, colour);
        }
        while (out < end) *out++ = colour;
        out = end;
    }
}
