#include "PngReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "TestFiles.h"

namespace {
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    PutBe32(out, uint32_t(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBe32(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// A PNG of the given colour type and depth from filtered raw rows.
std::vector<uint8_t> Png(uint32_t w, uint32_t h, int depth, int colourType, const std::vector<uint8_t>& raw,
                         const std::vector<uint8_t>& palette = {}) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(colourType), 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    if (!palette.empty()) Chunk(out, "PLTE", palette);
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, raw.data(), uLong(raw.size()));
    z.resize(size);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

// Red | green << 8 | blue << 16.
uint32_t Rgb(const PixelImage& image, int x, int y) {
    const uint8_t* p = image.Row(y) + 4 * x;
    return p[2] | (p[1] << 8) | (p[0] << 16);
}
}  // namespace

TEST(PngReader, DecodesColourTypesDepthsAndFilters) {
    // 2 x 2 RGB, rows with the Sub and Paeth filters.
    std::vector<uint8_t> rgb = Png(2, 2, 8, 2, {1, 10, 20, 30, 5, 5, 5,  4, 40, 50, 60, 1, 1, 1});
    PixelImage image;
    ASSERT_EQ(DecodePng(rgb.data(), rgb.size(), image), DecodeStatus::Ok);
    EXPECT_EQ(Rgb(image, 0, 0), 0x1E140Au);  // r 10 g 20 b 30
    EXPECT_EQ(Rgb(image, 1, 0), 0x23190Fu);  // + 5 each
    EXPECT_EQ(Rgb(image, 0, 1), 0x5A4632u);  // Paeth picks the pixel above: 10+40, 20+50, 30+60
    // 4 x 1 palette at 2 bits.
    std::vector<uint8_t> pal = Png(4, 1, 2, 3, {0, 0x1B}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9});
    ASSERT_EQ(DecodePng(pal.data(), pal.size(), image), DecodeStatus::Ok);
    EXPECT_EQ(Rgb(image, 0, 0), 0x0000FFu);
    EXPECT_EQ(Rgb(image, 1, 0), 0x00FF00u);
    EXPECT_EQ(Rgb(image, 2, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(image, 3, 0), 0x090909u);
    // 1 x 1 grey at 16 bits keeps the high byte.
    std::vector<uint8_t> grey = Png(1, 1, 16, 0, {0, 0xAB, 0xCD});
    ASSERT_EQ(DecodePng(grey.data(), grey.size(), image), DecodeStatus::Ok);
    EXPECT_EQ(Rgb(image, 0, 0), 0xABABABu);
}

TEST(PngReader, RefusesDamage) {
    std::vector<uint8_t> good = ReadBytes("resources/preview.png");
    ASSERT_GT(good.size(), 100u);
    PixelImage image;
    ASSERT_EQ(DecodePng(good.data(), good.size(), image), DecodeStatus::Ok);
    EXPECT_EQ(image.width, 152);

    std::vector<uint8_t> crc = good;
    crc[20] ^= 1;  // inside IHDR: its CRC no longer fits
    EXPECT_EQ(DecodePng(crc.data(), crc.size(), image), DecodeStatus::Invalid);
    EXPECT_EQ(DecodePng(good.data(), good.size() / 2, image), DecodeStatus::Truncated);
    EXPECT_EQ(DecodePng(good.data(), 5, image), DecodeStatus::Truncated);
    std::vector<uint8_t> badFilter = Png(1, 1, 8, 2, {7, 1, 2, 3});
    EXPECT_EQ(DecodePng(badFilter.data(), badFilter.size(), image), DecodeStatus::Invalid);
    std::vector<uint8_t> shortData = Png(4, 4, 8, 2, {0, 1, 2, 3});
    EXPECT_EQ(DecodePng(shortData.data(), shortData.size(), image), DecodeStatus::Truncated);
    // Found by fuzzing: a tiny stream cannot fill 4000 x 4000; refused before allocating.
    std::vector<uint8_t> claim = Png(4000, 4000, 8, 6, {0, 1, 2, 3, 4});
    EXPECT_EQ(DecodePng(claim.data(), claim.size(), image), DecodeStatus::Truncated);
    std::vector<uint8_t> huge = Png(100000, 100000, 8, 2, {0});
    EXPECT_EQ(DecodePng(huge.data(), huge.size(), image), DecodeStatus::TooLarge);
}

// Found in review: a row of 2^26 pixels of 64 bits holds 2^32 bits, and in the
// 32-bit build its size came out as 0 bytes: a stream of one byte passed for
// the whole picture, whose rows were then read far past it. Row sizes are
// reckoned in 64 bits.
TEST(PngReader, RowSizesDoNotWrapAround) {
    PixelImage image;
    // The widest row allowed, at 64 bits a pixel: refused only as far too short.
    std::vector<uint8_t> widest = Png(1u << 26, 1, 16, 6, {0});
    EXPECT_EQ(DecodePng(widest.data(), widest.size(), image), DecodeStatus::Truncated);
    EXPECT_TRUE(image.bgra.empty());
    std::vector<uint8_t> wider = Png((1u << 26) + 1, 1, 16, 6, {0});
    EXPECT_EQ(DecodePng(wider.data(), wider.size(), image), DecodeStatus::TooLarge);
    // A picture of 64-bit pixels that is there: each pixel from its own 8 bytes.
    std::vector<uint8_t> rgba16 = Png(2, 1, 16, 6, {0, 0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0,
                                                     0x50, 0, 0x60, 0, 0x70, 0, 0x80, 0});
    ASSERT_EQ(DecodePng(rgba16.data(), rgba16.size(), image), DecodeStatus::Ok);
    EXPECT_EQ(std::vector<uint8_t>(image.bgra.begin(), image.bgra.end()),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40, 0x70, 0x60, 0x50, 0x80}));
}
