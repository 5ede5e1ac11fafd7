// Follows whether the display is on, for one window: registers the window for
// the system's display power notification and reads each one that comes
// (WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE). It only listens: it never
// asks the system to keep the display on.
#pragma once

#include <windows.h>

class TDisplayPowerWatch {
public:
    TDisplayPowerWatch() = default;
    ~TDisplayPowerWatch() { Stop(); }
    TDisplayPowerWatch(const TDisplayPowerWatch&) = delete;
    TDisplayPowerWatch& operator=(const TDisplayPowerWatch&) = delete;

    // Registers `window` for the display's state (Windows 8 on), or else the
    // monitor's power (before Windows 8). The system then sends the state at once.
    void Start(HWND window);
    // Gives the registration back.
    void Stop();
    bool Registered() const { return registration_ != nullptr; }

    // Reads a WM_POWERBROADCAST; anything but a display setting changes nothing.
    void Read(WPARAM event, LPARAM setting);
    // Off only after the system said so; a dimmed display counts as on.
    // A reference that follows the state, so that a wait can watch it.
    const bool& DisplayOff() const { return displayOff_; }

private:
    HPOWERNOTIFY registration_ = nullptr;
    bool displayOff_ = false;
};
