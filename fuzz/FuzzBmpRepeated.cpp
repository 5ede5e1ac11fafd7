// libFuzzer target: the bitmap reader on files in which one piece repeats, so
// that a few bytes of input can stand for millions of RLE escapes or rows.
// What only a file of many megabytes does (a position carried past any int by
// 2^31 / 255 moves of 4 bytes) stays out of reach of a fuzzer that mutates the
// file itself.
//
// The input is a prefix of 4 bytes, then the file:
//   bytes 0, 1  where the piece starts in the file (little-endian)
//   byte 2      the piece's length (0: nothing repeats)
//   byte 3      how often the piece stands there: 2^(byte / 8) times, at most
//               2^24 (every byte from 192 on: a random byte is often the most)
// The file grows to at most kMaxFileBytes; the repeats stop there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "BmpReader.h"

namespace {
constexpr size_t kMaxFileBytes = size_t(48) << 20;

std::vector<uint8_t> Expand(const uint8_t* data, size_t size) {
    if (size <= 4) return {};
    const uint8_t* file = data + 4;
    const size_t fileSize = size - 4;
    const size_t start = std::min<size_t>(data[0] | (data[1] << 8), fileSize);
    const size_t length = std::min<size_t>(data[2], fileSize - start);
    const size_t times = size_t(1) << std::min(data[3] / 8, 24);
    const size_t room = kMaxFileBytes - std::min(fileSize, kMaxFileBytes);
    const size_t repeats = length == 0 ? 1 : std::min(times, room / length + 1);

    std::vector<uint8_t> out(fileSize + length * (repeats - 1));
    std::memcpy(out.data(), file, start + length);
    // The repeats by doubling: each copy takes all that stands already.
    size_t filled = length;
    while (filled < length * repeats) {
        const size_t copy = std::min(filled, length * repeats - filled);
        std::memcpy(out.data() + start + filled, out.data() + start, copy);
        filled += copy;
    }
    std::memcpy(out.data() + start + filled, file + start + length, fileSize - start - length);
    return out;
}
}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// One mutation in four changes the prefix alone: which piece repeats, and how
// often. Among libFuzzer's own mutations a change of those 4 bytes would be rare.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::minstd_rand random(seed);
    if (size <= 4 || random() % 4 != 0) return LLVMFuzzerMutate(data, size, maxSize);
    switch (random() % 3) {
        case 0: data[3] = uint8_t(random()); break;
        case 1: data[2] = uint8_t(random() % 2 ? 2 * (1 + random() % 4) : random()); break;  // an escape or two
        default: {
            const unsigned start = unsigned(random() % (size - 4));
            data[0] = uint8_t(start);
            data[1] = uint8_t(start >> 8);
        }
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file = Expand(data, size);
    PixelImage image;
    BmpInfo info;
    if (DecodeBmp(file.data(), file.size(), image, info) == DecodeStatus::Ok && image.width > 0) {
        // Touch the last pixel: the buffer must be as large as it claims.
        volatile uint8_t last = image.bgra[size_t(image.width) * image.height * 4 - 1];
        (void)last;
    }
    return 0;
}
