// What the saver's window shows in a preview host: the preview picture at its
// natural size at the origin, and behind it the picture file stretched to
// 1920 x 1080. Painted through WM_PRINTCLIENT into a memory bitmap.
#include <gtest/gtest.h>
#include <windows.h>

#include "Forms.h"
#include "TestFiles.h"

namespace {
// The saver's own layout, with handlers that do nothing.
class TLayoutOnly : public TForm {
public:
    TLayoutOnly() : TForm(L"TForm6") {}
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;

protected:
    void Publish(TPublisher& p) override {
        p.Component("Image1", Image1);
        p.Component("Image2", Image2);
        for (const char* name : {"FormCreate", "FormActivate", "Label1MouseLeave", "Timer1Timer"})
            p.Event(name, [](TObject*) {});
        p.KeyEvent("FormKeyDown", [](TObject*, uint16_t&, TShiftState) {});
    }
};

// Red | green << 8 | blue << 16 of a 32-bit top-down pixel buffer.
uint32_t Rgb(const uint8_t* bgra, int width, int x, int y) {
    const uint8_t* p = bgra + (size_t(y) * width + x) * 4;
    return p[2] | (p[1] << 8) | (p[0] << 16);
}
}  // namespace

TEST(PreviewPaint, PreviewPictureOverTheStretchedFilePicture) {
    TLayoutOnly form;
    form.Create();
    auto file = std::make_unique<TBitmap>();
    file->LoadFromBytes(ReadBytes(kTestPictures + "good/rgb24.bmp"));  // 127 x 64
    TBitmap* picture = file.get();
    form.Image1->Picture()->SetGraphic(std::move(file));
    form.Image2->SetVisible(true);
    EXPECT_EQ(form.Image2->Width(), 152);
    EXPECT_EQ(form.Image2->Height(), 112);

    const int w = 400, h = 300;
    form.SetBounds(0, 0, w, h);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    SendMessageW(form.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const auto* shown = static_cast<const uint8_t*>(bits);

    TPicture preview;
    preview.LoadFromFile(L"resources/preview.png");
    const uint8_t* expected = preview.Graphic()->Pixels();
    for (auto [x, y] : {std::pair{0, 0}, {75, 55}, {151, 111}, {10, 100}})
        EXPECT_EQ(Rgb(shown, w, x, y), Rgb(expected, 152, x, y)) << x << "," << y;
    // Beyond the preview: the file's picture, 127 x 64 stretched to 1920 x 1080.
    for (auto [x, y] : {std::pair{300, 50}, {200, 250}, {399, 299}}) {
        int sx = x * 127 / 1920, sy = y * 64 / 1080;
        EXPECT_EQ(Rgb(shown, w, x, y), Rgb(picture->Pixels(), 127, sx, sy)) << x << "," << y;
    }
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}
