#include "MessageClock.h"

#include <windows.h>
#include <mmsystem.h>

#include "Application.h"

namespace {
constexpr UINT kTimerResolutionMs = 1;
}  // namespace

TMessageClock::TMessageClock() {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    ticksPerSecond_ = frequency.QuadPart;
}

TMessageClock::~TMessageClock() {
    if (fineTimer_) ::timeEndPeriod(kTimerResolutionMs);
}

int64_t TMessageClock::Now() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

bool TMessageClock::WaitForMessage(int64_t ticks) {
    if (!fineTimer_) fineTimer_ = ::timeBeginPeriod(kTimerResolutionMs) == TIMERR_NOERROR;
    // To the nearest millisecond, at least one: a wait that ends early is waited again.
    const int64_t milliseconds = (ticks * 1000 + ticksPerSecond_ / 2) / ticksPerSecond_;
    return Application->WaitForMessage(unsigned(milliseconds > 0 ? milliseconds : 1));
}

void TMessageClock::WaitForMessageWithoutTimeLimit() {
    // A long wait needs no fine timer: at 1 ms the whole system wakes more often.
    if (fineTimer_) ::timeEndPeriod(kTimerResolutionMs);
    fineTimer_ = false;
    Application->WaitForMessage(INFINITE);
}

void TMessageClock::ProcessMessages() { Application->ProcessMessages(); }
