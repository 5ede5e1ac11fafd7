// A ceiling on the frame rate, kept against deadlines: each frame is due one
// period after the previous one was due, so a wait that ends a little late is
// made up by the next, shorter one, and cheap frames run at the ceiling itself.
// Two rules bound any catching up: a frame never starts sooner than half a
// period after the previous one started, and a frame more than a period late
// becomes the new start of the schedule (nothing is made up for it). So any
// stretch of time of w seconds holds at most rate * w + 1 frames. While it
// waits, every message is handled as soon as it arrives. While paused, no frame
// starts at all, and the wait has no time limit.
#pragma once

#include <cstdint>

// What the pace needs of the platform: a monotonic clock and the message queue.
class TFrameWaiter {
public:
    virtual ~TFrameWaiter() = default;
    virtual int64_t Now() = 0;  // in ticks, never going back
    virtual int64_t TicksPerSecond() = 0;
    // Returns true as soon as a message is waiting, false once about `ticks` have
    // passed with none. It may end a little early: the pace then waits again.
    virtual bool WaitForMessage(int64_t ticks) = 0;
    // Returns only once a message is waiting, however long that takes.
    virtual void WaitForMessageWithoutTimeLimit() = 0;
    virtual void ProcessMessages() = 0;
};

class TFramePace {
public:
    // framesPerSecond > 0; the period is rounded up, so the rate never exceeds it.
    TFramePace(TFrameWaiter& waiter, int framesPerSecond);

    void FrameStarts();
    // Returns once the next frame may start, or as soon as `stop` is true.
    // `stop` (and `paused` below) is the caller's own flag, shared, not a copy:
    // the handlers of the messages handled during the wait set it (the frame
    // loop passes BeendenX), and the pace reads it again after each message.
    void WaitForNextFrame(const bool& stop);
    // Returns once `paused` is false or `stop` is true, which only a message
    // can change: in between it sleeps until a message comes and handles it.
    // The frame after a pause starts at once; none is made up for the time paused.
    void WaitWhilePaused(const bool& paused, const bool& stop);

    int64_t Period() const { return period_; }

private:
    TFrameWaiter& waiter_;
    int64_t period_;
    int64_t due_;    // when the frame that started last was due
    int64_t start_;  // when it started
};
