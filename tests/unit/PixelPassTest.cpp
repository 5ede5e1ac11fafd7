#include "PixelPass.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "FpuControl.h"

namespace {
using Rgb = std::array<int, 3>;

// A one-pixel row, turned `frames` times.
Rgb After(Rgb colour, int frames, uint8_t alpha = 0x5A) {
    uint8_t pixel[4] = {uint8_t(colour[2]), uint8_t(colour[1]), uint8_t(colour[0]), alpha};
    for (int i = 0; i < frames; ++i) TurnHues(pixel, 1);
    EXPECT_EQ(pixel[3], alpha) << "the alpha byte was touched";
    return {pixel[2], pixel[1], pixel[0]};
}
}  // namespace

TEST(PixelPass, PureRedWalksTheHueCircleInFiveDegreeSteps) {
    SetExtendedPrecision();
    EXPECT_EQ(After({255, 0, 0}, 1), (Rgb{255, 21, 0}));    // hue 5
    EXPECT_EQ(After({255, 0, 0}, 24), (Rgb{0, 255, 0}));    // hue 120
    EXPECT_EQ(After({255, 0, 0}, 70), (Rgb{255, 0, 42}));   // hue 350: blue 42.5, to even
    EXPECT_EQ(After({255, 0, 0}, 71), (Rgb{255, 0, 21}));   // 355: one frame more without a reload
    EXPECT_EQ(After({255, 0, 0}, 72), (Rgb{255, 21, 0}));   // 355 wraps to 355 - 350 = 5
}

TEST(PixelPass, ColoursThatNeverChange) {
    const Rgb fixed[] = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {1, 0, 0}, {255, 254, 254}, {100, 99, 99}};
    for (const Rgb& c : fixed) EXPECT_EQ(After(c, 37), c) << c[0] << "," << c[1] << "," << c[2];
}

TEST(PixelPass, LargestAndSmallestChannelsStay) {
    const Rgb colours[] = {{200, 100, 50}, {10, 20, 30}, {17, 240, 99}, {3, 2, 1}};
    for (const Rgb& c : colours) {
        for (int frames = 1; frames < 80; frames += 13) {
            Rgb after = After(c, frames);
            EXPECT_EQ(std::max({after[0], after[1], after[2]}), std::max({c[0], c[1], c[2]}));
            EXPECT_EQ(std::min({after[0], after[1], after[2]}), std::min({c[0], c[1], c[2]}));
        }
    }
}

TEST(PixelPass, TurnsEveryPixelOfTheRowAndNoMore) {
    std::vector<uint8_t> row = {0, 0, 255, 0, 255, 0, 0, 0, 9, 9, 9, 0, 0, 0, 255, 0};
    TurnHues(row.data(), 3);
    EXPECT_EQ(row, (std::vector<uint8_t>{0, 21, 255, 0, 255, 0, 21, 0, 9, 9, 9, 0, 0, 0, 255, 0}));
}
