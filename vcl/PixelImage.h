// A decoded picture: 4 bytes a pixel (blue, green, red, alpha), rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;

    uint8_t* Row(int y) { return bgra.data() + static_cast<size_t>(y) * width * 4; }
    const uint8_t* Row(int y) const { return bgra.data() + static_cast<size_t>(y) * width * 4; }
};

enum class DecodeStatus {
    Ok,
    Truncated,    // the data ends before the headers or the pixels are complete
    Invalid,      // not this format, or a header the reader rejects
    TooLarge,     // a picture this process cannot hold
};

// A reader's answer: the status and, for a refusal, which check refused the
// data (for tests and debugging; the user sees only the status's text).
struct DecodeResult {
    DecodeResult(DecodeStatus status = DecodeStatus::Ok, const char* reason = "") : status(status), reason(reason) {}
    DecodeStatus status;
    const char* reason;
};
inline bool operator==(const DecodeResult& result, DecodeStatus status) { return result.status == status; }
inline bool operator!=(const DecodeResult& result, DecodeStatus status) { return result.status != status; }

// Larger pictures are refused before any allocation: 2^26 pixels (256 MiB at
// 32 bits) is far beyond any screen, and a 32-bit process cannot hold many more.
constexpr int64_t kMaxPicturePixels = int64_t(1) << 26;
