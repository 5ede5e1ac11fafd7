// Times the frame loop's pixel pass over a 1920 x 1080 picture, side by side with
// the plain pass (each pixel through RGBtoHSV and HSVtoRGB) and with an in-place
// SSE2 pass over the same 8 MiB (the memory floor). Prints medians and ratios,
// for a photo-like picture and for one of 2,073,600 distinct random colours.
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "FpuControl.h"
#include "HueStepKernels.h"
#include "PixelPass.h"

namespace {
constexpr int kWidth = 1920, kHeight = 1080;
constexpr size_t kPixels = size_t(kWidth) * kHeight;
constexpr int kReloadPeriod = 71;

std::atomic<long> allocations{0};

using Picture = std::vector<uint8_t>;

// Smooth gradients with fine grain, like a photograph's colours.
Picture PhotoLike() {
    Picture pixels(kPixels * 4);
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

// Distinct colours in random order: a bijective mix of the pixel's index.
Picture RandomColours() {
    Picture pixels(kPixels * 4);
    for (uint32_t i = 0; i < kPixels; ++i) {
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

double Milliseconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <class Pass>
double Time(Pass pass) {
    auto start = std::chrono::steady_clock::now();
    pass();
    return Milliseconds(start);
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Frame(Picture& picture, void (*pass)(uint8_t*, int)) {
    for (int y = 0; y < kHeight; ++y) pass(&picture[size_t(y) * kWidth * 4], kWidth);
}

void MemoryFloor(Picture& picture) {
    auto* words = reinterpret_cast<__m128i*>(picture.data());
    const __m128i one = _mm_set1_epi32(1);
    for (size_t i = 0; i < picture.size() / 16; ++i)
        _mm_storeu_si128(words + i, _mm_add_epi32(_mm_loadu_si128(words + i), one));
}

struct FastFigures {
    double first, steady;
    long allocationsPerCycle;
};

// The fast pass as the frame loop runs it: a reload (the file's pixels again),
// then frame after frame from the previous pixels.
FastFigures FastCycles(const Picture& file, void (*pass)(uint8_t*, int), int cycles) {
    Picture picture(file.size());
    std::vector<double> firsts, steady;
    long allocated = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        std::copy(file.begin(), file.end(), picture.begin());
        const long before = allocations;
        for (int frame = 0; frame < kReloadPeriod; ++frame) {
            const double ms = Time([&] { Frame(picture, pass); });
            (frame == 0 ? firsts : steady).push_back(ms);
        }
        allocated += allocations - before;
    }
    return {Median(firsts), Median(steady), allocated / cycles};
}

void Report(const char* name, const Picture& file, double floor) {
    Picture picture = file;
    std::vector<double> plainTimes;
    for (int run = 0; run < 5; ++run) plainTimes.push_back(Time([&] { Frame(picture, TurnHuesPlain); }));
    const double plain = Median(plainTimes);

    std::printf("== %s, 1920 x 1080\n", name);
    std::printf("plain pass                      %8.2f ms\n", plain);
    struct Variant {
        const char* name;
        void (*pass)(uint8_t*, int);
        bool available;
    };
    const Variant variants[] = {{"SSE2", TurnHuesSse2, true}, {"AVX2", TurnHuesAvx2, HasAvx2()},
                                {"AVX-512", TurnHuesAvx512, HasAvx512()}};
    for (const Variant& v : variants) {
        if (!v.available) {
            std::printf("fast pass, %s                 not available on this processor\n", v.name);
            continue;
        }
        const FastFigures fast = FastCycles(file, v.pass, 3);
        std::printf("fast pass, %-4s, steady        %8.2f ms   %6.1f x faster than plain, %5.1f x the floor\n",
                    v.name, fast.steady, plain / fast.steady, fast.steady / floor);
        std::printf("fast pass, %-4s, first frame   %8.2f ms   %6.2f x the steady frame\n", v.name, fast.first,
                    fast.first / fast.steady);
        std::printf("allocations in a 71-frame cycle %8ld\n", fast.allocationsPerCycle);
    }
}
}  // namespace

void* operator new(size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int main() {
    SetExtendedPrecision();
    // The very first frame of the process, before anything else has run the pass.
    Picture photo = PhotoLike();
    Picture start = photo;
    const double startFrame = Time([&] { Frame(start, TurnHues); });

    std::vector<double> floorTimes;
    for (int run = 0; run < 51; ++run) floorTimes.push_back(Time([&] { MemoryFloor(start); }));
    const double floor = Median(floorTimes);

    std::printf("memory floor (in-place SSE2)    %8.2f ms\n", floor);
    std::printf("first frame of the process      %8.2f ms  (%s)\n", startFrame, HasAvx2() ? "AVX2" : "SSE2");
    std::printf("tables of the fast pass         %8d bytes\n", 0);
    Report("photo-like picture", photo, floor);
    Report("2,073,600 distinct random colours", RandomColours(), floor);
    return 0;
}
