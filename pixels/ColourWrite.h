// Writes every pixel from its colour's entry, out[i] = colours[index[i]], in
// one of three shapes of the same numbers: 32-bit entry numbers, 16-bit ones
// (at most 65,536 entries: half the bytes to read), or runs of pixels of one
// entry (a picture of flat areas: a fill instead of a lookup a pixel).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ColourRun.h"

using ColourWrite = void (*)(const uint32_t* index, const uint32_t* colours, uint32_t* out, size_t count);

void WriteColoursPlain(const uint32_t* index, const uint32_t* colours, uint32_t* out, size_t count);
void WriteColours16Plain(const uint16_t* index, const uint32_t* colours, uint32_t* out, size_t count);

// Runs of at most kLongestRun pixels (as ColourRunsOf makes them): each a
// fill of sixteen pixels, in four stores.
void WriteColourRuns(const ColourRun* runs, size_t runCount, const uint32_t* colours, uint32_t* out, size_t count);
// The same in two stores; only where the processor has AVX2.
void WriteColourRunsAvx2(const ColourRun* runs, size_t runCount, const uint32_t* colours, uint32_t* out,
                         size_t count);

// The widest the processor has.
RunWrite WidestRunWrite();
