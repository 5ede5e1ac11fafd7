// One frame's change of one row of the working picture: every pixel's hue
// turned by 5 degrees (by 10 when the hue read back is above 350), in place.
// Pixels are 4 bytes, blue, green, red, alpha; alpha is neither read nor written.
#pragma once

#include <cstdint>

void TurnHues(uint8_t* Line, int width);
