#include "FramePace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "FrameRules.h"

namespace {
constexpr int kCeiling = 142;
static_assert(kCeiling == kMostFramesPerSecond, "the pace is tested at the saver's own ceiling");
constexpr int64_t kMicroseconds = 1000000;
constexpr int64_t kPeriod = 7043;  // 1/142 s in microseconds, rounded up

// A pace that keeps asking without the clock moving or a message being handled
// would never return: after this many such waits the waiter ends the test.
constexpr int kMostIdleWaits = 100;

// A clock the test moves, and messages that arrive at given moments.
class FakeWaiter : public TFrameWaiter {
public:
    int64_t now = 0;
    int64_t oversleep = 0;          // how much later than asked a wait without a message ends
    uint32_t jitter = 0;            // if not 0, each such wait ends up to this much later still, at random
    bool wakeEarly = false;         // a wait without a message ends half-way
    std::vector<int64_t> arrivals;  // in order
    bool stopOnMessage = false;
    bool* stop = nullptr;
    // The message of that number (from 1) ends the pause, or stops the saver.
    size_t resumeOnMessage = 0, stopOnMessageNumber = 0;
    bool* paused = nullptr;

    std::vector<int64_t> handledAt;
    int waits = 0;
    int untimedWaits = 0;

    int64_t Now() override { return now; }
    int64_t TicksPerSecond() override { return kMicroseconds; }

    bool WaitForMessage(int64_t ticks) override {
        ++waits;
        EXPECT_GT(ticks, 0) << "a wait for nothing";
        if (++idleWaits_ > kMostIdleWaits)
            throw std::runtime_error("the pace waits on and on: a message left unhandled, or a wait for nothing");
        if (MessageQueued()) return true;
        const int64_t before = now;
        const bool arrives = next_ < arrivals.size() && arrivals[next_] <= now + ticks;
        now = arrives ? arrivals[next_] : now + (wakeEarly ? (ticks + 1) / 2 : ticks + oversleep + Jitter());
        if (now != before) idleWaits_ = 0;
        return arrives;
    }

    void WaitForMessageWithoutTimeLimit() override {
        ++untimedWaits;
        if (MessageQueued()) return;
        if (next_ < arrivals.size()) {
            now = arrivals[next_];
            return;
        }
        ADD_FAILURE() << "a wait for a message that never comes";
        *stop = true;
    }

    void ProcessMessages() override {
        idleWaits_ = 0;
        for (; MessageQueued(); ++next_) {
            handledAt.push_back(now);
            if (stopOnMessage || next_ + 1 == stopOnMessageNumber) *stop = true;
            if (next_ + 1 == resumeOnMessage) *paused = false;
        }
    }

private:
    int64_t Jitter() {
        random_ = random_ * 1664525u + 1013904223u;
        return jitter ? (random_ >> 8) % (jitter + 1) : 0;
    }
    bool MessageQueued() const { return next_ < arrivals.size() && arrivals[next_] <= now; }
    size_t next_ = 0;
    int idleWaits_ = 0;
    uint32_t random_ = 12345;
};

TEST(FramePace, PeriodIsRoundedUpSoTheRateNeverExceedsTheCeiling) {
    const int64_t clockRates[] = {1000, 142, 1000000, 3579545, 10000000, 2400000000};
    for (int64_t ticksPerSecond : clockRates) {
        struct Clock : FakeWaiter {
            int64_t rate;
            int64_t TicksPerSecond() override { return rate; }
        } clock;
        clock.rate = ticksPerSecond;
        const int64_t period = TFramePace(clock, kCeiling).Period();
        EXPECT_GE(period * kCeiling, ticksPerSecond) << ticksPerSecond;
        EXPECT_LT((period - 1) * kCeiling, ticksPerSecond) << ticksPerSecond;
    }
}

TEST(FramePace, OneFrame) {
    struct Case {
        const char* what;
        int64_t frameTicks;
        std::vector<int64_t> arrivals;  // from the frame's start
        bool stopOnMessage, stoppedBefore;
        int64_t oversleep;
        int64_t nextFrame;  // when the wait returns
        std::vector<int64_t> handledAt;
        int waits;
    };
    const Case cases[] = {
        {"a fast frame waits for the rest of the period", 2000, {}, false, false, 0, kPeriod, {}, 1},
        {"a frame of one period does not wait", kPeriod, {}, false, false, 0, kPeriod, {}, 0},
        {"a slow frame does not wait", 20000, {}, false, false, 0, 20000, {}, 0},
        {"a message during the wait is handled at once", 2000, {4000}, false, false, 0, kPeriod, {4000}, 2},
        {"messages one after another", 2000, {3000, 3001, 7042}, false, false, 0, kPeriod, {3000, 3001, 7042}, 4},
        {"a message queued during the frame is handled as the wait begins", 2000, {1000}, false, false, 0, kPeriod,
         {2000}, 2},
        {"a message after the period waits for the next frame", 2000, {kPeriod + 1}, false, false, 0, kPeriod, {}, 1},
        {"a message that stops the saver ends the wait", 2000, {4000, 5000}, true, false, 0, 4000, {4000}, 1},
        {"a stop before the wait means no wait", 2000, {}, false, true, 0, 2000, {}, 0},
        {"a late wake-up ends the wait late", 2000, {}, false, false, 3000, kPeriod + 3000, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWaiter waiter;
        bool stop = c.stoppedBefore;
        waiter.stop = &stop;
        waiter.stopOnMessage = c.stopOnMessage;
        waiter.oversleep = c.oversleep;
        waiter.now = 50000;
        for (int64_t t : c.arrivals) waiter.arrivals.push_back(waiter.now + t);

        TFramePace pace(waiter, kCeiling);
        pace.FrameStarts();
        const int64_t frameStart = waiter.now;
        waiter.now += c.frameTicks;
        pace.WaitForNextFrame(stop);

        EXPECT_EQ(waiter.now - frameStart, c.nextFrame);
        std::vector<int64_t> handled;
        for (int64_t t : waiter.handledAt) handled.push_back(t - frameStart);
        EXPECT_EQ(handled, c.handledAt);
        EXPECT_EQ(waiter.waits, c.waits);
    }
}

// Frames of a fixed cost; returns the time from the first frame's start to the last one's.
int64_t RunFrames(int frames, int64_t frameTicks, FakeWaiter& waiter) {
    bool stop = false;
    TFramePace pace(waiter, kCeiling);
    int64_t firstStart = 0;
    for (int i = 0; i < frames; ++i) {
        pace.FrameStarts();
        if (i == 0) firstStart = waiter.now;
        if (i == frames - 1) break;
        waiter.now += frameTicks;
        pace.WaitForNextFrame(stop);
    }
    return waiter.now - firstStart;
}

TEST(FramePace, FastFramesRunAtTheCeilingAndSlowOnesAsBefore) {
    struct Case { int64_t frameTicks; int64_t elapsed; int waits; };
    const Case cases[] = {
        {0, 1419 * kPeriod, 1419},
        {1000, 1419 * kPeriod, 1419},
        {kPeriod - 1, 1419 * kPeriod, 1419},
        {kPeriod, 1419 * kPeriod, 0},
        {9000, 1419 * 9000, 0},
        {180000, 1419 * 180000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameTicks);
        FakeWaiter waiter;
        EXPECT_EQ(RunFrames(1420, c.frameTicks, waiter), c.elapsed);
        EXPECT_EQ(waiter.waits, c.waits);
    }
}

TEST(FramePace, AWaitThatEndsEarlyIsWaitedAgainUntilThePeriodIsOver) {
    FakeWaiter waiter;
    waiter.wakeEarly = true;
    waiter.arrivals = {2500};
    bool stop = false;
    TFramePace pace(waiter, kCeiling);
    pace.FrameStarts();
    waiter.now += 2000;
    pace.WaitForNextFrame(stop);
    EXPECT_EQ(waiter.now, kPeriod);
    EXPECT_EQ(waiter.handledAt, std::vector<int64_t>{2500});
    EXPECT_GT(waiter.waits, 2);
}

TEST(FramePace, APauseSleepsUntilAMessageEndsIt) {
    constexpr int64_t kSecond = kMicroseconds;
    struct Case {
        const char* what;
        bool pausedBefore, stoppedBefore;
        std::vector<int64_t> arrivals;  // from the pause's start
        size_t resumeOnMessage, stopOnMessage;
        int64_t returnsAt;
        std::vector<int64_t> handledAt;
        int untimedWaits;
    };
    const Case cases[] = {
        {"ticks are handled, and the message that ends the pause ends it", true, false,
         {1 * kSecond, 2 * kSecond, 40 * kSecond}, 3, 0, 40 * kSecond, {1 * kSecond, 2 * kSecond, 40 * kSecond}, 3},
        {"a message that stops the saver ends it", true, false, {1 * kSecond, 90 * kSecond}, 0, 2, 90 * kSecond,
         {1 * kSecond, 90 * kSecond}, 2},
        {"a message queued before the pause is handled as it begins", true, false, {-5, 3 * kSecond}, 2, 0,
         3 * kSecond, {0, 3 * kSecond}, 2},
        {"not paused: no wait", false, false, {1 * kSecond}, 1, 0, 0, {}, 0},
        {"stopped: no wait", true, true, {1 * kSecond}, 1, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWaiter waiter;
        bool paused = c.pausedBefore, stop = c.stoppedBefore;
        waiter.paused = &paused;
        waiter.stop = &stop;
        waiter.resumeOnMessage = c.resumeOnMessage;
        waiter.stopOnMessageNumber = c.stopOnMessage;
        waiter.now = 50000;
        for (int64_t t : c.arrivals) waiter.arrivals.push_back(waiter.now + t);
        const int64_t start = waiter.now;

        TFramePace pace(waiter, kCeiling);
        pace.WaitWhilePaused(paused, stop);

        EXPECT_EQ(waiter.now - start, c.returnsAt);
        std::vector<int64_t> handled;
        for (int64_t t : waiter.handledAt) handled.push_back(t - start);
        EXPECT_EQ(handled, c.handledAt);
        EXPECT_EQ(waiter.untimedWaits, c.untimedWaits);
        EXPECT_EQ(waiter.waits, 0) << "a paused pace polls";
    }
}

TEST(FramePace, AfterAPauseTheNextFrameStartsAtOnceAndTheOneAfterAPeriodLater) {
    FakeWaiter waiter;
    bool paused = false, stop = false;
    waiter.paused = &paused;
    waiter.stop = &stop;
    const int64_t resume = 600 * kMicroseconds;  // ten minutes off
    waiter.arrivals = {resume};
    waiter.resumeOnMessage = 1;
    TFramePace pace(waiter, kCeiling);

    pace.FrameStarts();
    waiter.now += 1000;
    pace.WaitForNextFrame(stop);
    ASSERT_EQ(waiter.now, kPeriod);
    paused = true;
    pace.WaitWhilePaused(paused, stop);
    ASSERT_EQ(waiter.now, resume);

    // The frames that would have come meanwhile are not made up: one frame, then the pace as ever.
    std::vector<int64_t> starts;
    for (int frame = 0; frame < 3; ++frame) {
        pace.FrameStarts();
        starts.push_back(waiter.now - resume);
        waiter.now += 1000;
        pace.WaitForNextFrame(stop);
    }
    EXPECT_EQ(starts, (std::vector<int64_t>{0, kPeriod, 2 * kPeriod}));
}

TEST(FramePace, TheFirstFrameDoesNotWait) {
    FakeWaiter waiter;
    waiter.now = 3;  // a clock that started just now
    bool stop = false;
    TFramePace pace(waiter, kCeiling);
    pace.WaitForNextFrame(stop);
    EXPECT_EQ(waiter.now, 3);
    EXPECT_EQ(waiter.waits, 0);
}
}  // namespace

namespace {
// The start of each frame, of the costs given in turn (cycling), on `waiter`.
std::vector<int64_t> FrameStarts(int frames, const std::vector<int64_t>& costs, FakeWaiter& waiter) {
    bool stop = false;
    TFramePace pace(waiter, kCeiling);
    std::vector<int64_t> starts;
    for (int i = 0; i < frames; ++i) {
        pace.FrameStarts();
        starts.push_back(waiter.now);
        waiter.now += costs[size_t(i) % costs.size()];
        pace.WaitForNextFrame(stop);
    }
    return starts;
}

// The most and the fewest frame starts in any stretch [t, t + window), over
// the stretches that lie within the run.
std::pair<int, int> MostAndFewestIn(const std::vector<int64_t>& starts, int64_t window) {
    int most = 0, fewest = int(starts.size());
    for (size_t first = 0, end = 0; first < starts.size(); ++first) {
        while (end < starts.size() && starts[end] < starts[first] + window) ++end;
        most = std::max(most, int(end - first));
        // A stretch that ends just before the next frame holds the fewest.
        if (end < starts.size()) fewest = std::min(fewest, int(end - first));
    }
    return {most, fewest};
}

int64_t ShortestGap(const std::vector<int64_t>& starts) {
    int64_t shortest = INT64_MAX;
    for (size_t i = 1; i < starts.size(); ++i) shortest = std::min(shortest, starts[i] - starts[i - 1]);
    return shortest;
}
}  // namespace

// The flashing rule, whatever the frames cost and however late the waits end:
// at most 142 * w + 1 frames in any stretch of w seconds, and no two frames
// closer than half a period. Frames a little late are made up, so cheap frames
// keep to the ceiling itself: at least 138 frames in any second.
TEST(FramePace, NoStretchOfTimeHoldsMoreFramesThanTheCeilingAllows) {
    constexpr int64_t kHalfSecond = kMicroseconds / 2;
    struct Case {
        const char* what;
        std::vector<int64_t> costs;
        int64_t oversleep;
        uint32_t jitter;
        bool cheap;  // every frame and wait well inside a period: the ceiling is reached
    };
    const Case cases[] = {
        {"cheap frames, waits on time", {1000}, 0, 0, true},
        {"cheap frames, waits up to 3.5 ms late", {1000}, 0, 3500, true},
        {"cheap frames, waits 1.2 ms late", {3400}, 1200, 0, true},
        {"cheap frames, waits just under half a period late", {500}, kPeriod / 2 - 1, 0, true},
        {"frames of a period less a tick, waits late", {kPeriod - 1}, 0, 3500, false},
        {"waits almost a period late", {200}, kPeriod - 1, 0, false},
        {"waits late by a period and more", {200}, kPeriod + 300, 0, false},
        {"a cheap frame, then one late by most of a period", {500, kPeriod + kPeriod * 9 / 10}, 0, 0, false},
        {"cheap frames and now and then a slow one", {500, 900, 3 * kPeriod, 700, kPeriod + 10, 100}, 0, 3000, false},
        {"frames of one and a half periods", {kPeriod * 3 / 2}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWaiter waiter;
        waiter.oversleep = c.oversleep;
        waiter.jitter = c.jitter;
        const std::vector<int64_t> starts = FrameStarts(3000, c.costs, waiter);
        const auto [mostInASecond, fewestInASecond] = MostAndFewestIn(starts, kMicroseconds);
        const auto [mostInHalfASecond, fewestInHalfASecond] = MostAndFewestIn(starts, kHalfSecond);
        EXPECT_LE(mostInASecond, kCeiling + 1);
        EXPECT_LE(mostInHalfASecond, kCeiling / 2 + 1);
        EXPECT_GE(ShortestGap(starts), (kPeriod + 1) / 2);
        if (c.cheap) {
            EXPECT_GE(fewestInASecond, 138);
            EXPECT_GE(mostInASecond, kCeiling);
            EXPECT_GE(fewestInHalfASecond, 69);
        }
    }
}

// A frame late by less than a period is made up, but never sooner than half a
// period after the one before; a frame late by more becomes the new start of
// the schedule, and the frames it missed are not made up.
TEST(FramePace, ALateFrameIsMadeUpOnlyWithinAPeriodAndNeverInABurst) {
    struct Case {
        const char* what;
        int64_t slowFrame;            // the cost of the third frame; the others cost 1000
        std::vector<int64_t> gaps;    // between the starts of the third frame and the four after it
    };
    const Case cases[] = {
        {"on time", 1000, {kPeriod, kPeriod, kPeriod, kPeriod}},
        {"half a period late: made up at once", kPeriod * 3 / 2,
         {kPeriod * 3 / 2, 2 * kPeriod - kPeriod * 3 / 2, kPeriod, kPeriod}},
        {"most of a period late: made up half a period at a time", kPeriod * 19 / 10,
         {kPeriod * 19 / 10, (kPeriod + 1) / 2, kPeriod * 3 - kPeriod * 19 / 10 - (kPeriod + 1) / 2, kPeriod}},
        {"a period late: made up half a period at a time", 2 * kPeriod,
         {2 * kPeriod, (kPeriod + 1) / 2, (kPeriod + 1) / 2, kPeriod - 1}},
        {"more than a period late: the schedule starts again", 2 * kPeriod + 1, {2 * kPeriod + 1, kPeriod, kPeriod, kPeriod}},
        {"many periods late: nothing made up", 10 * kPeriod, {10 * kPeriod, kPeriod, kPeriod, kPeriod}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWaiter waiter;
        const std::vector<int64_t> starts = FrameStarts(7, {1000, 1000, c.slowFrame, 1000, 1000, 1000, 1000}, waiter);
        EXPECT_EQ(starts[1] - starts[0], kPeriod);
        EXPECT_EQ(starts[2] - starts[1], kPeriod);
        std::vector<int64_t> gaps;
        for (size_t i = 3; i < starts.size(); ++i) gaps.push_back(starts[i] - starts[i - 1]);
        EXPECT_EQ(gaps, c.gaps);
    }
}
