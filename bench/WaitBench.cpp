// How late the frame pace's waits end on this system: whether it gave a
// high-resolution timer, the lateness of TMessageClock's waits beside a wait
// of whole milliseconds (MsgWaitForMultipleObjectsEx's own time-out), and the
// rate of empty frames at the ceiling of 142 a second.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Application.h"
#include "FramePace.h"
#include "FrameRules.h"
#include "MessageClock.h"

namespace {
struct Lateness {
    double mean, most;  // in milliseconds
};

template <class Wait>
Lateness Measure(TMessageClock& clock, double milliseconds, Wait wait) {
    constexpr int kWaits = 200;
    const int64_t ticks = int64_t(milliseconds * double(clock.TicksPerSecond()) / 1000);
    double sum = 0, most = 0;
    for (int i = 0; i < kWaits; ++i) {
        const int64_t start = clock.Now();
        wait(ticks);
        const double late = double(clock.Now() - start - ticks) * 1000 / double(clock.TicksPerSecond());
        sum += late;
        most = std::max(most, late);
    }
    return {sum / kWaits, most};
}

double EmptyFramesPerSecond(TMessageClock& clock, int frames) {
    TFramePace pace(clock, kMostFramesPerSecond);
    bool stop = false;
    pace.FrameStarts();
    const int64_t start = clock.Now();
    for (int frame = 0; frame < frames; ++frame) {
        pace.WaitForNextFrame(stop);
        pace.FrameStarts();
    }
    return frames * double(clock.TicksPerSecond()) / double(clock.Now() - start);
}
}  // namespace

int wmain() {
    TMessageClock clock;
    std::printf("high-resolution timer         %s\n", clock.HighResolution() ? "yes" : "no (1 ms system timer)");
    for (const double ms : {1.0, 3.0, 6.0}) {
        const Lateness timer = Measure(clock, ms, [&](int64_t ticks) { clock.WaitForMessage(ticks); });
        const Lateness whole =
            Measure(clock, ms, [&](int64_t) { Application->WaitForMessage(unsigned(ms)); });
        std::printf("wait of %.0f ms, late by         %5.3f ms on average, %5.3f ms at most"
                    "   (whole milliseconds: %5.3f, %5.3f)\n",
                    ms, timer.mean, timer.most, whole.mean, whole.most);
    }
    std::printf("empty frames at the ceiling   %6.1f frames/s over 5 s (ceiling %d)\n",
                EmptyFramesPerSecond(clock, 5 * kMostFramesPerSecond), kMostFramesPerSecond);
    return 0;
}
