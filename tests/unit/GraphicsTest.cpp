/*
 * Checks how bitmaps and pictures load, resize, fail and reuse their pixel memory. In the resize
 * and reload tests the expected pixels come from a separate model: SizedCopy crops known pixels or
 * pads them with white, and the result is compared with what PixelsOf copies out of the bitmap
 * under test. The reload tests go through LoadAndSize and then Turn, which changes every byte, so
 * leftovers of the previous picture cannot pass for freshly loaded ones. Several files are named
 * by relative paths, so the tests need a working directory in which tests/data and resources
 * resolve.
 */
#include "Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Exceptions.h"
#include "KeptMemory.h"
#include "TestFiles.h"

namespace {
// Assumes four bytes per pixel and leaves the fourth out, so white reads as 0xFFFFFF whatever that
// byte holds. The first byte lands in the low bits: 1, 2, 3 in memory give 0x030201.
uint32_t PixelAt(TBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

// Empty text stands for a load that raised nothing. An exception of a type outside Exception is
// not caught here and fails the calling test.
std::wstring MessageOf(const std::vector<uint8_t>& bytes) {
    TBitmap bitmap;
    try {
        bitmap.LoadFromBytes(bytes);
    } catch (const Exception& e) {
        return e.Message();
    }
    return L"";
}
}  // namespace

TEST(Bitmap, ResizingKeepsTheTopLeftAndFillsNewAreaWhite) {
    TBitmap bitmap;
    bitmap.LoadFromBytes(ReadBytes(kTestPictures + "good/rgb24.bmp"));  // 127 x 64
    ASSERT_EQ(bitmap.Width(), 127);
    // Read before the change to pf32bit, so even a 24-bit file must already lie in memory at four
    // bytes per pixel.
    const uint32_t topLeft = PixelAt(bitmap, 0, 0), inner = PixelAt(bitmap, 100, 50);
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetWidth(200);
    bitmap.SetHeight(80);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), topLeft);
    // Shows that the rows moved with the new width: this pixel has index 50 * 127 + 100 = 6450 at
    // first and 50 * 200 + 100 = 10100 after the widening.
    EXPECT_EQ(PixelAt(bitmap, 100, 50), inner);
    // Column 150 lies right of the old 127 columns, and row 70 below lies under the old 64 rows,
    // so each growth is checked by a pixel of its own.
    EXPECT_EQ(PixelAt(bitmap, 150, 10), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(bitmap, 10, 70), 0xFFFFFFu);
    bitmap.SetWidth(50);  // cut
    EXPECT_EQ(bitmap.Width(), 50);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), topLeft);
}

TEST(Bitmap, EmptyBitmapBecomesWhite) {
    TBitmap bitmap;
    // No bytes at all count as an empty picture, not as a failed load; a cut header, by contrast,
    // raises a read error.
    bitmap.LoadFromBytes({});
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetWidth(1920);
    bitmap.SetHeight(1080);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(bitmap, 1919, 1079), 0xFFFFFFu);
}

TEST(Bitmap, ASizeNoProcessCanHoldIsRefused) {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    // The pixels would need 40,000,000,000 bytes. Taken in 32 bits that product wraps to
    // 1,345,294,336, which could look like a size worth trying, so the check has to use a wider
    // type.
    EXPECT_THROW(bitmap.SetSize(100000, 100000), EOutOfMemory);
    EXPECT_EQ(bitmap.Width(), 4);  // unchanged
    EXPECT_EQ(bitmap.Height(), 4);
}

TEST(Bitmap, RecordsTheDepthItWasLoadedWith) {
    struct Case { const char* file; TPixelFormat format; };
    // The format tells the depth of the file, not of the pixels in memory. A 16-bit file with five
    // bits per channel is pf15bit; only the 5-6-5 layout gives pf16bit.
    const Case cases[] = {{"pal1.bmp", pf1bit}, {"pal4.bmp", pf4bit}, {"pal8.bmp", pf8bit},
                          {"rgb16.bmp", pf15bit}, {"rgb16-565.bmp", pf16bit},
                          {"rgb24.bmp", pf24bit}, {"rgb32.bmp", pf32bit}};
    for (const Case& c : cases) {
        TBitmap bitmap;
        bitmap.LoadFromBytes(ReadBytes(kTestPictures + "good/" + c.file));
        EXPECT_EQ(bitmap.PixelFormat(), c.format) << c.file;
    }
}

TEST(Bitmap, FailuresCarryThePlatformMessages) {
    std::vector<uint8_t> good = ReadBytes(kTestPictures + "good/rgb24.bmp");
    EXPECT_EQ(MessageOf({}), L"");
    EXPECT_EQ(MessageOf({'B', 'M', 0}), L"Stream-Lesefehler");
    EXPECT_EQ(MessageOf(std::vector<uint8_t>(good.begin(), good.end() - 10)), L"Stream-Lesefehler");
    // Sixty bytes are longer than the 54 bytes of file and info header, so this input is refused
    // for its content and not for its length.
    EXPECT_EQ(MessageOf(std::vector<uint8_t>(60, 'Z')), L"Bitmap ist ung\u00fcltig");
    EXPECT_EQ(MessageOf(ReadBytes(kTestPictures + "bad/reallybig.bmp")), L"Zu wenig Arbeitsspeicher");
    // A valid header of 30000 x 30000 at 24 bits: refused before anything is allocated.
    std::vector<uint8_t> huge(good.begin(), good.begin() + 54);
    // Writes 30000 = 0x7530 in little-endian order as width (offset 18) and height (offset 22):
    // 0x30, 0x75, 0, 0. No pixel bytes follow the header, so a reader that went for the pixels
    // before checking the size would report a read error instead.
    for (int k = 0; k < 4; ++k) huge[18 + k] = huge[22 + k] = uint8_t(30000 >> (8 * k));
    EXPECT_EQ(MessageOf(huge), L"Zu wenig Arbeitsspeicher");
}

TEST(Picture, FailedLoadKeepsTheCurrentPicture) {
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    picture.LoadFromFile(L"tests/data/bmp/good/pal8.bmp");
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(changes, 1);
    TGraphic* loaded = picture.Graphic();
    EXPECT_THROW(picture.LoadFromFile(L"tests/data/bmp/bad/shortfile.bmp"), EReadError);
    EXPECT_THROW(picture.LoadFromFile(L"no such file.bmp"), EFOpenError);
    // Both failures, one inside the file and one on opening it, must leave the very same object in
    // place and raise no change event.
    EXPECT_EQ(picture.Graphic(), loaded);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picture.Bitmap(), loaded);
}

TEST(Picture, ChoosesTheReaderByExtension) {
    TPicture picture;
    picture.LoadFromFile(L"resources/preview.png");
    EXPECT_NE(dynamic_cast<TPngImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 152);
    EXPECT_EQ(picture.Height(), 112);
    // A picture that is not a bitmap gives way to an empty one when a bitmap is asked for.
    TBitmap* bitmap = picture.Bitmap();
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_THROW(picture.LoadFromFile(L"resources/Velorin.ico"), EInvalidGraphic);
}

namespace {
// What TBitmap::SetSize must give: the top-left of `from` kept, white around it.
std::vector<uint8_t> SizedCopy(const std::vector<uint8_t>& from, int fromWidth, int fromHeight, int width,
                               int height) {
    // Starts white in all four bytes, so whatever the loops skip stays 0xFF. The cast comes first
    // so that the product is not taken in int.
    std::vector<uint8_t> sized(size_t(width) * height * 4, 0xFF);
    // The smaller extent on each axis serves both cutting and growing: 40 x 30 to 20 x 48 copies
    // 20 x 30 pixels. Source and target rows have their own lengths, here 160 and 80 bytes.
    for (int y = 0; y < std::min(height, fromHeight); ++y)
        for (int x = 0; x < std::min(width, fromWidth); ++x)
            for (int k = 0; k < 4; ++k)
                sized[(size_t(y) * width + x) * 4 + k] = from[(size_t(y) * fromWidth + x) * 4 + k];
    return sized;
}

std::vector<uint8_t> PixelsOf(TBitmap& bitmap) {
    // Reads all rows in one run from the first, which relies on their lying top-down without gaps.
    // A 0 x 0 bitmap gives an empty vector.
    const uint8_t* p = bitmap.ScanLine(0);
    return std::vector<uint8_t>(p, p + size_t(bitmap.Width()) * bitmap.Height() * 4);
}

// The frame loop's working picture: `fileName` loaded, sized to 200 x 100.
TBitmap* LoadAndSize(TPicture& picture, const std::wstring& fileName) {
    picture.LoadFromFile(fileName);
    TBitmap* bitmap = picture.Bitmap();
    bitmap->SetPixelFormat(pf32bit);
    // Width and height change one after the other, so a 127 x 64 picture passes through 200 x 64,
    // and the pixels must survive both steps.
    bitmap->SetWidth(200);
    bitmap->SetHeight(100);
    return bitmap;
}

// Every pixel changed, as a frame turns them.
void Turn(TBitmap& bitmap) {
    uint8_t* p = bitmap.ScanLine(0);
    // No byte keeps its value: p * 3 + 1 equals p modulo 256 only if 2p + 1 is a multiple of 256,
    // and 2p + 1 is odd. White, 255, becomes 254.
    for (size_t i = 0; i < size_t(bitmap.Width()) * bitmap.Height() * 4; ++i) p[i] = uint8_t(p[i] * 3 + 1);
}
}  // namespace

TEST(Bitmap, ResizingWithinItsMemoryMovesTheRows) {
    struct Case { int width, height; bool sameMemory; };
    // The memory holds 64 * 48 * 4 = 12,288 bytes, so only 100 x 100 with its 40,000 needs more.
    // Widening in place needs care with the order: at 64 columns row 1 goes to bytes 256 to 415,
    // over the old row 2 at 320, so the last row has to move first.
    const Case cases[] = {{64, 30, true}, {20, 30, true}, {40, 48, true}, {40, 10, true}, {64, 10, true},
                          {20, 48, true}, {1, 1, true},   {0, 0, true},   {41, 31, true}, {100, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TBitmap bitmap;
        bitmap.SetSize(64, 48);  // memory for 64 x 48, which the rest reuse
        bitmap.SetSize(40, 30);
        uint8_t* memory = bitmap.ScanLine(0);
        // A row is 160 bytes, so i / 160 adds the row number. Without it the rows would repeat
        // every eight, as 8 * 160 * 13 is a multiple of 256, and a row moved to the wrong place
        // could go unnoticed.
        for (size_t i = 0; i < 40 * 30 * 4; ++i) memory[i] = uint8_t(i * 13 + i / 160);
        const std::vector<uint8_t> before = PixelsOf(bitmap);
        bitmap.SetSize(c.width, c.height);
        ASSERT_EQ(bitmap.Width(), c.width);
        ASSERT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(PixelsOf(bitmap), SizedCopy(before, 40, 30, c.width, c.height));
        // A 0 x 0 bitmap has no first row whose address could be compared.
        if (c.width > 0) {
            EXPECT_EQ(bitmap.ScanLine(0) == memory, c.sameMemory);
        }
    }
}

TEST(Bitmap, KeepsNoMoreMemoryThanTheBoundBeyondItsPixels) {
    const std::vector<uint8_t> small = ReadBytes(kTestPictures + "good/rgb24.bmp");  // 127 x 64
    const size_t smallBytes = 127 * 64 * 4;
    struct Case { int width, height; bool kept; };
    // 131,199 x 64 pixels leave exactly kMostSpareBytes unused beside the 127 x 64, one pixel wider more.
    static_assert((size_t(131199) - 127) * 64 * 4 == kMostSpareBytes, "the cases' sizes follow the bound");
    const Case cases[] = {{131199, 64, true}, {131200, 64, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TBitmap bitmap;
        bitmap.SetSize(c.width, c.height);
        // The larger case exceeds the bound by one column, 64 * 4 = 256 bytes, and then the memory
        // must shrink to exactly what the small picture needs.
        const size_t large = bitmap.KeptBytes();
        bitmap.LoadFromBytes(small);
        EXPECT_EQ(bitmap.Width(), 127);
        if (c.kept)
            EXPECT_EQ(bitmap.KeptBytes(), large);
        else
            EXPECT_EQ(bitmap.KeptBytes(), smallBytes);
        EXPECT_LE(bitmap.KeptBytes(), smallBytes + kMostSpareBytes);
    }
}

TEST(Picture, LoadingAgainTakesNoNewMemoryAndShowsTheFileAsItIsNow) {
    // Each file after the one before it, as a file changed under the running
    // saver; the same file twice as it stays. Each fits the memory of the first,
    // the largest file.
    const char* const files[] = {"good/rgb32.bmp", "good/rgb32.bmp",    "good/rgb24.bmp", "good/pal8.bmp",
                                 "good/pal4rle.bmp", "good/pal8w124.bmp", "good/rgb16.bmp", "good/rgb24.bmp"};
    TempFile file;
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    const uint8_t* memory = nullptr;
    size_t kept = 0;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(kTestPictures + name);
        // The name stays the same while the content changes, so a result remembered by file name
        // would show up as wrong pixels.
        file.Write(bytes);
        const int changesBefore = changes;
        TBitmap* bitmap = LoadAndSize(picture, file.Name());
        EXPECT_EQ(changes, changesBefore + 1);
        TBitmap expected;  // loaded afresh
        expected.LoadFromBytes(bytes);
        const int width = expected.Width(), height = expected.Height();
        EXPECT_EQ(PixelsOf(*bitmap), SizedCopy(PixelsOf(expected), width, height, 200, 100));
        // The first pass has nothing to compare with and only records the address and the size.
        if (memory) {
            EXPECT_EQ(bitmap->ScanLine(0), memory) << "the pixels took new memory";
            EXPECT_EQ(picture.KeptBytes(), kept);
        }
        memory = bitmap->ScanLine(0);
        kept = picture.KeptBytes();
        // Leaves changed bytes in the memory that the next load reuses, so a byte the reader
        // forgets to write fails the next comparison.
        Turn(*bitmap);
    }
    // An emptied file: white, still in the same memory.
    file.Write({});
    TBitmap* bitmap = LoadAndSize(picture, file.Name());
    EXPECT_EQ(PixelsOf(*bitmap), std::vector<uint8_t>(200 * 100 * 4, 0xFF));
    EXPECT_EQ(bitmap->ScanLine(0), memory);
}

TEST(Picture, FailedReloadLeavesThePixelsAsTheyWere) {
    const std::vector<uint8_t> rle = ReadBytes(kTestPictures + "good/pal8rle.bmp");
    struct Case { const char* what; std::vector<uint8_t> bytes; const wchar_t* expected; };
    // A null expected text marks the case in which the file is removed. The cut RLE file still has
    // its whole header, so its failure comes only with the pixel data, when a reader working
    // straight in the shown pixels would already have spoilt them.
    const Case cases[] = {
        {"cut short", ReadBytes(kTestPictures + "bad/shortfile.bmp"), L"Stream-Lesefehler"},
        {"RLE cut short", std::vector<uint8_t>(rle.begin(), rle.end() - 40), L"Stream-Lesefehler"},
        {"garbage", std::vector<uint8_t>(60, 'Z'), L"Bitmap ist ung\u00fcltig"},
        {"too large", ReadBytes(kTestPictures + "bad/reallybig.bmp"), L"Zu wenig Arbeitsspeicher"},
        {"gone", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file;
        file.Write(ReadBytes(kTestPictures + "good/rgb24.bmp"));
        TPicture picture;
        int changes = 0;
        picture.OnChange = [&] { ++changes; };
        TBitmap* bitmap = LoadAndSize(picture, file.Name());
        Turn(*bitmap);
        const std::vector<uint8_t> shown = PixelsOf(*bitmap);
        if (c.expected)
            file.Write(c.bytes);
        else
            file.Remove();
        // EFOpenError is itself an Exception, so its handler has to come first or the general one
        // would take the missing file too.
        try {
            picture.LoadFromFile(file.Name());
            ADD_FAILURE() << "no failure";
        } catch (const EFOpenError&) {
            EXPECT_EQ(c.expected, nullptr);
        } catch (const Exception& e) {
            ASSERT_NE(c.expected, nullptr);
            EXPECT_EQ(e.Message(), c.expected);
        }
        EXPECT_EQ(picture.Graphic(), bitmap);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(bitmap->Width(), 200);
        // The pixels to be kept are the turned ones, not those of the file, so quietly loading the
        // old picture again would fail here.
        EXPECT_EQ(PixelsOf(*bitmap), shown);
    }
}
