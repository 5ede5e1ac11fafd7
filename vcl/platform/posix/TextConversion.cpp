// The native build's UTF-8 decoding, for tests and tools (wchar_t holds a code point).
#include "TextConversion.h"

#include <cstdint>

namespace {
constexpr wchar_t kReplacement = L'\uFFFD';

// The length of the sequence that `lead` starts and the bits it carries; 0 for a byte no sequence starts with.
int SequenceLength(uint8_t lead, uint32_t& bits) {
    if (lead < 0x80) return bits = lead, 1;
    if (lead >= 0xC2 && lead < 0xE0) return bits = lead & 0x1F, 2;
    if (lead >= 0xE0 && lead < 0xF0) return bits = lead & 0x0F, 3;
    if (lead >= 0xF0 && lead < 0xF5) return bits = lead & 0x07, 4;
    return 0;
}
}  // namespace

std::wstring WideFromUtf8(const std::string& utf8) {
    std::wstring wide;
    for (size_t at = 0; at < utf8.size();) {
        uint32_t code = 0;
        const int length = SequenceLength(uint8_t(utf8[at]), code);
        int taken = 1;
        while (length > 1 && taken < length && at + taken < utf8.size() && (uint8_t(utf8[at + taken]) & 0xC0) == 0x80)
            code = code << 6 | (uint8_t(utf8[at + taken++]) & 0x3F);
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        const bool valid = length > 0 && taken == length && code >= kSmallest[length] && code <= 0x10FFFF &&
                           (code < 0xD800 || code > 0xDFFF);
        wide += valid ? wchar_t(code) : kReplacement;
        at += length > 0 ? taken : 1;
    }
    return wide;
}
