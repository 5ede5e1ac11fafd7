// Where a picture goes in the saver's bitmap: scaled to cover it and centred,
// the rest cut off (fill), or scaled to lie wholly inside it, centred on black
// (fit); and how its EXIF orientation maps shown pixels to stored ones.
#pragma once

#include <cstdint>

struct PictureSize {
    int width = 0;
    int height = 0;
};

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The picture as scaled may be far larger than its bitmap (a side of 2^20 times
// 2^20 / 1): its sides, and where the kept part starts in it, take 64 bits. The
// kept part itself is never larger than the bitmap.
struct ScaledSize {
    int64_t width = 0;
    int64_t height = 0;
};

struct ScaledRect {
    int64_t x = 0, y = 0;
    int width = 0, height = 0;
};

enum class Placement { Fill, Fit };

struct PictureLayout {
    ScaledSize scaled;  // the whole picture as scaled, upright
    ScaledRect kept;    // the part of `scaled` that is shown
    PictureRect target;  // where that part lies in the bitmap (kept's size)
};

// `picture` upright and `bitmap` each at least 1 x 1, at most 2^20 on a side. Fill
// makes `scaled` cover `bitmap` with the picture's aspect, one side exactly;
// fit makes it lie inside, one side exactly and the other at least 1.
PictureLayout LayOutPicture(PictureSize picture, PictureSize bitmap, Placement placement);

// EXIF orientations 5 to 8 store the picture turned on its side.
bool SwapsAxes(int orientation);
PictureSize StoredSize(int orientation, PictureSize upright);
ScaledSize StoredSize(int orientation, ScaledSize upright);

// The stored pixel that upright pixel (x, y) of a picture `upright` in size shows.
struct PicturePoint {
    int x = 0, y = 0;
};
PicturePoint StoredPoint(int orientation, int x, int y, PictureSize upright);

// The stored rectangle that shows the upright rectangle `rect` of a picture `upright` in size.
ScaledRect StoredRect(int orientation, ScaledRect rect, ScaledSize upright);

// The largest of the reductions a JPEG codec decodes at (1/8, 1/4, 1/2) that
// still leaves at least `needed` (each side rounded up); 1 when none does.
int LargestReduction(PictureSize stored, ScaledSize needed);
PictureSize Reduced(PictureSize stored, int divisor);
