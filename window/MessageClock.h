// The frame pace's clock and wait on Win32: the performance counter, and a wait
// for the next message or a waitable timer, whichever comes first.
#pragma once

#include "FramePace.h"
#include "SystemTimers.h"

class TMessageClock : public TFrameWaiter {
public:
    // `timers` outlives the clock; a test passes its own to take another path.
    explicit TMessageClock(TSystemTimers& timers = SystemTimers());
    // Closes the timer and gives the timer resolution back.
    ~TMessageClock() override;
    TMessageClock(const TMessageClock&) = delete;
    TMessageClock& operator=(const TMessageClock&) = delete;

    int64_t Now() override;
    int64_t TicksPerSecond() override { return ticksPerSecond_; }
    // Waits to a tenth of a microsecond, not whole milliseconds, on a
    // high-resolution timer where the system has one. Without it, from the
    // first wait on the system timer runs at 1 ms: at its default 15.6 ms a wait
    // of a few milliseconds would last a whole tick and hold a fast machine far
    // below the ceiling.
    bool WaitForMessage(int64_t ticks) override;
    // Gives the fine timer back first; the next timed wait asks for it again.
    void WaitForMessageWithoutTimeLimit() override;
    void ProcessMessages() override;

    // For measurements: whether the system gave a high-resolution timer.
    bool HighResolution() const { return highResolution_; }

private:
    bool WaitWholeMilliseconds(int64_t ticks);

    TSystemTimers& timers_;
    int64_t ticksPerSecond_;
    void* timer_;  // a waitable timer's handle, or none
    bool highResolution_;
    bool fineTimer_ = false;
};
