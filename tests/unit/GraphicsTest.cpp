#include "Graphics.h"

#include <gtest/gtest.h>

#include "Exceptions.h"
#include "TestFiles.h"

namespace {
uint32_t PixelAt(TBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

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
    const uint32_t topLeft = PixelAt(bitmap, 0, 0), inner = PixelAt(bitmap, 100, 50);
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetWidth(200);
    bitmap.SetHeight(80);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), topLeft);
    EXPECT_EQ(PixelAt(bitmap, 100, 50), inner);
    EXPECT_EQ(PixelAt(bitmap, 150, 10), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(bitmap, 10, 70), 0xFFFFFFu);
    bitmap.SetWidth(50);  // cut
    EXPECT_EQ(bitmap.Width(), 50);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), topLeft);
}

TEST(Bitmap, EmptyBitmapBecomesWhite) {
    TBitmap bitmap;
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
    EXPECT_THROW(bitmap.SetSize(100000, 100000), EOutOfMemory);
    EXPECT_EQ(bitmap.Width(), 4);  // unchanged
    EXPECT_EQ(bitmap.Height(), 4);
}

TEST(Bitmap, RecordsTheDepthItWasLoadedWith) {
    struct Case { const char* file; TPixelFormat format; };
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
    EXPECT_EQ(MessageOf(std::vector<uint8_t>(60, 'Z')), L"Bitmap ist ung\u00fcltig");
    EXPECT_EQ(MessageOf(ReadBytes(kTestPictures + "bad/reallybig.bmp")), L"Zu wenig Arbeitsspeicher");
    // A valid header of 30000 x 30000 at 24 bits: refused before anything is allocated.
    std::vector<uint8_t> huge(good.begin(), good.begin() + 54);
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
