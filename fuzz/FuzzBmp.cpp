// libFuzzer target: the bitmap reader on any bytes.
#include <cstddef>
#include <cstdint>

#include "BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PixelImage image;
    BmpInfo info;
    if (DecodeBmp(data, size, image, info) == DecodeStatus::Ok && image.width > 0) {
        // Touch the last pixel: the buffer must be as large as it claims.
        volatile uint8_t last = image.bgra[size_t(image.width) * image.height * 4 - 1];
        (void)last;
    }
    return 0;
}
