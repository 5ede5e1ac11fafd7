// Measures the saver's whole loop from outside: starts Velorin.scr with a
// 1920 x 1080 photo-like picture (or PICTURE.bmp, of any size, or its top-left
// WIDTHxHEIGHT part) beside it, whose top-left corner is made pure red, and
// reads that corner off the screen as fast as it can. A pure red pixel shows a
// known colour for each frame of a cycle, so the colours seen give the time to
// the first animated frame, the frames per second and how long the frame that
// reloads the picture takes beside the others.
//
//   frame_rate.exe DIRECTORY\Velorin.scr SECONDS [OFF_SECONDS [PICTURE.bmp [WIDTHxHEIGHT]]]
//
// With OFF_SECONDS it then tells the saver that the display went off, as the
// system tells it, watches the corner and the saver's CPU time for that long,
// tells it that the display is back and reads which frame comes next.
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cwctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BitmapFile.h"
#include "DisplayPowerMessage.h"
#include "FileRead.h"
#include "Exceptions.h"
#include "FpuControl.h"
#include "FrameColours.h"
#include "FrameRules.h"
#include "Graphics.h"
#include "PixelPass.h"
#include "TestPictures.h"

namespace {
constexpr int kRedSquare = 16, kSampleX = 4, kSampleY = 4;

// The picture the saver is given: its pixels (4 bytes each, alpha as decoded) and size.
struct Picture {
    std::vector<uint8_t> pixels;
    int width = kPictureWidth, height = kPictureHeight;
};

// PICTURE.bmp, or its top-left `part` (0 x 0: the whole), in place of the photo-like one.
bool ReadPicture(const std::wstring& path, PictureSize part, Picture& picture) {
    try {
        TBitmap bitmap;
        bitmap.LoadFromBytes(ReadFileContents(path));
        if (part.width == 0) part = {bitmap.Width(), bitmap.Height()};
        if (part.width < kRedSquare || part.height < kRedSquare || part.width > bitmap.Width() ||
            part.height > bitmap.Height())
            return false;
        bitmap.SetSize(part.width, part.height);
        picture.width = part.width;
        picture.height = part.height;
        picture.pixels.assign(bitmap.ScanLine(0), bitmap.ScanLine(0) + size_t(part.width) * part.height * 4);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool WritePicture(const std::wstring& path, Picture picture) {
    for (int y = 0; y < kRedSquare; ++y)
        for (int x = 0; x < kRedSquare; ++x) {
            uint8_t* p = &picture.pixels[(size_t(y) * picture.width + x) * 4];
            p[0] = 0, p[1] = 0, p[2] = 255;
        }
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < picture.pixels.size(); i += 4)
        rgb.insert(rgb.end(), &picture.pixels[i], &picture.pixels[i] + 3);
    const PictureSize size{picture.width, picture.height};
    const std::vector<uint8_t> file = ComposeBitmapFile(size, {0, 0, size.width, size.height}, rgb, 1);
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    const bool written = fwrite(file.data(), file.size(), 1, out) == 1;
    return fclose(out) == 0 && written;
}

// The working picture the saver turns: the picture in the top-left corner of
// its 1920 x 1080 on white, as it sizes it.
std::vector<uint8_t> WorkingPicture(const Picture& picture) {
    std::vector<uint8_t> working(kPicturePixels * 4, 0xFF);
    for (int y = 0; y < std::min(picture.height, kPictureHeight); ++y)
        std::memcpy(&working[size_t(y) * kPictureWidth * 4], &picture.pixels[size_t(y) * picture.width * 4],
                    size_t(std::min(picture.width, kPictureWidth)) * 4);
    return working;
}

// The colour of pure red after k frames of a cycle, k = 1..kReloadPeriod, as the screen reads it.
std::map<COLORREF, int> RedCycle() {
    std::map<COLORREF, int> position;
    uint8_t pixel[4] = {0, 0, 255, 0};
    for (int k = 1; k <= kReloadPeriod; ++k) {
        TurnHuesPlain(pixel, 1);
        position[RGB(pixel[2], pixel[1], pixel[0])] = k;
    }
    return position;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A frame of the frame loop's pass over the picture, as the saver runs it once
// the picture's colours (and the pass's table, where it keeps one) are learnt:
// the table prepared before the first frame, learning cycles of kReloadPeriod
// frames, each starting with the picture loaded again, then the median of a
// cycle's steady frames, in seconds.
double PassSeconds(const std::vector<uint8_t>& working) {
    constexpr int kLearningCycles = 4;  // the table pass learns a quarter of a row's groups a frame
    LARGE_INTEGER frequency, from, to;
    QueryPerformanceFrequency(&frequency);
    PrepareTurnHues();
    TFrameColours colours(TurnHues, TurnHuesPixelsAColour());
    std::vector<uint8_t> pixels(working.size());
    std::vector<double> times;
    for (int cycle = 0; cycle <= kLearningCycles; ++cycle) {
        pixels = working;
        for (int frame = 0; frame < kReloadPeriod; ++frame) {
            QueryPerformanceCounter(&from);
            colours.Turn(pixels.data(), kPicturePixels, frame == 0);
            QueryPerformanceCounter(&to);
            if (cycle == kLearningCycles && frame > 0) times.push_back(Seconds(from, to, frequency));
        }
    }
    return Median(times);
}

std::string ReadAll(const std::wstring& path) {
    std::string text;
    FILE* in = _wfopen(path.c_str(), L"rb");
    if (!in) return text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    fclose(in);
    return text;
}

// Wine's GetProcessTimes answers for another process with the caller's own
// times, so under Wine the saver's Linux process is found by its program path
// and Linux's counters are read instead.
std::wstring LinuxStatFile(const std::wstring& saver) {
    char path[MAX_PATH * 3];
    if (!WideCharToMultiByte(CP_UTF8, 0, saver.c_str(), -1, path, sizeof path, nullptr, nullptr)) return L"";
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE) return L"";
    std::wstring found;
    do {
        if (!iswdigit(entry.cFileName[0])) continue;
        const std::wstring folder = std::wstring(L"Z:\\proc\\") + entry.cFileName;
        // The first argument, the program; this tool's own command line names the saver later.
        if (_stricmp(ReadAll(folder + L"\\cmdline").c_str(), path) == 0) found = folder + L"\\stat";
    } while (found.empty() && FindNextFileW(find, &entry));
    FindClose(find);
    return found;
}

// User and kernel time of the process so far, in seconds.
double CpuSeconds(HANDLE process, const std::wstring& linuxStat) {
    if (!linuxStat.empty()) {
        // utime and stime, the 12th and 13th fields after the name in parentheses, in 1/100 s.
        const std::string stat = ReadAll(linuxStat);
        unsigned long long user = 0, kernel = 0;
        const size_t name = stat.rfind(')');
        if (name != std::string::npos &&
            std::sscanf(stat.c_str() + name + 1, " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &user,
                        &kernel) == 2)
            return double(user + kernel) / 100;
    }
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](FILETIME t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7; };
    return seconds(kernel) + seconds(user);
}

// The saver while the display is off, and the frame that comes when it is back.
struct DisplayOffRun {
    bool told = false;     // both messages reached the saver
    double seconds = 0;    // watched while off
    long changes = 0;      // frames seen meanwhile
    double cpuShare = 0;
    int restingAt = 0;     // the cycle's frame on the screen while off
    int next = 0;          // the first frame after the display came back, 0 if none came
    int expectedNext = 0;
    double nextAfterMs = 0;
};

int CyclePosition(HDC screen, const std::map<COLORREF, int>& cycle) {
    auto seen = cycle.find(GetPixel(screen, kSampleX, kSampleY) & 0xFFFFFF);
    return seen == cycle.end() ? 0 : seen->second;
}

DisplayOffRun WatchDisplayOff(HDC screen, const std::map<COLORREF, int>& cycle, HANDLE process,
                              const std::wstring& linuxStat, double seconds, int cycleLength) {
    DisplayOffRun run;
    HWND window = FindWindowW(L"TForm6", nullptr);
    if (!window || !SendPowerSetting(window, GUID_CONSOLE_DISPLAY_STATE, 0)) return run;
    // The frame under way when the message came may still end.
    run.restingAt = CyclePosition(screen, cycle);
    for (int settle = 0, was = -1; settle < 40 && run.restingAt != was; ++settle) {
        was = run.restingAt;
        Sleep(250);
        run.restingAt = CyclePosition(screen, cycle);
    }
    LARGE_INTEGER frequency, from, now;
    QueryPerformanceFrequency(&frequency);
    const double cpuFrom = CpuSeconds(process, linuxStat);
    QueryPerformanceCounter(&from);
    int shown = run.restingAt;
    do {
        Sleep(10);  // leaves the processor to the saver, if it wanted it
        const int position = CyclePosition(screen, cycle);
        if (position != shown) ++run.changes;
        shown = position;
        QueryPerformanceCounter(&now);
    } while (Seconds(from, now, frequency) < seconds);
    run.seconds = Seconds(from, now, frequency);
    run.cpuShare = (CpuSeconds(process, linuxStat) - cpuFrom) / run.seconds;

    run.expectedNext = run.restingAt == cycleLength ? 1 : run.restingAt + 1;
    if (!SendPowerSetting(window, GUID_CONSOLE_DISPLAY_STATE, 1)) return run;
    run.told = true;
    QueryPerformanceCounter(&from);
    do {
        run.next = CyclePosition(screen, cycle);
        QueryPerformanceCounter(&now);
    } while ((run.next == shown || run.next == 0) && Seconds(from, now, frequency) < 10);
    if (run.next == shown) run.next = 0;
    run.nextAfterMs = 1000 * Seconds(from, now, frequency);
    return run;
}

struct Options {
    std::wstring saver, directory;
    double seconds = 0, offSeconds = 0;
    Picture picture;
};

// The command line into `options`; false, having said why, if it does not fit.
bool ReadOptions(int argc, wchar_t** argv, Options& options) {
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr,
                     "usage: frame_rate.exe DIRECTORY\\Velorin.scr SECONDS [OFF_SECONDS [PICTURE.bmp [WIDTHxHEIGHT]]]\n");
        return false;
    }
    options.saver = argv[1];
    options.seconds = _wtof(argv[2]);
    options.offSeconds = argc > 3 ? _wtof(argv[3]) : 0;
    options.directory = options.saver.substr(0, options.saver.find_last_of(L"\\/") + 1);
    options.picture.pixels = PhotoLike();
    PictureSize part;
    if (argc > 5 && (swscanf(argv[5], L"%dx%d", &part.width, &part.height) != 2 || part.width <= 0 ||
                     part.height <= 0)) {
        std::fprintf(stderr, "WIDTHxHEIGHT: two sizes, such as 800x600\n");
        return false;
    }
    if (argc > 4 && !ReadPicture(argv[4], part, options.picture)) {
        std::fprintf(stderr, "PICTURE.bmp: no bitmap of at least %d x %d (and WIDTHxHEIGHT)\n", kRedSquare,
                     kRedSquare);
        return false;
    }
    return true;
}

bool StartSaver(const std::wstring& saver, PROCESS_INFORMATION& process) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + saver + L"\"";
    if (CreateProcessW(saver.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process))
        return true;
    std::fprintf(stderr, "cannot start the saver (error %lu)\n", GetLastError());
    return false;
}

// What the screen showed of the saver's loop, from its start.
struct LoopRun {
    LARGE_INTEGER frequency = {}, start = {}, firstFrame = {}, cpuFrom = {}, end = {};
    long frames = 0, samples = 0;
    double cpuAtFirstFrame = 0;
    std::wstring linuxStat;
    // The first cycle, after the load at start-up, has kReloadPeriod - 1 frames;
    // every later one, from the frame that reloads on, kReloadPeriod.
    int position = 0, cycleLength = kReloadPeriod - 1;
    // How long each frame was on the screen, where no frame between was missed:
    // those that the reload ended, and the others.
    std::vector<double> reloadFrames, otherFrames;
    // In the first second after the first frame: the longest time without a new
    // frame, and the frames the screen never showed.
    double longestEarlyGap = 0;
    long earlySkipped = 0, longestEarlyGapEnds = 0;  // the frame that ended it
};

// Takes the frame the screen shows now (`seen`, 0 for none of the cycle's) into `run`.
void SeeFrame(LoopRun& run, int seen, HANDLE process, const std::wstring& saver, LARGE_INTEGER now,
              LARGE_INTEGER& lastChange) {
    if (seen == 0 || seen == run.position) return;
    if (run.position == 0) {
        if (seen != 1) return;  // waiting for frame 1
        run.firstFrame = now;
        if (run.linuxStat.empty()) run.linuxStat = LinuxStatFile(saver);
        run.cpuAtFirstFrame = CpuSeconds(process, run.linuxStat);
        // A search takes a while, in which the screen is not read: no frame is late for it.
        QueryPerformanceCounter(&run.cpuFrom);
        lastChange = run.cpuFrom;
        run.frames = 1;
        run.position = 1;
        return;
    }
    const double shown = Seconds(lastChange, now, run.frequency);
    if (seen == run.position + 1)
        run.otherFrames.push_back(shown);
    else if (run.position == run.cycleLength && seen == 1)
        run.reloadFrames.push_back(shown);
    const long step = seen > run.position ? seen - run.position : run.cycleLength - run.position + seen;
    if (Seconds(run.firstFrame, now, run.frequency) < 1) {
        if (shown > run.longestEarlyGap) run.longestEarlyGap = shown, run.longestEarlyGapEnds = run.frames + step;
        run.earlySkipped += step - 1;
    }
    if (seen < run.position) run.cycleLength = kReloadPeriod;
    run.frames += step;
    run.position = seen;
    lastChange = now;
}

// Reads the corner as fast as it can for `seconds` from the first animated
// frame (waiting at most 30 s more for it).
LoopRun WatchLoop(HDC screen, const std::map<COLORREF, int>& cycle, HANDLE process, const std::wstring& saver,
                  double seconds, LARGE_INTEGER start) {
    LoopRun run;
    QueryPerformanceFrequency(&run.frequency);
    run.start = start;
    LARGE_INTEGER now, lastChange = {}, lastSearch = start;
    do {
        QueryPerformanceCounter(&now);
        // The saver's Linux process is looked for while frame 1 is awaited, so
        // that the frames after it are read without a pause.
        if (run.position == 0 && run.linuxStat.empty() && Seconds(lastSearch, now, run.frequency) > 0.25) {
            run.linuxStat = LinuxStatFile(saver);
            QueryPerformanceCounter(&lastSearch);
            continue;
        }
        ++run.samples;
        SeeFrame(run, CyclePosition(screen, cycle), process, saver, now, lastChange);
    } while (Seconds(run.position ? run.firstFrame : start, now, run.frequency) < seconds &&
             Seconds(start, now, run.frequency) < seconds + 30);
    run.end = now;
    return run;
}

double FramesPerSecond(const LoopRun& run) {
    return (run.frames - 1) / Seconds(run.firstFrame, run.end, run.frequency);
}

double CpuShare(const LoopRun& run, double cpu) { return cpu / Seconds(run.cpuFrom, run.end, run.frequency); }

void PrintLoop(const LoopRun& run, double cpu, double pass) {
    const double rate = FramesPerSecond(run), cpuShare = CpuShare(run, cpu), cpuPerFrame = cpuShare / rate;
    std::printf("start to first animated frame    %8.0f ms\n", 1000 * Seconds(run.start, run.firstFrame, run.frequency));
    std::printf("whole loop (pass, paint, pump)   %8.1f frames/s  %.2f hue turns/s  (%ld frames in %.1f s, %ld screen reads)\n",
                rate, rate / kReloadPeriod, run.frames, Seconds(run.firstFrame, run.end, run.frequency), run.samples);
    std::printf("  each frame                     %8.2f ms\n", 1000 / rate);
    std::printf("  the saver's CPU time           %8.2f ms a frame, %.0f %% of one core\n", 1000 * cpuPerFrame,
                100 * cpuShare);
    std::printf("  the pass alone (%s)%*s%8.2f ms a frame, as the saver runs it (timed here before the run)\n",
                TurnHuesName(), int(14 - std::strlen(TurnHuesName())), "", 1000 * pass);
    std::printf("  outside the pass               %8.2f ms a frame of CPU time (paint, message pump, reloads)\n",
                1000 * (cpuPerFrame - pass));
    std::printf("  the first second               %8.2f ms at most without a new frame (%.1f periods, before frame %ld),"
                " %ld frames not shown\n",
                1000 * run.longestEarlyGap, run.longestEarlyGap * kMostFramesPerSecond, run.longestEarlyGapEnds,
                run.earlySkipped);
    if (!run.reloadFrames.empty() && !run.otherFrames.empty())
        std::printf("  the frame after a reload       %8.2f ms on the screen, median of %zu (%.2f ms at most);"
                    " the others %.2f ms\n",
                    1000 * Median(run.reloadFrames), run.reloadFrames.size(),
                    1000 * *std::max_element(run.reloadFrames.begin(), run.reloadFrames.end()),
                    1000 * Median(run.otherFrames));
}

// Prints what the display-off run saw; false if the saver could not be told.
bool PrintDisplayOff(const DisplayOffRun& off, const LoopRun& run, double cpu) {
    if (!off.told) {
        std::fprintf(stderr, "the display power messages did not reach the saver\n");
        return false;
    }
    std::printf("display off (told as the system tells it) for %.1f s\n", off.seconds);
    std::printf("                                  display on  display off\n");
    std::printf("  frames/s                         %8.1f     %8.1f  (%ld frames seen while off)\n",
                FramesPerSecond(run), off.changes / off.seconds, off.changes);
    std::printf("  the saver's CPU, share of a core %8.1f %%   %8.1f %%\n", 100 * CpuShare(run, cpu),
                100 * off.cpuShare);
    if (off.next)
        std::printf("display on again: frame %d of the cycle %.0f ms later, after frame %d (the next: %d)\n",
                    off.next, off.nextAfterMs, off.restingAt, off.expectedNext);
    else
        std::printf("display on again: no frame within %.0f ms\n", off.nextAfterMs);
    return true;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) return 2;
    SetExtendedPrecision();
    if (!WritePicture(options.directory + L"Screensaver.bmp", options.picture)) {
        std::fprintf(stderr, "cannot write the picture beside the saver\n");
        return 1;
    }
    try {
        ChooseTurnHues();  // the saver's pass, as VELORIN_PASS names it for both
    } catch (const Exception&) {
        std::fprintf(stderr, "VELORIN_PASS names no pass that this processor runs\n");
        return 2;
    }
    const std::map<COLORREF, int> cycle = RedCycle();
    const double pass = PassSeconds(WorkingPicture(options.picture));

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    PROCESS_INFORMATION process = {};
    if (!StartSaver(options.saver, process)) return 1;
    HDC screen = GetDC(nullptr);
    const LoopRun run = WatchLoop(screen, cycle, process.hProcess, options.saver, options.seconds, start);
    const double cpu = CpuSeconds(process.hProcess, run.linuxStat) - run.cpuAtFirstFrame;
    DisplayOffRun off;
    if (run.position && options.offSeconds > 0)
        off = WatchDisplayOff(screen, cycle, process.hProcess, run.linuxStat, options.offSeconds, run.cycleLength);
    ReleaseDC(nullptr, screen);
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (run.position == 0) {
        std::fprintf(stderr, "no animated frame seen\n");
        return 1;
    }
    PrintLoop(run, cpu, pass);
    if (options.offSeconds <= 0) return 0;
    return PrintDisplayOff(off, run, cpu) ? 0 : 1;
}
