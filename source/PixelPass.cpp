/*
 * Turns the hue of each pixel in a row, one by one in plain arithmetic or through a vector pass.
 * The variants are listed with what the processor supports, and the last available one is chosen
 * once and kept. The row pass and its preparation share that choice, so memory is prepared only
 * for the pass that runs.
 */
#include "PixelPass.h"

#include "ColourModel.h"
#include "FrameRules.h"
#include "HueStepTable.h"
#include "HueStepVariants.h"

void TurnHuesPlain(uint8_t* Line, int width) {
    for (int x = 0; x < width; ++x) {
        int32_t Hue;
        uint8_t Saturation, Value;
        RGBtoHSV(Line[4 * x + 2], Line[4 * x + 1], Line[4 * x], Hue, Saturation, Value);
        // h 0..350 becomes h + 5; h 351..360 becomes h - 350.
        Hue = Hue + kHueStep;
        // Hue 351 is 356 by now; 356 + 5 exceeds 360, so it becomes 1.
        if (Hue + kHueStep > kHueWrap) Hue = Hue + kHueStep - kHueWrap;
        const int32_t packed = HSVtoRGB(Hue, Saturation, Value);
        // The lowest byte is red, which the row keeps at offset 2.
        const uint8_t a = uint8_t(packed), b = uint8_t(packed >> 8), c = uint8_t(packed >> 16);
        Line[4 * x + 2] = a;
        Line[4 * x + 1] = b;
        Line[4 * x] = c;
    }
}

std::array<HueStepVariant, 4> HueStepVariants() {
    const bool sse41 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512dq");
    // Order matters: Widest keeps the last available entry, and SSE2 is the unconditional
    // fallback.
    return {{{"SSE2", TurnHuesSse2, true, nullptr},
             {"SSE4.1+table", TurnHuesSse41, sse41, TurnHuesSse41OnTable},
             {"AVX2", TurnHuesAvx2, avx2, nullptr},
             {"AVX-512", TurnHuesAvx512, avx512, nullptr}}};
}

namespace {
// The widest variant the processor has.
const HueStepVariant& Widest() {
    static const HueStepVariant widest = [] {
        const auto variants = HueStepVariants();
        HueStepVariant chosen = variants[0];
        for (const HueStepVariant& variant : variants)
            if (variant.available) chosen = variant;
        return chosen;
    }();
    return widest;
}
}  // namespace

void TurnHues(uint8_t* Line, int width) {
    static const auto pass = Widest().pass;
    pass(Line, width);
}

void PrepareTurnHues() {
    if (Widest().passOnTable) PrepareHueStepTable();
}
