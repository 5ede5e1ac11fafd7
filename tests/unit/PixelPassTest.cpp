#include "PixelPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FpuControl.h"
#include "HueStepKernels.h"
#include "HueStepTable.h"

namespace {
using Rgb = std::array<int, 3>;

// A one-pixel row, turned `frames` times.
Rgb After(Rgb colour, int frames, uint8_t alpha = 0x5A) {
    uint8_t pixel[4] = {uint8_t(colour[2]), uint8_t(colour[1]), uint8_t(colour[0]), alpha};
    for (int i = 0; i < frames; ++i) TurnHuesPlain(pixel, 1);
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
    for (auto pass : {TurnHuesPlain, TurnHues}) {
        std::vector<uint8_t> row = {0, 0, 255, 0, 255, 0, 0, 0, 9, 9, 9, 0, 0, 0, 255, 0};
        pass(row.data(), 3);
        EXPECT_EQ(row, (std::vector<uint8_t>{0, 21, 255, 0, 255, 0, 21, 0, 9, 9, 9, 0, 0, 0, 255, 0}));
    }
}

namespace {
std::vector<HueStepVariant> FastPasses() {
    std::vector<HueStepVariant> passes;
    HueStepVariant chosen = {"chosen", TurnHues, true, nullptr};
    for (const HueStepVariant& variant : HueStepVariants()) {
        passes.push_back(variant);
        if (variant.available) chosen.passOnTable = variant.passOnTable;  // TurnHues takes the last one available
    }
    passes.push_back(chosen);
    return passes;
}

// Every 24-bit colour once, with an alpha byte that varies too, in rows whose
// width is no multiple of any vector width (so that row ends are covered).
std::vector<uint8_t> EveryColour() {
    std::vector<uint8_t> pixels(size_t(4) << 24);
    for (uint32_t colour = 0; colour < (1u << 24); ++colour) {
        const uint32_t pixel = colour | (colour * 0x9Du) << 24;
        std::memcpy(&pixels[size_t(colour) * 4], &pixel, 4);
    }
    return pixels;
}

constexpr int kRowWidth = 4093;

void TurnRows(std::vector<uint8_t>& pixels, void (*pass)(uint8_t*, int)) {
    const size_t count = pixels.size() / 4;
    for (size_t x = 0; x < count; x += kRowWidth)
        pass(&pixels[x * 4], int(std::min<size_t>(kRowWidth, count - x)));
}

// The colours whose turned pixel differs from the expected one, the first few named.
void ExpectEqualColours(const std::vector<uint8_t>& turned, const std::vector<uint8_t>& expected, const char* pass,
                        const char* run) {
    int reported = 0;
    for (size_t pixel = 0; pixel < turned.size() / 4 && reported < 5; ++pixel) {
        if (std::memcmp(&turned[pixel * 4], &expected[pixel * 4], 4) == 0) continue;
        ++reported;
        ADD_FAILURE() << pass << " (" << run << "): pixel " << pixel << " became " << +turned[pixel * 4 + 2] << ","
                      << +turned[pixel * 4 + 1] << "," << +turned[pixel * 4] << " instead of "
                      << +expected[pixel * 4 + 2] << "," << +expected[pixel * 4 + 1] << "," << +expected[pixel * 4];
    }
}

// Every third colour of `pixels`, in order.
std::vector<uint8_t> EveryThird(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> some;
    for (size_t pixel = 0; pixel < pixels.size() / 4; pixel += 3)
        some.insert(some.end(), pixels.begin() + pixel * 4, pixels.begin() + pixel * 4 + 4);
    return some;
}
}  // namespace

// The fast passes must give the plain pass's pixels for every colour there is.
// A pass with the table is run from an empty table on a third of the colours,
// then on all (groups of known and new colours), then on all again (all known).
TEST(PixelPass, FastPassesEqualThePlainOneForEveryColour) {
    SetExtendedPrecision();
    const std::vector<uint8_t> original = EveryColour();
    std::vector<uint8_t> expected = original;
    TurnRows(expected, TurnHuesPlain);
    const std::vector<uint8_t> someOriginal = EveryThird(original), someExpected = EveryThird(expected);
    for (const HueStepVariant& fast : FastPasses()) {
        if (!fast.available) {
            std::printf("[ SKIPPED  ] %s: not on this processor\n", fast.name);
            continue;
        }
        ClearHueStepTable();
        if (fast.passOnTable) {
            std::vector<uint8_t> some = someOriginal;
            TurnRows(some, fast.pass);
            ExpectEqualColours(some, someExpected, fast.name, "a third, all new");
            // Pure red was among them: the pass has learnt its entry.
            ASSERT_NE(HueStepTable(), nullptr);
            EXPECT_NE(HueStepTable()[EntryIndex(0, 0, 255)], 0) << fast.name << " left the table empty";
        }
        const int runs = fast.passOnTable ? 2 : 1;
        for (int run = 0; run < runs; ++run) {
            std::vector<uint8_t> turned = original;
            TurnRows(turned, fast.pass);
            ExpectEqualColours(turned, expected, fast.name, run == 0 ? "every colour" : "every colour, all known");
        }
    }
}

// Rows of every short length, so that each way of ending a row is taken.
TEST(PixelPass, FastPassesTurnShortRowsAndLeaveTheRestAlone) {
    SetExtendedPrecision();
    std::vector<uint8_t> source(4 * 40);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11);
    for (const HueStepVariant& fast : FastPasses()) {
        if (!fast.available) continue;
        for (int width = 0; width <= 17; ++width) {
            std::vector<uint8_t> expected = source, turned = source;
            TurnHuesPlain(expected.data() + 4, width);
            fast.pass(turned.data() + 4, width);
            EXPECT_EQ(turned, expected) << fast.name << ", width " << width;
        }
    }
}
