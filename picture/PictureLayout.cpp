#include "PictureLayout.h"

#include <algorithm>
#include <cstdlib>

namespace {
// a * b / c rounded to nearest, for positive values that fit 2^20 each: the
// product and the result may pass 2^31, never 2^42.
int64_t ScaleRounded(int64_t a, int64_t b, int64_t c) { return (a * b * 2 + c) / (c * 2); }

// The stored position of upright (x, y) in a picture width x height upright.
struct Point64 {
    int64_t x, y;
};
Point64 StoredPoint64(int orientation, int64_t x, int64_t y, int64_t width, int64_t height) {
    const int64_t right = width - 1 - x, bottom = height - 1 - y;
    switch (orientation) {
        case 2: return {right, y};        // mirrored
        case 3: return {right, bottom};   // upside down
        case 4: return {x, bottom};       // mirrored upside down
        case 5: return {y, x};            // mirrored, on its left side
        case 6: return {y, right};        // on its left side: turned a quarter clockwise to show
        case 7: return {bottom, right};   // mirrored, on its right side
        case 8: return {bottom, x};       // on its right side: turned a quarter anticlockwise to show
        default: return {x, y};
    }
}
}  // namespace

PictureLayout LayOutPicture(PictureSize picture, PictureSize bitmap, Placement placement) {
    PictureLayout layout;
    // Compare the aspects exactly: bitmap.width / picture.width against bitmap.height / picture.height.
    const bool widthBound = int64_t(bitmap.width) * picture.height >= int64_t(bitmap.height) * picture.width;
    ScaledSize& scaled = layout.scaled;
    if (placement == Placement::Fill) {
        if (widthBound) {
            scaled.width = bitmap.width;
            scaled.height = std::max<int64_t>(bitmap.height, ScaleRounded(picture.height, bitmap.width, picture.width));
        } else {
            scaled.height = bitmap.height;
            scaled.width = std::max<int64_t>(bitmap.width, ScaleRounded(picture.width, bitmap.height, picture.height));
        }
        layout.kept = {(scaled.width - bitmap.width) / 2, (scaled.height - bitmap.height) / 2, bitmap.width,
                       bitmap.height};
        layout.target = {0, 0, bitmap.width, bitmap.height};
    } else {
        if (widthBound) {
            scaled.height = bitmap.height;
            scaled.width = std::clamp<int64_t>(ScaleRounded(picture.width, bitmap.height, picture.height), 1,
                                               bitmap.width);
        } else {
            scaled.width = bitmap.width;
            scaled.height = std::clamp<int64_t>(ScaleRounded(picture.height, bitmap.width, picture.width), 1,
                                                bitmap.height);
        }
        // Fitted, the scaled picture lies inside the bitmap: its sides fit an int.
        const int width = int(scaled.width), height = int(scaled.height);
        layout.kept = {0, 0, width, height};
        layout.target = {(bitmap.width - width) / 2, (bitmap.height - height) / 2, width, height};
    }
    return layout;
}

bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

PictureSize StoredSize(int orientation, PictureSize upright) {
    return SwapsAxes(orientation) ? PictureSize{upright.height, upright.width} : upright;
}

ScaledSize StoredSize(int orientation, ScaledSize upright) {
    return SwapsAxes(orientation) ? ScaledSize{upright.height, upright.width} : upright;
}

PicturePoint StoredPoint(int orientation, int x, int y, PictureSize upright) {
    const Point64 p = StoredPoint64(orientation, x, y, upright.width, upright.height);
    return {int(p.x), int(p.y)};  // inside `upright`, as (x, y) is
}

ScaledRect StoredRect(int orientation, ScaledRect rect, ScaledSize upright) {
    const Point64 a = StoredPoint64(orientation, rect.x, rect.y, upright.width, upright.height);
    const Point64 b = StoredPoint64(orientation, rect.x + rect.width - 1, rect.y + rect.height - 1, upright.width,
                                    upright.height);
    // The sides swap with the axes; each is at most the bitmap's.
    return {std::min(a.x, b.x), std::min(a.y, b.y), int(std::abs(a.x - b.x) + 1), int(std::abs(a.y - b.y) + 1)};
}

PictureSize Reduced(PictureSize stored, int divisor) {
    return {(stored.width + divisor - 1) / divisor, (stored.height + divisor - 1) / divisor};
}

int LargestReduction(PictureSize stored, ScaledSize needed) {
    for (int divisor : {8, 4, 2}) {
        const PictureSize reduced = Reduced(stored, divisor);
        if (reduced.width >= needed.width && reduced.height >= needed.height) return divisor;
    }
    return 1;
}
