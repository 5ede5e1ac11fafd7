#include "WindowErrors.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "Exceptions.h"
#include "SystemError.h"

namespace {
std::wstring MessageOf(void (*fail)()) {
    try {
        fail();
    } catch (const Exception& e) {
        return e.Message();
    }
    return L"(nothing thrown)";
}
}  // namespace

// A creation call that really fails: the report carries the system's reason.
TEST(WindowErrors, AFailedCreationIsReportedWithTheSystemsReason) {
    // A class registered twice: the second registration fails.
    const std::wstring notRegistered = MessageOf([] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelorinTwice";
        for (int time = 0; time < 2; ++time)
            if (!::RegisterClassW(&wc)) ThrowWindowClassNotRegistered(wc.lpszClassName);
    });
    EXPECT_EQ(notRegistered, L"Fensterklasse VelorinTwice konnte nicht registriert werden. " +
                                 SysErrorMessage(ERROR_CLASS_ALREADY_EXISTS));

    // A class that does not exist (systems differ in the code they give).
    static DWORD createError = 0;
    const std::wstring notCreated = MessageOf([] {
        if (!::CreateWindowExW(0, L"NoSuchVelorinClass", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr)) {
            createError = ::GetLastError();
            ThrowWindowNotCreated();
        }
    });
    EXPECT_NE(createError, DWORD(0));
    EXPECT_EQ(notCreated, L"Fenster konnte nicht erzeugt werden. " + SysErrorMessage(createError));
    EXPECT_FALSE(SysErrorMessage(createError).empty());
    EXPECT_FALSE(SysErrorMessage(ERROR_CLASS_ALREADY_EXISTS).empty());
}
