// Every byte of a few small pictures damaged, and every length they could be
// cut to: each result is a picture of consistent size or a clean refusal.
// (Run under AddressSanitizer in the sanitizer build.)
#include <gtest/gtest.h>

#include "BmpReader.h"
#include "PngReader.h"
#include "TestFiles.h"

namespace {
using Decoder = DecodeResult (*)(const std::vector<uint8_t>& bytes, PixelImage& image);

DecodeResult DecodeAsBmp(const std::vector<uint8_t>& bytes, PixelImage& image) {
    BmpInfo info;
    return DecodeBmp(bytes.data(), bytes.size(), image, info);
}

DecodeResult DecodeAsPng(const std::vector<uint8_t>& bytes, PixelImage& image) {
    return DecodePng(bytes.data(), bytes.size(), image);
}

// A picture of consistent size, or a refusal that leaves no pixels behind.
void ExpectClean(Decoder decode, const std::vector<uint8_t>& bytes, const std::string& what) {
    PixelImage image;
    if (decode(bytes, image) == DecodeStatus::Ok) {
        ASSERT_EQ(image.bgra.size(), size_t(image.width) * image.height * 4) << what;
    } else {
        ASSERT_TRUE(image.bgra.empty()) << what;
    }
}

void Sweep(const std::vector<uint8_t>& original, const std::string& name, Decoder decode) {
    ASSERT_FALSE(original.empty()) << name;
    for (size_t length = 0; length < original.size(); ++length)
        ExpectClean(decode, std::vector<uint8_t>(original.begin(), original.begin() + length),
                    name + " cut to " + std::to_string(length));
    for (size_t at = 0; at < original.size(); ++at)
        for (uint8_t flip : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
            std::vector<uint8_t> damaged = original;
            damaged[at] ^= flip;
            ExpectClean(decode, damaged, name + " byte " + std::to_string(at) + " ^ " + std::to_string(flip));
        }
}
}  // namespace

TEST(CorruptionSweep, BitmapsOfEveryKind) {
    for (const char* file : {"pal1.bmp", "pal4rle.bmp", "pal8os2.bmp", "pal8rle.bmp", "rgb16-565.bmp",
                             "rgb32bf.bmp", "pal8v5.bmp"}) {
        std::vector<uint8_t> bytes = ReadBytes(kTestPictures + "good/" + file);
        // Large files: the headers, the palette and the first rows are where damage matters.
        if (bytes.size() > 3000) bytes.resize(3000);
        Sweep(bytes, file, DecodeAsBmp);
    }
}

TEST(CorruptionSweep, ThePreviewPng) {
    Sweep(ReadBytes("resources/preview.png"), "preview.png", DecodeAsPng);
}
