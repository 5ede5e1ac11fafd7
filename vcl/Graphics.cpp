#include "Graphics.h"

#include <algorithm>
#include <cwctype>

#include "BmpReader.h"
#include "Exceptions.h"
#include "FileRead.h"
#include "Messages.h"
#include "PngReader.h"

namespace {
[[noreturn]] void RaiseFor(DecodeStatus status) {
    switch (status) {
        case DecodeStatus::Truncated: throw EReadError();
        case DecodeStatus::TooLarge: throw EOutOfMemory();
        default: throw EInvalidGraphic();
    }
}

TPixelFormat FormatFor(const BmpInfo& info) {
    switch (info.bitsPerPixel) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        case 16: return info.defaultSixteenBitMasks ? pf15bit : pf16bit;
        case 24: return pf24bit;
        case 32: return pf32bit;
        default: return pfDevice;
    }
}

std::wstring LowerExtension(const std::wstring& fileName) {
    size_t dot = fileName.find_last_of(L".\\/");
    if (dot == std::wstring::npos || fileName[dot] != L'.') return L"";
    std::wstring ext = fileName.substr(dot);
    for (wchar_t& c : ext) c = wchar_t(std::towlower(c));
    return ext;
}
}  // namespace

void TGraphic::LoadFromFile(const std::wstring& fileName) { LoadFromBytes(ReadFileContents(fileName)); }

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == image_.width && height == image_.height) return;
    if (int64_t(width) * height > kMaxPicturePixels) throw EOutOfMemory();
    PixelImage resized;
    resized.width = width;
    resized.height = height;
    resized.bgra.assign(size_t(width) * height * 4, 0xFF);
    const int keepWidth = std::min(width, image_.width), keepHeight = std::min(height, image_.height);
    for (int y = 0; y < keepHeight; ++y)
        std::copy_n(image_.Row(y), size_t(keepWidth) * 4, resized.Row(y));
    image_ = std::move(resized);
}

void TBitmap::LoadFromBytes(const std::vector<uint8_t>& bytes) {
    PixelImage decoded;
    BmpInfo info;
    DecodeResult result = DecodeBmp(bytes.data(), bytes.size(), decoded, info);
    if (result != DecodeStatus::Ok) RaiseFor(result.status);
    image_ = std::move(decoded);
    pixelFormat_ = image_.width ? FormatFor(info) : pfDevice;
}

void TPngImage::LoadFromBytes(const std::vector<uint8_t>& bytes) {
    PixelImage decoded;
    DecodeResult result = DecodePng(bytes.data(), bytes.size(), decoded);
    if (result == DecodeStatus::TooLarge) throw EOutOfMemory();
    if (result != DecodeStatus::Ok) throw EInvalidGraphic(Messages::kInvalidPng);
    image_ = std::move(decoded);
}

void TPicture::LoadFromFile(const std::wstring& fileName) {
    std::wstring ext = LowerExtension(fileName);
    std::unique_ptr<TGraphic> graphic;
    if (ext == L".bmp")
        graphic = std::make_unique<TBitmap>();
    else if (ext == L".png")
        graphic = std::make_unique<TPngImage>();
    else
        throw EInvalidGraphic(Messages::Fill(Messages::kUnknownPictureExtension, {ext}));
    graphic->LoadFromFile(fileName);  // on failure the current picture stays
    SetGraphic(std::move(graphic));
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    Changed();
}

TBitmap* TPicture::Bitmap() {
    auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
    if (!bitmap) {
        SetGraphic(std::make_unique<TBitmap>());
        bitmap = static_cast<TBitmap*>(graphic_.get());
    }
    return bitmap;
}
