// Tells which frame of the animation a screenshot shows.
//
//   frame_check [--cache FILE] PICTURE.ppm SCREENSHOT.ppm
//   frame_check --turns STEP COUNT RRGGBB
//
// The saver shows the picture at the top-left corner of a 1920 x 1080 area on
// white (cut where larger), each frame one hue step further, the file reloaded
// every kReloadPeriod-th (71st) frame. So every frame shows the picture after 1
// to kReloadPeriod steps. Prints "steps N" for the step count the screenshot
// equals pixel for pixel, "steps 0" for the unchanged picture, or "none" with
// the first pixel that fits no frame. The steps are computed with the exact
// reference arithmetic, independent of the saver's; only the rules' constants
// (FrameRules.h) are shared.
//
// The steps of the picture's colours are most of the work, and a test checks many
// screenshots of one picture: with --cache they are read from FILE where it holds
// them for these rules, and written there (whole, by a rename) where it does not.
// A colour the file lacks is computed, so the file can only save time.
//
// With --turns it prints the colour RRGGBB and what it becomes after each of
// COUNT steps of STEP degrees, one a line: the tests that hold the frame rules
// as written give the numbers themselves.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "FrameRules.h"
#include "ReferenceColour.h"

namespace {
constexpr int kArea = 1920, kAreaHeight = 1080, kMaxSteps = kReloadPeriod;
// A cache file of more colours would take more disk (288 bytes a colour) than it is worth.
constexpr size_t kMostCached = size_t(1) << 20;

struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
};

bool Read(const char* path, Ppm& ppm) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> ppm.width >> ppm.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || ppm.width <= 0 || ppm.height <= 0) return false;
    ppm.rgb.resize(size_t(ppm.width) * ppm.height * 3);
    in.read(reinterpret_cast<char*>(ppm.rgb.data()), std::streamsize(ppm.rgb.size()));
    return bool(in);
}

// One frame's step of a pixel, packed red | green << 8 | blue << 16.
uint32_t Step(uint32_t rgb, int step = kHueStep, int wrap = kHueWrap) {
    ReferenceHSV hsv = ReferenceRGBtoHSV(rgb & 255, (rgb >> 8) & 255, rgb >> 16);
    int hue = hsv.hue + step;
    if (hue + step > wrap) hue = hue + step - wrap;
    return uint32_t(ReferenceHSVtoRGB(hue, hsv.saturation, hsv.value));
}

int PrintTurns(const char* step, const char* count, const char* colour) {
    int degrees = 0, steps = 0;
    unsigned red = 0, green = 0, blue = 0;
    if (std::sscanf(step, "%d", &degrees) != 1 || degrees < 1 || degrees > 180 ||
        std::sscanf(count, "%d", &steps) != 1 || steps < 0 ||
        std::sscanf(colour, "%2x%2x%2x", &red, &green, &blue) != 3) {
        std::fprintf(stderr, "usage: frame_check --turns STEP COUNT RRGGBB\n");
        return 2;
    }
    uint32_t rgb = red | green << 8 | blue << 16;
    for (int k = 0; k <= steps; ++k, rgb = Step(rgb, degrees, 360))  // the whole circle, not the saver's rule
        std::printf("%02x%02x%02x\n", rgb & 255, (rgb >> 8) & 255, rgb >> 16);
    return 0;
}

using Trajectory = std::array<uint32_t, kMaxSteps + 1>;
std::unordered_map<uint32_t, Trajectory> trajectories;  // by the colour, which is each one's step 0
bool computedAny = false;

const Trajectory& TrajectoryOf(uint32_t rgb) {
    auto it = trajectories.find(rgb);
    if (it != trajectories.end()) return it->second;
    Trajectory t;
    t[0] = rgb;
    for (int k = 1; k <= kMaxSteps; ++k) t[k] = Step(t[k - 1]);
    computedAny = true;
    return trajectories.emplace(rgb, t).first->second;
}

// The cache file: these four numbers (the rules it was computed for and the
// count), then the trajectories.
std::array<uint32_t, 4> CacheHeader(size_t count) {
    return {0x43465631u /* a mark of this file kind */, uint32_t(kMaxSteps), uint32_t(kHueStep) << 16 | uint32_t(kHueWrap),
            uint32_t(count)};
}

void ReadCache(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return;
    const std::streamoff size = in.tellg();
    in.seekg(0);
    std::array<uint32_t, 4> header;
    if (!in.read(reinterpret_cast<char*>(header.data()), sizeof header)) return;
    const size_t count = header[3];
    if (header != CacheHeader(count) || size != std::streamoff(sizeof header + count * sizeof(Trajectory))) return;
    std::vector<Trajectory> read(count);
    if (!in.read(reinterpret_cast<char*>(read.data()), std::streamsize(count * sizeof(Trajectory)))) return;
    for (const Trajectory& t : read) trajectories.emplace(t[0], t);
}

void WriteCache(const std::string& path) {
    const std::string part = path + "." + std::to_string(getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        const std::array<uint32_t, 4> header = CacheHeader(trajectories.size());
        out.write(reinterpret_cast<const char*>(header.data()), sizeof header);
        for (const auto& entry : trajectories)
            out.write(reinterpret_cast<const char*>(entry.second.data()), sizeof(Trajectory));
        if (!out.flush()) {
            out.close();
            std::remove(part.c_str());
            return;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) std::remove(part.c_str());
}

// Every colour of the picture inside the area, before the comparison, so that the
// cache is whole even when the screenshot fits no frame.
void ComputeTrajectories(const Ppm& picture) {
    for (int y = 0; y < picture.height && y < kAreaHeight; ++y)
        for (int x = 0; x < picture.width && x < kArea; ++x) TrajectoryOf(picture.At(x, y));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--turns") return PrintTurns(argv[2], argv[3], argv[4]);
    std::string cache;
    if (argc == 5 && std::string(argv[1]) == "--cache") {
        cache = argv[2];
        argv += 2, argc -= 2;
    }
    Ppm picture, screen;
    if (argc != 3 || !Read(argv[1], picture) || !Read(argv[2], screen)) {
        std::fprintf(stderr, "usage: frame_check [--cache FILE] PICTURE.ppm SCREENSHOT.ppm\n");
        return 2;
    }
    if (!cache.empty()) {
        ReadCache(cache);
        ComputeTrajectories(picture);
        if (computedAny && trajectories.size() <= kMostCached) WriteCache(cache);
    }
    if (screen.width < kArea || screen.height < kAreaHeight) {
        std::printf("none screenshot %dx%d is smaller than the picture area\n", screen.width, screen.height);
        return 1;
    }
    std::array<bool, kMaxSteps + 1> possible;
    possible.fill(true);
    for (int y = 0; y < kAreaHeight; ++y)
        for (int x = 0; x < kArea; ++x) {
            uint32_t seen = screen.At(x, y);
            bool inside = x < picture.width && y < picture.height;
            if (!inside) {
                if (seen != 0xFFFFFF) {
                    std::printf("none %d %d shows %06x outside the picture, expected white\n", x, y, seen);
                    return 1;
                }
                continue;
            }
            const Trajectory& t = TrajectoryOf(picture.At(x, y));
            bool any = false;
            for (int k = 0; k <= kMaxSteps; ++k) {
                possible[k] = possible[k] && t[k] == seen;
                any = any || possible[k];
            }
            if (!any) {
                std::printf("none %d %d shows %06x, which fits no frame of %06x\n", x, y, seen, picture.At(x, y));
                return 1;
            }
        }
    for (int k = 0; k <= kMaxSteps; ++k)
        if (possible[k]) {
            std::printf("steps %d\n", k);
            return 0;
        }
    return 1;
}
