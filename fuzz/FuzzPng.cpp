// libFuzzer target: the PNG reader on any bytes, with every chunk's CRC made to
// fit first. A mutation nearly always breaks a CRC, and the reader would stop
// at it; the CRC check itself is covered by the unit tests.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PngReader.h"

namespace {
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// Walks the chunks as the reader does and writes the right CRC behind each whole one.
void FixCrcs(std::vector<uint8_t>& file) {
    size_t pos = 8;
    while (file.size() >= pos + 12) {
        const uint32_t length = Be32(&file[pos]);
        if (length > file.size() - pos - 12) return;
        const uint8_t* type = &file[pos + 4];
        const uint32_t crc = uint32_t(crc32(crc32(0, type, 4), type + 4, length));
        uint8_t* end = &file[pos + 8 + length];
        for (int k = 0; k < 4; ++k) end[k] = uint8_t(crc >> (24 - 8 * k));
        pos += 12 + size_t(length);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    FixCrcs(file);
    PixelImage image;
    if (DecodePng(file.data(), file.size(), image) == DecodeStatus::Ok) {
        volatile uint8_t last = image.bgra[size_t(image.width) * image.height * 4 - 1];
        (void)last;
    }
    return 0;
}
