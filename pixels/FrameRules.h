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

// Each frame's hue step: a hue h becomes h + kHueStep, and where that plus
// another step would pass kHueWrap, h + kHueStep - kHueWrap (so 0..350 turn by
// 5, 351..360 become 1..10).
constexpr int32_t kHueStep = 5;
constexpr int32_t kHueWrap = 360;
