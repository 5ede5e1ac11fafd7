#include "Controls.h"

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (Parent) Parent->InvalidateArea(BoundsRect());
}

void TControl::Invalidate() {
    if (Parent && visible_) Parent->InvalidateArea(BoundsRect());
}

void TControl::ReadProperties(const LayoutObject& layout) {
    for (const auto& [name, value] : layout.properties) {
        if (name == "Left") left_ = int(value.integer);
        else if (name == "Top") top_ = int(value.integer);
        else if (name == "Width") width_ = int(value.integer);
        else if (name == "Height") height_ = int(value.integer);
        else if (name == "Visible") visible_ = value.text == "True";
    }
}

void TImage::SetWidth(int v) {
    if (!AutoSize || !picture_.Graphic()) TControl::SetWidth(v);
}

void TImage::SetHeight(int v) {
    if (!AutoSize || !picture_.Graphic()) TControl::SetHeight(v);
}

void TImage::PictureChanged() {
    if (AutoSize && picture_.Graphic())
        SetBounds(left_, top_, picture_.Width(), picture_.Height());
    Invalidate();
}

void TImage::ReadProperties(const LayoutObject& layout) {
    TControl::ReadProperties(layout);
    for (const auto& [name, value] : layout.properties) {
        if (name == "Stretch") Stretch = value.text == "True";
        else if (name == "AutoSize") AutoSize = value.text == "True";
        else if (name == "Picture") {
            auto png = std::make_unique<TPngImage>();
            png->LoadFromBytes(value.bytes);
            picture_.SetGraphic(std::move(png));
        }
    }
}

RECT TImage::PictureRect() const {
    if (Stretch) return BoundsRect();
    RECT r{left_, top_, left_ + picture_.Width(), top_ + picture_.Height()};
    RECT bounds = BoundsRect(), clipped;
    return ::IntersectRect(&clipped, &r, &bounds) ? clipped : RECT{0, 0, 0, 0};
}

bool TImage::OpaqueRect(RECT& rect) const {
    const TGraphic* graphic = picture_.Graphic();
    if (!graphic || graphic->Empty()) return false;
    rect = PictureRect();
    return !::IsRectEmpty(&rect);
}

void TImage::Paint(HDC dc) {
    const TGraphic* graphic = picture_.Graphic();
    if (!graphic || graphic->Empty()) return;
    const int w = graphic->Width(), h = graphic->Height();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (Stretch) {
        ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchDIBits(dc, left_, top_, width_, height_, 0, 0, w, h, graphic->Pixels(), &info,
                        DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    // Unstretched: one to one at the top-left corner, cut to the control.
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, left_, top_, left_ + width_, top_ + height_);
    ::StretchDIBits(dc, left_, top_, w, h, 0, 0, w, h, graphic->Pixels(), &info, DIB_RGB_COLORS, SRCCOPY);
    ::RestoreDC(dc, saved);
}

void TLabel::Paint(HDC) {}

bool TLabel::OpaqueRect(RECT&) const { return false; }
