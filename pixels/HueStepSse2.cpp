// The fast frame step, four pixels at a time (SSE2, every x86 this program runs on).
#include <emmintrin.h>

#include "HueStepKernel.h"
#include "HueStepVariants.h"
#include "StackAlignment.h"

namespace {
struct Lanes4 {
    typedef int32_t Int __attribute__((vector_size(16)));
    typedef float Float __attribute__((vector_size(16)));
    typedef uint8_t Bytes __attribute__((vector_size(16)));
    static constexpr bool kTables = false;
    static constexpr bool kShuffles = false;

    template <class V>
    static V Select(Int mask, V yes, V no) {
        return ::Select(mask, yes, no);
    }
    static Int Abs(Int x) { return Select(x >> 31, -x, x); }
    static Float Max(Float a, Float b) { return _mm_max_ps(a, b); }
    // Conversion by the rounding mode, nearest with ties to even.
    static Int RoundToInt(Float x) { return reinterpret_cast<Int>(_mm_cvtps_epi32(x)); }
    // Of the low 16 bits of each half of a lane.
    static Int MultiplyHigh16(Int a, Int b) {
        return reinterpret_cast<Int>(_mm_mulhi_epu16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
    }
    // One bit per lane, from the lane's sign.
    static unsigned LaneBits(Int mask) { return unsigned(_mm_movemask_ps(reinterpret_cast<__m128>(mask))); }
};
}  // namespace

AlignsStackForVectors void TurnHuesSse2(uint8_t* Line, int width) { TurnRow<Lanes4>(Line, width); }
