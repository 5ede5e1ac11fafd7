// One frame's change of one row of the working picture: every pixel's hue
// turned by 5 degrees (by 10 when the hue read back is above 350), in place.
// Pixels are 4 bytes, blue, green, red, alpha; alpha is neither read nor written.
#pragma once

#include <cstddef>
#include <cstdint>

// The frame loop's pass: the one ChooseTurnHues chose, else the widest the
// processor has (several pixels at a time, the same results as the plain one).
void TurnHues(uint8_t* Line, int width);

// The environment variable that names the frame loop's pass, for tests and
// measurements: "plain" or a name of HueStepVariants ("SSE2", "SSE4.1+table",
// "AVX2", "AVX-512"). Unset or empty: the widest the processor has.
constexpr char kPassVariable[] = "VELORIN_PASS";

// Chooses TurnHues's pass by kPassVariable, once, at the start of a run.
// Throws Exception, naming it, for a name that is unknown or that this
// processor cannot run: a pass is never replaced silently.
void ChooseTurnHues();

// The name of TurnHues's pass, as kPassVariable names it.
const char* TurnHuesName();

// Where turning each colour once pays with TurnHues's pass: a picture with at
// most one colour for this many pixels (TFrameColours, HueStepVariant).
size_t TurnHuesPixelsAColour();
// The plain pass costs a hundred times the write a pixel: colours always pay.
constexpr size_t kPlainPixelsAColour = 1;

// Gets TurnHues ready before the first frame: where it keeps a table of the
// colours met, the table is allocated and each of its pages touched here.
void PrepareTurnHues();

// The definition: each pixel through RGBtoHSV, the hue step and HSVtoRGB.
void TurnHuesPlain(uint8_t* Line, int width);
