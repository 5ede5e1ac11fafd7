// Writes a file whole or not at all: into a temporary file beside it, which then
// replaces it in one rename. A failure leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 0, or the system's error code.
unsigned long WriteFileReplacing(const std::wstring& fileName, const std::vector<uint8_t>& bytes);
