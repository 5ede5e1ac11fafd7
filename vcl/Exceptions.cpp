#include "Exceptions.h"

#include <cwchar>

namespace Messages {
const wchar_t* const FOpenError = L"Datei %ls kann nicht ge\u00f6ffnet werden. %ls";
const wchar_t* const ReadError = L"Stream-Lesefehler";
const wchar_t* const InvalidBitmap = L"Bitmap ist ung\u00fcltig";
const wchar_t* const OutOfMemory = L"Zu wenig Arbeitsspeicher";
const wchar_t* const AssertionFailed = L"Assertion fehlgeschlagen (%ls, Zeile %d)";
}  // namespace Messages

namespace {
std::wstring Widen(const char* text) {
    std::wstring result;
    for (const char* p = text; *p; ++p) result += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return result;
}

std::wstring FOpenText(const std::wstring& fileName, const std::wstring& systemText) {
    std::wstring text = Messages::FOpenError;
    text.replace(text.find(L"%ls"), 3, fileName);
    text.replace(text.find(L"%ls"), 3, systemText);
    return text;
}

std::wstring AssertionText(const char* file, int line) {
    std::wstring text = Messages::AssertionFailed;
    text.replace(text.find(L"%ls"), 3, Widen(file));
    text.replace(text.find(L"%d"), 2, std::to_wstring(line));
    return text;
}
}  // namespace

EFOpenError::EFOpenError(const std::wstring& fileName, const std::wstring& systemText)
    : Exception(FOpenText(fileName, systemText)) {}

EReadError::EReadError() : Exception(Messages::ReadError) {}

EInvalidGraphic::EInvalidGraphic() : Exception(Messages::InvalidBitmap) {}

EOutOfMemory::EOutOfMemory() : Exception(Messages::OutOfMemory) {}

EAssertionFailed::EAssertionFailed(const char* file, int line)
    : Exception(AssertionText(file, line)) {}
