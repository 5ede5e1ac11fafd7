// Compiled with -mavx2; called only after a run-time check.
#include "GatherWrites.h"

#include <immintrin.h>

#include "ColourWrite.h"
#include "StackAlignment.h"

// Both writers look up eight colours per gather, then hand the last zero to seven pixels to the
// plain writer, so the count need not be a multiple of eight.
AlignsStackForVectors void WriteColoursAvx2(const uint32_t* index, const uint32_t* colours, uint32_t* out,
                                            size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + i));
        // The gather takes entries as signed, so a number of 2^31 or more would read before the
        // table.
        const __m256i pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(colours), entries, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
    }
    // Clears the upper register halves, so SSE code run afterwards pays no transition penalty.
    _mm256_zeroupper();
    // With count 21, i stops at 16 and five pixels remain.
    WriteColoursPlain(index + i, colours, out + i, count - i);
}

AlignsStackForVectors void WriteColours16Avx2(const uint16_t* index, const uint32_t* colours, uint32_t* out,
                                              size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Zero-extending keeps 65535 positive for the signed gather.
        const __m256i entries =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(index + i)));
        const __m256i pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(colours), entries, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
    }
    _mm256_zeroupper();
    WriteColours16Plain(index + i, colours, out + i, count - i);
}
