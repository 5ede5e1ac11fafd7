// One frame's change of one row of the working picture: every pixel's hue
// turned by 5 degrees (by 10 when the hue read back is above 350), in place.
// Pixels are 4 bytes, blue, green, red, alpha; alpha is neither read nor written.
#pragma once

#include <cstdint>

// The frame loop's pass: several pixels at a time, the same results as the plain one.
void TurnHues(uint8_t* Line, int width);

// Gets TurnHues ready before the first frame: where it keeps a table of the
// colours met, the table is allocated and each of its pages touched here.
void PrepareTurnHues();

// The definition: each pixel through RGBtoHSV, the hue step and HSVtoRGB.
void TurnHuesPlain(uint8_t* Line, int width);
