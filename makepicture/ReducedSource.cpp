/*
 * Asks a frame's codec for a smaller decoding and, if it agrees, wraps frame and transform in an
 * object that passes for an ordinary bitmap source. OpenReduced settles size and format once; the
 * object reports those and hands them to the codec with each CopyPixels. It holds its own
 * references to both interfaces. A null result leaves the caller to read the frame itself.
 */
#include "ReducedSource.h"

// A const at namespace scope is local to its file by default; the header's extern declaration
// makes this one visible to others.
const IID kIidBitmapSourceTransform = {0x3B16811B, 0x6A43, 0x4ec9, {0xB7, 0x13, 0x3D, 0x5A, 0x0C, 0x13, 0xB9, 0x40}};

namespace {
class TReducedSource final : public IWICBitmapSource {
public:
    TReducedSource(IWICBitmapFrameDecode* frame, IWICBitmapSourceTransform* transform, UINT width, UINT height,
                   const WICPixelFormatGUID& format)
        : frame_(frame), transform_(transform), width_(width), height_(height), format_(format) {
        frame_->AddRef();
        transform_->AddRef();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_INVALIDARG;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IWICBitmapSource)) {
            *out = static_cast<IWICBitmapSource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A plain count, not an interlocked one: the object must be used from one thread at a time.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because the member no longer exists after the delete.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override {
        if (!width || !height) return E_INVALIDARG;
        *width = width_;
        *height = height_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override {
        if (!format) return E_INVALIDARG;
        *format = format_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override { return frame_->GetResolution(x, y); }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* palette) override { return frame_->CopyPalette(palette); }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) override {
        // The codec may write to the format it is given, so it gets a copy and format_ stays what
        // GetPixelFormat reports.
        WICPixelFormatGUID format = format_;
        return transform_->CopyPixels(rect, width_, height_, &format, WICBitmapTransformRotate0, stride, bufferSize,
                                      buffer);
    }

private:
    // Private, so that Release is the only way to destroy the object and it cannot be put on the
    // stack.
    ~TReducedSource() {
        transform_->Release();
        frame_->Release();
    }

    // Starts at 1: this is the reference that OpenReduced's caller receives and must release.
    ULONG references_ = 1;
    IWICBitmapFrameDecode* frame_;
    IWICBitmapSourceTransform* transform_;
    UINT width_, height_;
    WICPixelFormatGUID format_;
};
}  // namespace

IWICBitmapSource* OpenReduced(IWICBitmapFrameDecode* frame, PictureSize stored, ScaledSize needed) {
    const int divisor = LargestReduction(stored, needed);
    if (divisor == 1) return nullptr;
    IWICBitmapSourceTransform* transform = nullptr;
    if (FAILED(frame->QueryInterface(kIidBitmapSourceTransform, reinterpret_cast<void**>(&transform))) || !transform)
        return nullptr;
    IWICBitmapSource* reduced = nullptr;
    BOOL supported = FALSE;
    // The codec's answer counts, not the request. If 1920 x 1080 is needed and the codec's nearest
    // size is 1500 x 1000, it is refused, since enlarging would lose detail; so is a width no
    // smaller than the stored one.
    const PictureSize asked = Reduced(stored, divisor);
    UINT width = UINT(asked.width), height = UINT(asked.height);
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    // The codec names the size it decodes at nearest the one asked, and the format nearest BGRA.
    if (SUCCEEDED(transform->DoesSupportTransform(WICBitmapTransformRotate0, &supported)) && supported &&
        SUCCEEDED(transform->GetClosestSize(&width, &height)) && int64_t(width) >= needed.width &&
        int64_t(height) >= needed.height && int64_t(width) < stored.width &&
        SUCCEEDED(transform->GetClosestPixelFormat(&format)))
        reduced = new TReducedSource(frame, transform, width, height, format);
    // Drops the reference from QueryInterface on both outcomes; a source made above has added its
    // own.
    transform->Release();
    return reduced;
}
