#include "BmpReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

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

// An RLE picture (bits 8: RLE8, 4: RLE4), 4 x 2 unless told, with 16 palette
// entries (entry k is grey k * 0x10) and the given pixel data.
std::vector<uint8_t> RleBmp(int bits, const std::vector<uint8_t>& data, int width = 4, int height = 2) {
    const size_t offset = 14 + 40 + 16 * 4;
    std::vector<uint8_t> f(offset + data.size(), 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) f[at + k] = uint8_t(v >> (8 * k)); };
    f[0] = 'B'; f[1] = 'M';
    put32(2, uint32_t(f.size())); put32(10, uint32_t(offset)); put32(14, 40);
    put32(18, uint32_t(width)); put32(22, uint32_t(height));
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

// A bottom-up palette bitmap of one row: `bits` 1, 4 or 8, the palette's
// colours (0xRRGGBB) and each pixel's index.
std::vector<uint8_t> PaletteRow(int bits, const std::vector<uint32_t>& palette, const std::vector<uint8_t>& indices) {
    const int width = int(indices.size());
    const size_t offset = 14 + 40 + 4 * palette.size(), stride = (size_t(width) * bits + 31) / 32 * 4;
    std::vector<uint8_t> f(offset + stride, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) f[at + k] = uint8_t(v >> (8 * k)); };
    f[0] = 'B'; f[1] = 'M';
    put32(2, uint32_t(f.size())); put32(10, uint32_t(offset)); put32(14, 40);
    put32(18, uint32_t(width)); put32(22, 1);
    f[26] = 1; f[28] = uint8_t(bits);
    put32(46, uint32_t(palette.size()));
    for (size_t k = 0; k < palette.size(); ++k) put32(54 + 4 * k, palette[k]);
    for (int x = 0; x < width; ++x) {
        const int bit = x * bits, shift = 8 - bits - bit % 8;
        f[offset + bit / 8] |= uint8_t(indices[x] << shift);
    }
    return f;
}

TEST(BmpReader, IndicesPastThePaletteAreBlack) {
    struct Case { const char* what; std::vector<uint8_t> file; std::vector<uint32_t> expected; };
    const uint32_t red = 0xd02010, green = 0x20c040, black = 0;
    std::vector<uint8_t> rle8 = RleBmp(8, {0x02, 0x30, 0x02, 0x01, 0x00, 0x01});  // two past the 16 entries, two of entry 1
    for (int k = 0; k < 4; ++k) rle8[54 + k] = uint8_t(red >> (8 * k));  // entry 0 is no longer black
    const std::vector<Case> cases = {
        {"1 bit, one entry", PaletteRow(1, {red}, {0, 1, 0, 1}), {red, black, red, black}},
        {"4 bits, three entries", PaletteRow(4, {red, green, red}, {0, 3, 1, 15, 2}), {red, black, green, black, red}},
        {"8 bits, two entries", PaletteRow(8, {red, green}, {1, 2, 0, 255}), {green, black, red, black}},
        {"RLE8, sixteen entries", rle8, {black, black, 0x101010, 0x101010}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PixelImage image;
        BmpInfo info;
        ASSERT_EQ(DecodeBmp(c.file.data(), c.file.size(), image, info), DecodeStatus::Ok);
        const uint8_t* row = image.Row(image.height - 1);  // the file's first row
        for (size_t x = 0; x < c.expected.size(); ++x) {
            const uint8_t* p = row + 4 * x;
            EXPECT_EQ(uint32_t(p[2] << 16 | p[1] << 8 | p[0]), c.expected[x]) << "pixel " << x;
        }
    }
    // The suite's file of that kind: every index past its palette shows black, not entry 0.
    std::vector<uint8_t> bytes = ReadBytes(kTestPictures + "bad/pal8badindex.bmp");
    PixelImage image;
    BmpInfo info;
    ASSERT_EQ(DecodeBmp(bytes.data(), bytes.size(), image, info), DecodeStatus::Ok);
    const uint32_t used = bytes[46] | bytes[47] << 8, offset = bytes[10] | bytes[11] << 8;
    const uint8_t* entries = &bytes[14 + (bytes[14] | bytes[15] << 8)];
    ASSERT_GT(used, 0u);
    ASSERT_LT(used, 256u);
    size_t past = 0;
    const size_t stride = (size_t(image.width) + 3) & ~size_t(3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t index = bytes[offset + size_t(image.height - 1 - y) * stride + x];
            const uint8_t* p = image.Row(y) + 4 * x;
            const uint8_t* e = index < used ? entries + 4 * index : nullptr;
            SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y << ", index " << int(index));
            EXPECT_EQ(p[0], e ? e[0] : 0);
            EXPECT_EQ(p[1], e ? e[1] : 0);
            EXPECT_EQ(p[2], e ? e[2] : 0);
            past += index >= used;
        }
    EXPECT_GT(past, 0u) << "the file has no index past its palette";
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

namespace {
// One RLE code, written for either depth by Encode.
struct RleCode {
    enum Kind { Run, Absolute, Move, RowEnd, PictureEnd } kind;
    std::vector<int> values;  // Run: count, index; Absolute: the indices (3 or more); Move: right, down
};
RleCode RunOf(int count, int index) { return {RleCode::Run, {count, index}}; }
RleCode AbsoluteRun(std::vector<int> indices) { return {RleCode::Absolute, std::move(indices)}; }
RleCode MoveBy(int right, int down) { return {RleCode::Move, {right, down}}; }
const RleCode kRowEnd = {RleCode::RowEnd, {}}, kPictureEnd = {RleCode::PictureEnd, {}};

// The codes as RLE8 (bits 8) or RLE4 (bits 4) data; an RLE4 run repeats its index in both halves.
void Encode(int bits, const RleCode& code, std::vector<uint8_t>& out) {
    const std::vector<int>& v = code.values;
    switch (code.kind) {
        case RleCode::Run: out.insert(out.end(), {uint8_t(v[0]), uint8_t(bits == 8 ? v[1] : v[1] * 0x11)}); break;
        case RleCode::Absolute: {
            out.insert(out.end(), {0, uint8_t(v.size())});
            size_t bytes = 0;
            for (size_t k = 0; k < v.size(); ++k) {
                if (bits == 8) {
                    out.push_back(uint8_t(v[k]));
                    ++bytes;
                } else if (k % 2 == 0) {
                    out.push_back(uint8_t(v[k] << 4));
                    ++bytes;
                } else {
                    out.back() |= uint8_t(v[k]);
                }
            }
            if (bytes % 2) out.push_back(0);  // absolute runs end on an even byte
            break;
        }
        case RleCode::Move: out.insert(out.end(), {0, 2, uint8_t(v[0]), uint8_t(v[1])}); break;
        case RleCode::RowEnd: out.insert(out.end(), {0, 0}); break;
        case RleCode::PictureEnd: out.insert(out.end(), {0, 1}); break;
    }
}

std::vector<uint8_t> Encode(int bits, const std::vector<RleCode>& codes) {
    std::vector<uint8_t> out;
    for (const RleCode& code : codes) Encode(bits, code, out);
    return out;
}

// The palette indices of a picture RleBmp made, one hex digit a pixel, rows in
// the file's order (bottom-up).
std::vector<std::string> IndexRows(const PixelImage& image) {
    std::vector<std::string> rows;
    for (int y = image.height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) row += "0123456789ABCDEF"[image.Row(y)[4 * x] / 0x10];
        rows.push_back(row);
    }
    return rows;
}
}  // namespace

// A move, like a run, is cut off where it leaves the picture: past the right
// edge the rest of the row is dropped, past the last row the picture ends.
TEST(BmpReader, RleMovesThatLeaveThePictureAreCutOff) {
    struct Case { const char* what; std::vector<RleCode> codes; std::vector<std::string> rows; };
    const std::string empty(16, '0');
    const std::vector<Case> cases = {
        {"to the last pixel of the row",
         {RunOf(2, 1), MoveBy(13, 0), RunOf(3, 2), kRowEnd, RunOf(1, 3), kPictureEnd},
         {"1100000000000002", "3000000000000000", empty, empty}},
        {"to the right edge",
         {RunOf(2, 1), MoveBy(14, 0), RunOf(3, 2), AbsoluteRun({4, 5, 6}), kRowEnd, RunOf(1, 3), kPictureEnd},
         {"1100000000000000", "3000000000000000", empty, empty}},
        {"past the right edge",
         {MoveBy(200, 0), RunOf(3, 2), AbsoluteRun({4, 5, 6}), kRowEnd, RunOf(2, 3), kPictureEnd},
         {empty, "3300000000000000", empty, empty}},
        {"past the right edge by many moves, then down",
         {MoveBy(255, 0), MoveBy(255, 0), MoveBy(255, 1), RunOf(2, 2), kRowEnd, RunOf(1, 4), kPictureEnd},
         {empty, empty, "4000000000000000", empty}},
        {"a run past the right edge, then a move",
         {RunOf(20, 1), MoveBy(2, 1), RunOf(1, 2), kRowEnd, RunOf(1, 3), kPictureEnd},
         {"1111111111111111", empty, "3000000000000000", empty}},
        {"far down, then runs and absolute runs",
         {MoveBy(3, 2), RunOf(2, 5), AbsoluteRun({7, 8, 9}), RunOf(1, 10), kRowEnd, RunOf(1, 6), kPictureEnd},
         {empty, empty, "00055789A0000000", "6000000000000000"}},
        {"down to the last row",
         {RunOf(1, 1), MoveBy(0, 3), RunOf(16, 7), kPictureEnd},
         {"1000000000000000", empty, empty, "0777777777777777"}},
        {"past the last row: the picture ends, what follows is not read",
         {RunOf(1, 1), MoveBy(0, 4), RunOf(5, 2), AbsoluteRun({3, 4, 5})},
         {"1000000000000000", empty, empty, empty}},
        {"far past the last row",
         {MoveBy(4, 2), RunOf(1, 1), MoveBy(255, 255), MoveBy(255, 255), RunOf(5, 2)},
         {empty, empty, "0000100000000000", empty}},
    };
    for (int bits : {8, 4})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bits == 8 ? ", RLE8" : ", RLE4"));
            std::vector<uint8_t> file = RleBmp(bits, Encode(bits, c.codes), 16, 4);
            PixelImage image;
            BmpInfo info;
            ASSERT_EQ(DecodeBmp(file.data(), file.size(), image, info), DecodeStatus::Ok);
            EXPECT_EQ(IndexRows(image), c.rows);
        }
}

// Found in review: about 8.4 million moves of 255 to the right (a 33 MB file)
// carried the position past INT_MAX, and the next run wrote before the buffer;
// 2^32 - 64 in all (67 MB) brought it round to -64, four rows of 16 back, where
// the run overwrote the first row. Each move now stops at the right edge.
TEST(BmpReader, MovesCannotCarryThePositionPastAnInt) {
    struct Case { const char* what; int down; size_t movesOf255; int lastMove; };
    const Case cases[] = {
        {"past INT_MAX", 0, 8421504, 255},      // 8421505 * 255 = 2^31 + 127
        {"round to -64", 4, 16843008, 192},     // 16843008 * 255 + 192 = 2^32 - 64
    };
    for (int bits : {8, 4})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bits == 8 ? ", RLE8" : ", RLE4"));
            std::vector<uint8_t> data = Encode(bits, {MoveBy(0, c.down)});
            const std::vector<uint8_t> move = Encode(bits, {MoveBy(255, 0)});
            data.resize(data.size() + move.size() * c.movesOf255);
            for (auto at = data.end() - move.size() * c.movesOf255; at != data.end(); at += move.size())
                std::copy(move.begin(), move.end(), at);
            for (const RleCode& code : {MoveBy(c.lastMove, 0), RunOf(4, 7), kRowEnd, RunOf(2, 5), kPictureEnd})
                Encode(bits, code, data);
            std::vector<uint8_t> file = RleBmp(bits, data, 16, 8);
            data = {};
            PixelImage image;
            BmpInfo info;
            ASSERT_EQ(DecodeBmp(file.data(), file.size(), image, info), DecodeStatus::Ok);
            std::vector<std::string> rows(8, std::string(16, '0'));
            rows[c.down + 1] = "5500000000000000";  // the run of 7 went nowhere
            EXPECT_EQ(IndexRows(image), rows);
        }
}

namespace {
// A 1 x 1 picture of 32 bits with bit fields (compression 3, or 6 with alpha):
// the masks red 0xFF, green 0xFF00, blue 0xFF0000 and alpha 0xFF000000 inside
// a header of 52 bytes or more, or behind a 40-byte one, then the pixel
// 11 22 33 44. `withPixel` false: the file ends where the pixel would start.
std::vector<uint8_t> BitFieldBmp(uint32_t headerSize, uint32_t compression, bool withPixel) {
    const uint32_t masks[] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    const size_t maskCount = headerSize == 40 ? (compression == 6 ? 4 : 3) : headerSize == 52 ? 3 : 4;
    const size_t pixelStart = 14 + headerSize + (headerSize == 40 ? 4 * maskCount : 0);
    std::vector<uint8_t> f(pixelStart, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) f[at + k] = uint8_t(v >> (8 * k)); };
    f[0] = 'B'; f[1] = 'M';
    put32(2, uint32_t(pixelStart + 4)); put32(10, uint32_t(pixelStart)); put32(14, headerSize);
    put32(18, 1); put32(22, 1);
    f[26] = 1; f[28] = 32;
    put32(30, compression);
    for (size_t k = 0; k < maskCount; ++k) put32(54 + 4 * k, masks[k]);
    if (withPixel) f.insert(f.end(), {0x11, 0x22, 0x33, 0x44});
    return f;
}
}  // namespace

// Found by fuzzing: a 52-byte header with alpha bit fields made the reader take
// a fourth mask from behind the header, past the end of a 66-byte file (seen
// under AddressSanitizer: each file is decoded from a buffer of its own size).
// That header holds three masks; alpha then has none.
TEST(BmpReader, BitFieldMasksAreReadFromWhereTheHeaderKeepsThem) {
    struct Case { uint32_t headerSize, compression; };
    const Case cases[] = {{40, 3}, {40, 6}, {52, 3}, {52, 6}, {56, 3}, {56, 6}, {108, 6}, {124, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("header " + std::to_string(c.headerSize) + ", compression " + std::to_string(c.compression));
        std::vector<uint8_t> whole = BitFieldBmp(c.headerSize, c.compression, true);
        PixelImage image;
        BmpInfo info;
        ASSERT_EQ(DecodeBmp(whole.data(), whole.size(), image, info), DecodeStatus::Ok);
        const uint8_t* pixel = image.Row(0);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44}));

        std::vector<uint8_t> noPixel = BitFieldBmp(c.headerSize, c.compression, false);
        EXPECT_EQ(DecodeBmp(noPixel.data(), noPixel.size(), image, info), DecodeStatus::Truncated);
        if (c.headerSize == 40) {
            // Masks behind the header, the last one cut off.
            std::vector<uint8_t> cutMasks(noPixel.begin(), noPixel.end() - 1);
            EXPECT_EQ(DecodeBmp(cutMasks.data(), cutMasks.size(), image, info), DecodeStatus::Truncated);
        }
    }
    EXPECT_EQ(BitFieldBmp(52, 6, false).size(), 66u);
}

namespace {
// A picture the decoder is given to decode into: larger than any test picture,
// its bytes all 0xAB, as memory an earlier picture left.
PixelImage EarlierPicture() {
    PixelImage image;
    image.width = 300;
    image.height = 200;
    image.bgra.assign(size_t(image.width) * image.height * 4, 0xAB);
    return image;
}
}  // namespace

TEST(BmpReader, DecodesIntoAnEarlierPictureAsIntoANewOne) {
    for (const std::string folder : {"good", "bad"}) {
        for (const std::string& name : ListFolder(folder)) {
            SCOPED_TRACE(folder + "/" + name);
            const std::vector<uint8_t> bytes = ReadBytes(kTestPictures + folder + "/" + name);
            PixelImage fresh;
            BmpInfo freshInfo;
            if (DecodeBmp(bytes.data(), bytes.size(), fresh, freshInfo) != DecodeStatus::Ok) continue;
            PixelImage image = EarlierPicture();
            const uint8_t* memory = image.bgra.data();
            BmpInfo info;
            ASSERT_EQ(DecodeBmp(bytes.data(), bytes.size(), image, info), DecodeStatus::Ok);
            EXPECT_EQ(image.width, fresh.width);
            EXPECT_EQ(image.height, fresh.height);
            EXPECT_EQ(image.bgra, fresh.bgra);  // alpha included: nothing of the earlier picture shows
            EXPECT_EQ(info.bitsPerPixel, freshInfo.bitsPerPixel);
            EXPECT_EQ(image.bgra.data(), memory) << "the earlier picture's memory is not used";
        }
    }
}

TEST(BmpReader, RefusedDataLeavesThePictureAsItWas) {
    std::vector<std::vector<uint8_t>> refused;
    for (const std::string& name : ListFolder("bad")) refused.push_back(ReadBytes(kTestPictures + "bad/" + name));
    // Cut off in the RLE data, which is decoded before the picture is written.
    const std::vector<uint8_t> rle = ReadBytes(kTestPictures + "good/pal8rle.bmp");
    refused.emplace_back(rle.begin(), rle.end() - 40);
    {
        PixelImage fresh;
        BmpInfo info;
        ASSERT_EQ(DecodeBmp(refused.back().data(), refused.back().size(), fresh, info), DecodeStatus::Truncated);
    }
    refused.push_back({'B', 'M', 0});
    int refusals = 0;
    for (size_t k = 0; k < refused.size(); ++k) {
        SCOPED_TRACE(k);
        PixelImage image = EarlierPicture();
        const PixelImage before = image;
        BmpInfo info;
        info.bitsPerPixel = 7;
        if (DecodeBmp(refused[k].data(), refused[k].size(), image, info) == DecodeStatus::Ok) continue;
        ++refusals;
        EXPECT_EQ(image.width, before.width);
        EXPECT_EQ(image.height, before.height);
        EXPECT_EQ(image.bgra, before.bgra);
        EXPECT_EQ(info.bitsPerPixel, 7);
    }
    EXPECT_GE(refusals, 9);  // seven of the bad files and the two made here
}
