/*
 * Decodes a PNG held in memory into 32-bit pixels, in stages that each must succeed before the
 * next starts. DecodePng checks the signature, gathers the chunks into a PngContents, inflates the
 * joined image data into one buffer of filtered rows, undoes the filters in that same buffer and
 * converts the rows to pixels. The first refusal ends the work and goes back to the caller with
 * its reason. The image is emptied at the start and filled only by the last stage, so a refusal
 * leaves it empty.
 */
#include "PngReader.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// The first byte is widened before its shift: as a plain int, 0x89 << 24 would overflow into the
// sign.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Ihdr {
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
};

// A palette pixel counts as one sample, its index. The 0 for an unknown type is not reached from
// ReadIhdr's accepted headers, because DepthAllowed refuses such types.
int SamplesPerPixel(int colourType) {
    switch (colourType) {
        case 0: return 1;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        case 6: return 4;
        default: return 0;
    }
}

// Also the test for a known colour type. Depths below 8 pass only for types with one sample a
// pixel, so a packed sample's index in its row is the pixel's x.
bool DepthAllowed(int colourType, int depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2: case 4: case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

// Picks the neighbour nearest to a + b - c; ties go to a, then b, and that order must match the
// encoder's. With a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and c
// is returned.
uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes the row filters in place; rows are 1 filter byte + rowBytes.
bool Unfilter(std::vector<uint8_t>& raw, size_t rowBytes, uint32_t height, size_t bytesPerPixel) {
    // Stands in for the row above the first one, which the filters take as zeros.
    std::vector<uint8_t> zero(rowBytes, 0);
    const uint8_t* previous = zero.data();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = raw.data() + y * (rowBytes + 1);
        uint8_t filter = row[0];
        uint8_t* cur = row + 1;
        for (size_t i = 0; i < rowBytes; ++i) {
            // Left, above and upper left must already be unfiltered, hence the ascending order of
            // bytes and rows. Left of the first pixel they count as 0.
            int a = i >= bytesPerPixel ? cur[i - bytesPerPixel] : 0;
            int b = previous[i];
            int c = i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
            switch (filter) {
                case 0: break;
                case 1: cur[i] = uint8_t(cur[i] + a); break;
                case 2: cur[i] = uint8_t(cur[i] + b); break;
                // The sum is an int, so it keeps its ninth bit: 200 and 100 average to 150. Only
                // the result is cut to 8 bits.
                case 3: cur[i] = uint8_t(cur[i] + ((a + b) >> 1)); break;
                case 4: cur[i] = uint8_t(cur[i] + Paeth(a, b, c)); break;
                default: return false;
            }
        }
        previous = cur;
    }
    return true;
}

// What the chunks before IEND say.
struct PngContents {
    Ihdr ihdr;
    bool haveHeader = false;
    // Entries are 0xAARRGGBB; PLTE sets the colours and tRNS the alpha.
    std::array<uint32_t, 256> palette{};
    size_t paletteCount = 0;
    std::vector<uint8_t> compressed;  // the IDAT chunks joined
};

DecodeResult CheckSignature(const uint8_t* data, size_t size) {
    // Besides guarding the comparison, this guarantees that ReadChunks can start at offset 8
    // without size - pos wrapping.
    if (size < 8) return {DecodeStatus::Truncated, "signature cut short"};
    if (std::memcmp(data, kSignature, 8) != 0) return {DecodeStatus::Invalid, "no PNG signature"};
    return DecodeStatus::Ok;
}

DecodeResult ReadIhdr(const uint8_t* body, uint32_t length, PngContents& png) {
    // The length is checked before any field is read, since the body may be shorter than 13 bytes.
    if (png.haveHeader || length != 13) return {DecodeStatus::Invalid, "second or misshapen IHDR"};
    Ihdr& ihdr = png.ihdr;
    ihdr.width = Be32(body);
    ihdr.height = Be32(body + 4);
    ihdr.bitDepth = body[8];
    ihdr.colourType = body[9];
    ihdr.interlace = body[12];
    if (ihdr.width == 0 || ihdr.height == 0 || body[10] != 0 || body[11] != 0 ||
        ihdr.interlace != 0 || !DepthAllowed(ihdr.colourType, ihdr.bitDepth))
        return {DecodeStatus::Invalid, "IHDR values refused"};
    // Each side is checked first, so the 64-bit product stays within 2^52 and cannot overflow.
    // Accepted sides also fit the int fields of PixelImage.
    if (ihdr.width > uint32_t(kMaxPicturePixels) || ihdr.height > uint32_t(kMaxPicturePixels) ||
        int64_t(ihdr.width) * ihdr.height > kMaxPicturePixels)
        return {DecodeStatus::TooLarge, "picture too large"};
    png.haveHeader = true;
    return DecodeStatus::Ok;
}

// One chunk whose CRC fits, by its type.
DecodeResult ReadChunk(const uint8_t* type, const uint8_t* body, uint32_t length, PngContents& png) {
    if (std::memcmp(type, "IHDR", 4) == 0) return ReadIhdr(body, length, png);
    if (!png.haveHeader) return {DecodeStatus::Invalid, "chunk before IHDR"};
    if (std::memcmp(type, "PLTE", 4) == 0) {
        // Three bytes an entry, at most 256 entries: 768 bytes fill the table exactly.
        if (length % 3 != 0 || length / 3 > 256) return {DecodeStatus::Invalid, "PLTE length"};
        png.paletteCount = length / 3;
        for (size_t k = 0; k < png.paletteCount; ++k)
            png.palette[k] = 0xFF000000 | body[3 * k + 2] | (body[3 * k + 1] << 8) | (body[3 * k] << 16);
    } else if (std::memcmp(type, "tRNS", 4) == 0 && png.ihdr.colourType == 3) {
        // Replaces only the alpha; entries past the end of the chunk stay opaque. PLTE writes
        // whole entries with alpha 255, so tRNS takes effect only after it, the order the PNG
        // standard demands.
        for (size_t k = 0; k < length && k < 256; ++k)
            png.palette[k] = (png.palette[k] & 0x00FFFFFF) | (uint32_t(body[k]) << 24);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
        // The pieces form a single zlib stream that may be split at any byte, so they are joined
        // before inflating.
        png.compressed.insert(png.compressed.end(), body, body + length);
    } else if (std::memcmp(type, "IEND", 4) != 0 && !(type[0] & 0x20)) {
        // Bit 0x20 of the first letter is set in lower case, which marks a chunk that readers may
        // skip: gAMA is ignored, while an unknown upper-case type is refused.
        return {DecodeStatus::Invalid, "unknown critical chunk"};
    }
    return DecodeStatus::Ok;
}

// The chunks after the signature up to IEND, each checked against its CRC.
DecodeResult ReadChunks(const uint8_t* data, size_t size, PngContents& png) {
    size_t pos = 8;
    bool ended = false;
    while (!ended) {
        // Length, type and CRC take 4 bytes each, so 12 is the smallest chunk. pos never passes
        // size, which keeps the subtraction from wrapping.
        if (size - pos < 12) return {DecodeStatus::Truncated, "chunk cut short"};
        uint32_t length = Be32(data + pos);
        // Compared by subtraction because pos + 12 + length could wrap in a 32-bit size_t. With
        // 100 bytes left, a body may have up to 88.
        if (length > size - pos - 12) return {DecodeStatus::Truncated, "chunk body cut short"};
        const uint8_t* type = data + pos + 4;
        const uint8_t* body = data + pos + 8;
        // The CRC covers the type and the body but not the length field.
        uint32_t crc = uint32_t(crc32(crc32(0, type, 4), body, length));
        if (crc != Be32(body + length)) return {DecodeStatus::Invalid, "chunk CRC"};
        pos += 12 + size_t(length);
        DecodeResult result = ReadChunk(type, body, length, png);
        if (result != DecodeStatus::Ok) return result;
        ended = std::memcmp(type, "IEND", 4) == 0;
    }
    // These can be judged only after the last chunk. Bytes after IEND are not looked at.
    if (!png.haveHeader || png.compressed.empty()) return {DecodeStatus::Invalid, "no IHDR or no IDAT"};
    if (png.ihdr.colourType == 3 && png.paletteCount == 0) return {DecodeStatus::Invalid, "palette picture without PLTE"};
    return DecodeStatus::Ok;
}

// The filtered rows, inflated into `raw`, which has their size.
DecodeResult Inflate(std::vector<uint8_t>& compressed, std::vector<uint8_t>& raw) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {DecodeStatus::TooLarge, "inflate set-up"};
    z.next_in = compressed.data();
    z.avail_in = uInt(compressed.size());
    z.next_out = raw.data();
    z.avail_out = uInt(raw.size());
    int result = inflate(&z, Z_FINISH);
    size_t produced = raw.size() - z.avail_out;
    inflateEnd(&z);
    if (result == Z_MEM_ERROR) return {DecodeStatus::TooLarge, "inflate memory"};
    // Z_BUF_ERROR means that the input ran out or that the output is full with more to come. The
    // count below tells them apart: a full buffer is accepted, a short one is truncated.
    if (result != Z_STREAM_END && result != Z_BUF_ERROR) return {DecodeStatus::Invalid, "deflate stream"};
    if (produced != raw.size()) return {DecodeStatus::Truncated, "image data cut short"};
    return DecodeStatus::Ok;
}

// The unfiltered rows as 32-bit pixels.
void ConvertRows(const std::vector<uint8_t>& raw, size_t rowBytes, const PngContents& png, PixelImage& image) {
    const Ihdr& ihdr = png.ihdr;
    const int samples = SamplesPerPixel(ihdr.colourType);
    image.width = int(ihdr.width);
    image.height = int(ihdr.height);
    // The size fields come first because Row computes its offsets from width.
    image.bgra.resize(size_t(image.width) * image.height * 4);
    const int depth = ihdr.bitDepth;
    const int maxSample = (1 << depth) - 1;
    for (uint32_t y = 0; y < ihdr.height; ++y) {
        const uint8_t* row = raw.data() + y * (rowBytes + 1) + 1;
        uint8_t* out = image.Row(int(y));
        // The sample at index i of this row, scaled to 8 bits (16-bit samples keep their high byte).
        auto sample = [&](size_t i) -> int {
            if (depth == 8) return row[i];
            if (depth == 16) return row[2 * i];
            const size_t bit = i * depth;
            // Packed samples start at the high bits. At depth 2, sample 5 begins at bit 10: byte
            // 1, shifted right by 8 - 2 - 2 = 4 and masked with 3. A value of 2 then scales to 2 *
            // 255 / 3 = 170.
            int v = (row[bit / 8] >> (8 - depth - int(bit % 8))) & maxSample;
            return v * 255 / maxSample;
        };
        // Unlike sample, leaves the value unscaled, because it is a palette index and not a
        // brightness.
        auto raw_index = [&](size_t i) -> int {
            const size_t bit = i * depth;
            return depth == 8 ? row[i] : (row[bit / 8] >> (8 - depth - int(bit % 8))) & maxSample;
        };
        for (uint32_t x = 0; x < ihdr.width; ++x, out += 4) {
            uint32_t argb;
            const size_t s = size_t(x) * samples;
            switch (ihdr.colourType) {
                case 0: { uint32_t g = sample(s); argb = 0xFF000000 | g | (g << 8) | (g << 16); break; }
                case 2: argb = 0xFF000000 | (sample(s) << 16) | (sample(s + 1) << 8) | sample(s + 2); break;
                case 3: {
                    size_t index = size_t(raw_index(x));
                    // An index past the PLTE entries gives opaque black instead of refusing the
                    // picture.
                    argb = index < png.paletteCount ? png.palette[index] : 0xFF000000;
                    break;
                }
                case 4: { uint32_t g = sample(s); argb = (uint32_t(sample(s + 1)) << 24) | g | (g << 8) | (g << 16); break; }
                default:
                    argb = (uint32_t(sample(s + 3)) << 24) | (sample(s) << 16) | (sample(s + 1) << 8) | sample(s + 2);
                    break;
            }
            // Written byte by byte, so the order blue, green, red, alpha does not depend on the
            // processor's byte order.
            out[0] = uint8_t(argb);
            out[1] = uint8_t(argb >> 8);
            out[2] = uint8_t(argb >> 16);
            out[3] = uint8_t(argb >> 24);
        }
    }
}

}  // namespace

DecodeResult DecodePng(const uint8_t* data, size_t size, PixelImage& image) {
    image = PixelImage{};
    DecodeResult result = CheckSignature(data, size);
    if (result != DecodeStatus::Ok) return result;
    PngContents png;
    // Opaque from the start, so an entry never has alpha 0 unless tRNS gives it.
    for (uint32_t& entry : png.palette) entry = 0xFF000000;
    result = ReadChunks(data, size, png);
    if (result != DecodeStatus::Ok) return result;

    const Ihdr& ihdr = png.ihdr;
    const uint64_t bitsPerPixel = uint64_t(SamplesPerPixel(ihdr.colourType)) * ihdr.bitDepth;
    // In 64 bits: 2^26 pixels of 64 bits make 2^32 bits, past a 32-bit size_t.
    // The bytes themselves, at most 8 a pixel and one a row, fit in any size_t.
    const uint64_t rowBytes = (ihdr.width * bitsPerPixel + 7) / 8;
    // Each row has one filter byte in front: 10 pixels of 1 bit take 2 bytes, so 3 with the
    // filter.
    const uint64_t rawBytes = (rowBytes + 1) * ihdr.height;
    // Deflate packs at most about 1032 bytes into one: more cannot be there.
    if (rawBytes > uint64_t(png.compressed.size()) * 1032 + 1024)
        return {DecodeStatus::Truncated, "image data far too short for the picture"};
    // Allocated only after the check above, so a tiny file with a huge header cannot claim this
    // memory.
    std::vector<uint8_t> raw(static_cast<size_t>(rawBytes));
    result = Inflate(png.compressed, raw);
    if (result != DecodeStatus::Ok) return result;
    // Rounded up, so pixels smaller than a byte use the previous byte as their left neighbour.
    if (!Unfilter(raw, size_t(rowBytes), ihdr.height, size_t(bitsPerPixel + 7) / 8))
        return {DecodeStatus::Invalid, "unknown row filter"};
    ConvertRows(raw, size_t(rowBytes), png, image);
    return DecodeStatus::Ok;
}
