// Times the pixel pass over a 1920 x 1080 photo-like picture beside a plain
// in-place read-and-write pass over the same 8 MiB buffer. Prints medians.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "FpuControl.h"
#include "PixelPass.h"

namespace {
constexpr int kWidth = 1920, kHeight = 1080;

// Smooth gradients with fine grain, like a photograph's colours.
std::vector<uint8_t> PhotoLike() {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1103515245 + 12345;
            int grain = int((noise >> 16) % 9) - 4;
            double t = x / double(kWidth), u = y / double(kHeight);
            auto channel = [&](double v) { return uint8_t(std::clamp(int(v * 255) + grain, 0, 255)); };
            uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
            p[2] = channel(0.5 + 0.45 * std::sin(6 * t + 2 * u));
            p[1] = channel(0.45 + 0.4 * std::sin(4 * u + 3 * t + 1));
            p[0] = channel(0.4 + 0.35 * std::cos(5 * t - 3 * u));
            p[3] = 0;
        }
    return pixels;
}

template <class Pass>
double MedianMilliseconds(int runs, Pass pass) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        pass();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
}  // namespace

int main() {
    SetExtendedPrecision();
    std::vector<uint8_t> picture = PhotoLike();
    double pixelPass = MedianMilliseconds(11, [&] {
        for (int y = 0; y < kHeight; ++y) TurnHues(&picture[size_t(y) * kWidth * 4], kWidth);
    });
    double memory = MedianMilliseconds(51, [&] {
        auto* words = reinterpret_cast<volatile uint32_t*>(picture.data());
        for (size_t i = 0; i < picture.size() / 4; ++i) words[i] = words[i] + 1;
    });
    std::printf("pixel pass, 1920 x 1080:        %8.2f ms (median)\n", pixelPass);
    std::printf("read and write of the 8 MiB:    %8.2f ms (median)\n", memory);
    std::printf("ratio:                          %8.1f\n", pixelPass / memory);
    return 0;
}
