/*
 * Turns a raw power-setting notification into a display state: the GUID is checked first, then the
 * data length, and only then is the value read.
 */
#include "DisplayPower.h"

namespace {
uint32_t Little32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Little16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool IsGuid(const uint8_t* p, const TPowerSettingGuid& guid) {
    if (Little32(p) != guid.data1 || Little16(p + 4) != guid.data2 || Little16(p + 6) != guid.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (p[8 + i] != guid.data4[i]) return false;
    return true;
}
}  // namespace

TDisplayPower ReadDisplayPower(const uint8_t* setting) {
    if (!IsGuid(setting, kConsoleDisplayState) && !IsGuid(setting, kMonitorPowerOn)) return TDisplayPower::Unchanged;
    // Shorter data would let the read below run past its end.
    if (Little32(setting + 16) != 4) return TDisplayPower::Unchanged;
    return Little32(setting + kPowerSettingHeaderSize) == 0 ? TDisplayPower::Off : TDisplayPower::On;
}
