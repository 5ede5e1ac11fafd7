// What a power-setting notification says of the display. Windows passes it as
// a POWERBROADCAST_SETTING: the setting's GUID (16 bytes), the length of its
// data (4 bytes) and the data, all little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// A GUID laid out as Windows stores it.
struct TPowerSettingGuid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};

// The display's state since Windows 8: a 4-byte 0 off, 1 on, 2 dimmed.
constexpr TPowerSettingGuid kConsoleDisplayState = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
// The monitor's power before Windows 8: a 4-byte 0 off, 1 on.
constexpr TPowerSettingGuid kMonitorPowerOn = {
    0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};

enum class TDisplayPower { Unchanged, Off, On };

// The header before the data: the GUID and the data's length.
constexpr size_t kPowerSettingHeaderSize = 20;

// Reads the notification at `setting`, which holds the header and as many
// bytes of data as the header says. Either display setting with 0 is Off;
// any other value is On (a dimmed display can still be seen). Another
// setting, or data that is not 4 bytes long, leaves the state Unchanged.
TDisplayPower ReadDisplayPower(const uint8_t* setting);
