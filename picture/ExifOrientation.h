// The EXIF orientation of a JPEG file, read from its APP1 segment: cameras store
// the pixels as the sensor saw them and say in tag 274 how to turn them.
// Never reads outside `data`: every length and offset the file gives is bounded
// before it moves a position.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 to 8 as EXIF defines them; 1 (as stored) when `data` is no JPEG, has no EXIF
// segment before its image data, or the tag is missing or out of range.
int ReadJpegOrientation(const uint8_t* data, size_t size);

// How much of a file's head ReadJpegOrientation needs at most: the segments
// before the EXIF one are skipped, and a camera puts it first.
constexpr size_t kOrientationSearchBytes = size_t(1) << 20;
