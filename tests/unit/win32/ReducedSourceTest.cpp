// Decoding at a reduced size through the codec's transform, with a stand-in
// codec: Wine's own codecs do not offer the transform, Windows' JPEG codec does.
#include "ReducedSource.h"

#include <gtest/gtest.h>

#include <vector>

#include "WicPicture.h"

namespace {
// A frame whose codec decodes at the sizes in `offered` (the closest to the one
// asked, by width); pixel (x, y) at a size is blue x, green y, red 0x80, opaque.
class TStandInFrame : public IWICBitmapFrameDecode, public IWICBitmapSourceTransform {
public:
    // With `transform` false, QueryInterface refuses the transform interface, which is how a codec
    // without one looks to the caller.
    TStandInFrame(UINT width, UINT height, std::vector<std::pair<UINT, UINT>> offered, bool transform = true)
        : width_(width), height_(height), offered_(std::move(offered)), transform_(transform) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        // Both bases derive from IUnknown, so IUnknown is answered through the frame side each
        // time: COM compares objects by that pointer. The casts matter because the two bases lie
        // at different addresses within the object.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IWICBitmapSource) ||
            IsEqualIID(iid, IID_IWICBitmapFrameDecode))
            *out = static_cast<IWICBitmapFrameDecode*>(this);
        else if (transform_ && IsEqualIID(iid, kIidBitmapSourceTransform))
            *out = static_cast<IWICBitmapSourceTransform*>(this);
        if (!*out) return E_NOINTERFACE;
        // An interface handed out carries a reference that the caller must release; the refusal
        // above returns before counting one.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }  // lives on the test's stack

    HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override {
        *width = width_, *height = height_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override {
        *format = GUID_WICPixelFormat32bppBGRA;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override {
        *x = *y = 96;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
    // A plain read is a decode at the full size through the transform's overload, so `decodedAt`
    // then holds the whole width and height and tells such a read from a reduced one.
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT size, BYTE* buffer) override {
        IWICBitmapSourceTransform* transform = this;
        return transform->CopyPixels(rect, width_, height_, nullptr, WICBitmapTransformRotate0, stride, size, buffer);
    }
    HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetColorContexts(UINT, IWICColorContext**, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource**) override { return E_NOTIMPL; }

    // `rect` is in pixels of the size asked for, not of the full frame, and null means all of that
    // size. The rectangle's top-left pixel goes to the start of `buffer`.
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height, WICPixelFormatGUID*,
                                         WICBitmapTransformOptions, UINT stride, UINT, BYTE* buffer) override {
        decodedAt = {width, height};
        const WICRect whole{0, 0, INT(width), INT(height)};
        if (!rect) rect = &whole;
        for (int y = 0; y < rect->Height; ++y)
            for (int x = 0; x < rect->Width; ++x) {
                BYTE* p = buffer + size_t(y) * stride + 4 * size_t(x);
                // Coordinates above 255 wrap: x = 299 is stored as 43.
                p[0] = BYTE(rect->X + x), p[1] = BYTE(rect->Y + y), p[2] = 0x80, p[3] = 0xFF;
            }
        return S_OK;
    }
    // The search starts from the whole size, so an empty `offered_` answers with that. Only a
    // strictly nearer width replaces the best, so a tie keeps the earlier one. Asked for 290 among
    // 600, 300 and 150, the distances are 310, 10 and 140, and 300 x 225 wins.
    HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) override {
        std::pair<UINT, UINT> best{width_, height_};
        for (const auto& size : offered_)
            if (std::abs(int(size.first) - int(*width)) < std::abs(int(best.first) - int(*width))) best = size;
        *width = best.first, *height = best.second;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) override {
        *format = GUID_WICPixelFormat32bppBGRA;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions, BOOL* supported) override {
        *supported = TRUE;
        return S_OK;
    }

    // Starts at 1 for the test's own hold, so a count back at 1 means that every reference taken
    // has been released.
    ULONG references = 1;
    std::pair<UINT, UINT> decodedAt{0, 0};

private:
    UINT width_, height_;
    std::vector<std::pair<UINT, UINT>> offered_;
    bool transform_;
};

// Declared first in a test, it is destroyed last, after the ComPtrs have released their objects;
// COM must still be initialised then.
struct ComInit {
    ComInit() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComInit() { ::CoUninitialize(); }
};
}  // namespace

TEST(ReducedSource, DecodesAtTheLargestReductionThatCovers) {
    ComInit com;
    // For 290 x 220, 300 x 225 is the smallest size offered that still covers; 150 x 113 would
    // fall short.
    TStandInFrame frame(1200, 900, {{600, 450}, {300, 225}, {150, 113}});
    ComPtr<IWICBitmapSource> reduced;
    *reduced.Out() = OpenReduced(&frame, {1200, 900}, {290, 220});
    ASSERT_TRUE(reduced);
    UINT width = 0, height = 0;
    ASSERT_EQ(reduced->GetSize(&width, &height), S_OK);
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 225u);

    // Through the system's own format converter, as MakePicture reads it.
    ComPtr<IWICImagingFactory> factory;
    ASSERT_EQ(::CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(factory.Out())), S_OK);
    ComPtr<IWICFormatConverter> converter;
    ASSERT_EQ(factory->CreateFormatConverter(converter.Out()), S_OK);
    ASSERT_EQ(converter->Initialize(reduced.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                    0.0, WICBitmapPaletteTypeCustom), S_OK);
    // Two rows of 300 pixels at 4 bytes each, 2400 bytes.
    std::vector<BYTE> rows(300 * 4 * 2);
    // Rows 200 and 201 of the reduced picture. Starting away from the top shows that the
    // rectangle's offset reaches the codec.
    const WICRect rect{0, 200, 300, 2};
    ASSERT_EQ(converter->CopyPixels(&rect, 300 * 4, UINT(rows.size()), rows.data()), S_OK);
    EXPECT_EQ(frame.decodedAt, (std::pair<UINT, UINT>{300, 225}));
    // Alpha is 0xFF throughout, so the conversion to premultiplied colour leaves the values as the
    // frame wrote them.
    EXPECT_EQ(rows[4 * 299], BYTE(299));  // blue: x
    EXPECT_EQ(rows[300 * 4 + 1], 201);    // green: y
    EXPECT_EQ(rows[2], 0x80);
    // The converter holds its source, so both must let go before the frame's count can return to
    // 1.
    converter.Reset();
    reduced.Reset();
    EXPECT_EQ(frame.references, 1u) << "a reference kept";
}

// The frame is 1200 x 900 in each case. In the second, 280 is only 10 from the 290 asked for and
// is chosen, yet it does not cover; in the third the nearest size is the whole frame itself.
TEST(ReducedSource, NoneWhenItWouldNotCoverOrTheCodecCannot) {
    ComInit com;
    const struct {
        const char* name;
        std::vector<std::pair<UINT, UINT>> offered;
        ScaledSize needed;
        bool transform;
    } cases[] = {
        {"nothing to reduce", {{600, 450}}, {1200, 900}, true},
        {"the codec's nearest is too small", {{280, 210}}, {290, 220}, true},
        {"the codec offers only the whole", {}, {290, 220}, true},
        {"no transform", {{300, 225}}, {290, 220}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStandInFrame frame(1200, 900, c.offered, c.transform);
        EXPECT_EQ(OpenReduced(&frame, {1200, 900}, c.needed), nullptr);
        // A refusal must also release whatever interface it obtained while asking.
        EXPECT_EQ(frame.references, 1u);
    }
}
