// Times the frame loop's reload, every kReloadPeriod-th frame, as the loop makes
// it: the file read and decoded (TPicture::LoadFromFile), the bitmap sized to
// the working picture's 1920 x 1080, and the frame after it (TFrameColours::Turn
// on the pixels just loaded), with the frames of a cycle between reloads. For
// the bundled picture and for its top-left 800 x 600 part, which lies on white.
// Prints medians and the slowest reload, and what the picture keeps between
// reloads.
//
//   reload_bench [RELOADS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "BitmapFile.h"
#include "BmpReader.h"
#include "FpuControl.h"
#include "FrameColours.h"
#include "FrameRules.h"
#include "Graphics.h"
#include "PixelPass.h"
#include "TestPictures.h"

namespace {
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::vector<uint8_t> ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top-left `size` of the bundled picture as a 24-bit bitmap file.
std::vector<uint8_t> BundledPart(PictureSize size) {
    const std::vector<uint8_t> bytes = ReadWhole(VELORIN_BUNDLED_PICTURE);
    PixelImage image;
    BmpInfo info;
    if (DecodeBmp(bytes.data(), bytes.size(), image, info) != DecodeStatus::Ok || image.width < size.width ||
        image.height < size.height) {
        std::fprintf(stderr, "%s: not a picture of at least %d x %d\n", VELORIN_BUNDLED_PICTURE, size.width,
                     size.height);
        std::exit(1);
    }
    std::vector<uint8_t> part;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) part.insert(part.end(), image.Row(y) + 4 * x, image.Row(y) + 4 * x + 3);
    return ComposeBitmapFile(size, {0, 0, size.width, size.height}, part, 1);
}

struct Reloads {
    std::vector<double> load, size, turn, whole;
    size_t keptBytes = 0;
};

// The frame loop on `fileName`: `reloads` cycles of kReloadPeriod frames, each
// starting with a reload.
Reloads RunCycles(const std::wstring& fileName, int reloads) {
    TPicture picture;
    TFrameColours colours(TurnHues, TurnHuesPixelsAColour());
    Reloads times;
    for (int cycle = 0; cycle <= reloads; ++cycle) {
        const Clock::time_point start = Clock::now();
        picture.LoadFromFile(fileName);
        const Clock::time_point loaded = Clock::now();
        TBitmap* bitmap = picture.Bitmap();
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetWidth(kPictureWidth);
        bitmap->SetHeight(kPictureHeight);
        const Clock::time_point sized = Clock::now();
        colours.Turn(bitmap->ScanLine(0), kPicturePixels, true);
        const Clock::time_point turned = Clock::now();
        for (int frame = 1; frame < kReloadPeriod; ++frame) colours.Turn(bitmap->ScanLine(0), kPicturePixels, false);
        if (cycle == 0) continue;  // the first load fills what the later ones find
        times.load.push_back(Milliseconds(start, loaded));
        times.size.push_back(Milliseconds(loaded, sized));
        times.turn.push_back(Milliseconds(sized, turned));
        times.whole.push_back(Milliseconds(start, turned));
    }
    times.keptBytes = picture.KeptBytes();
    return times;
}

void Report(const char* name, const Reloads& r, double frame) {
    std::printf("== reload, %s (%zu reloads)\n", name, r.whole.size());
    std::printf("  read and decoded (LoadFromFile) %8.2f ms  median\n", Median(r.load));
    std::printf("  sized to %d x %d             %8.2f ms\n", kPictureWidth, kPictureHeight, Median(r.size));
    std::printf("  the frame after it (Turn)       %8.2f ms  (a frame between reloads: %.2f ms)\n", Median(r.turn),
                frame);
    std::printf("  the whole reload                %8.2f ms  median, %.2f ms at most\n", Median(r.whole),
                *std::max_element(r.whole.begin(), r.whole.end()));
    std::printf("  kept between reloads            %8.1f MiB (the file's bytes and the picture's pixels)\n",
                double(r.keptBytes) / (1 << 20));
}

// A frame between reloads, on the colours learnt.
double SteadyFrame(const std::wstring& fileName) {
    TPicture picture;
    picture.LoadFromFile(fileName);
    TBitmap* bitmap = picture.Bitmap();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetWidth(kPictureWidth);
    bitmap->SetHeight(kPictureHeight);
    TFrameColours colours(TurnHues, TurnHuesPixelsAColour());
    std::vector<double> times;
    for (int frame = 0; frame < 40; ++frame) {
        const Clock::time_point start = Clock::now();
        colours.Turn(bitmap->ScanLine(0), kPicturePixels, frame == 0);
        if (frame >= 30) times.push_back(Milliseconds(start, Clock::now()));
    }
    return Median(times);
}
}  // namespace

int main(int argc, char** argv) {
    const int reloads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    SetExtendedPrecision();
    ChooseTurnHues();
    PrepareTurnHues();
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velorin-reload-bench";
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path part = folder / "part-800x600.bmp";
    {
        const std::vector<uint8_t> bytes = BundledPart({800, 600});
        std::ofstream out(part, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", part.string().c_str());
            return 1;
        }
    }
    const std::wstring bundled = std::filesystem::path(VELORIN_BUNDLED_PICTURE).wstring();
    std::printf("pass %s\n", TurnHuesName());
    Report("the bundled picture, 1920 x 1080", RunCycles(bundled, reloads), SteadyFrame(bundled));
    Report("its top-left 800 x 600 on white", RunCycles(part.wstring(), reloads), SteadyFrame(part.wstring()));
    std::filesystem::remove_all(folder, error);
    return 0;
}
