/*
 * Tests the two colour conversions in stages. Short tables of worked colours go through the
 * production functions and also through the integer reference, which ties that reference to known
 * results. The reference then judges the functions over their whole input range, after the FPU has
 * been set to extended precision. The last test shows that this setting decides a result, and puts
 * the control word back.
 */
#include "ColourModel.h"

#include <gtest/gtest.h>

#include <vector>

#include "FpuControl.h"
#include "ReferenceColour.h"

namespace {
struct HsvCase {
    int red, green, blue;
    int hue, saturation, value;
};

const HsvCase kHsvCases[] = {
    {0, 0, 0, 0, 0, 0},
    {128, 128, 128, 0, 0, 128},
    {2, 1, 1, 0, 128, 2},          // 127.5 rounded up by MulDivRounded
    {255, 0, 1, 360, 255, 255},    // 359.5.. rounds to 360
    {24, 13, 0, 32, 255, 24},      // exactly 32.5, to even
    {255, 232, 231, 3, 24, 255},   // the float store of Gc lifts 2.5
    {255, 248, 231, 43, 24, 255},  // the store after the branch lifts 42.5
    {200, 100, 50, 20, 191, 200},
    {10, 20, 30, 210, 170, 30},
    {255, 255, 0, 60, 255, 255},   // red and green tie: red's formula
    {0, 255, 255, 180, 255, 255},  // green and blue tie: green's formula
};

struct RgbCase {
    int h, s, v;
    int red, green, blue;
};

const RgbCase kRgbCases[] = {
    {0, 255, 255, 255, 0, 0},
    {355, 255, 255, 255, 0, 21},
    {360, 255, 255, 255, 0, 255},  // 360 is not 0
    {115, 70, 153, 115, 153, 111}, // t2 on a half that double precision rounds down
    {120, 128, 200, 100, 200, 100},
    {77, 0, 99, 99, 99, 99},
};

// The mask also drops the sign bits that shifting a negative value would bring in.
int Channel(int32_t packed, int shift) { return (packed >> shift) & 255; }
}  // namespace

TEST(ColourModel, RGBtoHSVKnownValues) {
    for (const HsvCase& c : kHsvCases) {
        SCOPED_TRACE(testing::Message() << "rgb " << c.red << "," << c.green << "," << c.blue);
        // No expected hue is negative, so a conversion that left this unwritten would fail even
        // for black.
        int32_t hue = -1;
        uint8_t saturation = 0, value = 0;
        RGBtoHSV(uint8_t(c.red), uint8_t(c.green), uint8_t(c.blue), hue, saturation, value);
        EXPECT_EQ(hue, c.hue);
        EXPECT_EQ(saturation, c.saturation);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ColourModel, HSVtoRGBKnownValues) {
    for (const RgbCase& c : kRgbCases) {
        SCOPED_TRACE(testing::Message() << "hsv " << c.h << "," << c.s << "," << c.v);
        int32_t packed = HSVtoRGB(c.h, uint8_t(c.s), uint8_t(c.v));
        EXPECT_EQ(Channel(packed, 0), c.red);
        EXPECT_EQ(Channel(packed, 8), c.green);
        EXPECT_EQ(Channel(packed, 16), c.blue);
        // The top byte has to stay clear; a set sign bit would show here as a negative number.
        EXPECT_EQ(packed >> 24, 0);
    }
}

TEST(ColourModel, ReferenceAgreesWithKnownValues) {
    for (const HsvCase& c : kHsvCases) {
        ReferenceHSV r = ReferenceRGBtoHSV(c.red, c.green, c.blue);
        EXPECT_EQ(r.hue, c.hue) << c.red << "," << c.green << "," << c.blue;
        EXPECT_EQ(r.saturation, c.saturation);
    }
    for (const RgbCase& c : kRgbCases)
        EXPECT_EQ(ReferenceHSVtoRGB(c.h, c.s, c.v), c.red | (c.green << 8) | (c.blue << 16));
}

TEST(ColourModel, RGBtoHSVMatchesReferenceForEveryColour) {
    SetExtendedPrecision();
    int mismatches = 0;
    // Red is the fastest-changing byte: 0x3264C8 gives red 200, green 100, blue 50. Blue needs no
    // mask, as the counter stays below 1 << 24.
    for (int rgb = 0; rgb < (1 << 24); ++rgb) {
        int r = rgb & 255, g = (rgb >> 8) & 255, b = rgb >> 16;
        int32_t hue;
        uint8_t saturation, value;
        RGBtoHSV(uint8_t(r), uint8_t(g), uint8_t(b), hue, saturation, value);
        ReferenceHSV expected = ReferenceRGBtoHSV(r, g, b);
        if (hue != expected.hue || saturation != expected.saturation || value != expected.value) {
            // Counts each mismatch but reports just the first ten, so that a systematic error does
            // not flood the log.
            if (++mismatches <= 10)
                ADD_FAILURE() << "rgb " << r << "," << g << "," << b << ": hue " << hue << " sat "
                              << int(saturation) << ", expected " << expected.hue << " sat "
                              << expected.saturation;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ColourModel, HSVtoRGBMatchesReferenceForEveryInput) {
    SetExtendedPrecision();
    int mismatches = 0;
    // Hue includes 360, which RGBtoHSV can return and which converts differently from 0; that
    // makes 361 * 256 * 256 inputs.
    for (int h = 0; h <= 360; ++h)
        for (int s = 0; s < 256; ++s)
            for (int v = 0; v < 256; ++v) {
                int32_t packed = HSVtoRGB(h, uint8_t(s), uint8_t(v));
                int32_t expected = ReferenceHSVtoRGB(h, s, v);
                // The count rises only when the values differ, because && skips its right side
                // otherwise.
                if (packed != expected && ++mismatches <= 10)
                    ADD_FAILURE() << "hsv " << h << "," << s << "," << v << ": " << std::hex
                                  << packed << ", expected " << expected;
            }
    EXPECT_EQ(mismatches, 0);
}

// The start-up precision matters: at 53 bits the ramp of H 115, S 70, V 153
// rounds the other way.
TEST(ColourModel, DoublePrecisionWouldChangeAColour) {
    uint16_t saved = GetFpuControlWord();
    // Replaces the precision field alone; the other control bits keep their saved values.
    SetFpuControlWord(uint16_t((saved & ~kFpuPrecisionMask) | kFpuPrecision53));
    int32_t at53 = HSVtoRGB(115, 70, 153);
    SetExtendedPrecision();
    int32_t at64 = HSVtoRGB(115, 70, 153);
    SetFpuControlWord(saved);
    // The usual HSV formula puts red at 153 - 153 * 70 * 55 / (255 * 60) = 114.5 exactly, so tiny
    // errors in the intermediate steps decide between 114 and 115.
    EXPECT_EQ(Channel(at53, 0), 114);
    EXPECT_EQ(Channel(at64, 0), 115);
}
