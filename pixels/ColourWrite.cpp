/*
 * Writes pixels from colour entries, either by a lookup for each pixel or by fixed-size fills for
 * runs, with the fill's width picked at run time.
 */
#include "ColourWrite.h"

#include <emmintrin.h>

#include "ColourRunKernel.h"

void WriteColoursPlain(const uint32_t* index, const uint32_t* colours, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = colours[index[i]];
}

void WriteColours16Plain(const uint16_t* index, const uint32_t* colours, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = colours[index[i]];
}

void WriteColourRuns(const ColourRun* runs, size_t runCount, const uint32_t* colours, uint32_t* out, size_t count) {
    // The four stores of four pixels below must cover exactly one longest run, so the two change
    // together.
    static_assert(kLongestRun == 16);
    WriteColourRunsWith(runs, runCount, colours, out, count, [](uint32_t* at, uint32_t colour) {
        const __m128i pixels = _mm_set1_epi32(int(colour));
        for (int lane = 0; lane < 16; lane += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(at + lane), pixels);
    });
}

RunWrite WidestRunWrite() { return __builtin_cpu_supports("avx2") ? WriteColourRunsAvx2 : WriteColourRuns; }
