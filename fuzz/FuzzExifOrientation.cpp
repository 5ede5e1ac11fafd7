// libFuzzer target: the EXIF orientation reader on any bytes. Its answer is
// always an orientation, 1 to 8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int orientation = ReadJpegOrientation(data, size);
    if (orientation < 1 || orientation > 8) std::abort();
    return 0;
}
