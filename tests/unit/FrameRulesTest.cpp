// The pixel pass and the frame rules agree: one frame turns each hue by the
// step FrameRules.h defines, which the tools and end-to-end tests rely on.
#include "FrameRules.h"

#include <gtest/gtest.h>

#include "ColourModel.h"
#include "FpuControl.h"
#include "PixelPass.h"

TEST(FrameRules, ThePlainPassTurnsEveryHueByTheRulesStep) {
    SetExtendedPrecision();
    // Around the hue circle at full saturation and value: every hue 0..360 occurs.
    int hues = 0;
    bool seen[kHueWrap + 1] = {};
    for (int edge = 0; edge < 6; ++edge)
        for (int t = 0; t < 255; ++t) {
            const int up = t, down = 255 - t;
            const int rgb[6][3] = {{255, up, 0}, {down, 255, 0}, {0, 255, up},
                                   {0, down, 255}, {up, 0, 255}, {255, 0, down}};
            const uint8_t red = uint8_t(rgb[edge][0]), green = uint8_t(rgb[edge][1]), blue = uint8_t(rgb[edge][2]);
            int32_t hue;
            uint8_t saturation, value;
            RGBtoHSV(red, green, blue, hue, saturation, value);
            int32_t next = hue + kHueStep;
            if (next + kHueStep > kHueWrap) next = next + kHueStep - kHueWrap;
            const int32_t expected = HSVtoRGB(next, saturation, value);

            uint8_t pixel[4] = {blue, green, red, 0};
            TurnHuesPlain(pixel, 1);
            EXPECT_EQ(pixel[2] | (pixel[1] << 8) | (pixel[0] << 16), expected) << "hue " << hue;
            if (!seen[hue]) ++hues;
            seen[hue] = true;
        }
    EXPECT_EQ(hues, kHueWrap + 1);
}
