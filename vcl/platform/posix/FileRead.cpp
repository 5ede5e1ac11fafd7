// The native build's file access, for tests and tools.
#include "FileRead.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Exceptions.h"
#include "TextConversion.h"

namespace {
std::string Narrow(const std::wstring& text) {
    std::string result;
    for (wchar_t c : text) result += c < 128 ? char(c) : '?';
    return result;
}

// Closes the file however the reading ends, a throwing insert included.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;
}  // namespace

std::vector<uint8_t> ReadFileContents(const std::wstring& fileName) {
    OwnedFile file(std::fopen(Narrow(fileName).c_str(), "rb"));
    if (!file) throw EFOpenError(fileName, WideFromUtf8(std::strerror(errno)));
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}
