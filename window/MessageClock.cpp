#include "MessageClock.h"

#include <windows.h>

#include <algorithm>

#include "Application.h"

namespace {
constexpr UINT kTimerResolutionMs = 1;
constexpr int64_t kHundredNanosecondsASecond = 10000000;
}  // namespace

TMessageClock::TMessageClock(TSystemTimers& timers) : timers_(timers) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    ticksPerSecond_ = frequency.QuadPart;
    // Older systems refuse a high-resolution timer; a timer of the system's
    // resolution then does, with the system timer at 1 ms.
    timer_ = timers_.CreateTimer(true);
    highResolution_ = timer_ != nullptr;
    if (!timer_) timer_ = timers_.CreateTimer(false);
}

TMessageClock::~TMessageClock() {
    if (timer_) ::CloseHandle(timer_);
    if (fineTimer_) timers_.EndPeriod(kTimerResolutionMs);
}

int64_t TMessageClock::Now() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

bool TMessageClock::WaitForMessage(int64_t ticks) {
    if (!highResolution_ && !fineTimer_) fineTimer_ = timers_.BeginPeriod(kTimerResolutionMs);
    if (!timer_) return WaitWholeMilliseconds(ticks);
    // Rounded up: a wait that ends a little late is made up by the next one.
    // At most a second: a longer one ends early and is waited again.
    ticks = std::min(ticks, ticksPerSecond_);
    LARGE_INTEGER due;
    due.QuadPart = -((ticks * kHundredNanosecondsASecond + ticksPerSecond_ - 1) / ticksPerSecond_);
    if (!::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) return WaitWholeMilliseconds(ticks);
    HANDLE timer = timer_;
    switch (::MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE)) {
        case WAIT_OBJECT_0: return false;
        case WAIT_OBJECT_0 + 1: return true;
        default: return WaitWholeMilliseconds(ticks);
    }
}

bool TMessageClock::WaitWholeMilliseconds(int64_t ticks) {
    // To the nearest millisecond, at least one: a wait that ends early is waited again.
    const int64_t milliseconds = (ticks * 1000 + ticksPerSecond_ / 2) / ticksPerSecond_;
    return Application->WaitForMessage(unsigned(milliseconds > 0 ? milliseconds : 1));
}

void TMessageClock::WaitForMessageWithoutTimeLimit() {
    // A long wait needs no fine timer: at 1 ms the whole system wakes more often.
    if (fineTimer_) timers_.EndPeriod(kTimerResolutionMs);
    fineTimer_ = false;
    Application->WaitForMessage(INFINITE);
}

void TMessageClock::ProcessMessages() { Application->ProcessMessages(); }
