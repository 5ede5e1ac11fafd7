// The frame pace on Win32: its clock, its wait, and messages during the wait.
#include "MessageClock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "Application.h"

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

TEST(MessageClock, EmptyFramesKeepToTheCeiling) {
    EmptyQueue();
    TMessageClock waiter;
    TFramePace pace(waiter, 142);
    bool stop = false;
    const auto start = Clock::now();
    for (int frame = 1; frame <= 71; ++frame) {
        pace.FrameStarts();
        if (frame < 71) pace.WaitForNextFrame(stop);
    }
    // 70 periods of 1/142 s; the steady clock may tick a little coarser.
    EXPECT_GE(MillisecondsSince(start), 70 * 1000.0 / 142 - 5);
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
