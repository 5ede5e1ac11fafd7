// An independent statement of the colour model in exact arithmetic: each
// extended operation is rounded to 64 significant bits, each float store to 24,
// each conversion to an integer half to even, all by explicit integer code.
#pragma once

#include <cstdint>

struct ReferenceHSV {
    int32_t hue;
    int32_t saturation;
    int32_t value;
};

ReferenceHSV ReferenceRGBtoHSV(int red, int green, int blue);

// round(((255 - (S * d) / 360) * V) / 255) with each step rounded to extended.
int32_t ReferenceRamp(int s, int d, int v);
// round(((255 - S) * V) / 255)
int32_t ReferenceFloor(int s, int v);

// The packed colour for a whole-degree H in 0..360.
int32_t ReferenceHSVtoRGB(int h, int s, int v);
