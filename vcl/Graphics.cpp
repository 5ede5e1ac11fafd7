/*
 * Loads BMP and PNG data into 32-bit pixel stores and resizes bitmaps. A picture picks the graphic
 * class by the file's extension, reads the file into a buffer it keeps, and lets the graphic
 * decode it; a decoder status other than Ok becomes an exception. A graphic of the same kind is
 * loaded in place, while one of another kind is replaced only after its successor has decoded, so
 * a failed load leaves the old picture. OnChange is called last, when the new pixels are there.
 */
#include "Graphics.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <typeinfo>

#include "BmpReader.h"
#include "Exceptions.h"
#include "FileRead.h"
#include "KeptMemory.h"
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
        // 5-5-5 uses only 15 of the 16 bits for colour.
        case 16: return info.defaultSixteenBitMasks ? pf15bit : pf16bit;
        case 24: return pf24bit;
        case 32: return pf32bit;
        default: return pfDevice;
    }
}

bool SameKind(const TGraphic& a, const TGraphic& b) { return typeid(a) == typeid(b); }

std::wstring LowerExtension(const std::wstring& fileName) {
    // Separators are searched for along with the dot, so a dot in a folder name does not count:
    // C:\a.b\pic has no extension.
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
    // The product is taken in 64 bits, where two ints cannot overflow it, and before anything is
    // allocated.
    if (int64_t(width) * height > kMaxPicturePixels) throw EOutOfMemory();
    const size_t bytes = size_t(width) * height * 4;
    if (KeepsMemory(image_.bgra.capacity(), bytes)) return ResizeInPlace(width, height);
    PixelImage resized;
    resized.width = width;
    resized.height = height;
    // 0xFF in every byte is opaque white; the kept rows are then copied over it. The old pixels
    // stay until the new memory is filled, so a failed allocation changes nothing.
    resized.bgra.assign(bytes, 0xFF);
    const int keepWidth = std::min(width, image_.width), keepHeight = std::min(height, image_.height);
    for (int y = 0; y < keepHeight; ++y)
        std::copy_n(image_.Row(y), size_t(keepWidth) * 4, resized.Row(y));
    image_ = std::move(resized);
}

// The rows move within the pixels' memory: from the last one up when they
// widen, from the first one down when they narrow, so that no row is written
// over before it has moved.
void TBitmap::ResizeInPlace(int width, int height) {
    std::vector<uint8_t>& bgra = image_.bgra;
    const size_t bytes = size_t(width) * height * 4;
    const size_t oldRow = size_t(image_.width) * 4, newRow = size_t(width) * 4;
    const int keepHeight = std::min(height, image_.height);
    const size_t keptRow = std::min(oldRow, newRow);
    if (newRow > oldRow) {
        bgra.resize(std::max(bgra.size(), bytes));  // within its capacity: the memory stays
        // Row 0 never moves. Widening from 2 to 3 pixels takes row 1 from byte 8 to byte 12; the
        // two ranges overlap, hence memmove.
        for (int y = keepHeight - 1; y > 0; --y) std::memmove(&bgra[y * newRow], &bgra[y * oldRow], keptRow);
    } else if (newRow < oldRow) {
        for (int y = 1; y < keepHeight; ++y) std::memmove(&bgra[y * newRow], &bgra[y * oldRow], keptRow);
    }
    // Cut only after the moves: narrowing 3 x 2 to 2 x 2 needs 16 bytes, but row 1 was read from
    // bytes 12 to 23.
    bgra.resize(bytes);
    // New area is white: each kept row's right part, and the rows below them.
    if (newRow > keptRow)
        for (int y = 0; y < keepHeight; ++y) std::memset(&bgra[y * newRow + keptRow], 0xFF, newRow - keptRow);
    const size_t keptBytes = keepHeight * newRow;
    if (bytes > keptBytes) std::memset(bgra.data() + keptBytes, 0xFF, bytes - keptBytes);
    image_.width = width;
    image_.height = height;
}

void TBitmap::LoadFromBytes(const std::vector<uint8_t>& bytes) {
    BmpInfo info;
    DecodeResult result = DecodeBmp(bytes.data(), bytes.size(), image_, info);  // refused: image_ as it was
    if (result != DecodeStatus::Ok) RaiseFor(result.status);
    // An empty picture has no depth to record.
    pixelFormat_ = image_.width ? FormatFor(info) : pfDevice;
}

void TPngImage::LoadFromBytes(const std::vector<uint8_t>& bytes) {
    // Decoded apart, so that refused data leaves image_ alone. Unlike a bitmap, a truncated PNG
    // raises EInvalidGraphic, not EReadError.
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
    ReadFileContents(fileName, fileBytes_);
    if (graphic_ && SameKind(*graphic_, *graphic)) {
        // The same kind again, as the frame loop loads its picture: into the
        // memory the current one has. A refused file leaves it as it was.
        graphic_->LoadFromBytes(fileBytes_);
        return Changed();
    }
    graphic->LoadFromBytes(fileBytes_);  // on failure the current picture stays
    SetGraphic(std::move(graphic));
}

// Takes ownership and destroys the previous graphic before OnChange runs, so pointers got earlier
// from Graphic() or Bitmap() are no longer valid.
void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    Changed();
}

TBitmap* TPicture::Bitmap() {
    auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
    if (!bitmap) {
        // Also reached when there is no graphic at all. This goes through SetGraphic, so merely
        // asking for the bitmap can call OnChange.
        SetGraphic(std::make_unique<TBitmap>());
        bitmap = static_cast<TBitmap*>(graphic_.get());
    }
    return bitmap;
}
