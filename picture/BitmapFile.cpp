/*
 * Builds a 24-bit bitmap file in memory and checks the size of existing ones. The constructor
 * writes the headers over a zeroed buffer, PlacePartRow then copies stored rows to their upright
 * places, and ComposeBitmapFile runs both for a part held whole. StatedBitmapSize looks at header
 * fields alone, while IsBitmapOfSize decodes the file.
 */
#include "BitmapFile.h"

#include <cstring>

#include "BmpReader.h"

namespace {
// Stores the lowest byte first, one byte at a time, so neither the machine's byte order nor the
// alignment of `at` matters.
void Put16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}
constexpr size_t kHeaders = 14 + 40;

// Each orientation but the quarter turns is its own inverse.
int Undoing(int orientation) { return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation; }
}  // namespace

// Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets a stride of
// 16. stride_ must stay declared before file_, whose size is computed from it. The zero fill makes
// the picture black and covers the padding and the header fields not set below.
TBitmapFile::TBitmapFile(PictureSize bitmap, PictureRect target, int orientation)
    : bitmap_(bitmap), target_(target), part_(StoredSize(orientation, PictureSize{target.width, target.height})),
      undo_(Undoing(orientation)), stride_((size_t(bitmap.width) * 3 + 3) & ~size_t(3)),
      file_(kHeaders + stride_ * size_t(bitmap.height), 0) {
    const size_t pixelBytes = stride_ * size_t(bitmap.height);
    uint8_t* h = file_.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, uint32_t(file_.size()));
    Put32(h + 10, uint32_t(kHeaders));
    Put32(h + 14, 40);
    Put32(h + 18, uint32_t(bitmap.width));
    Put32(h + 22, uint32_t(bitmap.height));  // positive: rows bottom-up
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, uint32_t(pixelBytes));
    Put32(h + 38, 3780);  // 96 dpi, in pixels a metre
    Put32(h + 42, 3780);
}

void TBitmapFile::PlacePartRow(int y, const uint8_t* bgr) {
    for (int x = 0; x < part_.width; ++x) {
        // The stored part plays the upright picture here, so the inverse orientation leads back.
        // With orientation 6 and a 3 x 2 target, the part is 2 x 3 and undo_ is 8: stored (0, 0)
        // lands at upright (2, 0).
        const PicturePoint shown = StoredPoint(undo_, x, y, part_);
        // Counted from the bottom, since the file's first row is the lowest one shown.
        const size_t row = size_t(bitmap_.height - 1 - (target_.y + shown.y));
        std::memcpy(file_.data() + kHeaders + stride_ * row + 3 * size_t(target_.x + shown.x), bgr + 3 * size_t(x), 3);
    }
}

std::vector<uint8_t> ComposeBitmapFile(PictureSize bitmap, PictureRect target, const std::vector<uint8_t>& part,
                                       int orientation) {
    TBitmapFile file(bitmap, target, orientation);
    const PictureSize stored = StoredSize(orientation, PictureSize{target.width, target.height});
    for (int y = 0; y < stored.height; ++y) file.PlacePartRow(y, part.data() + 3 * size_t(y) * stored.width);
    return file.Bytes();
}

PictureSize StatedBitmapSize(const uint8_t* head, size_t size) {
    const auto u16 = [head](size_t at) { return uint32_t(head[at] | head[at + 1] << 8); };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The helpers above do not check bounds, so each length test has to come before the reads it
    // covers; the header size ends at byte 18.
    if (size < 18 || head[0] != 'B' || head[1] != 'M') return {};
    const uint32_t headerSize = u32(14);
    if (headerSize == 12 && size >= 22) return {int(u16(18)), int(u16(20))};  // OS/2's core header
    if (headerSize < 16 || size < 26) return {};
    const int64_t width = int32_t(u32(18)), height = int32_t(u32(22));  // a negative height: rows top-down
    // The lowest 32-bit height is refused because its positive counterpart does not fit an int.
    if (width <= 0 || width > 0x7FFFFFFF || height == 0 || height < -0x7FFFFFFF) return {};
    return {int(width), int(height < 0 ? -height : height)};
}

bool IsBitmapOfSize(const uint8_t* data, size_t size, PictureSize bitmap) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return false;
    PixelImage image;
    BmpInfo info;
    return DecodeBmp(data, size, image, info) == DecodeStatus::Ok && image.width == bitmap.width &&
           image.height == bitmap.height;
}
