// The fast frame step for each instruction set; TurnHues picks one.
#pragma once

#include <cstdint>

void TurnHuesSse2(uint8_t* Line, int width);
void TurnHuesAvx2(uint8_t* Line, int width);    // only where HasAvx2()
void TurnHuesAvx512(uint8_t* Line, int width);  // only where HasAvx512()

// AVX2 in the processor and its registers saved by the system.
bool HasAvx2();
// AVX-512 F, BW and DQ, likewise.
bool HasAvx512();
