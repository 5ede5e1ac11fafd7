// Controls that live inside a form and are drawn by it: images and labels.
// They have no window of their own; the form hit-tests and paints them.
#pragma once

#include <windows.h>

#include "Classes.h"
#include "Graphics.h"
#include "Layout.h"

// What a control needs of the form it lives in, so that controls know their
// parent without knowing forms.
class TControlParent {
public:
    // Marks `area` of the parent's client area for repainting.
    virtual void InvalidateArea(const RECT& area) = 0;

protected:
    ~TControlParent() = default;
};

class TControl : public TComponent {
public:
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    virtual void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    virtual void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // Marks the control's area of the form for repainting.
    void Invalidate();

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    virtual void Paint(HDC dc) = 0;
    // The part of the form this control paints over completely, if any.
    virtual bool OpaqueRect(RECT& rect) const = 0;
    virtual void ReadProperties(const LayoutObject& layout);

    TControlParent* Parent = nullptr;

protected:
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
};

class TImage : public TControl {
public:
    TImage() { picture_.OnChange = [this] { PictureChanged(); }; }
    TPicture* Picture() { return &picture_; }
    bool Stretch = false;
    bool AutoSize = false;

    // With AutoSize the size follows the picture's.
    void SetWidth(int v) override;
    void SetHeight(int v) override;
    void PictureChanged();

    void Paint(HDC dc) override;
    bool OpaqueRect(RECT& rect) const override;
    void ReadProperties(const LayoutObject& layout) override;

private:
    RECT PictureRect() const;
    TPicture picture_;
};

// A captionless label, transparent as under visual styles: it draws nothing and
// serves only as an area the pointer enters and leaves.
class TLabel : public TControl {
public:
    void Paint(HDC dc) override;
    bool OpaqueRect(RECT& rect) const override;
};
