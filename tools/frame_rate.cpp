// Measures the saver's whole loop from outside: starts Velorin.scr with a
// 1920 x 1080 photo-like picture beside it, whose top-left corner is pure red,
// and reads that corner off the screen as fast as it can. A pure red pixel
// shows a known colour for each frame of a cycle, so the colours seen give the
// time to the first animated frame and the frames per second.
//
//   frame_rate.exe DIRECTORY\Velorin.scr SECONDS
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cwctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FpuControl.h"
#include "FrameRules.h"
#include "PixelPass.h"
#include "TestPictures.h"

namespace {
constexpr int kRedSquare = 16, kSampleX = 4, kSampleY = 4;

bool WritePicture(const std::wstring& path) {
    std::vector<uint8_t> pixels = PhotoLike();
    for (int y = 0; y < kRedSquare; ++y)
        for (int x = 0; x < kRedSquare; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kPictureWidth + x) * 4];
            p[0] = 0, p[1] = 0, p[2] = 255;
        }
    const uint32_t rowBytes = kPictureWidth * 3, imageBytes = rowBytes * kPictureHeight;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + imageBytes;
    info.biSize = sizeof info;
    info.biWidth = kPictureWidth;
    info.biHeight = -kPictureHeight;  // top-down
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::vector<uint8_t> image(imageBytes);
    for (size_t i = 0; i < kPicturePixels; ++i) std::memcpy(&image[i * 3], &pixels[i * 4], 3);
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    bool written = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&info, sizeof info, 1, out) == 1 &&
                   fwrite(image.data(), image.size(), 1, out) == 1;
    return fclose(out) == 0 && written;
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

// The frame loop's pass over the picture: the median of a few frames, in seconds.
double PassSeconds(std::vector<uint8_t> pixels) {
    LARGE_INTEGER frequency, from, to;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    for (int frame = 0; frame < 10; ++frame) {
        QueryPerformanceCounter(&from);
        for (int y = 0; y < kPictureHeight; ++y) TurnHues(&pixels[size_t(y) * kPictureWidth * 4], kPictureWidth);
        QueryPerformanceCounter(&to);
        if (frame > 0) times.push_back(Seconds(from, to, frequency));  // the first one warms the caches
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_rate.exe DIRECTORY\\Velorin.scr SECONDS\n");
        return 2;
    }
    SetExtendedPrecision();
    const std::wstring saver = argv[1];
    const double seconds = _wtof(argv[2]);
    const std::wstring directory = saver.substr(0, saver.find_last_of(L"\\/") + 1);
    if (!WritePicture(directory + L"Screensaver.bmp")) {
        std::fprintf(stderr, "cannot write the picture beside the saver\n");
        return 1;
    }
    const std::map<COLORREF, int> cycle = RedCycle();
    try {
        ChooseTurnHues();  // the saver's pass, as VELORIN_PASS names it for both
    } catch (const Exception&) {
        std::fprintf(stderr, "VELORIN_PASS names no pass that this processor runs\n");
        return 2;
    }
    const double pass = PassSeconds(PhotoLike());

    LARGE_INTEGER frequency, start, now, firstFrame = {}, cpuFrom = {};
    QueryPerformanceFrequency(&frequency);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::wstring commandLine = L"\"" + saver + L"\"";
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(saver.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start the saver (error %lu)\n", GetLastError());
        return 1;
    }

    HDC screen = GetDC(nullptr);
    long frames = 0, samples = 0;
    double cpuAtFirstFrame = 0;
    std::wstring linuxStat;
    // The first cycle, after the load at start-up, has kReloadPeriod - 1 frames;
    // every later one, from the frame that reloads on, kReloadPeriod.
    int position = 0, cycleLength = kReloadPeriod - 1;
    do {
        QueryPerformanceCounter(&now);
        ++samples;
        auto seen = cycle.find(GetPixel(screen, kSampleX, kSampleY) & 0xFFFFFF);
        if (seen == cycle.end() || seen->second == position) continue;
        if (position == 0) {
            if (seen->second != 1) continue;  // waiting for frame 1
            firstFrame = now;
            linuxStat = LinuxStatFile(saver);
            cpuAtFirstFrame = CpuSeconds(process.hProcess, linuxStat);
            QueryPerformanceCounter(&cpuFrom);  // the search may take a while
            frames = 1;
        } else if (seen->second > position) {
            frames += seen->second - position;
        } else {
            frames += cycleLength - position + seen->second;
            cycleLength = kReloadPeriod;
        }
        position = seen->second;
    } while (Seconds(position ? firstFrame : start, now, frequency) < seconds &&
             Seconds(start, now, frequency) < seconds + 30);
    ReleaseDC(nullptr, screen);
    const double cpu = CpuSeconds(process.hProcess, linuxStat) - cpuAtFirstFrame;
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (position == 0) {
        std::fprintf(stderr, "no animated frame seen\n");
        return 1;
    }
    const double loop = Seconds(firstFrame, now, frequency), rate = (frames - 1) / loop;
    const double cpuShare = cpu / Seconds(cpuFrom, now, frequency), cpuPerFrame = cpuShare / rate;
    std::printf("start to first animated frame    %8.0f ms\n", 1000 * Seconds(start, firstFrame, frequency));
    std::printf("whole loop (pass, paint, pump)   %8.1f frames/s  %.2f hue turns/s  (%ld frames in %.1f s, %ld screen reads)\n",
                rate, rate / kReloadPeriod, frames, loop, samples);
    std::printf("  each frame                     %8.2f ms\n", 1000 / rate);
    std::printf("  the saver's CPU time           %8.2f ms a frame, %.0f %% of one core\n", 1000 * cpuPerFrame,
                100 * cpuShare);
    std::printf("  the pass alone (%s)%*s%8.2f ms a frame, timed here before the run\n", TurnHuesName(),
                int(14 - std::strlen(TurnHuesName())), "", 1000 * pass);
    std::printf("  outside the pass               %8.2f ms a frame of CPU time (paint, message pump, reloads)\n",
                1000 * (cpuPerFrame - pass));
    return 0;
}
