// The x87 control word. The colour arithmetic needs 64-bit precision control
// and round-to-nearest; many Windows processes start at 53-bit precision.
#pragma once

#include <cstdint>

uint16_t GetFpuControlWord();
void SetFpuControlWord(uint16_t word);

// Sets precision control to 64 bits and rounding to nearest, keeping the
// exception masks as they are; the SSE unit's rounding too goes to nearest
// (the fast pixel pass rounds there).
void SetExtendedPrecision();

uint32_t GetSseControlWord();
void SetSseControlWord(uint32_t word);

constexpr uint16_t kFpuPrecisionMask = 0x0300;
constexpr uint16_t kFpuPrecision64 = 0x0300;
constexpr uint16_t kFpuPrecision53 = 0x0200;
constexpr uint16_t kFpuRoundingMask = 0x0C00;
constexpr uint16_t kFpuRoundNearest = 0x0000;
constexpr uint32_t kSseRoundingMask = 0x6000;
