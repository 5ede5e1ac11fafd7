/*
 * Builds the message each exception carries from the texts in Messages, filling in the file name,
 * system text or line number where one is given.
 */
#include "Exceptions.h"

#include "Messages.h"
#include "TextConversion.h"

EFOpenError::EFOpenError(const std::wstring& fileName, const std::wstring& systemText)
    : Exception(Messages::Fill(Messages::kFOpenError, {fileName, systemText})) {}

EReadError::EReadError() : Exception(Messages::kReadError) {}

EInvalidGraphic::EInvalidGraphic() : Exception(Messages::kInvalidBitmap) {}

EOutOfMemory::EOutOfMemory() : Exception(Messages::kOutOfMemory) {}

EAssertionFailed::EAssertionFailed(const char* file, int line)
    : Exception(Messages::Fill(Messages::kAssertionFailed, {WideFromUtf8(file), std::to_wstring(line)})) {}
