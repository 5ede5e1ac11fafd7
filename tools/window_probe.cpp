// Looks at and acts on another program's windows, for the end-to-end tests.
//
// Every text is written in UTF-8 with a backslash written as \\, a line feed
// as \n and a carriage return as \r, so that each value stays on its line and
// reads back as it was, whatever it holds (a path such as Z:\home\nina).
//
//   window_probe.exe report [--close]
//       The open message box: one line each for caption, text, its buttons,
//       whether the saver's window is enabled meanwhile, and its rectangle in
//       screen coordinates (left, top, right, bottom; the last two exclusive).
//       Exit code 1 when none is open. --close presses OK.
//   window_probe.exe texts CAPTION
//       The texts of the visible controls in the topmost visible window whose
//       caption starts with CAPTION (a dialog, whose pages may add to it, or a
//       message box): one line each, "text=", in the order of the controls.
//       Exit code 1 when there is no such window.
//   window_probe.exe hide
//       Hides the saver's window (ShowWindow SW_HIDE).
//   window_probe.exe saver
//       The saver window: visible, parent and its rectangle in screen coordinates;
//       and the screen's size as the programs of this prefix are told it.
//   window_probe.exe resources
//       The saver process's GDI and USER object counts and its memory (bytes).
//   window_probe.exe lock FILE SECONDS
//       Holds FILE open without sharing it for SECONDS.
//   window_probe.exe hold FILE SECONDS
//       Holds FILE open for SECONDS as a virus scanner does: others may read it
//       (and run it), but not delete, move or write it.
//   window_probe.exe errortext CODE
//       The system's text for an error code, as the saver reports it.
//   window_probe.exe keep-desktop
//       Stays until ended. Wine's desktop program ends soon after the last
//       program that used the desktop, and the next one starts it again with
//       that program's output, which a test then waits on to its end: kept by
//       this, started with no output, it stays.
//   window_probe.exe display VALUE [console|monitor|other]
//       Sends the saver's window a display power notification as the system
//       does: the display state (0 off, 1 on, 2 dimmed), the monitor power (0
//       off, 1 on) or another power setting, the power source. Prints sent=1 once
//       the saver has handled it.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "DisplayPowerMessage.h"

namespace {
struct Report {
    HWND box = nullptr;
    std::wstring text, buttons;
    HWND ok = nullptr;
};

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return "";
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

// The text on one line, read back unchanged by the tests (tests/e2e/saver.py).
std::string Escaped(const std::wstring& text) {
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\\') line += L"\\\\";
        else if (c == L'\n') line += L"\\n";
        else if (c == L'\r') line += L"\\r";
        else line += c;
    }
    return Utf8(line);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = L"";
    GetWindowTextW(window, text, 1024);
    return text;
}

BOOL CALLBACK ReadChild(HWND child, LPARAM param) {
    auto* report = reinterpret_cast<Report*>(param);
    std::wstring kind = ClassOf(child);
    if (_wcsicmp(kind.c_str(), L"Static") == 0) {
        // (Its icon is checked in-process by the unit tests: icon handles do not cross processes.)
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON && !TextOf(child).empty())
            report->text = TextOf(child);
    } else if (_wcsicmp(kind.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
        if (!report->buttons.empty()) report->buttons += L",";
        report->buttons += TextOf(child);
        if (GetDlgCtrlID(child) == IDOK) report->ok = child;
    }
    return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    auto* report = reinterpret_cast<Report*>(param);
    if (IsWindowVisible(window) && ClassOf(window) == L"#32770") {
        report->box = window;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

struct Texts {
    const wchar_t* caption;
    HWND window = nullptr;
};

BOOL CALLBACK FindByCaption(HWND window, LPARAM param) {
    auto* texts = reinterpret_cast<Texts*>(param);
    if (IsWindowVisible(window) && TextOf(window).rfind(texts->caption, 0) == 0) {
        texts->window = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK PrintText(HWND child, LPARAM) {
    std::wstring text = TextOf(child);
    if (!IsWindowVisible(child) || text.empty()) return TRUE;
    std::printf("text=%s\n", Escaped(text).c_str());
    return TRUE;
}

int ShowTexts(const wchar_t* caption) {
    Texts texts{caption};
    EnumWindows(FindByCaption, reinterpret_cast<LPARAM>(&texts));
    if (!texts.window) {
        std::printf("no window\n");
        return 1;
    }
    EnumChildWindows(texts.window, PrintText, 0);
    return 0;
}

int ShowReport(bool close) {
    Report report;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&report));
    if (!report.box) {
        std::printf("no report\n");
        return 1;
    }
    EnumChildWindows(report.box, ReadChild, reinterpret_cast<LPARAM>(&report));
    HWND saver = FindWindowW(L"TForm6", nullptr);
    std::printf("caption=%s\n", Escaped(TextOf(report.box)).c_str());
    std::printf("text=%s\n", Escaped(report.text).c_str());
    std::printf("buttons=%s\n", Escaped(report.buttons).c_str());
    std::printf("saver_enabled=%d\n", saver ? (IsWindowEnabled(saver) ? 1 : 0) : -1);
    RECT r;
    GetWindowRect(report.box, &r);
    std::printf("left=%ld\ntop=%ld\nright=%ld\nbottom=%ld\n", r.left, r.top, r.right, r.bottom);
    if (close && report.ok)
        PostMessageW(report.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(report.ok));
    return 0;
}

BOOL CALLBACK FindEmbeddedSaver(HWND top, LPARAM param) {
    HWND child = FindWindowExW(top, nullptr, L"TForm6", nullptr);
    if (child) *reinterpret_cast<HWND*>(param) = child;
    return child ? FALSE : TRUE;
}

// The saver's window, top-level or embedded in a host.
HWND FindSaver() {
    HWND saver = FindWindowW(L"TForm6", nullptr);
    if (!saver) EnumWindows(FindEmbeddedSaver, reinterpret_cast<LPARAM>(&saver));
    return saver;
}

int Lock(const wchar_t* file, int seconds, DWORD sharing = 0) {
    HANDLE h = CreateFileW(file, GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::printf("locked=0\n");
        return 1;
    }
    std::printf("locked=1\n");
    std::fflush(stdout);
    Sleep(DWORD(seconds) * 1000);
    CloseHandle(h);
    return 0;
}

int ErrorText(DWORD code) {
    wchar_t buffer[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             512, nullptr);
    while (n > 0 && (buffer[n - 1] <= L' ' || buffer[n - 1] == L'.')) --n;
    std::printf("text=%s\n", Escaped(std::wstring(buffer, n)).c_str());
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"report") return ShowReport(argc > 2 && std::wstring(argv[2]) == L"--close");
    if (command == L"texts" && argc > 2) return ShowTexts(argv[2]);
    if (command == L"lock" && argc > 3) return Lock(argv[2], _wtoi(argv[3]));
    if (command == L"hold" && argc > 3) return Lock(argv[2], _wtoi(argv[3]), FILE_SHARE_READ);
    if (command == L"errortext" && argc > 2) return ErrorText(DWORD(_wtoi(argv[2])));
    if (command == L"keep-desktop") {
        GetDesktopWindow();
        for (;;) Sleep(INFINITE);
    }
    HWND saver = FindSaver();
    if (!saver) {
        std::printf("no saver window\n");
        return 1;
    }
    if (command == L"hide") {
        ShowWindowAsync(saver, SW_HIDE);
        return 0;
    }
    if (command == L"resources") {
        DWORD pid = 0;
        GetWindowThreadProcessId(saver, &pid);
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof memory;
        K32GetProcessMemoryInfo(process, &memory, sizeof memory);
        std::printf("gdi=%lu\nuser=%lu\nworking_set=%lu\npagefile=%lu\n",
                    GetGuiResources(process, GR_GDIOBJECTS), GetGuiResources(process, GR_USEROBJECTS),
                    static_cast<unsigned long>(memory.WorkingSetSize),
                    static_cast<unsigned long>(memory.PagefileUsage));
        CloseHandle(process);
        return 0;
    }
    if (command == L"display" && argc > 2) {
        const std::wstring kind = argc > 3 ? argv[3] : L"console";
        const GUID& setting = kind == L"monitor" ? GUID_MONITOR_POWER_ON
                              : kind == L"other" ? GUID_ACDC_POWER_SOURCE
                                                 : GUID_CONSOLE_DISPLAY_STATE;
        const bool sent = SendPowerSetting(saver, setting, DWORD(_wtoi(argv[2])));
        std::printf("sent=%d\n", sent ? 1 : 0);
        return sent ? 0 : 1;
    }
    if (command == L"saver") {
        RECT r;
        GetWindowRect(saver, &r);
        std::printf("visible=%d\nparent=%lu\nleft=%ld\ntop=%ld\nwidth=%ld\nheight=%ld\n",
                    IsWindowVisible(saver) ? 1 : 0, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetParent(saver))),
                    r.left, r.top, r.right - r.left, r.bottom - r.top);
        std::printf("screen_width=%d\nscreen_height=%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    std::printf("usage: window_probe.exe report [--close] | texts CAPTION | hide | saver | resources | lock FILE SECONDS |"
                " keep-desktop |"
                " errortext CODE | display VALUE [console|monitor|other]\n");
    return 2;
}
