#include "BmpReader.h"

#include <algorithm>
#include <array>

#include "KeptMemory.h"

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

struct Header {
    int64_t width = 0;
    int64_t height = 0;  // negative: top-down
    int planes = 0;
    int bitsPerPixel = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    bool core = false;
};

struct Palette {
    std::array<uint32_t, 256> bgra{};
    int count = 0;
    uint32_t operator[](unsigned index) const {
        return index < unsigned(count) ? bgra[index] : 0;  // indices past the palette are black
    }
};

// One channel of a bit-field pixel, widened to 8 bits.
class Channel {
public:
    explicit Channel(uint32_t mask) {
        if (mask == 0) return;
        shift_ = __builtin_ctz(mask);
        uint32_t m = mask >> shift_;
        while (m & 1) {
            ++bits_;
            m >>= 1;
        }
        if (bits_ > 8) {
            shift_ += bits_ - 8;
            bits_ = 8;
        }
        max_ = (1u << bits_) - 1;
    }
    uint8_t operator()(uint32_t pixel) const {
        if (bits_ == 0) return 0;
        uint32_t v = (pixel >> shift_) & max_;
        return uint8_t((v * 255 + max_ / 2) / max_);
    }

private:
    int shift_ = 0, bits_ = 0;
    uint32_t max_ = 0;
};

// The picture made width x height in the memory it has, where that is kept.
void SizeImage(PixelImage& image, int width, int height) {
    ResizeToOverwrite(image.bgra, size_t(width) * height * 4);
    image.width = width;
    image.height = height;
}

void Put(uint8_t* out, uint32_t bgra) {
    out[0] = uint8_t(bgra);
    out[1] = uint8_t(bgra >> 8);
    out[2] = uint8_t(bgra >> 16);
    out[3] = uint8_t(bgra >> 24);
}

// RLE8 and RLE4 into an index buffer (rows bottom-up). Runs that leave the
// picture are cut off, and so are moves: a move past the right edge drops the
// rest of the row, one past the last row ends the picture. The position stays
// within width x height, so no count of moves can carry it further. False when
// the data ends before the end-of-picture mark and before the last row has
// ended: a file cut short.
bool DecodeRle(const uint8_t* p, size_t n, int bits, int width, int height,
               std::vector<uint8_t>& indices) {
    int x = 0, y = 0;
    auto set = [&](uint8_t index) {
        if (x < width && y < height) indices[size_t(y) * width + x] = index;
        ++x;
    };
    size_t i = 0;
    while (y < height) {
        if (i + 1 >= n) return false;
        uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count && x < width; ++k)
                set(bits == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 15));
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (i + 1 >= n) return false;
            x = std::min(x + p[i], width);
            y = std::min(y + p[i + 1], height);
            i += 2;
        } else {
            size_t bytes = bits == 8 ? value : (value + 1u) / 2;
            if (i + bytes > n) return false;
            for (int k = 0; k < value && x < width; ++k)
                set(bits == 8 ? p[i + k] : (k % 2 == 0 ? p[i + k / 2] >> 4 : p[i + k / 2] & 15));
            i += (bytes + 1) & ~size_t(1);
        }
    }
    return true;
}

DecodeResult ReadHeader(const uint8_t* data, size_t size, Header& h, size_t& headerEnd) {
    if (size < 18) return {DecodeStatus::Truncated, "header size cut off"};
    uint32_t headerSize = U32(data + 14);
    static const uint32_t kKnownSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kKnownSizes), std::end(kKnownSizes), headerSize) == std::end(kKnownSizes))
        return {DecodeStatus::Invalid, "unknown header size"};
    if (size < 14 + size_t(headerSize)) return {DecodeStatus::Truncated, "info header cut short"};
    const uint8_t* p = data + 14;
    if (headerSize == 12) {
        h.core = true;
        h.width = U16(p + 4);
        h.height = U16(p + 6);
        h.planes = U16(p + 8);
        h.bitsPerPixel = U16(p + 10);
    } else {
        h.width = int32_t(U32(p + 4));
        h.height = int32_t(U32(p + 8));
        h.planes = U16(p + 12);
        h.bitsPerPixel = U16(p + 14);
        if (headerSize >= 20) h.compression = U32(p + 16);
        if (headerSize >= 36) h.colorsUsed = U32(p + 32);
        if (headerSize == 64) h.compression = h.compression == 3 ? ~0u : h.compression;  // OS/2 Huffman
    }
    headerEnd = 14 + headerSize;

    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        int count = h.compression == kAlphaBitFields ? 4 : 3;
        const uint8_t* m;
        if (headerSize >= 52) {
            // The masks inside the header: 52 bytes hold red, green and blue
            // (alpha then has none), 56 and more all four.
            m = p + 40;
            count = headerSize >= 56 ? 4 : 3;
        } else {
            if (size < headerEnd + 4 * size_t(count)) return {DecodeStatus::Truncated, "bit-field masks cut short"};
            m = data + headerEnd;
            headerEnd += 4 * count;
        }
        for (int k = 0; k < count; ++k) h.masks[k] = U32(m + 4 * k);
    } else if (h.bitsPerPixel == 16) {
        h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (h.bitsPerPixel == 32) {
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
    }
    return DecodeStatus::Ok;
}

DecodeResult Validate(const Header& h) {
    if (h.planes != 1) return {DecodeStatus::Invalid, "planes not 1"};
    if (h.width <= 0) return {DecodeStatus::Invalid, "width not positive"};
    if (h.height == 0) return {DecodeStatus::Invalid, "height zero"};
    switch (h.bitsPerPixel) {
        case 1: case 4: case 8: case 24: break;
        case 16: case 32: if (h.core) return {DecodeStatus::Invalid, "core header with 16 or 32 bits"}; break;
        default: return {DecodeStatus::Invalid, "unknown bit count"};
    }
    const char* const kCompressionMismatch = "compression does not fit the bit count or row order";
    switch (h.compression) {
        case kRgb: break;
        case kRle8: if (h.bitsPerPixel != 8 || h.height < 0) return {DecodeStatus::Invalid, kCompressionMismatch}; break;
        case kRle4: if (h.bitsPerPixel != 4 || h.height < 0) return {DecodeStatus::Invalid, kCompressionMismatch}; break;
        case kBitFields:
        case kAlphaBitFields:
            if (h.bitsPerPixel != 16 && h.bitsPerPixel != 32) return {DecodeStatus::Invalid, kCompressionMismatch};
            break;
        default: return {DecodeStatus::Invalid, "unknown compression"};
    }
    int64_t height = h.height < 0 ? -h.height : h.height;
    if (h.width > kMaxPicturePixels || height > kMaxPicturePixels ||
        h.width * height > kMaxPicturePixels)
        return {DecodeStatus::TooLarge, "picture too large"};
    return DecodeStatus::Ok;
}

DecodeResult CheckFileHeader(const uint8_t* data, size_t size) {
    if (size < 14) return {DecodeStatus::Truncated, "file header cut short"};
    if (data[0] != 'B' || data[1] != 'M') return {DecodeStatus::Invalid, "no BM signature"};
    return DecodeStatus::Ok;
}

// The colour table of a picture of 8 bits or fewer; `paletteEnd` is where the
// table ends in the file.
DecodeResult ReadPalette(const uint8_t* data, size_t size, const Header& h, size_t headerEnd, Palette& palette,
                         size_t& paletteEnd) {
    const int bpp = h.bitsPerPixel;
    paletteEnd = headerEnd;
    if (bpp > 8) return DecodeStatus::Ok;
    int entries = 1 << bpp;
    if (!h.core && h.colorsUsed != 0 && h.colorsUsed < uint32_t(entries)) entries = int(h.colorsUsed);
    const size_t entrySize = h.core ? 3 : 4;
    if (size < headerEnd + entries * entrySize) return {DecodeStatus::Truncated, "palette cut short"};
    for (int k = 0; k < entries; ++k) {
        const uint8_t* e = data + headerEnd + k * entrySize;
        palette.bgra[k] = e[0] | (e[1] << 8) | (e[2] << 16);
    }
    palette.count = entries;
    paletteEnd = headerEnd + entries * entrySize;
    // A larger colour count than the depth allows still occupies the file.
    if (!h.core && h.colorsUsed > uint32_t(1 << bpp) && h.colorsUsed <= 65536)
        paletteEnd = headerEnd + size_t(h.colorsUsed) * entrySize;
    return DecodeStatus::Ok;
}

bool IsRle(const Header& h) { return h.compression == kRle8 || h.compression == kRle4; }

size_t Stride(const Header& h) { return ((size_t(h.width) * h.bitsPerPixel + 31) / 32) * 4; }

// Where the pixel data starts, and whether the file can hold the picture it claims.
DecodeResult LocatePixels(const uint8_t* data, size_t size, const Header& h, size_t headerEnd, size_t paletteEnd,
                          size_t& pixelStart) {
    const uint32_t offBits = U32(data + 10);
    pixelStart = (offBits >= headerEnd && offBits != 0) ? offBits : paletteEnd;
    if (pixelStart > size) return {DecodeStatus::Truncated, "pixel offset past the end"};
    const size_t available = size - pixelStart;
    const uint64_t width = uint64_t(h.width), height = uint64_t(h.height < 0 ? -h.height : h.height);
    if (!IsRle(h) && uint64_t(Stride(h)) * height > available) return {DecodeStatus::Truncated, "pixels cut short"};
    // A run of two bytes gives at most 255 pixels; far larger claims are not
    // pictures but headers that would only make us allocate.
    if (IsRle(h) && width * height > (uint64_t(1) << 20) + uint64_t(available) * 256)
        return {DecodeStatus::Truncated, "RLE data far too short for the picture"};
    return DecodeStatus::Ok;
}

// Uncompressed and bit-field rows, each `stride` bytes, into the picture; each
// pixel is written whole (alpha 0 where the file has none), since the memory
// may hold an earlier picture. The depth is chosen once a row, not once a pixel.
void DecodeRows(const uint8_t* pixels, const Header& h, const Palette& palette, PixelImage& image) {
    const int width = image.width, height = image.height;
    const size_t stride = Stride(h);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels + stride * y;
        uint8_t* out = image.Row(h.height < 0 ? y : height - 1 - y);
        switch (h.bitsPerPixel) {
            case 1:
                for (int x = 0; x < width; ++x) Put(out + 4 * x, palette[(in[x / 8] >> (7 - x % 8)) & 1]);
                break;
            case 4:
                for (int x = 0; x < width; ++x) Put(out + 4 * x, palette[(in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15]);
                break;
            case 8:
                for (int x = 0; x < width; ++x) Put(out + 4 * x, palette[in[x]]);
                break;
            case 24:
                for (int x = 0; x < width; ++x, in += 3) Put(out + 4 * x, in[0] | in[1] << 8 | uint32_t(in[2]) << 16);
                break;
            case 16:
                for (int x = 0; x < width; ++x) {
                    const uint32_t v = U16(in + 2 * x);
                    Put(out + 4 * x, blue(v) | green(v) << 8 | uint32_t(red(v)) << 16);
                }
                break;
            case 32:
                for (int x = 0; x < width; ++x) {
                    const uint32_t v = U32(in + 4 * x);
                    Put(out + 4 * x, blue(v) | green(v) << 8 | uint32_t(red(v)) << 16 | (v & 0xFF000000u));
                }
                break;
        }
    }
}

}  // namespace

DecodeResult DecodeBmp(const uint8_t* data, size_t size, PixelImage& image, BmpInfo& info) {
    if (size == 0) {
        SizeImage(image, 0, 0);
        info = BmpInfo{};
        return DecodeStatus::Ok;
    }
    DecodeResult result = CheckFileHeader(data, size);
    if (result != DecodeStatus::Ok) return result;

    Header h;
    size_t headerEnd = 0;
    result = ReadHeader(data, size, h, headerEnd);
    if (result != DecodeStatus::Ok) return result;
    result = Validate(h);
    if (result != DecodeStatus::Ok) return result;

    const int width = int(h.width);
    const int height = int(h.height < 0 ? -h.height : h.height);
    const bool topDown = h.height < 0;
    const int bpp = h.bitsPerPixel;

    Palette palette;
    size_t paletteEnd = headerEnd;
    result = ReadPalette(data, size, h, headerEnd, palette, paletteEnd);
    if (result != DecodeStatus::Ok) return result;
    size_t pixelStart = 0;
    result = LocatePixels(data, size, h, headerEnd, paletteEnd, pixelStart);
    if (result != DecodeStatus::Ok) return result;
    const uint8_t* pixels = data + pixelStart;
    const size_t available = size - pixelStart;

    // Every check is passed before the picture is touched, so that a refused
    // file leaves it as it was.
    std::vector<uint8_t> indices;
    if (IsRle(h)) {
        indices.assign(size_t(width) * height, 0);
        if (!DecodeRle(pixels, available, bpp, width, height, indices))
            return {DecodeStatus::Truncated, "RLE data cut short"};
    }
    SizeImage(image, width, height);
    info.bitsPerPixel = bpp;
    info.defaultSixteenBitMasks = bpp == 16 && h.compression == kRgb;

    if (IsRle(h)) {
        for (int y = 0; y < height; ++y) {
            uint8_t* out = image.Row(topDown ? y : height - 1 - y);
            for (int x = 0; x < width; ++x) Put(out + 4 * x, palette[indices[size_t(y) * width + x]]);
        }
        return DecodeStatus::Ok;
    }
    DecodeRows(pixels, h, palette, image);
    return DecodeStatus::Ok;
}
