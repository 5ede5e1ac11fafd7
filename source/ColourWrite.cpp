#include "ColourWrite.h"

#include <emmintrin.h>

// Also finishes the last pixels, fewer than eight, for the AVX2 version.
void WriteColoursPlain(const uint32_t* index, const uint32_t* colours, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = colours[index[i]];
}

void WriteColours16Plain(const uint16_t* index, const uint32_t* colours, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = colours[index[i]];
}

void WriteColourRuns(const ColourRun* runs, size_t runCount, const uint32_t* colours, uint32_t* out, size_t count) {
    uint32_t* const outEnd = out + count;
    for (size_t r = 0; r < runCount; ++r) {
        const uint32_t colour = colours[runs[r].entry];
        uint32_t* const end = out + runs[r].length;
        if (outEnd - out >= 16) {
            // Sixteen pixels whatever the run's length, which most runs are
            // shorter than, with no branch to mispredict; the runs after a
            // short one write the pixels past its end again.
            const __m128i four = _mm_set1_epi32(int(colour));
            for (int store = 0; store < 4; ++store) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * store), four);
            for (out += 16; out < end && outEnd - out >= 4; out += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
        }
        while (out < end) *out++ = colour;
        out = end;
    }
}

ColourWrite WidestColourWrite() {
    return __builtin_cpu_supports("avx2") ? WriteColoursAvx2 : WriteColoursPlain;
}

RunWrite WidestRunWrite() { return __builtin_cpu_supports("avx2") ? WriteColourRunsAvx2 : WriteColourRuns; }
