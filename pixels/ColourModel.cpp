/*
 * Splits a colour into hue, saturation and value, and builds a packed colour from those three.
 * Intermediate results are rounded to single precision or to whole numbers at set points, so
 * moving a rounding can change a channel.
 */
#include "ColourModel.h"

#include <algorithm>

#include "Arithmetic.h"
#include "Assert.h"

void RGBtoHSV(uint8_t Red, uint8_t Green, uint8_t Blue, int32_t& Hue, uint8_t& Saturation,
              uint8_t& Value) {
    const uint8_t Maximum = std::max({Red, Green, Blue});
    const uint8_t Minimum = std::min({Red, Green, Blue});
    Value = Maximum;
    Saturation = Maximum != 0 ? static_cast<uint8_t>(MulDivRounded(Maximum - Minimum, 255, Maximum)) : 0;
    // Even a spread of 1 under a maximum of 255 gives saturation 1, so past this return span is
    // not zero.
    if (Saturation == 0) {
        Hue = 0;
        return;
    }

    Assert(Maximum != Minimum);
    const long double span = Maximum - Minimum;
    const float Rc = ToSingle((Maximum - Red) / span);
    const float Gc = ToSingle((Maximum - Green) / span);
    const float Bc = ToSingle((Maximum - Blue) / span);

    // The sum 2 + Rc (4 + Gc) stays extended; only the branch result is stored.
    float H;
    if (Red == Maximum) {
        H = ToSingle(static_cast<long double>(Bc) - Gc);
    } else if (Green == Maximum) {
        H = ToSingle((2.0L + Rc) - Bc);
    } else {
        Assert(Blue == Maximum);
        H = ToSingle((4.0L + Gc) - Rc);
    }
    H = ToSingle(H * 60.0L);
    // For 255, 0, 1 the hue is about -0.24, becomes 359.76 here and rounds to 360.
    if (H < 0) H = ToSingle(H + 360.0L);
    Hue = Round(H);
}

namespace {
// round(((255 - (S * d) / 360) * V) / 255), each operation in extended precision.
int32_t Ramp(uint8_t S, int32_t d, uint8_t V) {
    return Round(((255.0L - static_cast<long double>(S * d) / 360.0L) * V) / 255.0L);
}
}  // namespace

int32_t HSVtoRGB(int32_t H, uint8_t S, uint8_t V) {
    uint16_t R, G, B;
    if (S == 0) {
        R = G = B = V;
    } else {
        // Scaling by 6 keeps the position within a 60-degree sector whole: H = 90 gives 540, so
        // sector 1 and d = 180. With S = 255 and V = 200, t1 is 0 and t2 is 100, giving red 100,
        // green 200, blue 0.
        const int32_t ht = H * 6;
        const int32_t d = ht % 360;
        const int32_t sector = ht / 360;
        const int32_t t1 = Round(static_cast<long double>((255 - S) * V) / 255.0L);
        const int32_t t2 = Ramp(S, d, V);
        const int32_t t3 = Ramp(S, 360 - d, V);
        switch (sector) {
            case 0: R = V;  G = t3; B = t1; break;
            case 1: R = t2; G = V;  B = t1; break;
            case 2: R = t1; G = V;  B = t3; break;
            case 3: R = t1; G = t2; B = V;  break;
            case 4: R = t3; G = t1; B = V;  break;
            default: R = V; G = t1; B = t2; break;
        }
    }
    return (R & 255) | ((G & 255) << 8) | ((B & 255) << 16);
}
