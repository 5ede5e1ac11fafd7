/*
 * Decodes a picture through a chain of WIC objects: factory, decoder, frame, an optional reduced
 * source and a format converter. Open builds the chain up to the frame, Prepare adds the rest and
 * ReadRows pulls pixels through it, so they must be called in that order. Prepare's choice of
 * source sets the decoded size from which ReadRows takes its strides.
 */
#include "WicPicture.h"

#include "ReducedSource.h"

#include <algorithm>
#include <vector>

HRESULT TWicPicture::Open(const std::wstring& fileName) {
    // The first factory: present since Windows Vista, unlike the second.
    HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory_.Out()));
    if (FAILED(hr)) return hr;
    hr = factory_->CreateDecoderFromFilename(fileName.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                             decoder_.Out());
    if (FAILED(hr)) return hr;
    GUID container{};
    // An unreadable container format is no failure: jpeg_ just keeps its value.
    if (SUCCEEDED(decoder_->GetContainerFormat(&container))) jpeg_ = IsEqualGUID(container, GUID_ContainerFormatJpeg);
    hr = decoder_->GetFrame(0, frame_.Out());  // a GIF's or TIFF's first frame
    if (FAILED(hr)) return hr;
    UINT width = 0, height = 0;
    hr = frame_->GetSize(&width, &height);
    if (FAILED(hr)) return hr;
    // Sides are kept as int, so larger ones are refused before the casts.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return WINCODEC_ERR_BADIMAGE;
    size_ = {int(width), int(height)};
    return S_OK;
}

HRESULT TWicPicture::Prepare(ScaledSize needed) {
    IWICBitmapSource* source = frame_.Get();
    decodedSize_ = size_;
    *reduced_.Out() = OpenReduced(frame_.Get(), size_, needed);
    // A null result is no error: the whole frame is then decoded at its own size.
    if (reduced_) {
        UINT width = 0, height = 0;
        reduced_->GetSize(&width, &height);
        decodedSize_ = {int(width), int(height)};
        source = reduced_.Get();
    }
    HRESULT hr = factory_->CreateFormatConverter(converter_.Out());
    if (FAILED(hr)) return hr;
    return converter_->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                  WICBitmapPaletteTypeCustom);
}

HRESULT TWicPicture::ReadRows(int first, int end, size_t stripBytes,
                              const std::function<void(int, const uint8_t*)>& row) {
    const size_t stride = size_t(decodedSize_.width) * 4;
    // As many whole rows as fit in stripBytes, but at least one and no more than asked for:
    // 1,000,000 bytes at 1000 pixels wide (stride 4000) give strips of 250 rows.
    const int strip = int(std::max<size_t>(1, std::min<size_t>(stripBytes / stride, size_t(end - first))));
    std::vector<uint8_t> pixels(stride * strip);
    for (int y = first; y < end; y += strip) {
        const int rows = std::min(strip, end - y);
        const WICRect rect{0, y, decodedSize_.width, rows};
        const HRESULT hr = converter_->CopyPixels(&rect, UINT(stride), UINT(stride * rows), pixels.data());
        // Rows of earlier strips have already been handed out by then.
        if (FAILED(hr)) return hr;
        for (int k = 0; k < rows; ++k) row(y + k, pixels.data() + stride * k);
    }
    return S_OK;
}

void TWicPicture::Close() {
    // Released in the reverse of the order they were made, each before what it draws on.
    converter_.Reset();
    reduced_.Reset();
    frame_.Reset();
    decoder_.Reset();
    factory_.Reset();
}
