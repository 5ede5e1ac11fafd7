// The fast frame step, sixteen pixels at a time, for processors with AVX-512
// (F, BW, DQ). Compiled for those; called only after a run-time check.
#include <immintrin.h>

#include "HueStepKernel.h"
#include "HueStepVariants.h"
#include "StackAlignment.h"

namespace {
struct Lanes16 {
    typedef int32_t Int __attribute__((vector_size(64)));
    typedef float Float __attribute__((vector_size(64)));
    typedef uint8_t Bytes __attribute__((vector_size(64)));
    static constexpr bool kTables = true;
    static constexpr bool kShuffles = false;

    template <class T>
    static auto Table(T v0, T v1, T v2, T v3, T v4, T v5, T v6, T v7) {
        typedef T V __attribute__((vector_size(64)));
        V table = {v0, v1, v2, v3, v4, v5, v6, v7, v0, v1, v2, v3, v4, v5, v6, v7};
        __asm__("" : "+v"(table));  // built once, not inside the loop
        return table;
    }
    // table[index & 7] in each lane (the table repeats every eight entries).
    static Int Lookup(Int table, Int index) {
        return reinterpret_cast<Int>(
            _mm512_permutexvar_epi32(reinterpret_cast<__m512i>(index), reinterpret_cast<__m512i>(table)));
    }
    static Float Lookup(Float table, Int index) {
        return _mm512_permutexvar_ps(reinterpret_cast<__m512i>(index), table);
    }
    static __mmask16 Mask(Int mask) { return _mm512_movepi32_mask(reinterpret_cast<__m512i>(mask)); }
    static Int Select(Int mask, Int yes, Int no) {
        return reinterpret_cast<Int>(
            _mm512_mask_blend_epi32(Mask(mask), reinterpret_cast<__m512i>(no), reinterpret_cast<__m512i>(yes)));
    }
    static Int Abs(Int x) { return reinterpret_cast<Int>(_mm512_abs_epi32(reinterpret_cast<__m512i>(x))); }
    static Float Max(Float a, Float b) { return _mm512_max_ps(a, b); }
    // Conversion by the rounding mode, nearest with ties to even.
    static Int RoundToInt(Float x) { return reinterpret_cast<Int>(_mm512_cvtps_epi32(x)); }
    // Of the low 16 bits of each half of a lane.
    static Int MultiplyHigh16(Int a, Int b) {
        return reinterpret_cast<Int>(
            _mm512_mulhi_epu16(reinterpret_cast<__m512i>(a), reinterpret_cast<__m512i>(b)));
    }
    // One bit per lane, from the lane's sign.
    static unsigned LaneBits(Int mask) { return Mask(mask); }
};
}  // namespace

AlignsStackForVectors void TurnHuesAvx512(uint8_t* Line, int width) {
    TurnRow<Lanes16>(Line, width);
    _mm256_zeroupper();
}
