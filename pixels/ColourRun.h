// A run of pixels of one colour entry, and the way a frame writes a picture's runs.
#pragma once

#include <cstddef>
#include <cstdint>

// `length` pixels of entry `entry`, one after another.
struct ColourRun {
    uint32_t entry;
    uint32_t length;
};

// Writes the runs one after another from out on; the lengths add up to `count`.
using RunWrite = void (*)(const ColourRun* runs, size_t runCount, const uint32_t* colours, uint32_t* out,
                          size_t count);
