// Writes every pixel from its colour's entry: out[i] = colours[index[i]].
#pragma once

#include <cstddef>
#include <cstdint>

using ColourWrite = void (*)(const uint32_t* index, const uint32_t* colours, uint32_t* out, size_t count);

void WriteColoursPlain(const uint32_t* index, const uint32_t* colours, uint32_t* out, size_t count);
// Eight pixels a gather; only where the processor has AVX2.
void WriteColoursAvx2(const uint32_t* index, const uint32_t* colours, uint32_t* out, size_t count);

// The widest the processor has.
ColourWrite WidestColourWrite();
