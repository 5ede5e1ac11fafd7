// Reads Windows and OS/2 bitmap files from memory: core, info, V2 to V5 headers;
// 1, 4, 8, 16, 24 and 32 bits a pixel; RLE4, RLE8 and bit fields; rows bottom-up
// or top-down. Never reads outside `data` nor writes outside the picture: every
// count and offset the file gives is bounded before it moves a position or sizes
// a buffer. Refuses huge headers before allocating.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PixelImage.h"

struct BmpInfo {
    int bitsPerPixel = 0;
    bool defaultSixteenBitMasks = false;  // 5-5-5
};

// A 0-byte input is an empty picture (Ok, 0 x 0). `image` is written only once
// the data has passed every check, in the memory it has where KeepsMemory
// keeps it: data that is refused leaves `image` and `info` as they were.
DecodeResult DecodeBmp(const uint8_t* data, size_t size, PixelImage& image, BmpInfo& info);
