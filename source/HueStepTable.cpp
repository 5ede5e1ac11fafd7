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
