/*
 * Sorts an HRESULT into one exit code and one sentence by testing it against small groups of
 * codes, in order; the first group that holds it decides. What no group claims falls through to
 * the last return, so every code gets an answer. The codec's number is added only to the kDamaged
 * messages, where the words alone may not tell failures apart.
 */
#include "DecodeFailure.h"

#include <wincodec.h>

#include <cstdio>
#include <initializer_list>

#include "SystemError.h"

namespace {
// The code for whoever reports the fault further: words first, the number after.
std::wstring CodecError(HRESULT hr) {
    // The text is 31 characters with its eight digits, which with the terminator fills the 32
    // exactly; a longer wording needs a larger buffer.
    wchar_t hex[32];
    std::swprintf(hex, 32, L" (the codec's error 0x%08lX)", static_cast<unsigned long>(hr));
    return hex;
}

bool OneOf(HRESULT hr, std::initializer_list<HRESULT> codes) {
    for (HRESULT code : codes)
        if (hr == code) return true;
    return false;
}
}  // namespace

DecodeFailure DescribeDecodeFailure(HRESULT hr, const std::wstring& picture) {
    if (OneOf(hr, {WINCODEC_ERR_COMPONENTNOTFOUND, WINCODEC_ERR_UNKNOWNIMAGEFORMAT}))
        return {kNoCodec, L"No installed codec reads " + picture +
                              L": it is no picture, or one of a kind this system cannot decode."};
    // These are Win32 errors wrapped as HRESULTs: access denied, 5, arrives as 0x80070005, so the
    // bare number would not match.
    if (OneOf(hr, {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION),
                   HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION)}))
        return {kUnreadable, L"Cannot read " + picture + L": " + SysErrorMessage(DWORD(hr)) + L"."};
    if (OneOf(hr, {E_OUTOFMEMORY, WINCODEC_ERR_IMAGESIZEOUTOFRANGE}))
        return {kTooLarge, picture + L" is too large to decode here."};
    const std::wstring cannot = L"Cannot decode " + picture + L": ";
    if (OneOf(hr, {WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT, WINCODEC_ERR_UNSUPPORTEDVERSION,
                   WINCODEC_ERR_UNSUPPORTEDOPERATION}))
        return {kDamaged, cannot + L"it is of a variant of its format (its colours or its version) that this "
                                   L"system's codec does not decode" + CodecError(hr) + L"."};
    if (OneOf(hr, {WINCODEC_ERR_STREAMREAD, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)}))
        return {kDamaged, cannot + L"the file ends before its picture does: it is cut short" + CodecError(hr) + L"."};
    // Bad data, a missing frame, and the codecs' unspecified failures (Wine's say E_FAIL of a broken table).
    return {kDamaged, cannot + L"the file is damaged, or of a kind of its format that this system's codec cannot "
                               L"decode" + CodecError(hr) + L"."};
}
