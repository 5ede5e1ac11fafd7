/*
 * Integer geometry for placing a picture and for moving between its upright and stored
 * coordinates. LayOutPicture works purely on upright sizes; StoredSize, StoredPoint and StoredRect
 * then carry its results over to the stored pixels. Reduced and LargestReduction pick how far a
 * decoder may shrink the picture beforehand without falling below the size needed.
 */
#include "PictureLayout.h"

#include <algorithm>
#include <cstdlib>

namespace {
// a * b / c rounded to nearest, for positive values that fit 2^20 each.
int ScaleRounded(int a, int b, int c) { return int((int64_t(a) * b * 2 + c) / (int64_t(c) * 2)); }
}  // namespace

PictureLayout LayOutPicture(PictureSize picture, PictureSize bitmap, Placement placement) {
    PictureLayout layout;
    // Compare the aspects exactly: bitmap.width / picture.width against bitmap.height / picture.height.
    const bool widthBound = int64_t(bitmap.width) * picture.height >= int64_t(bitmap.height) * picture.width;
    PictureSize& scaled = layout.scaled;
    if (placement == Placement::Fill) {
        // For a 4000 x 3000 picture and a 1920 x 1080 bitmap widthBound is true: filling scales it
        // to 1920 x 1440 and cuts 180 rows off the top and the bottom.
        if (widthBound) {
            scaled.width = bitmap.width;
            scaled.height = std::max(bitmap.height, ScaleRounded(picture.height, bitmap.width, picture.width));
        } else {
            scaled.height = bitmap.height;
            scaled.width = std::max(bitmap.width, ScaleRounded(picture.width, bitmap.height, picture.height));
        }
        layout.kept = {(scaled.width - bitmap.width) / 2, (scaled.height - bitmap.height) / 2, bitmap.width,
                       bitmap.height};
        layout.target = {0, 0, bitmap.width, bitmap.height};
    } else {
        // The sides change roles here: the same picture now takes the full height, 1440 x 1080,
        // and is centred 240 pixels from the left.
        if (widthBound) {
            scaled.height = bitmap.height;
            // The lower bound matters for very thin pictures: 1 x 5000 in 100 x 100 rounds to a
            // width of 0, which becomes 1.
            scaled.width = std::clamp(ScaleRounded(picture.width, bitmap.height, picture.height), 1, bitmap.width);
        } else {
            scaled.width = bitmap.width;
            scaled.height = std::clamp(ScaleRounded(picture.height, bitmap.width, picture.width), 1, bitmap.height);
        }
        layout.kept = {0, 0, scaled.width, scaled.height};
        layout.target = {(bitmap.width - scaled.width) / 2, (bitmap.height - scaled.height) / 2, scaled.width,
                         scaled.height};
    }
    return layout;
}

bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

PictureSize StoredSize(int orientation, PictureSize upright) {
    return SwapsAxes(orientation) ? PictureSize{upright.height, upright.width} : upright;
}

// Expects x and y inside `upright`. With orientation 6 and an upright size of 3000 x 4000, pixel
// (0, 0) comes from stored (0, 2999), the bottom left corner of the 4000 x 3000 original.
PicturePoint StoredPoint(int orientation, int x, int y, PictureSize upright) {
    const int right = upright.width - 1 - x, bottom = upright.height - 1 - y;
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

// Mirroring and quarter turns keep a rectangle a rectangle, so two opposite corners define it.
// They are inclusive, hence the - 1 and + 1, and may change places, hence min and abs.
PictureRect StoredRect(int orientation, PictureRect rect, PictureSize upright) {
    const PicturePoint a = StoredPoint(orientation, rect.x, rect.y, upright);
    const PicturePoint b = StoredPoint(orientation, rect.x + rect.width - 1, rect.y + rect.height - 1, upright);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x) + 1, std::abs(a.y - b.y) + 1};
}

PictureSize Reduced(PictureSize stored, int divisor) {
    return {(stored.width + divisor - 1) / divisor, (stored.height + divisor - 1) / divisor};
}

// Tries the strongest reduction first. For 4000 x 3000 with 900 x 700 needed, 1/8 gives 500 x 375,
// too small, and 1/4 gives 1000 x 750, so the answer is 4.
int LargestReduction(PictureSize stored, PictureSize needed) {
    for (int divisor : {8, 4, 2}) {
        const PictureSize reduced = Reduced(stored, divisor);
        if (reduced.width >= needed.width && reduced.height >= needed.height) return divisor;
    }
    return 1;
}
