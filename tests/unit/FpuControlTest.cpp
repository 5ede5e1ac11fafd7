#include "FpuControl.h"

#include <gtest/gtest.h>

TEST(FpuControl, SetExtendedPrecisionGivesSixtyFourBitsAndNearestAndKeepsMasks) {
    uint16_t saved = GetFpuControlWord();
    // All exceptions masked in each: 0x027F 53-bit precision, nearest; 0x0A7F 53-bit,
    // rounding up; 0x0E7F 53-bit, toward zero; 0x007F 24-bit, nearest.
    for (uint16_t start : {uint16_t(0x027F), uint16_t(0x0A7F), uint16_t(0x0E7F), uint16_t(0x007F)}) {
        SCOPED_TRACE(start);
        SetFpuControlWord(start);
        SetExtendedPrecision();
        uint16_t word = GetFpuControlWord();
        EXPECT_EQ(word & kFpuPrecisionMask, kFpuPrecision64);
        EXPECT_EQ(word & kFpuRoundingMask, kFpuRoundNearest);
        EXPECT_EQ(word & 0x3F, 0x3F);
    }
    SetFpuControlWord(saved);
}

// The vector pixel pass rounds by the SSE unit's mode.
TEST(FpuControl, SetExtendedPrecisionRoundsTheSseUnitToNearest) {
    const uint32_t saved = GetSseControlWord();
    for (uint32_t rounding : {0x2000u, 0x4000u, 0x6000u}) {
        SetSseControlWord(0x1F80u | rounding);  // all exceptions masked, rounding down / up / to zero
        SetExtendedPrecision();
        EXPECT_EQ(GetSseControlWord(), 0x1F80u) << std::hex << rounding;
    }
    SetSseControlWord(saved);
}
