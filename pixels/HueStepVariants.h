// The fast frame step for each instruction set; TurnHues picks one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

void TurnHuesSse2(uint8_t* Line, int width);
// Only where available, see below.
void TurnHuesSse41(uint8_t* Line, int width);  // with the table of colours met before (HueStepTable.h)
void TurnHuesSse41OnTable(uint8_t* table, uint8_t* Line, int width);  // the same on a table of the caller's
void TurnHuesAvx2(uint8_t* Line, int width);
void TurnHuesAvx512(uint8_t* Line, int width);

struct HueStepVariant {
    const char* name;
    void (*pass)(uint8_t* Line, int width);
    bool available;  // by the processor, and its registers saved by the system
    // The same pass on a table of the caller's (zeroed, kHueStepTableBytes); none without a table.
    void (*passOnTable)(uint8_t* table, uint8_t* Line, int width);
    // Where turning each colour once and writing the pixels from them pays
    // (TFrameColours): a picture with at most one colour for this many pixels.
    // The cheaper the pass is a pixel, the fewer colours pay; measured.
    size_t pixelsAColour;
};

// Every variant, the least preferred first; TurnHues uses the last one available.
std::array<HueStepVariant, 4> HueStepVariants();
