// The benchmark pictures, 1920 x 1080, 4 bytes a pixel: blue, green, red, 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

constexpr int kPictureWidth = 1920, kPictureHeight = 1080;
constexpr size_t kPicturePixels = size_t(kPictureWidth) * kPictureHeight;

// Smooth gradients with grain of `grainLevels` levels.
inline std::vector<uint8_t> GrainyGradients(int grainLevels) {
    std::vector<uint8_t> pixels(kPicturePixels * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            noise = noise * 1103515245 + 12345;
            int grain = int((noise >> 16) % uint32_t(grainLevels)) - grainLevels / 2;
            double t = x / double(kPictureWidth), u = y / double(kPictureHeight);
            auto channel = [&](double v) { return uint8_t(std::clamp(int(v * 255) + grain, 0, 255)); };
            uint8_t* p = &pixels[(size_t(y) * kPictureWidth + x) * 4];
            p[2] = channel(0.5 + 0.45 * std::sin(6 * t + 2 * u));
            p[1] = channel(0.45 + 0.4 * std::sin(4 * u + 3 * t + 1));
            p[0] = channel(0.4 + 0.35 * std::cos(5 * t - 3 * u));
            p[3] = 0;
        }
    return pixels;
}

// Fine grain, like a photograph's colours: one colour for every 2.3 pixels.
inline std::vector<uint8_t> PhotoLike() { return GrainyGradients(9); }

// Less grain, as a camera's photo scaled to the screen has: one colour for
// every 5.6 pixels (real ones: one for every 4 to 8).
inline std::vector<uint8_t> CameraLike() { return GrainyGradients(2); }

// Distinct colours in random order: a bijective mix of the pixel's index.
inline std::vector<uint8_t> RandomColours() {
    std::vector<uint8_t> pixels(kPicturePixels * 4);
    for (uint32_t i = 0; i < kPicturePixels; ++i) {
        uint32_t c = i;
        for (int round = 0; round < 3; ++round) {
            c = (c * 0x9E3779u + 0x7F4A7Cu) & 0xFFFFFF;  // odd multiplier: a bijection mod 2^24
            c ^= c >> 11;
        }
        uint8_t* p = &pixels[size_t(i) * 4];
        p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = 0;
    }
    return pixels;
}
