/*
 * Appends a mark and the decimal process id to the output's name, and recognises such a name again
 * by its prefix and digits.
 */
#include "TemporaryName.h"

#include <cwctype>

namespace {
const wchar_t kMark[] = L".new-";
constexpr size_t kMarkLength = sizeof kMark / sizeof kMark[0] - 1;
constexpr size_t kMostDigits = 10;  // 4294967295

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::towlower(a[k]) != std::towlower(b[k])) return false;
    return true;
}
}  // namespace

std::wstring TemporaryName(const std::wstring& output, uint32_t processId) {
    return output + kMark + std::to_wstring(processId);
}

std::wstring TemporaryNamePattern(const std::wstring& output) { return output + kMark + L"*"; }

bool IsTemporaryNameOf(const std::wstring& output, const std::wstring& name, uint32_t& processId) {
    const size_t prefix = output.size() + kMarkLength;
    // At least one digit and at most ten must follow the prefix, so the 64-bit sum below cannot
    // overflow.
    if (name.size() <= prefix || name.size() > prefix + kMostDigits) return false;
    if (!SameIgnoringCase(name.substr(0, prefix), output + kMark)) return false;
    uint64_t id = 0;
    for (size_t k = prefix; k < name.size(); ++k) {
        if (name[k] < L'0' || name[k] > L'9') return false;
        id = id * 10 + uint64_t(name[k] - L'0');
    }
    // Ten digits can reach 9999999999, past 32 bits. Every refusal leaves processId as the caller
    // had it.
    if (id > UINT32_MAX) return false;
    processId = uint32_t(id);
    return true;
}
