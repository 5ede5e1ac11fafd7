// The saver's picture as a 24-bit Windows bitmap file, and the test for a bitmap
// that is already one the saver shows at exactly its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PictureLayout.h"

// A bottom-up 24-bit bitmap of `bitmap`'s size, black but for `target`, which
// shows the part of the stored picture given row by row upright. The part has
// the size StoredSize(orientation, target's size), 3 bytes a pixel (blue, green,
// red), its rows in any order.
class TBitmapFile {
public:
    TBitmapFile(PictureSize bitmap, PictureRect target, int orientation);
    void PlacePartRow(int y, const uint8_t* bgr);
    const std::vector<uint8_t>& Bytes() const { return file_; }

private:
    PictureSize bitmap_;
    PictureRect target_;
    PictureSize part_;
    int undo_;  // the orientation that maps the stored part to the upright one
    size_t stride_;
    std::vector<uint8_t> file_;
};

// The same for a part held whole, rows top to bottom.
std::vector<uint8_t> ComposeBitmapFile(PictureSize bitmap, PictureRect target, const std::vector<uint8_t>& part,
                                       int orientation);

// The size a bitmap file's header states, from the file's first bytes (26 at
// most); 0 x 0 when they are no bitmap header. Tells, before the whole file is
// read, whether it may have the saver's size.
PictureSize StatedBitmapSize(const uint8_t* head, size_t size);

// Whether `data` is a bitmap file the saver reads, of exactly `bitmap`'s size:
// such a file is kept as it is, byte for byte.
bool IsBitmapOfSize(const uint8_t* data, size_t size, PictureSize bitmap);
