/*
 * Walks a JPEG's marker segments from the front to the first EXIF one, then searches the first
 * directory of the TIFF structure inside it for the orientation tag. Each path without a usable
 * value returns 1, so callers have no separate failure case. TiffView's U16 and U32 check no
 * bounds and depend on the byte order, so ReadByteOrder comes first and offsets taken from the
 * file go through Fits.
 */
#include "ExifOrientation.h"

namespace {
constexpr int kAsStored = 1;
constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kShortType = 3;

// The TIFF structure inside the APP1 segment, in its own byte order.
class TiffView {
public:
    TiffView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ReadByteOrder() {
        // Eight bytes hold the order mark, the number 42 and the directory's offset, so U32(4)
        // needs no further check.
        if (size_ < 8) return false;
        if (data_[0] == 'I' && data_[1] == 'I') bigEndian_ = false;
        else if (data_[0] == 'M' && data_[1] == 'M') bigEndian_ = true;
        else return false;
        return U16(2) == 42;
    }

    // Written with a subtraction because offset + length could wrap round where size_t has 32
    // bits.
    bool Fits(size_t offset, size_t length) const { return offset <= size_ && length <= size_ - offset; }

    uint16_t U16(size_t at) const {
        return bigEndian_ ? uint16_t(data_[at] << 8 | data_[at + 1]) : uint16_t(data_[at + 1] << 8 | data_[at]);
    }
    uint32_t U32(size_t at) const {
        return bigEndian_ ? uint32_t(U16(at)) << 16 | U16(at + 2) : uint32_t(U16(at + 2)) << 16 | U16(at);
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_ = false;
};

int OrientationInTiff(const uint8_t* data, size_t size) {
    TiffView tiff(data, size);
    if (!tiff.ReadByteOrder()) return kAsStored;
    const size_t ifd = tiff.U32(4);
    if (!tiff.Fits(ifd, 2)) return kAsStored;
    const size_t entries = tiff.U16(ifd);
    for (size_t k = 0; k < entries; ++k) {
        // Entries of 12 bytes follow a two-byte count: with the directory at 8, entry 2 starts at
        // 8 + 2 + 24 = 34.
        const size_t entry = ifd + 2 + 12 * k;
        // The count is the file's own claim; one that is too large ends the search here.
        if (!tiff.Fits(entry, 12)) return kAsStored;
        if (tiff.U16(entry) != kOrientationTag) continue;
        if (tiff.U16(entry + 2) != kShortType || tiff.U32(entry + 4) != 1) return kAsStored;
        const int value = tiff.U16(entry + 8);  // a single short sits at the start of the value field
        return value >= 1 && value <= 8 ? value : kAsStored;
    }
    return kAsStored;
}

bool IsExif(const uint8_t* body, size_t length) {
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (length < sizeof kExif) return false;
    for (size_t k = 0; k < sizeof kExif; ++k)
        if (body[k] != kExif[k]) return false;
    return true;
}
}  // namespace

int ReadJpegOrientation(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return kAsStored;
    size_t pos = 2;
    for (;;) {
        if (pos >= size || data[pos] != 0xFF) return kAsStored;
        while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes before a marker
        if (pos >= size) return kAsStored;
        const uint8_t marker = data[pos++];
        if (marker == 0xD9 || marker == 0xDA) return kAsStored;  // end of image, start of scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
        if (size - pos < 2) return kAsStored;
        const size_t length = size_t(data[pos] << 8 | data[pos + 1]);  // counts its own two bytes
        // A length below 2 would make bodyLength wrap round, and one past the end would let the
        // body run outside the data.
        if (length < 2 || length > size - pos) return kAsStored;
        const uint8_t* body = data + pos + 2;
        const size_t bodyLength = length - 2;
        // An APP1 segment without the EXIF signature is skipped like the others. The 6 signature
        // bytes are dropped because TIFF offsets count from the byte after them.
        if (marker == 0xE1 && IsExif(body, bodyLength)) return OrientationInTiff(body + 6, bodyLength - 6);
        pos += length;
    }
}
