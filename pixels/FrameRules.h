// The rules of the animation's frames, defined once: the frame loop follows
// them, and the tools, tests and benchmarks that predict or count frames use
// them (the end-to-end tests read this file, tests/e2e/frame_rules.py).
#pragma once

#include <cstdint>

// Every kReloadPeriod-th frame starts again from the picture file; the frames
// between turn the hue one step each.
constexpr int kReloadPeriod = 71;

// Two hue turns a second at most: a bright region then flashes no more than
// twice a second, below the three flashes photosensitivity guidance allows.
constexpr int kMostFramesPerSecond = 2 * kReloadPeriod;

// The rate the frame loop schedules its frames at, a little below the ceiling,
// so that the screen keeps to the ceiling too: a frame shows once it is painted,
// before the next one starts, and painting takes longer at one time than at
// another. Frames that start at most 140 w + 1 times in any w seconds show at
// most 140 w + 2 times: 142 in any second, 72 in any half, and no more than
// kMostFramesPerSecond * w + 1 in any stretch of half a second or longer.
constexpr int kScheduledFramesPerSecond = kMostFramesPerSecond - 2;

// Each frame's hue step: a hue h becomes h + kHueStep, and where that plus
// another step would pass kHueWrap, h + kHueStep - kHueWrap (so 0..350 turn by
// 5, 351..360 become 1..10).
constexpr int32_t kHueStep = 5;
constexpr int32_t kHueWrap = 360;
