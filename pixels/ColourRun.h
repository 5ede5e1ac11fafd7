// A run of pixels of one colour entry, and the way a frame writes a picture's runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `length` pixels of entry `entry`, one after another: 1 to kLongestRun of them.
struct ColourRun {
    uint32_t entry;
    uint32_t length;
};

// The longest a run is. A longer stretch of one entry is several runs, so that
// the write fills each run with the same few stores whatever its length, with
// no branch on it to mispredict: most runs are shorter, and the next run writes
// the pixels past a short one's end again.
constexpr uint32_t kLongestRun = 16;

// How many runs ColourRunsOf makes of `index`.
inline size_t CountColourRuns(const uint32_t* index, size_t count) {
    size_t runs = 0, length = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool starts = i == 0 || index[i] != index[i - 1] || length == kLongestRun;
        length = starts ? 1 : length + 1;
        runs += starts;
    }
    return runs;
}

// The runs of `index`: each stretch of one entry, cut into runs of at most
// kLongestRun; `runCount` is CountColourRuns of it, for a caller that has it.
inline std::vector<ColourRun> ColourRunsOf(const uint32_t* index, size_t count, size_t runCount) {
    std::vector<ColourRun> runs;
    runs.reserve(runCount);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && index[i] == index[i - 1] && runs.back().length < kLongestRun)
            ++runs.back().length;
        else
            runs.push_back({index[i], 1});
    }
    return runs;
}

inline std::vector<ColourRun> ColourRunsOf(const uint32_t* index, size_t count) {
    return ColourRunsOf(index, count, CountColourRuns(index, count));
}

// Writes the runs one after another from out on; the lengths add up to `count`.
using RunWrite = void (*)(const ColourRun* runs, size_t runCount, const uint32_t* colours, uint32_t* out,
                          size_t count);
