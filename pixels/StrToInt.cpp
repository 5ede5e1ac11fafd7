/*
 * Reads the text once from left to right: spaces, sign, base prefix, then digits gathered into an
 * unsigned magnitude until DigitValue returns -1.
 */
#include "StrToInt.h"

namespace {
int DigitValue(wchar_t c, unsigned base) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (base == 16 && c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (base == 16 && c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}
}  // namespace

int32_t _StrToInt(const std::wstring& Value) {
    size_t i = 0, n = Value.size();
    while (i < n && Value[i] == L' ') ++i;
    bool negative = false;
    if (i < n && (Value[i] == L'-' || Value[i] == L'+')) negative = Value[i++] == L'-';
    unsigned base = 10;
    if (i < n && (Value[i] == L'$' || Value[i] == L'x' || Value[i] == L'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && Value[i] == L'0' && (Value[i + 1] == L'x' || Value[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    uint32_t magnitude = 0;
    for (; i < n; ++i) {
        int digit = DigitValue(Value[i], base);
        // The sign is dropped here: "-12z" gives 12, while "-12" gives -12.
        if (digit < 0) return int32_t(magnitude);
        magnitude = magnitude * base + unsigned(digit);
    }
    // Negating as unsigned wraps without signed overflow; "$FFFFFFFF" comes out as -1.
    return int32_t(negative ? 0u - magnitude : magnitude);
}
