// A timer whose start the system refuses, with a real refusal.
#include "Timer.h"

#include <gtest/gtest.h>

#include "Exceptions.h"
#include "SystemError.h"

namespace {
// The hidden window the timer keeps for its ticks.
HWND WindowOf(const TTimer& timer) {
    HWND window = nullptr;
    while ((window = FindWindowExW(HWND_MESSAGE, window, L"VelorinTimerWindow", nullptr)))
        if (GetWindowLongPtrW(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(&timer)) return window;
    return nullptr;
}
}  // namespace

TEST(Timer, AStartTheSystemRefusesIsReportedWithTheSystemsReason) {
    TTimer timer;
    timer.OnTimer = [](TObject*) {};
    EXPECT_NO_THROW(timer.SetEnabled(true)) << "on its own window";

    // Without its window the system refuses the timer; the same call here gives its code.
    const HWND window = WindowOf(timer);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(DestroyWindow(window));
    ASSERT_EQ(SetTimer(window, 1, 1000, nullptr), UINT_PTR(0));
    const DWORD error = GetLastError();
    try {
        timer.SetInterval(500);
        ADD_FAILURE() << "started";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), L"Zeitgeber konnte nicht gestartet werden. " + SysErrorMessage(error));
    }
    EXPECT_FALSE(SysErrorMessage(error).empty());
}
