// Every 24-bit colour's next colour under the plain pass, for checking whole
// frames of the fast passes without running the plain pass over every frame.
#pragma once

#include <cstdint>
#include <vector>

// Colours as 0xRRGGBB.
class PlainSteps {
public:
    // Computed once per process (about a second natively), in extended precision.
    static const PlainSteps& Get();

    uint32_t Next(uint32_t colour) const { return next_[colour]; }

    // Every pixel of a row (blue, green, red, alpha) turned one frame; alpha kept.
    void TurnRow(uint8_t* Line, int width) const;

private:
    PlainSteps();
    std::vector<uint32_t> next_;
};
