// The frame pace on Win32: its clock, its wait, and messages during the wait.
#include "MessageClock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "SystemTimers.h"

namespace {
using Clock = std::chrono::steady_clock;

void EmptyQueue() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool* stopOnTick = nullptr;
void CALLBACK StopOnTick(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    *stopOnTick = true;
}

bool* resumeOnTick = nullptr;
void CALLBACK ResumeOnTick(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    *resumeOnTick = false;
}

// The system's timers as Windows before 10 version 1803 gives them: no
// high-resolution waitable timer. It counts the system timer periods it was
// asked for and given back.
class TOlderSystemTimers : public TSystemTimers {
public:
    HANDLE CreateTimer(bool highResolution) override {
        if (highResolution) return nullptr;
        HANDLE timer = TSystemTimers::CreateTimer(false);
        if (timer) ++plainTimers;
        return timer;
    }
    bool BeginPeriod(UINT milliseconds) override {
        if (!TSystemTimers::BeginPeriod(milliseconds)) return false;
        ++periodsHeld;
        lastPeriod = milliseconds;
        return true;
    }
    void EndPeriod(UINT milliseconds) override {
        --periodsHeld;
        TSystemTimers::EndPeriod(milliseconds);
    }
    int plainTimers = 0;
    int periodsHeld = 0;
    UINT lastPeriod = 0;
};

// When each frame started, in seconds from the first, for empty frames at 142
// a second over `seconds`.
std::vector<double> EmptyFrameStarts(TMessageClock& waiter, double seconds) {
    TFramePace pace(waiter, 142);
    bool stop = false;
    std::vector<double> starts;
    const auto start = Clock::now();
    for (;;) {
        pace.FrameStarts();
        starts.push_back(MillisecondsSince(start) / 1000);
        if (starts.back() >= seconds) return starts;
        pace.WaitForNextFrame(stop);
    }
}

// The most frame starts any stretch of `stretch` seconds holds.
int MostInAnyStretch(const std::vector<double>& starts, double stretch) {
    int most = 0;
    for (auto first = starts.begin(); first != starts.end(); ++first) {
        const auto end = std::lower_bound(first, starts.end(), *first + stretch);
        most = std::max(most, int(end - first));
    }
    return most;
}
}  // namespace

TEST(ApplicationWait, ReturnsForAQueuedMessageEvenOnceSeenAndOtherwiseTimesOut) {
    // On a thread of its own, whose queue holds only what it posts: on the test
    // program's main thread a message of an earlier test or of Wine may come at any time.
    struct Answers { bool timedOut = false, seen = false, returned = false; } answers;
    std::thread([&answers] {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue
        answers.timedOut = !Application->WaitForMessage(20);
        PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
        answers.seen = PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != 0;  // seen, still queued
        answers.returned = Application->WaitForMessage(5000);
    }).join();
    EXPECT_TRUE(answers.timedOut);
    ASSERT_TRUE(answers.seen);
    EXPECT_TRUE(answers.returned);
}

TEST(MessageClock, ItsClockRunsAtItsStatedRate) {
    TMessageClock waiter;
    const int64_t start = waiter.Now();
    const auto steadyStart = Clock::now();
    Sleep(200);
    const double seconds = double(waiter.Now() - start) / double(waiter.TicksPerSecond());
    EXPECT_NEAR(seconds * 1000, MillisecondsSince(steadyStart), 20);
}

TEST(MessageClock, EmptyFramesKeepToTheCeilingOnEveryTimerPath) {
    TOlderSystemTimers olderSystem;
    const struct {
        const char* name;
        TSystemTimers& timers;
        bool highResolution;
    } cases[] = {
        {"this system's timers (a high-resolution one under Wine)", SystemTimers(), true},
        {"a system without a high-resolution timer", olderSystem, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyQueue();
        std::vector<double> starts;
        {
            TMessageClock waiter(c.timers);
            ASSERT_EQ(waiter.HighResolution(), c.highResolution);
            starts = EmptyFrameStarts(waiter, 1.5);
            if (!c.highResolution) {
                // Waits to a tenth of a microsecond still, on a plain timer.
                EXPECT_EQ(olderSystem.plainTimers, 1);
                // Without it every wait would last a whole tick of the system
                // timer, 15.6 ms by default: about 64 frames a second.
                EXPECT_EQ(olderSystem.periodsHeld, 1) << "the system timer was not asked for 1 ms";
                EXPECT_EQ(olderSystem.lastPeriod, 1u);
            }
        }
        EXPECT_EQ(olderSystem.periodsHeld, 0) << "the system timer's period was not given back";
        // Never more than 142 a second, 142 w + 1 in any stretch of w seconds.
        EXPECT_LE(MostInAnyStretch(starts, 1.0), 143);
        EXPECT_LE(MostInAnyStretch(starts, 0.5), 72);
        // And close to the ceiling itself: the frames need no time of their
        // own, and a wait that ends late is made up by the next one. Waits far
        // too long (ten times, say) hold it to a few dozen.
        const int firstSecond = int(std::lower_bound(starts.begin(), starts.end(), 1.0) - starts.begin());
        EXPECT_GE(firstSecond, 110);
    }
}

TEST(MessageClock, APauseGivesTheSystemTimersPeriodBackAndTheNextWaitAsksAgain) {
    EmptyQueue();
    TOlderSystemTimers olderSystem;
    TMessageClock waiter(olderSystem);
    waiter.WaitForMessage(waiter.TicksPerSecond() / 1000);
    EXPECT_EQ(olderSystem.periodsHeld, 1);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    waiter.WaitForMessageWithoutTimeLimit();
    EXPECT_EQ(olderSystem.periodsHeld, 0) << "kept through a wait without a time limit";
    EmptyQueue();
    waiter.WaitForMessage(waiter.TicksPerSecond() / 1000);
    EXPECT_EQ(olderSystem.periodsHeld, 1) << "not asked for again after the pause";
}

TEST(MessageClock, AMessageDuringTheWaitIsHandledAndItsStopEndsTheWait) {
    EmptyQueue();
    TMessageClock waiter;
    TFramePace pace(waiter, 1);  // a period of a whole second
    bool stop = false;
    stopOnTick = &stop;
    SetTimer(nullptr, 0, 20, StopOnTick);
    const auto start = Clock::now();
    pace.FrameStarts();
    pace.WaitForNextFrame(stop);
    const double waited = MillisecondsSince(start);
    stopOnTick = nullptr;
    EXPECT_TRUE(stop) << "the timer's message was not handled";
    EXPECT_LT(waited, 1000) << "the wait went on to the end of the period";
}

TEST(MessageClock, APauseLastsUntilTheMessageThatEndsIt) {
    EmptyQueue();
    TMessageClock waiter;
    TFramePace pace(waiter, 142);
    bool paused = true, stop = false;
    resumeOnTick = &paused;
    SetTimer(nullptr, 0, 400, ResumeOnTick);  // much longer than a frame's period
    const auto start = Clock::now();
    pace.WaitWhilePaused(paused, stop);
    const double waited = MillisecondsSince(start);
    resumeOnTick = nullptr;
    EXPECT_FALSE(paused) << "the pause ended before its message";
    EXPECT_GE(waited, 400 - 20);  // a timer may fire a little early
}
