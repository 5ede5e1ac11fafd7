// Conversion between 8-bit RGB channels and hue / saturation / value.
// Every rounding here is part of what the user sees: each frame starts from the
// pixels the previous frame wrote, so the results must be exact, not close.
// Both functions need the x87 unit at 64-bit precision, round to nearest.
#pragma once

#include <cstdint>

// Hue in degrees, 0..360 (360 does occur, e.g. for 255, 0, 1); Saturation 0
// exactly when the three channels are equal; Value is the largest channel.
void RGBtoHSV(uint8_t Red, uint8_t Green, uint8_t Blue, int32_t& Hue, uint8_t& Saturation,
              uint8_t& Value);

// H in 0..360 (the frame loop passes 1..355). Returns red in bits 0-7, green in
// bits 8-15, blue in bits 16-23.
int32_t HSVtoRGB(int32_t H, uint8_t S, uint8_t V);
