// Measures the saver's whole loop from outside: starts Velorin.scr with a
// 1920 x 1080 photo-like picture beside it, whose top-left corner is pure red,
// and reads that corner off the screen as fast as it can. A pure red pixel
// shows a known colour for each frame of a cycle, so the colours seen give the
// time to the first animated frame and the frames per second.
//
//   frame_rate.exe DIRECTORY\Velorin.scr SECONDS
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FpuControl.h"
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

// The colour of pure red after k frames of a cycle, k = 1..71, as the screen reads it.
std::map<COLORREF, int> RedCycle() {
    std::map<COLORREF, int> position;
    uint8_t pixel[4] = {0, 0, 255, 0};
    for (int k = 1; k <= 71; ++k) {
        TurnHuesPlain(pixel, 1);
        position[RGB(pixel[2], pixel[1], pixel[0])] = k;
    }
    return position;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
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

    LARGE_INTEGER frequency, start, now, firstFrame = {};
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
    int position = 0, cycleLength = 70;  // the first cycle has 70 frames, every later one 71
    do {
        QueryPerformanceCounter(&now);
        ++samples;
        auto seen = cycle.find(GetPixel(screen, kSampleX, kSampleY) & 0xFFFFFF);
        if (seen == cycle.end() || seen->second == position) continue;
        if (position == 0) {
            if (seen->second != 1) continue;  // waiting for frame 1
            firstFrame = now;
            frames = 1;
        } else if (seen->second > position) {
            frames += seen->second - position;
        } else {
            frames += cycleLength - position + seen->second;
            cycleLength = 71;
        }
        position = seen->second;
    } while (Seconds(position ? firstFrame : start, now, frequency) < seconds &&
             Seconds(start, now, frequency) < seconds + 30);
    ReleaseDC(nullptr, screen);
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (position == 0) {
        std::fprintf(stderr, "no animated frame seen\n");
        return 1;
    }
    const double loop = Seconds(firstFrame, now, frequency);
    std::printf("start to first animated frame    %8.0f ms\n", 1000 * Seconds(start, firstFrame, frequency));
    std::printf("whole loop (pass, paint, pump)   %8.1f frames/s  (%ld frames in %.1f s, %ld screen reads)\n",
                (frames - 1) / loop, frames, loop, samples);
    return 0;
}
