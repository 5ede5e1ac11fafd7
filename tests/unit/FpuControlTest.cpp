#include "FpuControl.h"

#include <gtest/gtest.h>

TEST(FpuControl, SetExtendedPrecisionLeavesFiftyThreeBitsAndKeepsMasks) {
    uint16_t saved = GetFpuControlWord();
    // 0x027F: 53-bit precision, nearest, all exceptions masked; as 0x0E7F with rounding up.
    for (uint16_t start : {uint16_t(0x027F), uint16_t(0x0A7F), uint16_t(0x007F)}) {
        SCOPED_TRACE(start);
        SetFpuControlWord(start);
        SetExtendedPrecision();
        uint16_t word = GetFpuControlWord();
        EXPECT_EQ(word & FpuPrecisionMask, FpuPrecision64);
        EXPECT_EQ(word & FpuRoundingMask, FpuRoundNearest);
        EXPECT_EQ(word & 0x3F, 0x3F);
    }
    SetFpuControlWord(saved);
}
