#include "BmpReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "TestFiles.h"

namespace {
// The widest channel difference to the expected picture, or -1 if the sizes differ.
int MaxDifference(const PixelImage& image, const RgbPicture& expected) {
    if (image.width != expected.width || image.height != expected.height) return -1;
    int worst = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.Row(y) + 4 * x;
            const uint8_t* e = expected.rgb.data() + (size_t(y) * expected.width + x) * 3;
            worst = std::max({worst, std::abs(p[2] - e[0]), std::abs(p[1] - e[1]), std::abs(p[0] - e[2])});
        }
    return worst;
}

std::vector<uint8_t> Bmp24(int width, int height, const std::vector<uint32_t>& rgbRowsBottomUp) {
    int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> f(54 + size_t(stride) * height, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) f[at + k] = uint8_t(v >> (8 * k)); };
    f[0] = 'B'; f[1] = 'M';
    put32(2, uint32_t(f.size())); put32(10, 54); put32(14, 40);
    put32(18, uint32_t(width)); put32(22, uint32_t(height));
    f[26] = 1; f[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = rgbRowsBottomUp[size_t(y) * width + x];
            uint8_t* p = &f[54 + size_t(y) * stride + 3 * x];
            p[0] = uint8_t(c); p[1] = uint8_t(c >> 8); p[2] = uint8_t(c >> 16);
        }
    return f;
}

// `bytes` with `replacement` written over them from `offset` on.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, const std::vector<uint8_t>& replacement) {
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + offset);
    return bytes;
}

// A 4 x 2 RLE picture (bits 8: RLE8, 4: RLE4) with 16 palette entries and the given pixel data.
std::vector<uint8_t> RleBmp(int bits, const std::vector<uint8_t>& data) {
    const size_t offset = 14 + 40 + 16 * 4;
    std::vector<uint8_t> f(offset + data.size(), 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) f[at + k] = uint8_t(v >> (8 * k)); };
    f[0] = 'B'; f[1] = 'M';
    put32(2, uint32_t(f.size())); put32(10, uint32_t(offset)); put32(14, 40);
    put32(18, 4); put32(22, 2);
    f[26] = 1; f[28] = uint8_t(bits);
    put32(30, bits == 8 ? 1 : 2);  // compression
    put32(34, uint32_t(data.size())); put32(46, 16);
    for (int k = 0; k < 16; ++k) put32(54 + 4 * k, uint32_t(k * 0x101010));
    std::copy(data.begin(), data.end(), f.begin() + offset);
    return f;
}

// Every kind of code: a run, an absolute run (RLE8: with its padding byte), a
// move, the ends of both rows and the end of the picture.
const std::vector<uint8_t> kRle8Data = {0x01, 0x02, 0x00, 0x03, 0x01, 0x02, 0x01, 0x00, 0x00, 0x00,
                                        0x00, 0x02, 0x02, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x01};
const std::vector<uint8_t> kRle4Data = {0x02, 0x12, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00,
                                        0x03, 0x34, 0x50, 0x01, 0x60, 0x00, 0x00, 0x00, 0x01};
}  // namespace

TEST(BmpReader, GoodFilesMatchTheirExpectedPictures) {
    std::vector<std::string> names = ListFolder("good");
    ASSERT_GE(names.size(), 20u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadBytes(kTestPictures + "good/" + name);
        PixelImage image;
        BmpInfo info;
        ASSERT_EQ(DecodeBmp(bytes.data(), bytes.size(), image, info), DecodeStatus::Ok);
        RgbPicture expected = ReadPpm(kTestPictures + "good-expected/" + name.substr(0, name.size() - 4) + ".ppm");
        ASSERT_GT(expected.width, 0);
        // Widening 5- and 6-bit channels may differ by one; everything else is exact.
        int tolerance = info.bitsPerPixel == 16 ? 1 : 0;
        EXPECT_LE(MaxDifference(image, expected), tolerance);
        EXPECT_GE(MaxDifference(image, expected), 0);
    }
}

TEST(BmpReader, BadFilesAreRefusedOrLoadWithinBounds) {
    for (const std::string& name : ListFolder("bad")) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadBytes(kTestPictures + "bad/" + name);
        PixelImage image;
        BmpInfo info;
        DecodeResult result = DecodeBmp(bytes.data(), bytes.size(), image, info);
        if (result == DecodeStatus::Ok)
            EXPECT_EQ(image.bgra.size(), size_t(image.width) * image.height * 4);
        else
            EXPECT_TRUE(image.bgra.empty());
        // Nothing is allocated out of proportion to the file.
        EXPECT_LE(image.bgra.size(), 64 * bytes.size() + 4096);
    }
}

TEST(BmpReader, StatusForEachKindOfFailure) {
    std::vector<uint8_t> good = ReadBytes(kTestPictures + "good/rgb24.bmp");
    ASSERT_FALSE(good.empty());
    struct Case { const char* what; std::vector<uint8_t> bytes; DecodeStatus status; };
    const Case cases[] = {
        {"empty file", {}, DecodeStatus::Ok},
        {"one byte", {'B'}, DecodeStatus::Truncated},
        {"13 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 13), DecodeStatus::Truncated},
        {"file header only", std::vector<uint8_t>(good.begin(), good.begin() + 14), DecodeStatus::Truncated},
        {"half the info header", std::vector<uint8_t>(good.begin(), good.begin() + 34), DecodeStatus::Truncated},
        {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), DecodeStatus::Truncated},
        {"no signature", Patched(std::vector<uint8_t>(100, 0), 0, std::vector<uint8_t>(14, 'x')),
         DecodeStatus::Invalid},
        {"huge header claim", ReadBytes(kTestPictures + "bad/reallybig.bmp"), DecodeStatus::TooLarge},
        {"zero width", Patched(good, 18, {0, 0, 0, 0}), DecodeStatus::Invalid},
    };
    for (const Case& c : cases) {
        PixelImage image;
        BmpInfo info;
        EXPECT_EQ(DecodeBmp(c.bytes.data(), c.bytes.size(), image, info), c.status) << c.what;
    }
}

// Found by fuzzing: a few bytes of RLE claiming a picture of 8000 x 8000 made
// the reader allocate a quarter of a gigabyte. Such claims are refused.
TEST(BmpReader, SmallRleFileCannotClaimAHugePicture) {
    std::vector<uint8_t> rle = ReadBytes(kTestPictures + "good/pal8rle.bmp");
    ASSERT_FALSE(rle.empty());
    rle.resize(1078 + 64);  // headers, palette and a little data
    for (int k = 0; k < 4; ++k) rle[18 + k] = rle[22 + k] = uint8_t(8000 >> (8 * k));
    PixelImage image;
    BmpInfo info;
    EXPECT_EQ(DecodeBmp(rle.data(), rle.size(), image, info), DecodeStatus::Truncated);
    EXPECT_TRUE(image.bgra.empty());
}

// A 2 x 2 picture pins the byte order and the bottom-up row order.
TEST(BmpReader, TwoByTwoPinsByteAndRowOrder) {
    std::vector<uint8_t> file = Bmp24(2, 2, {0x0000FF, 0x00FF00,    // bottom row: blue, green
                                             0xFF0000, 0x102030});  // top row: red, (16, 32, 48)
    PixelImage image;
    BmpInfo info;
    ASSERT_EQ(DecodeBmp(file.data(), file.size(), image, info), DecodeStatus::Ok);
    const uint8_t expected[2][8] = {{0, 0, 255, 0, 0x30, 0x20, 0x10, 0},
                                    {255, 0, 0, 0, 0, 255, 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int k = 0; k < 8; ++k) EXPECT_EQ(image.Row(y)[k], expected[y][k]) << y << "," << k;
}

// RLE data that ends before the picture is complete is refused as a file cut
// short, as every other kind of file is; once the last row has ended, the
// end-of-picture mark may be missing.
TEST(BmpReader, RleFilesCutShort) {
    struct Cut { const char* what; std::vector<uint8_t> file; size_t pixelBytes; DecodeStatus status; };
    std::vector<uint8_t> pal8 = ReadBytes(kTestPictures + "good/pal8rle.bmp");
    std::vector<uint8_t> pal4 = ReadBytes(kTestPictures + "good/pal4rle.bmp");
    ASSERT_FALSE(pal8.empty());
    ASSERT_FALSE(pal4.empty());
    const std::vector<uint8_t> rle8 = RleBmp(8, kRle8Data), rle4 = RleBmp(4, kRle4Data);
    const size_t pal8Data = pal8.size() - 1062, pal4Data = pal4.size() - 102;  // after headers and palette
    const DecodeStatus ok = DecodeStatus::Ok, cut = DecodeStatus::Truncated;
    const std::vector<Cut> cuts = {
        {"RLE8: no pixel data", rle8, 0, cut},
        {"RLE8: inside a run", rle8, 1, cut},
        {"RLE8: after the first run", rle8, 2, cut},
        {"RLE8: inside an absolute run's escape", rle8, 3, cut},
        {"RLE8: inside an absolute run", rle8, 5, cut},
        {"RLE8: before an absolute run's padding", rle8, 7, cut},
        {"RLE8: after the first row", rle8, 10, cut},
        {"RLE8: inside a move", rle8, 12, cut},
        {"RLE8: the last row without its end", rle8, 16, cut},
        {"RLE8: inside the last row's end", rle8, 17, cut},
        {"RLE8: no end-of-picture mark", rle8, 18, ok},
        {"RLE8: half the end-of-picture mark", rle8, 19, ok},
        {"RLE8: whole", rle8, 20, ok},
        {"RLE4: no pixel data", rle4, 0, cut},
        {"RLE4: inside a run", rle4, 1, cut},
        {"RLE4: inside a move", rle4, 3, cut},
        {"RLE4: the first row without its end", rle4, 6, cut},
        {"RLE4: inside an absolute run's escape", rle4, 9, cut},
        {"RLE4: inside an absolute run", rle4, 11, cut},
        {"RLE4: the last row without its end", rle4, 14, cut},
        {"RLE4: no end-of-picture mark", rle4, 16, ok},
        {"RLE4: whole", rle4, 18, ok},
        // Their last row ends with the end-of-picture mark.
        {"pal8rle.bmp: half its pixel data", pal8, pal8Data / 2, cut},
        {"pal8rle.bmp: no end-of-picture mark", pal8, pal8Data - 2, cut},
        {"pal8rle.bmp: half the end-of-picture mark", pal8, pal8Data - 1, cut},
        {"pal8rle.bmp: whole", pal8, pal8Data, ok},
        {"pal4rle.bmp: one byte of pixel data", pal4, 1, cut},
        {"pal4rle.bmp: half its pixel data", pal4, pal4Data / 2, cut},
        {"pal4rle.bmp: no end-of-picture mark", pal4, pal4Data - 2, cut},
        {"pal4rle.bmp: whole", pal4, pal4Data, ok},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        const size_t pixelStart = size_t(c.file[10]) | size_t(c.file[11]) << 8;
        std::vector<uint8_t> bytes(c.file.begin(), c.file.begin() + pixelStart + c.pixelBytes);
        PixelImage image;
        BmpInfo info;
        EXPECT_EQ(DecodeBmp(bytes.data(), bytes.size(), image, info), c.status);
        if (c.status == DecodeStatus::Ok) {
            PixelImage whole;
            ASSERT_EQ(DecodeBmp(c.file.data(), c.file.size(), whole, info), DecodeStatus::Ok);
            EXPECT_EQ(image.bgra, whole.bgra) << "not the whole file's picture";
        } else {
            EXPECT_TRUE(image.bgra.empty());
        }
    }
}
