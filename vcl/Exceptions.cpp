#include "Exceptions.h"

#include "Messages.h"

namespace {
std::wstring Widen(const char* text) {
    std::wstring result;
    for (const char* p = text; *p; ++p) result += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return result;
}
}  // namespace

EFOpenError::EFOpenError(const std::wstring& fileName, const std::wstring& systemText)
    : Exception(Messages::Fill(Messages::kFOpenError, {fileName, systemText})) {}

EReadError::EReadError() : Exception(Messages::kReadError) {}

EInvalidGraphic::EInvalidGraphic() : Exception(Messages::kInvalidBitmap) {}

EOutOfMemory::EOutOfMemory() : Exception(Messages::kOutOfMemory) {}

EAssertionFailed::EAssertionFailed(const char* file, int line)
    : Exception(Messages::Fill(Messages::kAssertionFailed, {Widen(file), std::to_wstring(line)})) {}
