// Reads a whole file, or raises EFOpenError with the system's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> ReadFileContents(const std::wstring& fileName);
