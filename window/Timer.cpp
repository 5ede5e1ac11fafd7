/*
 * Each timer owns a message-only window whose user data points back to the object. The setters go
 * through Update, which stops the system timer and starts it again if it should run. WM_TIMER then
 * reaches WindowProc, which calls OnTimer.
 */
#include "Timer.h"

#include "ExceptionReport.h"
#include "WindowErrors.h"

namespace {
const wchar_t kTimerClass[] = L"VelorinTimerWindow";

void RegisterTimerClass(WNDPROC windowProc) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kTimerClass;
    if (!::RegisterClassW(&wc)) ThrowWindowClassNotRegistered(kTimerClass);
    registered = true;
}
}  // namespace

TTimer::TTimer() {
    RegisterTimerClass(&TTimer::WindowProc);
    window_ = ::CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (!window_) ThrowWindowNotCreated();
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TTimer::~TTimer() {
    if (window_) {
        ::KillTimer(window_, 1);
        ::DestroyWindow(window_);
    }
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(unsigned milliseconds) {
    interval_ = milliseconds;
    Update();
}

void TTimer::Update() {
    ::KillTimer(window_, 1);
    // Assign OnTimer before calling a setter: while it is empty nothing starts, and assigning it
    // does not call Update. An interval of 0 leaves the timer stopped.
    if (enabled_ && interval_ > 0 && OnTimer && !::SetTimer(window_, 1, interval_, nullptr)) ThrowTimerNotStarted();
}

LRESULT CALLBACK TTimer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages sent during creation, before the constructor stores the pointer; those go
    // to DefWindowProcW.
    auto* timer = reinterpret_cast<TTimer*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_TIMER && timer) {
        if (timer->OnTimer) RunReporting([timer] { timer->OnTimer(timer); });
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
