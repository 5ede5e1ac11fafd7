/*
 * Checks the application's error reports against real message boxes, and its start-up state and
 * parameters. A CBT hook notices the box as it is activated and starts a timer; the timer's
 * callback reads the box into the current SeenReport and closes it, so the blocking call under
 * test returns. The hook, the callbacks and the tests share the globals below, which must be set
 * before the hook is installed.
 */
#include "Application.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "CommandLine.h"
#include "Exceptions.h"
#include "FpuControl.h"

namespace {
// What the hook saw of the message box.
struct SeenReport {
    std::wstring caption, text;
    bool stopIcon = false;
    bool otherWindowDisabled = false;
    bool closedByTest = false;
    bool terminateWhileOpen = false;
};

// Neither the hook nor the timer callback can be handed a pointer of the test's own, so they find
// their data here. The hook ignores activations while seen is null, and a non-null openBox makes
// it take only the first box.
SeenReport* seen = nullptr;
HWND otherWindow = nullptr;
HHOOK hook = nullptr;
HWND openBox = nullptr;

// Sorts the box's static controls by style: the icon control is compared with the system's stop
// icon, others supply the text. System icons are shared, so equal handles mean the same icon.
BOOL CALLBACK ReadChild(HWND child, LPARAM) {
    wchar_t kind[32];
    GetClassNameW(child, kind, 32);
    if (_wcsicmp(kind, L"Static") == 0) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            seen->stopIcon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) ==
                             LoadIconW(nullptr, IDI_HAND);
        } else {
            wchar_t text[512] = L"";
            GetWindowTextW(child, text, 512);
            if (*text) seen->text = text;
        }
    }
    return TRUE;
}

// Reads the box once it is up, then closes it.
void CALLBACK CloseBox(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer set with SetTimer repeats until it is killed; without this the callback would run
    // again for a box already closed.
    KillTimer(nullptr, id);
    wchar_t caption[256];
    GetWindowTextW(openBox, caption, 256);
    seen->caption = caption;
    EnumChildWindows(openBox, ReadChild, 0);
    // Must be read while the box is still open, because the other windows are enabled again once
    // it closes.
    seen->otherWindowDisabled = otherWindow && !IsWindowEnabled(otherWindow);
    seen->closedByTest = true;
    // Posted rather than sent, so the box handles its OK button from its own message loop after
    // this callback has returned.
    PostMessageW(openBox, WM_COMMAND, IDOK, 0);
}

LRESULT CALLBACK WatchForBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && seen && !openBox) {
        HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t kind[32];
        GetClassNameW(box, kind, 32);
        // This is the system's window class for dialog boxes, message boxes included; activations
        // of other windows pass by.
        if (wcscmp(kind, L"#32770") == 0) {
            openBox = box;
            if (seen->terminateWhileOpen) Application->Terminate();
            // At activation the box is not yet ready to be read, so reading waits 300 ms. The
            // timer belongs to no window, and the box's own message loop dispatches it.
            SetTimer(nullptr, 0, 300, CloseBox);
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

// Returns only after the box has closed. The report is a local that the callbacks write through
// seen, so the hook is removed and seen cleared before it goes out of scope.
SeenReport Show(const std::wstring& message, bool terminate = false) {
    SeenReport report;
    report.terminateWhileOpen = terminate;
    seen = &report;
    openBox = nullptr;
    otherWindow = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    hook = SetWindowsHookExW(WH_CBT, WatchForBox, nullptr, GetCurrentThreadId());
    Application->ShowException(message);
    UnhookWindowsHookEx(hook);
    DestroyWindow(otherWindow);
    seen = nullptr;
    return report;
}

// Removes the quit message it finds, so a second call answers for a further one.
bool QuitQueued() {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}
}  // namespace

TEST(Report, TextGetsAFullStopAfterCharactersAboveIt) {
    struct Case { const wchar_t* message; const wchar_t* text; };
    const Case cases[] = {
        {L"Bitmap ist ung\u00fcltig", L"Bitmap ist ung\u00fcltig."},
        {L"Stream-Lesefehler", L"Stream-Lesefehler."},
        {L"Schon da.", L"Schon da."},
        {L"Zeile 3)", L"Zeile 3)"},      // ')' comes before '.'
        {L"Wert 7", L"Wert 7."},         // '7' comes after '.'
        {L"Pfad C:\\x/", L"Pfad C:\\x/."},  // '/' comes after '.'
        {L"", L""},
    };
    // The last character decides by its code: '.' is 0x2E, so ')' at 0x29 gets no full stop, while
    // '/' at 0x2F and '7' at 0x37 do. An empty message stays empty.
    for (const Case& c : cases) EXPECT_EQ(ReportText(c.message), c.text) << c.message;
}

// Dots in folder names do not count. The first letter keeps its case, as 'my' shows, and the rest
// becomes lower case.
TEST(Report, TitleIsTheFileNameUpToItsFirstDot) {
    EXPECT_EQ(TitleFromFileName(L"C:\\Saver\\Velorin.scr"), L"Velorin");
    EXPECT_EQ(TitleFromFileName(L"C:\\WINDOWS\\VELORIN.SCR"), L"Velorin");
    EXPECT_EQ(TitleFromFileName(L"C:\\x.y\\my.saver.scr"), L"my");
    EXPECT_EQ(TitleFromFileName(L"\u00c4RGER.SCR"), L"\u00c4rger");
}

TEST(Report, ShowsCaptionTextStopIconAndDisablesTheOtherWindows) {
    SeenReport report = Show(L"Bitmap ist ung\u00fcltig");
    EXPECT_EQ(report.caption, TitleFromFileName(ParamStr(0)));
    EXPECT_EQ(report.text, L"Bitmap ist ung\u00fcltig.");
    EXPECT_TRUE(report.stopIcon);
    EXPECT_TRUE(report.otherWindowDisabled);
    EXPECT_TRUE(report.closedByTest);
}

TEST(Report, TerminateWhileItIsOpenQuitsOnceItCloses) {
    // A quit left by an earlier test would make the last check pass without this test's own, so
    // the queue is cleared first.
    while (QuitQueued()) {
    }
    SeenReport report = Show(L"Stream-Lesefehler", true);
    // The quit did not close the report: the test closed it, and the quit follows.
    EXPECT_TRUE(report.closedByTest);
    EXPECT_TRUE(QuitQueued());
}

TEST(Report, HandleExceptionReportsEveryKindOfException) {
    struct Case { std::function<void()> raise; const wchar_t* text; };
    const Case cases[] = {
        {[] { throw EReadError(); }, L"Stream-Lesefehler."},
        {[] { throw std::bad_alloc(); }, L"Zu wenig Arbeitsspeicher."},
        {[] { throw std::runtime_error("kaputt"); }, L"kaputt."},
    };
    for (const Case& c : cases) {
        SeenReport report;
        seen = &report;
        openBox = nullptr;
        otherWindow = nullptr;
        hook = SetWindowsHookExW(WH_CBT, WatchForBox, nullptr, GetCurrentThreadId());
        try {
            c.raise();
        } catch (...) {
            // HandleException takes no argument, so it is called inside the catch block, where the
            // exception is still the current one.
            Application->HandleException();
        }
        UnhookWindowsHookEx(hook);
        seen = nullptr;
        EXPECT_EQ(report.text, c.text);
    }
}

TEST(Report, RunReportingReportsWhatEscapesAndSaysSo) {
    SeenReport report;
    seen = &report;
    openBox = nullptr;
    otherWindow = nullptr;
    hook = SetWindowsHookExW(WH_CBT, WatchForBox, nullptr, GetCurrentThreadId());
    int ran = 0;
    // RunReporting answers true when the function returns normally and false when an exception
    // escaped and was reported. Only the second run opens a box.
    const bool quiet = RunReporting([&] { ++ran; });
    const bool escaped = !RunReporting([&] {
        ++ran;
        throw EReadError();
    });
    UnhookWindowsHookEx(hook);
    seen = nullptr;
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(quiet);
    EXPECT_TRUE(escaped);
    EXPECT_EQ(report.text, L"Stream-Lesefehler.");
}

TEST(Application, InitializeSetsExtendedPrecisionFromFiftyThreeBits) {
    uint16_t saved = GetFpuControlWord();
    SetFpuControlWord(0x027F);  // what many Windows processes start with
    Application->Initialize();
    // Only the precision and rounding fields are compared; the other bits of the control word are
    // left out. The saved word is put back afterwards so that later tests on this thread compute
    // as before.
    EXPECT_EQ(GetFpuControlWord() & (kFpuPrecisionMask | kFpuRoundingMask), kFpuPrecision64 | kFpuRoundNearest);
    SetFpuControlWord(saved);
}

TEST(Application, ParamStrZeroIsTheModuleFileName) {
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    EXPECT_EQ(ParamStr(0), module);
    EXPECT_EQ(ParamStr(1000), L"");
}
