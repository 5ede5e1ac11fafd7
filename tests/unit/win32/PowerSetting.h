// A power-setting notification as the system passes it with WM_POWERBROADCAST.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <vector>

// The setting's GUID, the length of its data and a 4-byte value; the system's
// constants (GUID_CONSOLE_DISPLAY_STATE, ...) come from its uuid library.
inline std::vector<BYTE> PowerSetting(const GUID& guid, DWORD value) {
    std::vector<BYTE> bytes(offsetof(POWERBROADCAST_SETTING, Data) + sizeof value);
    auto* setting = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes.data());
    setting->PowerSetting = guid;
    setting->DataLength = sizeof value;
    std::memcpy(setting->Data, &value, sizeof value);
    return bytes;
}

inline LRESULT SendPowerSetting(HWND window, const std::vector<BYTE>& setting) {
    return SendMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                        reinterpret_cast<LPARAM>(setting.data()));
}
