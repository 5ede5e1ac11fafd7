/*
 * Builds a 24-bit bitmap file in memory and recognises bitmap files from their bytes. Composing
 * starts from a zeroed buffer, fills in the headers, then copies the part's pixels one by one
 * through StoredPoint, so the stored orientation is undone at this last step. Recognition has two
 * depths: StatedBitmapSize looks at the header fields alone, while IsBitmapOfSize decodes the
 * whole file and compares the decoded size.
 */
#include "BitmapFile.h"

#include <cstring>

#include "BmpReader.h"

namespace {
void Put16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}
constexpr size_t kHeaders = 14 + 40;
}  // namespace

std::vector<uint8_t> ComposeBitmapFile(PictureSize bitmap, PictureRect target, const std::vector<uint8_t>& part,
                                       int orientation) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t stride = (size_t(bitmap.width) * 3 + 3) & ~size_t(3);
    const size_t pixelBytes = stride * bitmap.height;
    // The zero fill supplies the black around the target, the row padding and the header fields
    // not set below.
    std::vector<uint8_t> file(kHeaders + pixelBytes, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, uint32_t(file.size()));
    Put32(h + 10, uint32_t(kHeaders));
    Put32(h + 14, 40);
    Put32(h + 18, uint32_t(bitmap.width));
    Put32(h + 22, uint32_t(bitmap.height));  // positive: rows bottom-up
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, uint32_t(pixelBytes));
    Put32(h + 38, 3780);  // 96 dpi, in pixels a metre
    Put32(h + 42, 3780);

    const PictureSize shown{target.width, target.height};
    // Rows of `part` have the stored width, which for orientations 5 to 8 is the target's height.
    const int partWidth = StoredSize(orientation, shown).width;
    for (int y = 0; y < target.height; ++y) {
        // Bottom-up order: in a bitmap 600 high, shown row 0 is file row 599.
        uint8_t* row = file.data() + kHeaders + stride * size_t(bitmap.height - 1 - (target.y + y));
        for (int x = 0; x < target.width; ++x) {
            const PicturePoint from = StoredPoint(orientation, x, y, shown);
            std::memcpy(row + 3 * size_t(target.x + x), part.data() + 3 * (size_t(from.y) * partWidth + from.x), 3);
        }
    }
    return file;
}

PictureSize StatedBitmapSize(const uint8_t* head, size_t size) {
    const auto u16 = [head](size_t at) { return uint32_t(head[at] | head[at + 1] << 8); };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Must come before the first use of u16 or u32, which check no bounds; 18 bytes cover the
    // header size at offset 14.
    if (size < 18 || head[0] != 'B' || head[1] != 'M') return {};
    const uint32_t headerSize = u32(14);
    if (headerSize == 12 && size >= 22) return {int(u16(18)), int(u16(20))};  // OS/2's core header
    if (headerSize < 16 || size < 26) return {};
    const int64_t width = int32_t(u32(18)), height = int32_t(u32(22));  // a negative height: rows top-down
    // -2^31 is refused because its negation does not fit an int.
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
