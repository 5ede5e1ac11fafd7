#include "DisplayPowerWatch.h"

#include <versionhelpers.h>

#include <cstring>

#include "DisplayPower.h"

namespace {
HPOWERNOTIFY Register(HWND window, const TPowerSettingGuid& setting) {
    GUID guid;
    static_assert(sizeof guid == sizeof setting, "the same layout");
    std::memcpy(&guid, &setting, sizeof guid);
    return ::RegisterPowerSettingNotification(window, &guid, DEVICE_NOTIFY_WINDOW_HANDLE);
}
}  // namespace

void TDisplayPowerWatch::Start(HWND window) {
    Stop();
    if (::IsWindows8OrGreater()) registration_ = Register(window, kConsoleDisplayState);
    if (!registration_) registration_ = Register(window, kMonitorPowerOn);
}

void TDisplayPowerWatch::Stop() {
    if (registration_) ::UnregisterPowerSettingNotification(registration_);
    registration_ = nullptr;
}

void TDisplayPowerWatch::Read(WPARAM event, LPARAM setting) {
    if (event != PBT_POWERSETTINGCHANGE || !setting) return;
    switch (ReadDisplayPower(reinterpret_cast<const uint8_t*>(setting))) {
        case TDisplayPower::Off: displayOff_ = true; break;
        case TDisplayPower::On: displayOff_ = false; break;
        case TDisplayPower::Unchanged: break;
    }
}
