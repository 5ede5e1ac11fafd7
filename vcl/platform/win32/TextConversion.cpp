/*
 * Converts in two calls, the first to measure and the second to fill a string of that length.
 */
#include "TextConversion.h"

#include <windows.h>

std::wstring WideFromUtf8(const std::string& utf8) {
    // MultiByteToWideChar treats a length of 0 as an error.
    if (utf8.empty()) return L"";
    // Without MB_ERR_INVALID_CHARS, invalid sequences become U+FFFD.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], length);
    return wide;
}
