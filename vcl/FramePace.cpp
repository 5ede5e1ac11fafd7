#include "FramePace.h"

#include <algorithm>

TFramePace::TFramePace(TFrameWaiter& waiter, int framesPerSecond)
    : waiter_(waiter),
      period_((waiter.TicksPerSecond() + framesPerSecond - 1) / framesPerSecond),
      due_(waiter.Now() - period_),
      start_(due_) {}

void TFramePace::FrameStarts() {
    start_ = waiter_.Now();
    due_ += period_;
    // Early only when nobody waited (the first frame, or the one after a pause);
    // more than a period late, the frames missed are not made up in a burst.
    if (start_ < due_ || start_ - due_ > period_) due_ = start_;
}

void TFramePace::WaitForNextFrame(const bool& stop) {
    const int64_t next = std::max(due_ + period_, start_ + (period_ + 1) / 2);
    for (int64_t now = waiter_.Now(); !stop && now < next; now = waiter_.Now())
        if (waiter_.WaitForMessage(next - now)) waiter_.ProcessMessages();
}

void TFramePace::WaitWhilePaused(const bool& paused, const bool& stop) {
    while (paused && !stop) {
        waiter_.WaitForMessageWithoutTimeLimit();
        waiter_.ProcessMessages();
    }
}
