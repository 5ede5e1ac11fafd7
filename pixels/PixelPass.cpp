/*
 * Turns the hues of a row through one function pointer, picked at run time from the processor's
 * features or from an environment variable. The pick sits in a single static Pass that the public
 * functions read. ChooseTurnHues replaces it, so it belongs before PrepareTurnHues, which readies
 * the table only for the pass chosen at that moment.
 */
#include "PixelPass.h"

#include <cstdlib>
#include <string>

#include "ColourModel.h"
#include "Exceptions.h"
#include "FrameRules.h"
#include "HueStepTable.h"
#include "HueStepVariants.h"
#include "Messages.h"
#include "TextConversion.h"

void TurnHuesPlain(uint8_t* Line, int width) {
    for (int x = 0; x < width; ++x) {
        int32_t Hue;
        uint8_t Saturation, Value;
        RGBtoHSV(Line[4 * x + 2], Line[4 * x + 1], Line[4 * x], Hue, Saturation, Value);
        // h 0..350 becomes h + 5; h 351..360 becomes h - 350.
        Hue = Hue + kHueStep;
        // The step counts a second time in the test: 350 is now 355, and 360 is not above 360, so
        // it stays; 351 is now 356, and 361 is, so it becomes 1.
        if (Hue + kHueStep > kHueWrap) Hue = Hue + kHueStep - kHueWrap;
        const int32_t packed = HSVtoRGB(Hue, Saturation, Value);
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
    // The limits on colours, as the whole saver measured (under Wine, 1920 x 1080):
    // turning each colour once saved time with SSE2 at one colour for every 2.3
    // pixels; with SSE4.1 and AVX2 at one for every 3.5 but not at 2.3; with
    // AVX-512 not even at one for every 6.2.
    return {{{"SSE2", TurnHuesSse2, true, nullptr, 2},
             {"SSE4.1+table", TurnHuesSse41, sse41, TurnHuesSse41OnTable, 3},
             {"AVX2", TurnHuesAvx2, avx2, nullptr, 3},
             {"AVX-512", TurnHuesAvx512, avx512, nullptr, 8}}};
}

namespace {
struct Pass {
    const char* name;
    void (*turn)(uint8_t* Line, int width);
    bool keepsTable;
    size_t pixelsAColour;
};

Pass Of(const HueStepVariant& variant) {
    return {variant.name, variant.pass, variant.passOnTable != nullptr, variant.pixelsAColour};
}

// Later entries overwrite earlier ones, so the array's order is the preference. SSE2, always
// marked available, is the fallback.
Pass Widest() {
    const auto variants = HueStepVariants();
    Pass widest = Of(variants[0]);
    for (const HueStepVariant& variant : variants)
        if (variant.available) widest = Of(variant);
    return widest;
}

Pass Named(const std::string& name) {
    if (name == "plain") return {"plain", TurnHuesPlain, false, kPlainPixelsAColour};
    for (const HueStepVariant& variant : HueStepVariants())
        if (name == variant.name && variant.available) return Of(variant);
    // Reached for a misspelt name and for a known variant this processor lacks alike.
    throw Exception(Messages::Fill(Messages::kUnknownPass, {WideFromUtf8(name), WideFromUtf8(kPassVariable)}));
}

Pass& Chosen() {
    // Initialised on first use, so TurnHues works even if ChooseTurnHues was never called.
    static Pass chosen = Widest();
    return chosen;
}
}  // namespace

void ChooseTurnHues() {
    const char* name = std::getenv(kPassVariable);
    // When Named throws, nothing is assigned and the earlier pass stays.
    Chosen() = name && *name ? Named(name) : Widest();
}

void TurnHues(uint8_t* Line, int width) { Chosen().turn(Line, width); }

const char* TurnHuesName() { return Chosen().name; }

size_t TurnHuesPixelsAColour() { return Chosen().pixelsAColour; }

void PrepareTurnHues() {
    if (Chosen().keepsTable) PrepareHueStepTable();
}
