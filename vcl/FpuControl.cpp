/*
 * Reads and writes the x87 and SSE control words, and sets both up for the colour arithmetic.
 */
#include "FpuControl.h"

uint16_t GetFpuControlWord() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void SetFpuControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

void SetExtendedPrecision() {
    uint16_t word = GetFpuControlWord();
    // Both fields are cleared before the new values go in: 0x027F becomes 0x037F.
    word = static_cast<uint16_t>((word & ~(kFpuPrecisionMask | kFpuRoundingMask)) | kFpuPrecision64 |
                                 kFpuRoundNearest);
    SetFpuControlWord(word);
    // Zero in these bits means nearest, so clearing them is enough.
    SetSseControlWord(GetSseControlWord() & ~kSseRoundingMask);
}

uint32_t GetSseControlWord() {
    uint32_t word;
    __asm__ volatile("stmxcsr %0" : "=m"(word));
    return word;
}

void SetSseControlWord(uint32_t word) { __asm__ volatile("ldmxcsr %0" : : "m"(word)); }
