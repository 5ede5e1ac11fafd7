// The fast frame step, eight pixels at a time, for processors with AVX2.
// Compiled with -mavx2; called only after a run-time check.
#include <immintrin.h>

#include "HueStepKernel.h"
#include "HueStepVariants.h"
#include "StackAlignment.h"

namespace {
struct Lanes8 {
    typedef int32_t Int __attribute__((vector_size(32)));
    typedef float Float __attribute__((vector_size(32)));
    typedef uint8_t Bytes __attribute__((vector_size(32)));
    static constexpr bool kTables = true;
    static constexpr bool kShuffles = false;

    template <class T>
    static auto Table(T v0, T v1, T v2, T v3, T v4, T v5, T v6, T v7) {
        typedef T V __attribute__((vector_size(32)));
        V table = {v0, v1, v2, v3, v4, v5, v6, v7};
        __asm__("" : "+x"(table));  // built once, not inside the loop
        return table;
    }
    // table[index & 7] in each lane.
    static Int Lookup(Int table, Int index) {
        return reinterpret_cast<Int>(
            _mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(table), reinterpret_cast<__m256i>(index)));
    }
    static Float Lookup(Float table, Int index) {
        return _mm256_permutevar8x32_ps(table, reinterpret_cast<__m256i>(index));
    }
    static Int Select(Int mask, Int yes, Int no) {
        return reinterpret_cast<Int>(_mm256_blendv_epi8(reinterpret_cast<__m256i>(no), reinterpret_cast<__m256i>(yes),
                                                        reinterpret_cast<__m256i>(mask)));
    }
    static Int Abs(Int x) { return reinterpret_cast<Int>(_mm256_abs_epi32(reinterpret_cast<__m256i>(x))); }
    static Float Max(Float a, Float b) { return _mm256_max_ps(a, b); }
    // Conversion by the rounding mode, nearest with ties to even.
    static Int RoundToInt(Float x) { return reinterpret_cast<Int>(_mm256_cvtps_epi32(x)); }
    // Of the low 16 bits of each half of a lane.
    static Int MultiplyHigh16(Int a, Int b) {
        return reinterpret_cast<Int>(
            _mm256_mulhi_epu16(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
    }
    // One bit per lane, from the lane's sign.
    static unsigned LaneBits(Int mask) { return unsigned(_mm256_movemask_ps(reinterpret_cast<__m256>(mask))); }
};
}  // namespace

AlignsStackForVectors void TurnHuesAvx2(uint8_t* Line, int width) {
    TurnRow<Lanes8>(Line, width);
    _mm256_zeroupper();
}
