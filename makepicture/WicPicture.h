// A picture file decoded by the Windows Imaging Component: its first frame as
// premultiplied blue, green, red and alpha (on black once alpha is dropped),
// handed out a strip of rows at a time. COM must be initialised on the thread.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <functional>
#include <string>

#include "PictureLayout.h"

template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { Reset(); }
    void Reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    Interface** Out() {
        Reset();
        return &p_;
    }
    Interface* operator->() const { return p_; }
    Interface* Get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    Interface* p_ = nullptr;
};

class TWicPicture {
public:
    // Opens the file and its first frame; a failure's HRESULT.
    HRESULT Open(const std::wstring& fileName);
    PictureSize Size() const { return size_; }
    bool IsJpeg() const { return jpeg_; }
    // Gets ready to decode the frame at least `needed` in size: reduced where the
    // codec can, else whole. DecodedSize() then gives the size the rows have.
    HRESULT Prepare(ScaledSize needed);
    PictureSize DecodedSize() const { return decodedSize_; }
    // Rows [first, end) in order, each `DecodedSize().width` pixels of 4 bytes, given to
    // `row`; a failure's HRESULT. At most `stripBytes` (and one row) held at once.
    HRESULT ReadRows(int first, int end, size_t stripBytes, const std::function<void(int, const uint8_t*)>& row);
    // Lets go of the file.
    void Close();

private:
    ComPtr<IWICImagingFactory> factory_;
    ComPtr<IWICBitmapDecoder> decoder_;
    ComPtr<IWICBitmapFrameDecode> frame_;
    ComPtr<IWICBitmapSource> reduced_;
    ComPtr<IWICFormatConverter> converter_;
    PictureSize size_, decodedSize_;
    bool jpeg_ = false;
};
