#include "PixelPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Exceptions.h"
#include "FpuControl.h"
#include "HueStepVariants.h"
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
    HueStepVariant chosen = {"chosen", TurnHues, true, nullptr, TurnHuesPixelsAColour()};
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

// The same pixels in random order (a bijective mix of the index), so that
// neighbouring pixels' colours lie far apart.
std::vector<uint8_t> Scattered(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> scattered(pixels.size());
    for (uint32_t pixel = 0; pixel < pixels.size() / 4; ++pixel) {
        uint32_t from = pixel;
        for (int round = 0; round < 3; ++round) {
            from = (from * 0x9E3779u + 0x7F4A7Cu) & 0xFFFFFF;
            from ^= from >> 11;
        }
        std::memcpy(&scattered[size_t(pixel) * 4], &pixels[size_t(from) * 4], 4);
    }
    return scattered;
}

bool TableIsEmpty(const uint8_t* table) {
    return std::all_of(table, table + kHueStepTableBytes, [](uint8_t entry) { return entry == 0; });
}

// Every third colour of `pixels`, in order.
std::vector<uint8_t> EveryThird(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> some;
    for (size_t pixel = 0; pixel < pixels.size() / 4; pixel += 3)
        some.insert(some.end(), pixels.begin() + pixel * 4, pixels.begin() + pixel * 4 + 4);
    return some;
}
// A known colour whose sector moves on in the step.
uint32_t KnownColourMovingOn(const uint8_t* table) {
    for (uint32_t colour = 0; colour < (1u << 24); ++colour)
        if (table[EntryIndex(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16))] & kNextSector)
            return colour;
    ADD_FAILURE() << "no colour in the table moves on to the next sector";
    return 0;
}

// With every colour known: each colour in groups of four pixels, once four of
// itself, once three of itself beside `other`, so that every colour is turned by
// both ways of turning a known group (all lanes keep their sector; some lane's
// moves on).
void ExpectEveryColourInGroups(const HueStepVariant& fast, const std::vector<uint8_t>& original,
                               const std::vector<uint8_t>& expected, uint32_t other) {
    constexpr uint32_t kColoursPerRow = 1024;
    std::vector<uint8_t> row(kColoursPerRow * 16), want(row.size());
    int reported = 0;
    for (int beside = 0; beside < 2; ++beside) {
        for (uint32_t start = 0; start < (1u << 24) && reported < 5; start += kColoursPerRow) {
            for (uint32_t i = 0; i < kColoursPerRow * 4; ++i) {
                const uint32_t colour = beside && i % 4 == 3 ? other : start + i / 4;
                std::memcpy(&row[i * 4], &original[size_t(colour) * 4], 4);
                std::memcpy(&want[i * 4], &expected[size_t(colour) * 4], 4);
            }
            fast.pass(row.data(), int(kColoursPerRow * 4));
            for (uint32_t i = 0; i < kColoursPerRow * 4 && reported < 5; ++i) {
                if (std::memcmp(&row[i * 4], &want[i * 4], 4) == 0) continue;
                ++reported;
                ADD_FAILURE() << fast.name << " (groups of a known colour" << (beside ? " beside one moving on" : "")
                              << "): colour " << (start + i / 4) << " became " << +row[i * 4 + 2] << ","
                              << +row[i * 4 + 1] << "," << +row[i * 4] << " instead of " << +want[i * 4 + 2] << ","
                              << +want[i * 4 + 1] << "," << +want[i * 4];
            }
        }
    }
}
}  // namespace

// The fast passes must give the plain pass's pixels for every colour there is.
// Every pass is run on all colours in random order, which a pass with the table
// turns without it. That one is then run from the still empty table on a third
// of the colours in order, then on all (groups of known and new colours) until
// all are known, then on all again, then on each known colour in groups of four.
TEST(PixelPass, FastPassesEqualThePlainOneForEveryColour) {
    SetExtendedPrecision();
    const std::vector<uint8_t> original = EveryColour();
    std::vector<uint8_t> expected = original;
    TurnRows(expected, TurnHuesPlain);
    const std::vector<uint8_t> scattered = Scattered(original), scatteredExpected = Scattered(expected);
    const std::vector<uint8_t> someOriginal = EveryThird(original), someExpected = EveryThird(expected);
    for (const HueStepVariant& fast : FastPasses()) {
        if (!fast.available) {
            std::printf("[ SKIPPED  ] %s: not on this processor\n", fast.name);
            continue;
        }
        ClearHueStepTable();
        std::vector<uint8_t> turnedScattered = scattered;
        TurnRows(turnedScattered, fast.pass);
        ExpectEqualColours(turnedScattered, scatteredExpected, fast.name, "every colour, scattered");
        if (fast.passOnTable) {
            ASSERT_NE(HueStepTable(), nullptr);
            EXPECT_TRUE(TableIsEmpty(HueStepTable())) << fast.name << " used the table for scattered colours";
            std::vector<uint8_t> some = someOriginal;
            TurnRows(some, fast.pass);
            ExpectEqualColours(some, someExpected, fast.name, "a third, all new");
            EXPECT_FALSE(TableIsEmpty(HueStepTable())) << fast.name << " left the table empty";
        }
        // A pass learns a quarter of a row's groups: with the table, every colour
        // is known after four runs, and turned from the table in the fifth.
        const int runs = fast.passOnTable ? 5 : 1;
        for (int run = 0; run < runs; ++run) {
            std::vector<uint8_t> turned = original;
            TurnRows(turned, fast.pass);
            ExpectEqualColours(turned, expected, fast.name,
                               run == 0 ? "every colour" : run < 4 ? "every colour, partly known" : "every colour, all known");
            if (fast.passOnTable && run == 3) {
                EXPECT_EQ(std::count(HueStepTable(), HueStepTable() + kHueStepTableBytes, 0), 0)
                    << fast.name << ": colours still unknown after four runs";
            }
        }
        if (fast.passOnTable)
            ExpectEveryColourInGroups(fast, original, expected, KnownColourMovingOn(HueStepTable()));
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

namespace {
// How many of the row's pixels have their colour's entry in the table.
int KnownPixels(const uint8_t* table, const std::vector<uint8_t>& row) {
    int known = 0;
    for (size_t pixel = 0; pixel < row.size() / 4; ++pixel)
        known += table[EntryIndex(row[pixel * 4], row[pixel * 4 + 1], row[pixel * 4 + 2])] != 0;
    return known;
}
}  // namespace

// A row of scattered colours is turned without the table, a row of near ones
// with it (learnt a quarter a pass), and rows of both, frame after frame, keep
// the plain pass's pixels.
TEST(PixelPass, TablePassUsesTheTableForRowsOfNearColoursOnly) {
    SetExtendedPrecision();
    constexpr int kWidth = 1024;
    // A smooth ramp, and the same colours scattered: pixels four apart are 532
    // places apart in the ramp.
    std::vector<uint8_t> ramp(kWidth * 4), scattered(kWidth * 4);
    for (int x = 0; x < kWidth; ++x) {
        const uint8_t pixel[4] = {uint8_t(40 + x / 8), uint8_t(200 - x / 16), uint8_t(60 + x / 6), 0x5A};
        std::memcpy(&ramp[x * 4], pixel, 4);
    }
    for (int x = 0; x < kWidth; ++x) std::memcpy(&scattered[x * 4], &ramp[(x * 389 % kWidth) * 4], 4);
    for (const HueStepVariant& fast : FastPasses()) {
        if (!fast.available || !fast.passOnTable) continue;
        std::vector<uint8_t> table(kHueStepTableBytes);
        auto expectTurnedAsPlain = [&](std::vector<uint8_t>& row, const char* what) {
            std::vector<uint8_t> expected = row;
            TurnHuesPlain(expected.data(), kWidth);
            fast.passOnTable(table.data(), row.data(), kWidth);
            EXPECT_EQ(row, expected) << fast.name << ", " << what;
        };
        std::vector<uint8_t> turnedScattered = scattered, turnedRamp = ramp;
        expectTurnedAsPlain(turnedScattered, "scattered colours");
        EXPECT_EQ(KnownPixels(table.data(), scattered), 0) << fast.name << " learnt scattered colours";
        expectTurnedAsPlain(turnedRamp, "near colours");
        // A quarter of the row's groups a pass, the first ones it computes.
        EXPECT_EQ(KnownPixels(table.data(), ramp), kWidth / 4) << fast.name << " learnt other than a quarter";
        for (int pass = 2; pass <= 4; ++pass) {
            std::vector<uint8_t> again = ramp;
            expectTurnedAsPlain(again, "near colours, partly known");
            EXPECT_EQ(KnownPixels(table.data(), ramp), pass * kWidth / 4) << fast.name << ", pass " << pass;
        }
        for (int frame = 0; frame < 8; ++frame) {
            expectTurnedAsPlain(turnedRamp, "near colours, again");
            expectTurnedAsPlain(turnedScattered, "scattered colours, again");
        }
    }
}

// The frame loop touches the table's pages before the first frame; a table that
// already holds entries (a second start of the loop) keeps them all.
TEST(PixelPass, TouchingTheTablePagesKeepsItsEntries) {
    std::vector<uint8_t> table(kHueStepTableBytes);
    for (size_t at = 0; at < table.size(); ++at) table[at] = uint8_t(at * 7 + 1);
    const std::vector<uint8_t> entries = table;
    TouchTablePages(table.data());
    EXPECT_TRUE(table == entries) << "touching the pages changed entries";
}

namespace {
// Sets or, with nullptr, removes an environment variable of this process.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}
}  // namespace

// The frame loop's pass by name: each one this processor has is taken as
// named; one it lacks, or a name no pass has, is refused with a message that
// names it, never replaced by another.
TEST(PixelPass, ChooseTurnHuesTakesThePassNamedOrRefusesIt) {
    std::vector<std::pair<std::string, bool>> names = {{"plain", true}};
    std::string widest;
    for (const HueStepVariant& variant : HueStepVariants()) {
        names.push_back({variant.name, variant.available});
        if (variant.available) widest = variant.name;
    }
    for (const char* unknown : {"AVX9", "sse2", " SSE2", "SSE2 ", "SSE4.1", "Plain"}) names.push_back({unknown, false});
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        SetVariable(kPassVariable, unset);
        ChooseTurnHues();
        EXPECT_EQ(TurnHuesName(), widest) << "with " << kPassVariable << (unset ? " empty" : " unset");
    }
    for (const auto& [name, available] : names) {
        SetVariable(kPassVariable, name.c_str());
        if (available) {
            ChooseTurnHues();
            EXPECT_EQ(TurnHuesName(), name);
            std::vector<uint8_t> row = {0, 0, 255, 0, 9, 9, 9, 7}, expected = row;
            TurnHuesPlain(expected.data(), 2);
            TurnHues(row.data(), 2);
            EXPECT_EQ(row, expected) << name;
            continue;
        }
        const std::string before = TurnHuesName();
        try {
            ChooseTurnHues();
            ADD_FAILURE() << "\"" << name << "\" was taken as " << TurnHuesName();
        } catch (const Exception& refused) {
            const std::wstring message = refused.Message();
            EXPECT_NE(message.find(L"\u201e" + std::wstring(name.begin(), name.end()) + L"\u201c"), std::wstring::npos)
                << "the refusal does not name \"" << name << "\"";
            EXPECT_NE(message.find(L"VELORIN_PASS"), std::wstring::npos);
        }
        EXPECT_EQ(TurnHuesName(), before) << "a refused name changed the pass";
    }
    SetVariable(kPassVariable, nullptr);
    ChooseTurnHues();
}
