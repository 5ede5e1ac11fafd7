/*
 * Composes bitmap files in memory and checks them by decoding them back, by reading raw header
 * bytes and by asking IsBitmapOfSize and StatedBitmapSize about them. The decoding test goes
 * through Decode and PixelAt, so it relies on the reader as well as the composer. The tests share
 * no state; each builds its own bytes.
 */
#include "BitmapFile.h"

#include <gtest/gtest.h>

#include "BmpReader.h"

namespace {
// Packed as the reader gives it: blue | green << 8 | red << 16.
uint32_t PixelAt(const PixelImage& image, int x, int y) {
    const uint8_t* p = image.Row(y) + 4 * x;
    return p[0] | p[1] << 8 | p[2] << 16;
}

PixelImage Decode(const std::vector<uint8_t>& file) {
    PixelImage image;
    BmpInfo info;
    // ASSERT_EQ cannot be used in a function that returns a value, so after a failure the caller
    // still gets an image and must check its size before reading pixels.
    EXPECT_EQ(DecodeBmp(file.data(), file.size(), image, info), DecodeStatus::Ok);
    EXPECT_EQ(info.bitsPerPixel, 24);
    return image;
}
}  // namespace

// A 3 x 2 part, stored as the orientation stores it, lands upright in a 5 x 4
// bitmap at (1, 1); the rest is black.
TEST(BitmapFile, ThePartLiesUprightOnBlack) {
    const uint32_t upright[2][3] = {{0x0000FF, 0x00FF00, 0xFF0000}, {0x111111, 0x222222, 0x333333}};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const PictureSize shown{3, 2};
        const PictureSize stored = StoredSize(orientation, shown);
        std::vector<uint8_t> part(size_t(stored.width) * stored.height * 3);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const PicturePoint at = StoredPoint(orientation, x, y, shown);
                // Lowest byte first makes the part blue, green, red, matching PixelAt: 0x0000FF is
                // stored as FF 00 00. Rows are stored.width long, which need not be 3.
                for (int c = 0; c < 3; ++c)
                    part[3 * (at.y * stored.width + at.x) + c] = uint8_t(upright[y][x] >> (8 * c));
            }
        const PixelImage image = Decode(ComposeBitmapFile({5, 4}, {1, 1, 3, 2}, part, orientation));
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                EXPECT_EQ(PixelAt(image, x, y), inside ? upright[y - 1][x - 1] : 0u) << x << ", " << y;
            }
    }
}

TEST(BitmapFile, RowsArePaddedAndTheHeaderIsOneWindowsReads) {
    const std::vector<uint8_t> file = ComposeBitmapFile({5, 3}, {0, 0, 5, 3}, std::vector<uint8_t>(45, 7), 1);
    EXPECT_EQ(file.size(), 54u + 16 * 3);  // 15 bytes a row, padded to 16
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[28], 24);
    // Two bytes of the size field are enough here, as the file has 54 + 48 = 102 bytes.
    EXPECT_EQ(file[2] | file[3] << 8, int(file.size()));
}

TEST(BitmapFile, OnlyABitmapTheSaverReadsOfExactlyTheSizeIsKept) {
    const std::vector<uint8_t> file = ComposeBitmapFile({6, 4}, {0, 0, 6, 4}, std::vector<uint8_t>(72, 9), 1);
    EXPECT_TRUE(IsBitmapOfSize(file.data(), file.size(), {6, 4}));
    EXPECT_FALSE(IsBitmapOfSize(file.data(), file.size(), {6, 5}));
    EXPECT_FALSE(IsBitmapOfSize(file.data(), file.size(), {5, 4}));
    // Rows of 18 bytes are padded to 20, so the missing byte is only padding, yet the file must be
    // refused.
    EXPECT_FALSE(IsBitmapOfSize(file.data(), file.size() - 1, {6, 4})) << "a truncated file";
    std::vector<uint8_t> other = file;
    other[0] = 'P';
    EXPECT_FALSE(IsBitmapOfSize(other.data(), other.size(), {6, 4}));
    EXPECT_FALSE(IsBitmapOfSize(nullptr, 0, {6, 4})) << "an empty file is an empty picture, of no size";
}

TEST(BitmapFile, TheSizeTheHeaderStates) {
    std::vector<uint8_t> file = ComposeBitmapFile({6, 4}, {0, 0, 6, 4}, std::vector<uint8_t>(72, 9), 1);
    const auto stated = [&](size_t size) { return StatedBitmapSize(file.data(), size); };
    EXPECT_EQ(stated(26).width, 6);
    EXPECT_EQ(stated(26).height, 4);
    EXPECT_EQ(stated(25).width, 0) << "one byte short of the height";
    file[22] = 0xFC, file[23] = file[24] = file[25] = 0xFF;  // -4: top-down
    EXPECT_EQ(stated(26).height, 4);
    file[22] = file[23] = file[24] = 0, file[25] = 0x80;  // INT32_MIN has no positive counterpart
    EXPECT_EQ(stated(26).height, 0);
    // A 12-byte core header keeps 16-bit sizes: 0x0780 = 1920 at offset 18 and 0x0438 = 1080 at
    // 20. These 22 bytes therefore suffice where the longer header needs 26.
    std::vector<uint8_t> core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 0x80, 7, 0x38, 4};
    EXPECT_EQ(StatedBitmapSize(core.data(), core.size()).width, 1920);
    EXPECT_EQ(StatedBitmapSize(core.data(), core.size()).height, 1080);
    EXPECT_EQ(StatedBitmapSize(core.data(), core.size() - 1).width, 0);
    core[0] = 'P';
    EXPECT_EQ(StatedBitmapSize(core.data(), core.size()).width, 0);
}
