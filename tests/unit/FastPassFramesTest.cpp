// Every fast pass the processor has, run the way the frame loop runs it: whole
// pictures frame after frame, reloaded every 71st frame, with the pass's state
// (the SSE4.1 pass's table) kept throughout; and every colour met again in the
// same row and block. Each frame must equal the plain pass's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BmpReader.h"
#include "ColourWrite.h"
#include "FrameColours.h"
#include "FpuControl.h"
#include "GatherWrites.h"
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
    if (turned == expected) return 0;  // most frames: one comparison of the whole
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

// How many colours (red, green, blue) a picture has.
size_t CountColours(const std::vector<uint8_t>& pixels) {
    std::vector<bool> seen(size_t(1) << 24);
    size_t colours = 0;
    for (size_t pixel = 0; pixel < pixels.size() / 4; ++pixel) {
        const uint32_t colour = uint32_t(pixels[pixel * 4]) | uint32_t(pixels[pixel * 4 + 1]) << 8 |
                                uint32_t(pixels[pixel * 4 + 2]) << 16;
        colours += !seen[colour];
        seen[colour] = true;
    }
    return colours;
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
// every way of writing the pixels, through a run of loads that takes each
// path: a picture learnt over several frames and then turned colour by colour,
// the same file loaded again (while learning and after), a changed file (while
// learning and after, and changed only in its first or its last pixel, or in
// its last rows), one with many colours on either side of each pass's limit,
// one of another size (also when the caller does not say so), alpha of 255, a
// picture in a white frame (two alphas), three alphas, and five (too many).
// Sizes and pixel counts are odd, so that no write ends on a whole vector. One
// object throughout, as in the frame loop; each frame equals the plain pass's,
// alpha included.
TEST(FastPassFrames, WholeFramesTurnedColourByColourEqualThePlainPass) {
    SetExtendedPrecision();
    constexpr int kWidth = 643, kHeight = 481;  // two frames of marking, two of numbering
    static_assert(size_t(kWidth) * kHeight > TFrameColours::kLearntAFrame);
    static_assert(size_t(kWidth) * kHeight % 2 == 1);
    const PlainSteps& plain = PlainSteps::Get();
    const std::vector<uint8_t> bundled = Corner(BundledPicture(), kWidth, kHeight);
    const std::vector<uint8_t> photo = Corner(PhotoLike(), kWidth, kHeight);
    const std::vector<uint8_t> random = Corner(RandomColours(), kWidth, kHeight);
    std::vector<uint8_t> posterised = photo;  // a few hundred colours
    for (size_t byte = 0; byte < posterised.size(); ++byte) posterised[byte] &= 0xE0;
    std::vector<uint8_t> threeAlphas = bundled, fiveAlphas = bundled, opaque = posterised;
    for (size_t pixel = 0; pixel < threeAlphas.size() / 4; ++pixel) threeAlphas[pixel * 4 + 3] = uint8_t(pixel % 3);
    for (size_t pixel = 0; pixel < fiveAlphas.size() / 4; ++pixel) fiveAlphas[pixel * 4 + 3] = uint8_t(pixel % 5 * 60);
    for (size_t pixel = 0; pixel < opaque.size() / 4; ++pixel) opaque[pixel * 4 + 3] = 255;
    std::vector<uint8_t> lastChanged = bundled, firstChanged = bundled;
    lastChanged[lastChanged.size() - 2] ^= 0x40;  // the last pixel's red
    std::vector<uint8_t> lastRowsChanged = bundled;  // the photo's last three rows in place of the picture's
    std::copy(photo.end() - 3 * kWidth * 4, photo.end(), lastRowsChanged.end() - 3 * kWidth * 4);
    firstChanged[0] ^= 0x40;
    // As the frame loop holds a smaller picture: its pixels with alpha 0, white with 255 around them.
    std::vector<uint8_t> framed(bundled.size(), 0xFF);
    for (int y = 0; y < 301; ++y)
        for (int x = 0; x < 211; ++x) {
            uint8_t* pixel = &framed[(size_t(y) * kWidth + x) * 4];
            std::memcpy(pixel, &bundled[(size_t(y) * kWidth + x) * 4], 3);
            pixel[3] = 0;
        }
    const std::vector<uint8_t> small = Corner(BundledPicture(), 201, 99);
    // How a load is turned once learnt: pixel by pixel, colour by colour, or as
    // the pass's limit on colours has it.
    enum End { kPixels, kColours, kByLimit };
    const struct {
        const char* name;
        const std::vector<uint8_t>& pixels;
        int frames;
        End end;
        bool said = true;  // the first frame is said to be loaded
    } loads[] = {
        {"bundled", bundled, 1, kPixels},             // marking
        {"bundled again", bundled, 2, kPixels},      // loaded again while marking, then numbering
        {"bundled again", bundled, 71, kColours},      // loaded again while numbering
        {"bundled again", bundled, 71, kColours},      // loaded again, its colours as loaded
        {"bundled, its last pixel changed", lastChanged, 71, kColours},  // learnt afresh
        {"bundled, its first pixel changed", firstChanged, 71, kColours},
        {"bundled, its last rows changed", lastRowsChanged, 71, kColours},
        {"photo", photo, 1, kPixels},                // changed while marking
        {"posterised photo", posterised, 2, kPixels},  // changed while marking, then numbering
        {"bundled", bundled, 71, kColours},            // changed while numbering
        {"posterised photo", posterised, 71, kColours},  // changed after learning
        {"photo", photo, 71, kByLimit},              // many colours: by the limit
        {"random colours", random, 71, kByLimit},
        {"random colours again", random, 5, kPixels},
        {"alpha 255", opaque, 71, kColours},
        {"in a white frame", framed, 71, kColours},
        {"three alphas", threeAlphas, 71, kColours},
        {"five alphas", fiveAlphas, 71, kPixels},  // every pixel
        {"smaller", small, 71, kColours},
        {"bundled, larger, not said to be loaded", bundled, 71, kColours, false},
    };
    using Write = TFrameColours::Write;
    std::vector<std::tuple<std::string, Write, ColourWrite, RunWrite>> writes = {
        {"the cheapest write", Write::Cheapest, WriteColoursPlain, WidestRunWrite()},
        {"runs", Write::Runs, WriteColoursPlain, WriteColourRuns},
        {"16-bit numbers", Write::Numbers16, WriteColoursPlain, WriteColourRuns},
        {"32-bit numbers", Write::Numbers32, WriteColoursPlain, WriteColourRuns}};
    if (__builtin_cpu_supports("avx2")) {
        writes.push_back({"32-bit numbers, AVX2", Write::Numbers32, WriteColoursAvx2, WriteColourRuns});
        writes.push_back({"runs, AVX2", Write::Runs, WriteColoursPlain, WriteColourRunsAvx2});
    }
    // Every pass with every write, each an object of its own that takes the loads
    // in order, side by side: the plain pass turns each frame once for them all.
    struct Run {
        std::string name;
        const HueStepVariant& variant;
        TFrameColours colours;
        std::vector<uint8_t> turned;
        int wrongFrames = 0;
    };
    std::vector<std::unique_ptr<Run>> runs;
    const std::vector<HueStepVariant> variants = AvailablePasses();
    for (const HueStepVariant& variant : variants)
        for (const auto& [writeName, write, write32, writeRuns] : writes)
            runs.push_back(std::unique_ptr<Run>(new Run{std::string(variant.name) + ", " + writeName, variant,
                                                        TFrameColours(variant.pass, variant.pixelsAColour, write,
                                                                      write32, writeRuns),
                                                        {}}));
    std::vector<uint8_t> expected;
    for (size_t load = 0; load < std::size(loads); ++load) {
        std::vector<Run*> loading;  // those with fewer than three wrong frames so far
        for (const auto& run : runs)
            if (run->wrongFrames < 3) loading.push_back(run.get());
        if (loading.empty()) break;
        expected = loads[load].pixels;
        for (Run* run : loading) run->turned = loads[load].pixels;
        const size_t count = expected.size() / 4;
        for (int frame = 1; frame <= loads[load].frames; ++frame) {
            plain.TurnRow(expected.data(), int(count));
            for (Run* run : loading) {
                if (run->wrongFrames >= 3) continue;
                run->colours.Turn(run->turned.data(), count, frame == 1 && loads[load].said);
                EXPECT_LE(run->colours.KeptBytes(), TFrameColours::kMostBytes);
                run->wrongFrames += CountDifferences(run->turned, expected,
                                                     run->name + ", load " + std::to_string(load) + " (" +
                                                         loads[load].name + "), frame " + std::to_string(frame)) != 0;
            }
        }
        const End end = loads[load].end;
        for (Run* run : loading) {
            const bool colourByColour = end == kByLimit
                                            ? CountColours(loads[load].pixels) <= count / run->variant.pixelsAColour
                                            : end == kColours;
            EXPECT_EQ(run->colours.TurnsColours(), colourByColour) << run->name << ", load " << load;
        }
    }
}

// Each way of writing, on counts around every vector width and fill (0 to 72 pixels)
// and a few large odd ones, with runs around each store's width: every pixel
// written from its entry, none past the end.
TEST(FastPassFrames, EachColourWriteWritesEveryPixelAndNoneBeyond) {
    constexpr uint32_t kEnd = 0xDEADBEEF;
    std::vector<uint32_t> colours(300);
    for (size_t entry = 0; entry < colours.size(); ++entry) colours[entry] = uint32_t(entry) * 0x01010101u + 7;
    std::vector<size_t> counts;
    for (size_t count = 0; count <= 72; ++count) counts.push_back(count);
    for (size_t count : {1023, 4097, 65537}) counts.push_back(count);
    const bool avx2 = __builtin_cpu_supports("avx2");
    for (size_t count : counts) {
        // Stretches of one entry shorter and longer than each store, each fill
        // (16 pixels) and a few fills, made into runs as a frame makes them.
        constexpr uint32_t kLengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 1, 1, 40, 63, 65};
        std::vector<uint32_t> index, expected;
        for (uint32_t stretch = 0; index.size() < count; ++stretch) {
            const uint32_t entry = stretch % uint32_t(colours.size());
            const uint32_t length = std::min(kLengths[stretch % std::size(kLengths)], uint32_t(count - index.size()));
            index.insert(index.end(), length, entry);
            expected.insert(expected.end(), length, colours[entry]);
        }
        const std::vector<ColourRun> runs = ColourRunsOf(index.data(), count);
        const std::vector<uint16_t> index16(index.begin(), index.end());
        const struct {
            const char* name;
            bool available;
            std::function<void(uint32_t*)> write;
        } writes[] = {
            {"32-bit plain", true, [&](uint32_t* out) { WriteColoursPlain(index.data(), colours.data(), out, count); }},
            {"32-bit AVX2", avx2, [&](uint32_t* out) { WriteColoursAvx2(index.data(), colours.data(), out, count); }},
            {"16-bit plain", true,
             [&](uint32_t* out) { WriteColours16Plain(index16.data(), colours.data(), out, count); }},
            {"16-bit AVX2", avx2,
             [&](uint32_t* out) { WriteColours16Avx2(index16.data(), colours.data(), out, count); }},
            {"runs", true,
             [&](uint32_t* out) { WriteColourRuns(runs.data(), runs.size(), colours.data(), out, count); }},
            {"runs AVX2", avx2,
             [&](uint32_t* out) { WriteColourRunsAvx2(runs.data(), runs.size(), colours.data(), out, count); }},
        };
        for (const auto& write : writes) {
            if (!write.available) continue;
            std::vector<uint32_t> out(count + 16, kEnd);
            write.write(out.data());
            EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + count), expected)
                << write.name << ", " << count << " pixels";
            EXPECT_EQ(std::vector<uint32_t>(out.begin() + count, out.end()), std::vector<uint32_t>(16, kEnd))
                << write.name << " wrote past " << count << " pixels";
        }
    }
}

// The shape of the write each picture gets: runs for flat areas, 16-bit numbers
// for up to 65,536 entries, else 32-bit ones; a way asked for where the picture
// allows it.
TEST(FastPassFrames, EachPictureIsWrittenInTheShapeThatSuitsIt) {
    SetExtendedPrecision();
    using Write = TFrameColours::Write;
    constexpr size_t kCount = 300001;
    std::vector<uint8_t> flat(kCount * 4), speckled(kCount * 4), manyColours(kCount * 4);
    for (size_t pixel = 0; pixel < kCount; ++pixel) {
        const uint32_t flatColour = uint32_t(pixel / 5 % 1000) * 0x9E3779u & 0xFFFFFF;  // runs of 5
        const uint32_t speckledColour = uint32_t(pixel % 1000) * 0x9E3779u & 0xFFFFFF;
        const uint32_t manyColour = uint32_t(pixel % 30000) * 0x9E3779u & 0xFFFFFF;
        std::memcpy(&flat[pixel * 4], &flatColour, 4);
        std::memcpy(&speckled[pixel * 4], &speckledColour, 4);
        std::memcpy(&manyColours[pixel * 4], &manyColour, 4);
    }
    std::vector<uint8_t> manyEntries = manyColours;  // 30,000 colours with each of three alphas
    for (size_t pixel = 0; pixel < kCount; ++pixel) manyEntries[pixel * 4 + 3] = uint8_t(pixel / 30000 % 3);
    const struct {
        const char* name;
        const std::vector<uint8_t>& pixels;
        Write asked, written;
    } cases[] = {
        {"runs of five", flat, Write::Cheapest, Write::Runs},
        {"runs of one", speckled, Write::Cheapest, Write::Numbers16},
        {"runs of one, runs asked for", speckled, Write::Runs, Write::Numbers16},
        {"30,000 colours", manyColours, Write::Cheapest, Write::Numbers16},
        {"90,000 entries", manyEntries, Write::Cheapest, Write::Numbers32},
        {"90,000 entries, 16 bits asked for", manyEntries, Write::Numbers16, Write::Numbers32},
        {"runs of five, 32 bits asked for", flat, Write::Numbers32, Write::Numbers32},
    };
    const PlainSteps& plain = PlainSteps::Get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFrameColours colours(TurnHuesSse2, TFrameColours::kPixelsAColour, c.asked);
        std::vector<uint8_t> turned = c.pixels, expected = c.pixels;
        int wrongFrames = 0;
        for (int frame = 1; frame <= 8 && wrongFrames < 3; ++frame) {
            colours.Turn(turned.data(), kCount, frame == 1);
            plain.TurnRow(expected.data(), int(kCount));
            wrongFrames += CountDifferences(turned, expected, "frame " + std::to_string(frame)) != 0;
        }
        ASSERT_TRUE(colours.TurnsColours());
        EXPECT_EQ(colours.Written(), c.written);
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
    const size_t need = TFrameColours::BytesFor(count, learner.Colours(), learner.Alphas());
    const struct {
        size_t bound;
        bool turnsColours;
    } cases[] = {{need, true}, {need - 1, false}, {TFrameColours::BytesFor(count, 0) - 1, false}};
    for (const auto& c : cases) {
        TFrameColours colours(TurnHuesSse2, TFrameColours::kPixelsAColour, TFrameColours::Write::Cheapest,
                              WriteColoursPlain, WidestRunWrite(),
                              c.bound);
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

// Each pass's limit on colours, from both sides: a picture with one colour for
// every `pixelsAColour` pixels is turned colour by colour, one with a colour
// more pixel by pixel; the same for the limit a pass of unknown cost is given.
// Odd pixel counts, so that no write ends on a whole vector; every frame
// equals the plain pass's.
TEST(FastPassFrames, EachPassTurnsColourByColourUpToItsLimitOnColours) {
    SetExtendedPrecision();
    const PlainSteps& plain = PlainSteps::Get();
    constexpr size_t kCount = 641 * 479;
    std::vector<std::pair<std::string, HueStepVariant>> passes;
    for (const HueStepVariant& variant : AvailablePasses()) passes.emplace_back(variant.name, variant);
    HueStepVariant unknown = HueStepVariants()[0];
    unknown.pixelsAColour = TFrameColours::kPixelsAColour;
    passes.emplace_back("SSE2 with the limit of a pass of unknown cost", unknown);
    for (const auto& [name, variant] : passes) {
        const size_t limit = kCount / variant.pixelsAColour;
        for (const size_t colourCount : {limit, limit + 1}) {
            std::vector<uint8_t> picture(kCount * 4);
            for (size_t pixel = 0; pixel < kCount; ++pixel) {
                const uint32_t colour = uint32_t(pixel % colourCount) * 0x9E3779u & 0xFFFFFF;  // distinct: odd factor
                std::memcpy(&picture[pixel * 4], &colour, 4);
            }
            TFrameColours colours(variant.pass, variant.pixelsAColour);
            std::vector<uint8_t> turned = picture, expected = picture;
            int wrongFrames = 0;
            for (int frame = 1; frame <= 8 && wrongFrames < 3; ++frame) {
                colours.Turn(turned.data(), kCount, frame == 1);
                plain.TurnRow(expected.data(), int(kCount));
                wrongFrames += CountDifferences(turned, expected, name + ", " + std::to_string(colourCount) +
                                                                      " colours, frame " + std::to_string(frame)) != 0;
            }
            EXPECT_EQ(colours.TurnsColours(), colourCount == limit) << name << ", " << colourCount << " colours";
            EXPECT_EQ(colours.Colours(), colourCount == limit ? colourCount : 0) << name;
        }
    }
}

// No pixels at all, as an empty picture gives: every call turns nothing and
// learns nothing, loaded or not, and a picture after them is learnt as usual.
TEST(FastPassFrames, NoPixelsTurnNothingAndLearnNothing) {
    SetExtendedPrecision();
    const PlainSteps& plain = PlainSteps::Get();
    TFrameColours colours(TurnHuesSse2);
    std::vector<uint8_t> none;
    for (const bool loaded : {true, true, false, true}) {
        colours.Turn(none.data(), 0, loaded);
        EXPECT_FALSE(colours.TurnsColours());
        EXPECT_EQ(colours.Colours(), 0u);
    }
    const std::vector<uint8_t> picture = Corner(BundledPicture(), 211, 101);
    std::vector<uint8_t> turned = picture, expected = picture;
    for (int frame = 1; frame <= 4; ++frame) {
        colours.Turn(turned.data(), turned.size() / 4, frame == 1);
        plain.TurnRow(expected.data(), int(expected.size() / 4));
        EXPECT_EQ(CountDifferences(turned, expected, "frame " + std::to_string(frame)), 0);
    }
    EXPECT_TRUE(colours.TurnsColours());
}
