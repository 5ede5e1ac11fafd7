// libFuzzer target: command-line splitting and the handle conversion, on any
// text (two bytes a character).
#include <cstddef>
#include <cstdint>
#include <string>

#include "CommandLine.h"
#include "StrToInt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring line;
    for (size_t i = 0; i + 1 < size; i += 2) line += wchar_t(data[i] | (data[i + 1] << 8));
    volatile uint32_t sink = 0;
    for (const std::wstring& token : SplitCommandLine(line)) {
        sink = sink + uint32_t(_StrToInt(token));
        sink = sink + uint32_t(ExtractFilePath(token).size());
    }
    sink = sink + uint32_t(_StrToInt(line));
    return 0;
}
