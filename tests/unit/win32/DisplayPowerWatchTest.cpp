// The display power notification: registration, and the system's own constants.
#include "DisplayPowerWatch.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DisplayPower.h"
#include "PowerSetting.h"

namespace {
// The two types differ in name only as far as the comparison goes, so their bytes are compared
// over the size of the system's GUID.
bool SameGuid(const TPowerSettingGuid& ours, const GUID& system) {
    return std::memcmp(&ours, &system, sizeof system) == 0;
}

// A hidden window of a system class, enough to register for notifications. The caller destroys it.
HWND PlainWindow() {
    return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}
}  // namespace

TEST(DisplayPowerWatch, ReadsTheSettingsAsTheSystemNamesThem) {
    EXPECT_TRUE(SameGuid(kConsoleDisplayState, GUID_CONSOLE_DISPLAY_STATE));
    EXPECT_TRUE(SameGuid(kMonitorPowerOn, GUID_MONITOR_POWER_ON));
    EXPECT_EQ(offsetof(POWERBROADCAST_SETTING, Data), kPowerSettingHeaderSize);
}

TEST(DisplayPowerWatch, RegistersTheWindowAndGivesTheRegistrationBack) {
    HWND window = PlainWindow();
    ASSERT_NE(window, nullptr);
    {
        // The inner scope ends the watch before the window is destroyed, while its second
        // registration is still active. That second Start also shows that a stopped watch can be
        // used again.
        TDisplayPowerWatch watch;
        EXPECT_FALSE(watch.Registered());
        watch.Start(window);
        EXPECT_TRUE(watch.Registered());
        watch.Stop();
        EXPECT_FALSE(watch.Registered());
        watch.Start(window);
        EXPECT_TRUE(watch.Registered());
    }  // and the destructor gives it back
    DestroyWindow(window);
}

TEST(DisplayPowerWatch, OnlyAPowerSettingChangeIsRead) {
    TDisplayPowerWatch watch;
    // Value 0 means the display is off. The same data goes in under the suspend event first, so
    // only the event code can explain why it is ignored there; a null lParam must be ignored too.
    const std::vector<BYTE> off = PowerSetting(GUID_CONSOLE_DISPLAY_STATE, 0);
    // Suspend and resume carry no setting: their lParam is 0 or unrelated.
    watch.Read(PBT_APMSUSPEND, reinterpret_cast<LPARAM>(off.data()));
    EXPECT_FALSE(watch.DisplayOff());
    watch.Read(PBT_POWERSETTINGCHANGE, 0);
    EXPECT_FALSE(watch.DisplayOff());
    watch.Read(PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(off.data()));
    EXPECT_TRUE(watch.DisplayOff());
}
