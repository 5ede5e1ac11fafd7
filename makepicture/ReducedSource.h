// A frame decoded by its codec at a reduced size, as a bitmap source: Windows'
// JPEG codec decodes at 1/2, 1/4 and 1/8 (IWICBitmapSourceTransform) and then
// never holds the whole photo. Codecs without it (Wine's) are read whole.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include "PictureLayout.h"

// The codec's interface for decoding at another size, as the imaging component
// documents it (the compiler's headers lack it); IID {3B16811B-6A43-4ec9-B713-3D5A0C13B940}.
struct IWICBitmapSourceTransform : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                                 WICPixelFormatGUID* format, WICBitmapTransformOptions transform,
                                                 UINT stride, UINT bufferSize, BYTE* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) = 0;
};
extern const IID kIidBitmapSourceTransform;

// `frame` at the size of the largest reduction its codec offers that still
// covers `needed`, with a new reference; nullptr when it offers none.
IWICBitmapSource* OpenReduced(IWICBitmapFrameDecode* frame, PictureSize stored, ScaledSize needed);
