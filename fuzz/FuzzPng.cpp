// libFuzzer target: the PNG reader on any bytes.
#include <cstddef>
#include <cstdint>

#include "PngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PixelImage image;
    if (DecodePng(data, size, image) == DecodeStatus::Ok) {
        volatile uint8_t last = image.bgra[size_t(image.width) * image.height * 4 - 1];
        (void)last;
    }
    return 0;
}
