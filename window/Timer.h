// A timer with a hidden window of its own, so that its ticks go on whatever
// happens to the form's window; they are handled by whichever message loop runs.
#pragma once

#include <windows.h>

#include "Classes.h"

class TTimer : public TComponent {
public:
    TTimer();
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned milliseconds);

    TNotifyEvent OnTimer;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Update();

    HWND window_ = nullptr;
    bool enabled_ = true;
    unsigned interval_ = 1000;
};
