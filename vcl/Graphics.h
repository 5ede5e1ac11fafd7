// Pictures held by images: the abstract graphic, the bitmap whose pixels the
// program edits, and the PNG picture. Drawing them is the window layer's part;
// here they are pixel stores that every graphic exposes the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PixelImage.h"

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() == 0 || Height() == 0; }
    // Rows of 4-byte pixels (blue, green, red, alpha), top to bottom.
    virtual const uint8_t* Pixels() const = 0;
    virtual void LoadFromBytes(const std::vector<uint8_t>& bytes) = 0;
    void LoadFromFile(const std::wstring& fileName);
    // The memory its pixels hold.
    virtual size_t KeptBytes() const = 0;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// The pixels are always kept at 32 bits; PixelFormat records the depth a
// loaded picture had until it is set, as the program does, to pf32bit.
class TBitmap : public TGraphic {
public:
    int Width() const override { return image_.width; }
    int Height() const override { return image_.height; }
    const uint8_t* Pixels() const override { return image_.bgra.data(); }
    size_t KeptBytes() const override { return image_.bgra.capacity(); }

    // Resizing keeps the top-left content and fills new area with white, in the
    // memory the pixels have where KeepsMemory keeps it.
    void SetWidth(int width) { SetSize(width, image_.height); }
    void SetHeight(int height) { SetSize(image_.width, height); }
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }

    // Row `row` (0 = top) of 32-bit pixels; 0 <= row < Height().
    uint8_t* ScanLine(int row) { return image_.Row(row); }

    // Raises EReadError, EInvalidGraphic or EOutOfMemory for a file the reader
    // refuses, and keeps its pixels; an empty input gives an empty bitmap. The
    // pixels are decoded into the memory they have where KeepsMemory keeps it.
    void LoadFromBytes(const std::vector<uint8_t>& bytes) override;

private:
    void ResizeInPlace(int width, int height);

    PixelImage image_;
    TPixelFormat pixelFormat_ = pfDevice;
};

class TPngImage : public TGraphic {
public:
    int Width() const override { return image_.width; }
    int Height() const override { return image_.height; }
    const uint8_t* Pixels() const override { return image_.bgra.data(); }
    size_t KeptBytes() const override { return image_.bgra.capacity(); }
    void LoadFromBytes(const std::vector<uint8_t>& bytes) override;

private:
    PixelImage image_;
};

class TPicture {
public:
    TGraphic* Graphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    // The reader is chosen by the file's extension (.bmp or .png). A file that
    // fails to load leaves the current picture. A picture of the kind it holds
    // is loaded into it, and the file's bytes are read into the memory of the
    // last ones: loading a file again and again takes no new memory.
    void LoadFromFile(const std::wstring& fileName);
    // The picture as a bitmap; any other graphic is replaced by an empty bitmap.
    TBitmap* Bitmap();
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }
    // The memory held from one load to the next.
    size_t KeptBytes() const { return fileBytes_.capacity() + (graphic_ ? graphic_->KeptBytes() : 0); }

    // Called when the picture changes: replaced, or loaded again.
    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    std::unique_ptr<TGraphic> graphic_;
    std::vector<uint8_t> fileBytes_;  // the file last read
};
