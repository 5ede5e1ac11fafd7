// Reads PNG pictures from memory: greyscale, RGB, palette, grey with alpha and
// RGBA, 1 to 16 bits a sample, without interlacing. Checks every chunk's CRC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PixelImage.h"

DecodeResult DecodePng(const uint8_t* data, size_t size, PixelImage& image);
