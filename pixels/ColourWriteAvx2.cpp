// Compiled with -mavx2; called only after a run-time check.
#include <immintrin.h>

#include "ColourRunKernel.h"
#include "ColourWrite.h"
#include "StackAlignment.h"

AlignsStackForVectors void WriteColourRunsAvx2(const ColourRun* runs, size_t runCount, const uint32_t* colours,
                                               uint32_t* out, size_t count) {
    // Two stores of eight pixels make up one longest run.
    static_assert(kLongestRun == 16);
    WriteColourRunsWith(runs, runCount, colours, out, count, [](uint32_t* at, uint32_t colour) {
        const __m256i pixels = _mm256_set1_epi32(int(colour));
        // The stores are unaligned because out advances by the run's length: after a run of 3, the
        // next fill starts 12 bytes on.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 8), pixels);
    });
    // Clears the upper register halves, which could otherwise slow SSE code that follows.
    _mm256_zeroupper();
}
