// Reads a whole file, or raises EFOpenError with the system's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Into `bytes`, in the memory it has where KeepsMemory keeps it; a file read
// again and again costs no new memory. After a failure `bytes` holds nothing of use.
void ReadFileContents(const std::wstring& fileName, std::vector<uint8_t>& bytes);

inline std::vector<uint8_t> ReadFileContents(const std::wstring& fileName) {
    std::vector<uint8_t> bytes;
    ReadFileContents(fileName, bytes);
    return bytes;
}
