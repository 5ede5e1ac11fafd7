// Reads the message box another program shows, for the end-to-end tests.
//
//   report_reader.exe [--close]
//
// Prints, in UTF-8, one line each: caption, text, whether it has the stop
// icon, its buttons, and whether the saver's window is enabled meanwhile.
// Exit code 1 when no message box is open. --close presses its OK button.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
// Finds the topmost visible dialog window, collects its contents in one Report and prints them as
// key=value lines. The Report travels through the enumerations as their LPARAM: FindBox sets box,
// and only then can ReadChild walk that window's children to fill in the rest. Without a box the
// program ends with code 1 before anything is read.
struct Report {
    HWND box = nullptr;
    std::wstring text, buttons;
    bool stopIcon = false;
    HWND ok = nullptr;
};

// Converts in two passes, the first only measuring. The explicit length keeps a terminating null
// out of the count; empty input returns early because the system call rejects a length of 0.
std::string Utf8(const std::wstring& w) {
    if (w.empty()) return "";
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

// Icon handles differ between processes; their pictures do not.
std::string PixelsOf(HICON icon) {
    BITMAPINFO info{};
    // The negative height puts the top row first; at 32 bits a pixel the rows need no padding, so
    // the picture is exactly 32 * 32 * 4 = 4096 bytes.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    // GDI may batch drawing, so it must be finished before the bits are read directly.
    GdiFlush();
    // Copied now, since deleting the bitmap frees the bits.
    std::string pixels(static_cast<const char*>(bits), 32 * 32 * 4);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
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
        // The type is a number in the low style bits, not a flag, hence mask and compare.
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            report->stopIcon = icon && PixelsOf(icon) == PixelsOf(LoadIconW(nullptr, IDI_HAND));
        } else if (!TextOf(child).empty()) {
            // With several non-empty labels the last one enumerated stays.
            report->text = TextOf(child);
        }
    } else if (_wcsicmp(kind.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
        if (!report->buttons.empty()) report->buttons += L",";
        report->buttons += TextOf(child);
        if (GetDlgCtrlID(child) == IDOK) report->ok = child;
    }
    return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    auto* report = reinterpret_cast<Report*>(param);
    // The system's dialog class, which message boxes share; returning FALSE stops at the first
    // match.
    if (IsWindowVisible(window) && ClassOf(window) == L"#32770") {
        report->box = window;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    Report report;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&report));
    if (!report.box) {
        std::printf("no report\n");
        return 1;
    }
    EnumChildWindows(report.box, ReadChild, reinterpret_cast<LPARAM>(&report));
    HWND saver = FindWindowW(L"TForm6", nullptr);
    std::printf("caption=%s\n", Utf8(TextOf(report.box)).c_str());
    std::printf("text=%s\n", Utf8(report.text).c_str());
    std::printf("stop_icon=%d\n", report.stopIcon ? 1 : 0);
    std::printf("buttons=%s\n", Utf8(report.buttons).c_str());
    // -1 tells a missing saver window from a disabled one (0).
    std::printf("saver_enabled=%d\n", saver ? (IsWindowEnabled(saver) ? 1 : 0) : -1);
    // Posted rather than sent, so this program does not wait for the box to handle it.
    if (argc > 1 && std::wstring(argv[1]) == L"--close" && report.ok)
        PostMessageW(report.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(report.ok));
    return 0;
}
