// The fast frame step for each instruction set; TurnHues picks one.
#pragma once

#include <array>
#include <cstdint>

void TurnHuesSse2(uint8_t* Line, int width);
void TurnHuesAvx2(uint8_t* Line, int width);    // only where available, see below
void TurnHuesAvx512(uint8_t* Line, int width);  // likewise

struct HueStepVariant {
    const char* name;
    void (*pass)(uint8_t* Line, int width);
    bool available;  // by the processor, and its registers saved by the system
};

// Every variant, narrowest first; TurnHues uses the widest one available.
std::array<HueStepVariant, 3> HueStepVariants();
