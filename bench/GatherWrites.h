// The pixels written from 32- and 16-bit entry numbers with AVX2 gathers, eight
// pixels a gather: measured beside the frame loop's plain writes, which cost
// less with a picture's many colours. Only where the processor has AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

void WriteColoursAvx2(const uint32_t* index, const uint32_t* colours, uint32_t* out, size_t count);
void WriteColours16Avx2(const uint16_t* index, const uint32_t* colours, uint32_t* out, size_t count);
