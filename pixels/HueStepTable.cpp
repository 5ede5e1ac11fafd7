#include "HueStepTable.h"

#include <cstdlib>
#include <cstring>

uint8_t* HueStepTable() {
    // Allocated once and kept for the life of the process.
    static uint8_t* const table = static_cast<uint8_t*>(std::calloc(kHueStepTableBytes, 1));
    return table;
}

void ClearHueStepTable() {
    if (uint8_t* table = HueStepTable()) std::memset(table, 0, kHueStepTableBytes);
}

void TouchTablePages(uint8_t* table) {
    constexpr size_t kPageBytes = 4096;  // the smallest page on x86
    volatile uint8_t* entries = table;
    for (size_t at = 0; at < kHueStepTableBytes; at += kPageBytes) entries[at] = entries[at];
}

void PrepareHueStepTable() {
    if (uint8_t* table = HueStepTable()) TouchTablePages(table);
}
