// The native build's file access, for tests and tools.
#include "FileRead.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Exceptions.h"
#include "KeptMemory.h"
#include "TextConversion.h"

namespace {
std::string Narrow(const std::wstring& text) {
    std::string result;
    for (wchar_t c : text) result += c < 128 ? char(c) : '?';
    return result;
}

// Closes the file however the reading ends, a throwing resize included.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;
}  // namespace

void ReadFileContents(const std::wstring& fileName, std::vector<uint8_t>& bytes) {
    OwnedFile file(std::fopen(Narrow(fileName).c_str(), "rb"));
    if (!file) throw EFOpenError(fileName, WideFromUtf8(std::strerror(errno)));
    constexpr size_t kChunk = 65536;
    size_t total = 0;
    for (;;) {
        if (bytes.size() < total + kChunk) bytes.resize(total + kChunk);  // new memory only past its capacity
        const size_t got = std::fread(bytes.data() + total, 1, kChunk, file.get());
        total += got;
        if (got < kChunk) break;
    }
    bytes.resize(total);
    if (!KeepsMemory(bytes.capacity(), total)) bytes.shrink_to_fit();
}
