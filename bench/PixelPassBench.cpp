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
#include <fstream>
#include <iterator>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "BmpReader.h"
#include "ColourWrite.h"
#include "FpuControl.h"
#include "FrameColours.h"
#include "FrameRules.h"
#include "GatherWrites.h"
#include "HueStepVariants.h"
#include "HueStepTable.h"
#include "PixelPass.h"
#include "TestPictures.h"

namespace {
constexpr int kWidth = kPictureWidth, kHeight = kPictureHeight;

std::atomic<long> allocations{0}, allocatedBytes{0};

using Picture = std::vector<uint8_t>;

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
    double firstOfAll;  // the first cycle's first frame
    double learning;  // the median frame of the learning cycles
    long allocations, bytes;  // during all the measured cycles' frames
};

// A pass with a table learns a quarter of each row's groups a frame, so the
// table holds all of a cycle's colours after four cycles.
constexpr int kLearningCycles = 4;

// The fast pass as the frame loop runs it: a reload (the file's pixels again),
// then frame after frame from the previous pixels; first `learning` cycles, then
// `cycles` measured ones. `betweenCycles` runs before each measured cycle.
template <class Work>
FastFigures FastCycles(const Picture& file, void (*pass)(uint8_t*, int), int learning, int cycles,
                       Work betweenCycles) {
    Picture picture(file.size());
    std::vector<double> firsts, steady, learningTimes;
    firsts.reserve(cycles);
    steady.reserve(cycles * kReloadPeriod);
    learningTimes.reserve(learning * kReloadPeriod);
    double firstOfAll = 0;
    long count = 0, bytes = 0;
    for (int cycle = 0; cycle < learning + cycles; ++cycle) {
        const bool measured = cycle >= learning;
        if (measured) betweenCycles();
        std::copy(file.begin(), file.end(), picture.begin());
        const long countBefore = allocations, bytesBefore = allocatedBytes;
        for (int frame = 0; frame < kReloadPeriod; ++frame) {
            const double ms = Time([&] { Frame(picture, pass); });
            if (cycle == 0 && frame == 0) firstOfAll = ms;
            (!measured ? learningTimes : frame == 0 ? firsts : steady).push_back(ms);
        }
        if (measured) count += allocations - countBefore, bytes += allocatedBytes - bytesBefore;
    }
    return {Median(firsts), Median(steady), firstOfAll, learning ? Median(learningTimes) : 0, count, bytes};
}

// A frame of the pass on a table of its own, as a fresh process's first frame
// runs: the table allocated and its pages touched before the frame (as the
// frame loop does), then the frame, which learns the colours it computes. The table
// is left to the caller to free, after all such frames: memory freed and
// allocated again may come back already written.
struct FreshTableFrame {
    double prepare, frame;
};
FreshTableFrame FrameOnFreshTable(const Picture& file, void (*passOnTable)(uint8_t*, uint8_t*, int), uint8_t*& table) {
    Picture picture = file;
    const double prepare = Time([&] {
        table = static_cast<uint8_t*>(std::calloc(kHueStepTableBytes, 1));
        TouchTablePages(table);
    });
    const double frame = Time([&] {
        for (int y = 0; y < kHeight; ++y) passOnTable(table, &picture[size_t(y) * kWidth * 4], kWidth);
    });
    return {prepare, frame};
}

const char* WidestAvailable() {
    const char* name = "";
    for (const HueStepVariant& v : HueStepVariants())
        if (v.available) name = v.name;
    return name;
}

// The variant named on the command line, or all when none is named.
const char* onlyVariant = nullptr;

// Plain frames are timed between the fast passes' cycles, so that on a shared
// machine both medians cover the same stretch of time.
double Report(const char* name, const Picture& file, double floor) {
    Picture plainPicture = file;
    std::vector<double> plainTimes;
    auto timePlain = [&] { plainTimes.push_back(Time([&] { Frame(plainPicture, TurnHuesPlain); })); };
    for (int run = 0; run < 3; ++run) timePlain();

    struct Row {
        HueStepVariant variant;
        FastFigures fast;
        double freshTable;
    };
    std::vector<Row> rows;
    for (const HueStepVariant& v : HueStepVariants()) {
        if (onlyVariant && std::string(onlyVariant) != v.name) continue;
        Row row = {v, {}, 0};
        if (v.available) {
            if (v.passOnTable) {
                std::vector<double> freshTableTimes;
                uint8_t* tables[5];
                for (uint8_t*& table : tables)
                    freshTableTimes.push_back(FrameOnFreshTable(file, v.passOnTable, table).frame);
                for (uint8_t* table : tables) std::free(table);
                row.freshTable = Median(freshTableTimes);
                ClearHueStepTable();
            }
            row.fast = FastCycles(file, v.pass, v.passOnTable ? kLearningCycles : 0, 3, timePlain);
        }
        rows.push_back(row);
    }
    const double plain = Median(plainTimes);

    std::printf("== %s, 1920 x 1080\n", name);
    std::printf("plain pass                      %8.2f ms   (median of %zu frames between the others)\n", plain,
                plainTimes.size());
    for (const Row& row : rows) {
        const char* variant = row.variant.name;
        const FastFigures& fast = row.fast;
        if (!row.variant.available) {
            std::printf("fast pass %-12s not available on this processor\n", variant);
            continue;
        }
        std::printf("fast pass %-12s steady        %8.2f ms   %6.1f x faster than plain, %5.1f x the floor\n",
                    variant, fast.steady, plain / fast.steady, fast.steady / floor);
        std::printf("fast pass %-12s first frame   %8.2f ms   %6.2f x the steady frame\n", variant, fast.first,
                    fast.first / fast.steady);
        if (row.variant.passOnTable) {
            std::printf("fast pass %-12s table empty   %8.2f ms   %6.2f x the steady frame (table %zu bytes)\n",
                        variant, fast.firstOfAll, fast.firstOfAll / fast.steady, kHueStepTableBytes);
            std::printf("fast pass %-12s fresh table   %8.2f ms   %6.2f x the steady frame (table prepared before)\n",
                        variant, row.freshTable, row.freshTable / fast.steady);
            std::printf("fast pass %-12s learning      %8.2f ms   %6.2f x the steady frame (median of the first %d cycles)\n",
                        variant, fast.learning, fast.learning / fast.steady, kLearningCycles);
        }
        std::printf("fast pass %-12s memory        %8ld allocations, %ld bytes in %d frames\n", variant,
                    fast.allocations, fast.bytes, 3 * kReloadPeriod);
    }
    return plain;
}

// The floor under a whole frame: the picture read and written in place, and
// the paint's one copy of it into the window's surface.
struct Floor {
    double readWrite, copy;
    double Whole() const { return readWrite + copy; }
};

// The whole frame as the frame loop runs it on one pass: the picture turned
// (TFrameColours), then copied once, as the paint copies it into the window's
// surface (timed apart, and with the turn). One cycle learns the picture, then
// `kCycles` are measured, each starting with the file's pixels loaded again.
struct WholeFrames {
    double steady;  // the turn alone
    double painted;  // the turn and the paint's copy
    double reloaded, learning, slowestLearning;
    size_t learningFrames;
    bool turnsColours;
    size_t colours, keptBytes;
    TFrameColours::Write written;
};
WholeFrames TimeWholeFrames(const Picture& file, void (*pass)(uint8_t*, int), size_t pixelsAColour) {
    constexpr int kCycles = 3;
    TFrameColours colours(pass, pixelsAColour);
    Picture picture(file.size()), surface(file.size());
    std::vector<double> learning, reloads, steady, painted;
    for (int cycle = 0; cycle <= kCycles; ++cycle) {
        std::copy(file.begin(), file.end(), picture.begin());
        for (int frame = 0; frame < kReloadPeriod; ++frame) {
            const bool turnsColours = colours.TurnsColours();
            const double ms = Time([&] { colours.Turn(picture.data(), picture.size() / 4, frame == 0); });
            const double paint = Time([&] { std::memcpy(surface.data(), picture.data(), picture.size()); });
            if (!turnsColours && cycle == 0) {
                learning.push_back(ms);
            } else if (cycle > 0) {
                (frame == 0 ? reloads : steady).push_back(ms);
                if (frame > 0) painted.push_back(ms + paint);
            }
        }
    }
    if (learning.empty()) learning.push_back(0);
    return {Median(steady),
            Median(painted),
            Median(reloads),
            Median(learning),
            *std::max_element(learning.begin(), learning.end()),
            learning.size(),
            colours.TurnsColours(),
            colours.Colours(),
            colours.KeptBytes(),
            colours.Written()};
}

// Each pass's whole frame with its own limit on colours (as the saver runs it),
// beside the other way (every colour once, or every pixel), and against the
// floor: what the frame's bytes alone cost to read, write and copy.
void ReportWholeFrames(const Picture& file, double plain, const Floor& floor) {
    for (const HueStepVariant& v : HueStepVariants()) {
        if (!v.available || (onlyVariant && std::string(onlyVariant) != v.name)) continue;
        const WholeFrames chosen = TimeWholeFrames(file, v.pass, v.pixelsAColour);
        // The other way: colours whatever their count (1), or every pixel (no picture has that few).
        const WholeFrames other = TimeWholeFrames(file, v.pass, chosen.turnsColours ? SIZE_MAX : 1);
        const char* const way = chosen.turnsColours ? "each colour once" : "every pixel";
        const char* const otherWay = other.turnsColours ? "each colour once" : "every pixel";
        std::printf("whole frame %-12s steady      %8.2f ms   %6.1f x faster than plain (%s, %zu colours, one for "
                    "every %zu pixels pays)\n",
                    v.name, chosen.steady, plain / chosen.steady, way,
                    chosen.turnsColours ? chosen.colours : other.colours, v.pixelsAColour);
        std::printf("whole frame %-12s painted     %8.2f ms   %6.2f x the floor (the steady frame and the paint's copy)\n",
                    v.name, chosen.painted, chosen.painted / floor.Whole());
        std::printf("whole frame %-12s other way   %8.2f ms   %6.2f x the steady frame (%s)\n", v.name, other.steady,
                    other.steady / chosen.steady, otherWay);
        std::printf("whole frame %-12s reloaded    %8.2f ms   %6.2f x the steady frame\n", v.name, chosen.reloaded,
                    chosen.reloaded / chosen.steady);
        std::printf("whole frame %-12s learning    %8.2f ms   %6.2f x the steady frame (%zu frames, the slowest %.2f ms)\n",
                    v.name, chosen.learning, chosen.learning / chosen.steady, chosen.learningFrames,
                    chosen.slowestLearning);
        static const char* const kShapes[] = {"", "runs", "16-bit numbers", "32-bit numbers"};
        std::printf("whole frame %-12s memory      %8.1f MiB kept between frames (bound %.0f MiB)%s%s\n", v.name,
                    chosen.keptBytes / 1048576.0, TFrameColours::kMostBytes / 1048576.0,
                    chosen.turnsColours ? ", written as " : "",
                    chosen.turnsColours ? kShapes[int(chosen.written)] : "");
    }
}

// Each way of writing the pixels from their colours' entries, beside a memcpy
// of the same bytes: the picture's colours numbered (alpha included), as
// 32-bit and 16-bit numbers and as runs. Medians of 31 frames each; `copies`
// pictures one after another (1: the 8 MiB a frame writes, which may sit in the
// processor's last cache; more: larger than it).
void ReportColourWrites(const char* name, const Picture& file, int copies) {
    const size_t one = file.size() / 4, count = one * size_t(copies);
    std::vector<uint32_t> pixels(count), colours, index(count);
    for (int copy = 0; copy < copies; ++copy) std::memcpy(&pixels[one * size_t(copy)], file.data(), file.size());
    std::map<uint32_t, uint32_t> numbers;
    for (size_t i = 0; i < one; ++i) numbers.emplace(pixels[i], 0);
    for (auto& [colour, number] : numbers) number = uint32_t(colours.size()), colours.push_back(colour);
    for (size_t i = 0; i < count; ++i) index[i] = i < one ? numbers[pixels[i]] : index[i - one];
    const std::vector<ColourRun> runs = ColourRunsOf(index.data(), count);
    const std::vector<uint16_t> index16(index.begin(), index.end());
    std::vector<uint32_t> out(count);
    const size_t bytes = count * 4;
    auto median = [&](auto write) {
        std::vector<double> times;
        for (int run = 0; run < 31; ++run) times.push_back(Time(write));
        if (std::memcmp(out.data(), pixels.data(), bytes) != 0) std::printf("  (wrong pixels!)\n");
        std::fill(out.begin(), out.end(), 0);
        return Median(times);
    };
    const double memcpyTime = median([&] { std::memcpy(out.data(), pixels.data(), bytes); });
    std::printf("== colour writes, %s, %.0f MiB: %zu colours, %zu runs of at most %u pixels (%.1f pixels a run)\n",
                name, bytes / 1048576.0, colours.size(), runs.size(), kLongestRun, double(count) / double(runs.size()));
    std::printf("memcpy of the pixels             %8.2f ms\n", memcpyTime);
    struct Candidate {
        const char* name;
        bool available;
        double time;
    };
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool fits16 = colours.size() <= 65536;
    const Candidate candidates[] = {
        {"32-bit numbers, plain", true,
         median([&] { WriteColoursPlain(index.data(), colours.data(), out.data(), count); })},
        {"32-bit numbers, AVX2 gather", avx2,
         avx2 ? median([&] { WriteColoursAvx2(index.data(), colours.data(), out.data(), count); }) : 0},
        {"16-bit numbers, plain", fits16,
         fits16 ? median([&] { WriteColours16Plain(index16.data(), colours.data(), out.data(), count); }) : 0},
        {"16-bit numbers, AVX2 gather", fits16 && avx2,
         fits16 && avx2 ? median([&] { WriteColours16Avx2(index16.data(), colours.data(), out.data(), count); })
                        : 0},
        {"runs", true, median([&] { WriteColourRuns(runs.data(), runs.size(), colours.data(), out.data(), count); })},
        {"runs, AVX2", avx2,
         avx2 ? median([&] { WriteColourRunsAvx2(runs.data(), runs.size(), colours.data(), out.data(), count); })
              : 0},
    };
    for (const Candidate& c : candidates) {
        if (c.available)
            std::printf("write, %-27s %8.2f ms   %5.2f x the memcpy\n", c.name, c.time, c.time / memcpyTime);
        else
            std::printf("write, %-27s not here\n", c.name);
    }
}

// The writes where the frame's bytes may sit in the last cache, and where they cannot.
void ReportColourWrites(const char* name, const Picture& file) {
    ReportColourWrites(name, file, 1);
    ReportColourWrites(name, file, 8);
}

// A 1920 x 1080 bitmap file, as the frame loop holds it.
Picture ReadPicture(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PixelImage image;
    BmpInfo info;
    if (DecodeBmp(bytes.data(), bytes.size(), image, info) != DecodeStatus::Ok || image.width != kWidth ||
        image.height != kHeight) {
        std::fprintf(stderr, "%s: not a %d x %d picture\n", path, kWidth, kHeight);
        std::exit(1);
    }
    return image.bgra;
}

// The picture the package brings.
Picture Bundled() { return ReadPicture(VELORIN_BUNDLED_PICTURE); }

// What the floor costs here, in the same run as the frames against it.
Floor MeasureFloor() {
    Picture picture = PhotoLike(), copy(picture.size());
    std::vector<double> readWrite, copies;
    for (int run = 0; run < 51; ++run) {
        readWrite.push_back(Time([&] { MemoryFloor(picture); }));
        copies.push_back(Time([&] { std::memcpy(copy.data(), picture.data(), picture.size()); }));
    }
    return {Median(readWrite), Median(copies)};
}

void PrintFloor(const Floor& floor) {
    std::printf("memory floor (in-place SSE2)    %8.2f ms   (the 8 MiB picture read and written)\n", floor.readWrite);
    std::printf("the paint's copy (memcpy)       %8.2f ms   (8 MiB into the window's surface)\n", floor.copy);
    std::printf("a whole frame's floor           %8.2f ms   (the two)\n", floor.Whole());
}

// Only the whole frames, on the given 1920 x 1080 pictures (or the benchmark's
// own), each pass with its limit beside the other way: quick, for comparing builds.
int WholeFramesOnly(const std::vector<std::pair<std::string, Picture>>& given) {
    SetExtendedPrecision();
    PrepareTurnHues();
    const Floor floor = MeasureFloor();
    PrintFloor(floor);
    std::vector<std::pair<std::string, Picture>> pictures = given;
    if (pictures.empty())
        pictures = {{"camera-like picture", CameraLike()}, {"photo-like picture", PhotoLike()},
                    {"the bundled picture", Bundled()}};
    for (const auto& [name, file] : pictures) {
        Picture plainPicture = file;
        const double plain = Time([&] { Frame(plainPicture, TurnHuesPlain); });
        std::printf("== %s, 1920 x 1080 (plain pass %.1f ms)\n", name.c_str(), plain);
        ReportWholeFrames(file, plain, floor);
    }
    return 0;
}
}  // namespace

void* operator new(size_t size) {
    ++allocations;
    allocatedBytes += long(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The pointers come from the malloc above, which the compiler does not see where it inlines a delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--passes") {
        // Every pass the frame loop can be given (VELORIN_PASS) and whether this processor runs it.
        std::printf("plain yes\n");
        for (const HueStepVariant& v : HueStepVariants()) std::printf("%s %s\n", v.name, v.available ? "yes" : "no");
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--writes") {
        ReportColourWrites("the bundled picture", Bundled());
        ReportColourWrites("a photo-like picture", PhotoLike());
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--whole") {
        std::vector<std::pair<std::string, Picture>> pictures;
        for (int arg = 2; arg < argc; ++arg) {
            const std::string name = argv[arg];
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0)
                pictures.emplace_back(name, ReadPicture(argv[arg]));
            else
                onlyVariant = argv[arg];
        }
        return WholeFramesOnly(pictures);
    }
    if (argc > 1) onlyVariant = argv[1];
    SetExtendedPrecision();
    // The very first frame of the process, before anything else has run the pass;
    // before it, where the processor has it, that of the pass with a table.
    Picture photo = PhotoLike();
    HueStepVariant withTable = {};
    for (const HueStepVariant& v : HueStepVariants())
        if (v.available && v.passOnTable) withTable = v;
    uint8_t* startTable = nullptr;
    const FreshTableFrame tableStart =
        withTable.passOnTable ? FrameOnFreshTable(photo, withTable.passOnTable, startTable) : FreshTableFrame{};
    std::free(startTable);
    Picture start = photo;
    PrepareTurnHues();  // as the frame loop does
    const double startFrame = Time([&] { Frame(start, TurnHues); });

    const Floor floor = MeasureFloor();
    PrintFloor(floor);
    std::printf("first frame of the process      %8.2f ms  (%s)\n", startFrame, WidestAvailable());
    if (withTable.passOnTable) {
        std::printf("table prepared                  %8.2f ms  (%s: allocated, pages touched, before the first frame)\n",
                    tableStart.prepare, withTable.name);
        std::printf("first frame of the process      %8.2f ms  (%s, on that table)\n", tableStart.frame,
                    withTable.name);
    }
    ReportWholeFrames(photo, Report("photo-like picture", photo, floor.readWrite), floor);
    const Picture camera = CameraLike();
    ReportWholeFrames(camera, Report("camera-like picture", camera, floor.readWrite), floor);
    const Picture random = RandomColours();
    ReportWholeFrames(random, Report("2,073,600 distinct random colours", random, floor.readWrite), floor);
    const Picture bundled = Bundled();
    ReportWholeFrames(bundled, Report("the bundled picture", bundled, floor.readWrite), floor);
    ReportColourWrites("the bundled picture", bundled);
    ReportColourWrites("a photo-like picture", photo);
    return 0;
}
