#include "ColourWrite.h"

void WriteColoursPlain(const uint32_t* index, const uint32_t* colours, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = colours[index[i]];
}

ColourWrite WidestColourWrite() {
    return __builtin_cpu_supports("avx2") ? WriteColoursAvx2 : WriteColoursPlain;
}
