// libFuzzer target: the layout reader on any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Exceptions.h"
#include "Layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        ParseLayout(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
        // A refusal with its line is the expected answer to broken text.
    }
    return 0;
}
