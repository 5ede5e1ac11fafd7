// The name of the temporary file a run writes beside OUT before renaming it over
// OUT ("OUT.bmp.new-<process id>"), and the test that tells a leftover of a run
// that was cut off from any other file in the folder.
#pragma once

#include <cstdint>
#include <string>

std::wstring TemporaryName(const std::wstring& output, uint32_t processId);
// Every process's, as a search pattern: "OUT.bmp.new-*".
std::wstring TemporaryNamePattern(const std::wstring& output);

// Whether `name` is the temporary name of `output` (names in the same folder,
// compared as Windows compares them, case aside) for some process, and which.
bool IsTemporaryNameOf(const std::wstring& output, const std::wstring& name, uint32_t& processId);
