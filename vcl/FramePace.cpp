#include "FramePace.h"

TFramePace::TFramePace(TFrameWaiter& waiter, int framesPerSecond)
    : waiter_(waiter),
      period_((waiter.TicksPerSecond() + framesPerSecond - 1) / framesPerSecond),
      frameStart_(waiter.Now() - period_) {}

void TFramePace::FrameStarts() { frameStart_ = waiter_.Now(); }

void TFramePace::WaitForNextFrame(const bool& stop) {
    const int64_t next = frameStart_ + period_;
    for (int64_t now = waiter_.Now(); !stop && now < next; now = waiter_.Now())
        if (waiter_.WaitForMessage(next - now)) waiter_.ProcessMessages();
}

void TFramePace::WaitWhilePaused(const bool& paused, const bool& stop) {
    while (paused && !stop) {
        waiter_.WaitForMessageWithoutTimeLimit();
        waiter_.ProcessMessages();
    }
}
