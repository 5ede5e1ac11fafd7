// Reads a few pixels of the screen as fast as it can, so that the end-to-end
// tests can follow the saver's frames one by one.
//
//   pixel_sampler.exe SECONDS [--pause] X,Y [X,Y ...]
//
// Prints a line "MILLISECONDS RRGGBB RRGGBB ..." whenever a pixel changed
// (always for the first read), the time counted from its start; then
// "reads N" with the number of times it read all the pixels. With --pause it
// sleeps a millisecond after each read, leaving the processor to the saver.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    const double seconds = argc > 2 ? _wtof(argv[1]) : 0;
    const bool pause = argc > 2 && std::wcscmp(argv[2], L"--pause") == 0;
    std::vector<POINT> points;
    bool understood = seconds > 0;
    for (int i = pause ? 3 : 2; i < argc; ++i) {
        POINT p = {};
        understood = understood && std::swscanf(argv[i], L"%ld,%ld", &p.x, &p.y) == 2;
        points.push_back(p);
    }
    if (!understood) {
        std::fprintf(stderr, "usage: pixel_sampler.exe SECONDS [--pause] X,Y [X,Y ...]\n");
        return 2;
    }
    LARGE_INTEGER frequency, start, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    const LONGLONG end = start.QuadPart + LONGLONG(seconds * double(frequency.QuadPart));
    if (pause) ::timeBeginPeriod(1);  // a millisecond, not a whole tick of 15.6 ms
    HDC screen = ::GetDC(nullptr);
    std::vector<COLORREF> seen(points.size()), last;
    long reads = 0;
    do {
        for (size_t i = 0; i < points.size(); ++i) seen[i] = ::GetPixel(screen, points[i].x, points[i].y) & 0xFFFFFF;
        ::QueryPerformanceCounter(&now);
        ++reads;
        if (pause) ::Sleep(1);
        if (seen == last) continue;
        std::printf("%.1f", 1000.0 * double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart));
        for (COLORREF c : seen) std::printf(" %02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
        std::printf("\n");
        last = seen;
    } while (now.QuadPart < end);
    ::ReleaseDC(nullptr, screen);
    if (pause) ::timeEndPeriod(1);
    std::printf("reads %ld\n", reads);
    return 0;
}
