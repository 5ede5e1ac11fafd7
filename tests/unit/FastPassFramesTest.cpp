// Every fast pass the processor has, run the way the frame loop runs it: whole
// pictures frame after frame, reloaded every 71st frame, with the pass's state
// (the SSE4.1 pass's table) kept throughout; and every colour met again in the
// same row and block. Each frame must equal the plain pass's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BmpReader.h"
#include "ColourWrite.h"
#include "FrameColours.h"
#include "FpuControl.h"
#include "HueStepTable.h"
#include "HueStepVariants.h"
#include "PlainSteps.h"
#include "TestFiles.h"
#include "TestPictures.h"

namespace {
// A pass as the frame loop calls it, on a table of its own where it keeps one.
class PassUnderTest {
public:
    explicit PassUnderTest(const HueStepVariant& variant) : variant_(variant) {
        if (variant.passOnTable) table_.assign(kHueStepTableBytes, 0);
    }
    void Turn(uint8_t* Line, int width) {
        if (variant_.passOnTable)
            variant_.passOnTable(table_.data(), Line, width);
        else
            variant_.pass(Line, width);
    }
    const char* Name() const { return variant_.name; }

private:
    const HueStepVariant& variant_;
    std::vector<uint8_t> table_;
};

std::vector<HueStepVariant> AvailablePasses() {
    std::vector<HueStepVariant> passes;
    for (const HueStepVariant& variant : HueStepVariants()) {
        if (variant.available)
            passes.push_back(variant);
        else
            std::printf("[ SKIPPED  ] %s: not on this processor\n", variant.name);
    }
    return passes;
}

std::string Colour(const uint8_t* pixel) {
    return std::to_string(pixel[2]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[0]) + "," +
           std::to_string(pixel[3]);
}

// How many pixels differ; the first few are named.
int CountDifferences(const std::vector<uint8_t>& turned, const std::vector<uint8_t>& expected,
                     const std::string& where) {
    int differences = 0;
    for (size_t pixel = 0; pixel < turned.size() / 4; ++pixel) {
        if (std::memcmp(&turned[pixel * 4], &expected[pixel * 4], 4) == 0) continue;
        if (++differences <= 3)
            ADD_FAILURE() << where << ": pixel " << pixel << " became " << Colour(&turned[pixel * 4])
                          << " instead of " << Colour(&expected[pixel * 4]);
    }
    return differences;
}

// The bundled picture as the frame loop holds it: 32 bits, 1920 x 1080.
std::vector<uint8_t> BundledPicture() {
    const std::vector<uint8_t> bytes = ReadBytes(VELORIN_BUNDLED_PICTURE);
    PixelImage image;
    BmpInfo info;
    EXPECT_EQ(DecodeBmp(bytes.data(), bytes.size(), image, info), DecodeStatus::Ok) << VELORIN_BUNDLED_PICTURE;
    EXPECT_EQ(image.width, kPictureWidth);
    EXPECT_EQ(image.height, kPictureHeight);
    if (image.width != kPictureWidth || image.height != kPictureHeight) return {};
    return image.bgra;
}

// The top left corner of a 1920 x 1080 picture.
std::vector<uint8_t> Corner(const std::vector<uint8_t>& picture, int width, int height) {
    std::vector<uint8_t> corner(size_t(width) * height * 4);
    for (int y = 0; y < height && !picture.empty(); ++y)
        std::memcpy(&corner[size_t(y) * width * 4], &picture[size_t(y) * kPictureWidth * 4], size_t(width) * 4);
    return corner;
}
}  // namespace

// Three pictures through two whole cycles and into a third: frames 1 to 150,
// the file's pixels back at frames 71 and 142, the pass's state never reset.
TEST(FastPassFrames, RealPicturesFrameAfterFrameEqualThePlainPass) {
    SetExtendedPrecision();
    constexpr int kReload = 71, kFrames = 150;
    const PlainSteps& plain = PlainSteps::Get();
    const struct {
        const char* name;
        std::vector<uint8_t> pixels;
    } pictures[] = {{"the bundled picture", BundledPicture()},
                    {"a photo-like picture", PhotoLike()},
                    {"random colours", RandomColours()}};
    const std::vector<HueStepVariant> variants = AvailablePasses();
    for (const auto& picture : pictures) {
        ASSERT_EQ(picture.pixels.size(), kPicturePixels * 4) << picture.name;
        // Every pass on a copy of its own, frame by frame beside the plain pass.
        std::vector<PassUnderTest> passes(variants.begin(), variants.end());
        std::vector<std::vector<uint8_t>> turned(passes.size(), picture.pixels);
        std::vector<int> wrongFrames(passes.size());
        std::vector<uint8_t> expected = picture.pixels;
        for (int frame = 1, i = 0; frame <= kFrames; ++frame) {
            if (++i == kReload) {
                expected = picture.pixels;
                for (auto& pixels : turned) pixels = picture.pixels;
                i = 0;
            }
            for (int y = 0; y < kPictureHeight; ++y)
                plain.TurnRow(&expected[size_t(y) * kPictureWidth * 4], kPictureWidth);
            for (size_t p = 0; p < passes.size(); ++p) {
                if (wrongFrames[p] >= 3) continue;
                for (int y = 0; y < kPictureHeight; ++y)
                    passes[p].Turn(&turned[p][size_t(y) * kPictureWidth * 4], kPictureWidth);
                const std::string where =
                    std::string(passes[p].Name()) + ", " + picture.name + ", frame " + std::to_string(frame);
                wrongFrames[p] += CountDifferences(turned[p], expected, where) != 0;
            }
        }
    }
}

// Every colour met again later in its row, inside one block of groups, at each
// lane position: rows of sixteen colours, each followed by the same sixteen
// rotated by one more place fifteen times (256 pixels). A pass that learns a
// colour in one group and turns it from what it learnt in a later one is
// checked here, whatever the vector width (4, 8 or 16 lanes).
TEST(FastPassFrames, EveryColourMetAgainInTheSameBlockEqualsThePlainPass) {
    SetExtendedPrecision();
    constexpr uint32_t kColours = 16, kCopies = 16, kWidth = kColours * kCopies;
    const PlainSteps& plain = PlainSteps::Get();
    for (const HueStepVariant& variant : AvailablePasses()) {
        PassUnderTest pass(variant);
        std::vector<uint8_t> row(kWidth * 4), expected(kWidth * 4);
        int wrongRows = 0;
        for (uint32_t start = 0; start < (1u << 24) && wrongRows < 3; start += kColours) {
            for (uint32_t copy = 0; copy < kCopies; ++copy)
                for (uint32_t i = 0; i < kColours; ++i) {
                    const uint32_t colour = start + (i + copy) % kColours;
                    const uint8_t pixel[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16),
                                              uint8_t(colour * 0x9Du)};
                    std::memcpy(&row[(copy * kColours + i) * 4], pixel, 4);
                }
            expected = row;
            plain.TurnRow(expected.data(), int(kWidth));
            pass.Turn(row.data(), int(kWidth));
            wrongRows += CountDifferences(row, expected, std::string(pass.Name()) + ", colours from " +
                                                             std::to_string(start)) != 0;
        }
    }
}

// The whole frame as the frame loop turns it (TFrameColours): on every pass and
// every way of writing the pixels the processor has, through a run of loads
// that takes each path: a picture learnt over several frames and then turned
// colour by colour, the same file loaded again (while learning and after), a
// changed file (while learning and after), one with too many colours, one of
// another size (also when the caller does not say so), alpha of 255, and alpha
// that differs where the colour does not. One object throughout, as in the
// frame loop; each frame equals the plain pass's.
TEST(FastPassFrames, WholeFramesTurnedColourByColourEqualThePlainPass) {
    SetExtendedPrecision();
    constexpr int kWidth = 640, kHeight = 480;  // two frames of marking, two of numbering
    static_assert(size_t(kWidth) * kHeight > TFrameColours::kLearntAFrame);
    const PlainSteps& plain = PlainSteps::Get();
    const std::vector<uint8_t> bundled = Corner(BundledPicture(), kWidth, kHeight);
    const std::vector<uint8_t> photo = Corner(PhotoLike(), kWidth, kHeight);
    const std::vector<uint8_t> random = Corner(RandomColours(), kWidth, kHeight);
    std::vector<uint8_t> posterised = photo;  // a few hundred colours
    for (size_t byte = 0; byte < posterised.size(); ++byte) posterised[byte] &= 0xE0;
    std::vector<uint8_t> mixedAlpha = bundled, opaque = posterised;
    for (size_t pixel = 0; pixel < mixedAlpha.size() / 4; ++pixel) mixedAlpha[pixel * 4 + 3] = uint8_t(pixel % 3);
    for (size_t pixel = 0; pixel < opaque.size() / 4; ++pixel) opaque[pixel * 4 + 3] = 255;
    const std::vector<uint8_t> small = Corner(BundledPicture(), 200, 100);
    const struct {
        const char* name;
        const std::vector<uint8_t>& pixels;
        int frames;
        bool turnsColoursAtTheEnd;
        bool said = true;  // the first frame is said to be loaded
    } loads[] = {
        {"bundled", bundled, 1, false},             // marking
        {"bundled again", bundled, 2, false},      // loaded again while marking, then numbering
        {"bundled again", bundled, 71, true},      // loaded again while numbering
        {"bundled again", bundled, 71, true},      // loaded again, its colours as loaded
        {"photo", photo, 1, false},                // changed while marking
        {"posterised photo", posterised, 2, false},  // changed while marking, then numbering
        {"bundled", bundled, 71, true},            // changed while numbering
        {"posterised photo", posterised, 71, true},  // changed after learning
        {"photo", photo, 71, false},               // too many colours: every pixel
        {"random colours", random, 71, false},
        {"random colours again", random, 5, false},
        {"alpha 255", opaque, 71, true},
        {"alpha from pixel to pixel", mixedAlpha, 71, false},  // every pixel
        {"smaller", small, 71, true},
        {"bundled, larger, not said to be loaded", bundled, 71, true, false},
    };
    std::vector<std::pair<std::string, ColourWrite>> writes = {{"plain write", WriteColoursPlain}};
    if (WidestColourWrite() != WriteColoursPlain) writes.push_back({"AVX2 write", WriteColoursAvx2});
    for (const HueStepVariant& variant : AvailablePasses())
        for (const auto& [writeName, write] : writes) {
            const std::string name = std::string(variant.name) + ", " + writeName;
            TFrameColours colours(variant.pass, write);
            std::vector<uint8_t> turned, expected;
            int wrongFrames = 0;
            for (size_t load = 0; load < std::size(loads) && wrongFrames < 3; ++load) {
                turned = expected = loads[load].pixels;
                const size_t count = turned.size() / 4;
                for (int frame = 1; frame <= loads[load].frames && wrongFrames < 3; ++frame) {
                    colours.Turn(turned.data(), count, frame == 1 && loads[load].said);
                    EXPECT_LE(colours.KeptBytes(), TFrameColours::kMostBytes);
                    plain.TurnRow(expected.data(), int(count));
                    wrongFrames += CountDifferences(turned, expected, name + ", load " + std::to_string(load) + " (" +
                                                                          loads[load].name + "), frame " +
                                                                          std::to_string(frame)) != 0;
                }
                EXPECT_EQ(colours.TurnsColours(), loads[load].turnsColoursAtTheEnd) << name << ", load " << load;
            }
        }
}

// The memory bound, from both sides: a picture whose colours need exactly the
// bound is turned colour by colour, one byte more than the bound and it is
// turned pixel by pixel, as is one whose pixels alone exceed it. Every frame
// equals the plain pass's, and what is held never exceeds the bound.
TEST(FastPassFrames, TheMemoryBoundIsKeptAndAPictureBeyondItTurnsPixelByPixel) {
    SetExtendedPrecision();
    const PlainSteps& plain = PlainSteps::Get();
    const std::vector<uint8_t> picture = Corner(BundledPicture(), 640, 480);
    const size_t count = picture.size() / 4;
    std::vector<uint8_t> learnt = picture;
    TFrameColours learner(TurnHuesSse2);
    for (int frame = 1; frame <= 8; ++frame) learner.Turn(learnt.data(), count, frame == 1);
    ASSERT_TRUE(learner.TurnsColours());
    const size_t need = TFrameColours::BytesFor(count, learner.Colours());
    const struct {
        size_t bound;
        bool turnsColours;
    } cases[] = {{need, true}, {need - 1, false}, {TFrameColours::BytesFor(count, 0) - 1, false}};
    for (const auto& c : cases) {
        TFrameColours colours(TurnHuesSse2, WidestColourWrite(), c.bound);
        std::vector<uint8_t> turned, expected;
        int wrongFrames = 0;
        for (int frame = 1; frame <= 75 && wrongFrames < 3; ++frame) {
            const bool load = frame == 1 || frame == 72;  // and the same file again
            if (load) turned = expected = picture;
            colours.Turn(turned.data(), count, load);
            plain.TurnRow(expected.data(), int(count));
            wrongFrames += CountDifferences(turned, expected, "bound " + std::to_string(c.bound) + ", frame " +
                                                                  std::to_string(frame)) != 0;
            EXPECT_LE(colours.KeptBytes(), c.bound) << "frame " << frame;
        }
        EXPECT_EQ(colours.TurnsColours(), c.turnsColours) << "bound " << c.bound;
    }
}

// The limit on colours, from both sides: a picture with one colour for every
// eight pixels is turned colour by colour, one with a colour more pixel by
// pixel; every frame equals the plain pass's.
TEST(FastPassFrames, OneColourForEveryEightPixelsIsTheMostTurnedColourByColour) {
    SetExtendedPrecision();
    const PlainSteps& plain = PlainSteps::Get();
    constexpr size_t kCount = 640 * 480;
    for (const size_t colourCount : {kCount / 8, kCount / 8 + 1}) {
        std::vector<uint8_t> picture(kCount * 4);
        for (size_t pixel = 0; pixel < kCount; ++pixel) {
            const uint32_t colour = uint32_t(pixel % colourCount) * 0x9E3779u & 0xFFFFFF;  // distinct: odd factor
            std::memcpy(&picture[pixel * 4], &colour, 4);
        }
        TFrameColours colours(TurnHuesSse2);
        std::vector<uint8_t> turned = picture, expected = picture;
        int wrongFrames = 0;
        for (int frame = 1; frame <= 8 && wrongFrames < 3; ++frame) {
            colours.Turn(turned.data(), kCount, frame == 1);
            plain.TurnRow(expected.data(), int(kCount));
            wrongFrames += CountDifferences(turned, expected, std::to_string(colourCount) + " colours, frame " +
                                                                  std::to_string(frame)) != 0;
        }
        EXPECT_EQ(colours.TurnsColours(), colourCount == kCount / 8) << colourCount << " colours";
        EXPECT_EQ(colours.Colours(), colourCount == kCount / 8 ? colourCount : 0);
    }
}
