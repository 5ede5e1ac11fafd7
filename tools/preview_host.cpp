// A stand-in for the screen-saver settings' preview monitor, for the tests.
//
//   preview_host.exe [--size W H] [--hide-at S | --destroy-at S] [--run S] SAVER
//
// Shows a visible W x H window (152 x 112 unless told) at (100, 100), starts
// "SAVER /p <its handle>" (ended with the host), and prints (flushed, one "key=value" a line):
//   at once:    host, the host window's handle
//   after 2 s:  the saver's child window: found, parent_ok, x, y, width, height, visible
//   at S:       hides or destroys the host window, printing running_before=0/1
//   at the end: exit_code=N and ended_ms (time from hide/destroy to exit),
//               or still_running=1 (the saver is then ended by force)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Pump(DWORD milliseconds) {
    DWORD until = GetTickCount() + milliseconds;
    while (GetTickCount() < until) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void Say(const char* format, long value) {
    std::printf(format, value);
    std::printf("\n");
    std::fflush(stdout);
}

struct Options {
    int width = 152, height = 112;
    double actAt = 0;  // seconds after the start; 0: never
    bool destroy = false;  // at actAt: destroy the host window, else hide it
    double runFor = 8;
    std::wstring saver;
};

// False when no saver is named.
bool ReadOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--size" && i + 2 < argc) {
            options.width = _wtoi(argv[++i]);
            options.height = _wtoi(argv[++i]);
        } else if ((a == L"--hide-at" || a == L"--destroy-at") && i + 1 < argc) {
            options.destroy = a == L"--destroy-at";
            options.actAt = _wtof(argv[++i]);
        } else if (a == L"--run" && i + 1 < argc) {
            options.runFor = _wtof(argv[++i]);
        } else {
            options.saver = a;
        }
    }
    return !options.saver.empty();
}

HWND CreateHostWindow(int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelorinPreviewHost";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"Preview host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                           100, 100, width, height, nullptr, nullptr, wc.hInstance, nullptr);
}

// Starts "SAVER /p HOST" in a job that ends with the host, even when the host is
// killed from outside: a test that gives up on the host leaves no saver behind.
bool StartSaver(const std::wstring& saver, HWND host, PROCESS_INFORMATION& process) {
    std::wstring commandLine = L"\"" + saver + L"\" /p " + std::to_wstring(reinterpret_cast<uintptr_t>(host));
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process))
        return false;
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    return true;
}

// The saver's child window: whether it is there, and its place in the host.
void SayChildWindow(HWND host) {
    HWND child = FindWindowExW(host, nullptr, L"TForm6", nullptr);
    Say("found=%ld", child ? 1 : 0);
    if (!child) return;
    RECT r;
    GetWindowRect(child, &r);
    POINT origin{0, 0};
    ClientToScreen(host, &origin);
    Say("parent_ok=%ld", GetAncestor(child, GA_PARENT) == host ? 1 : 0);
    Say("x=%ld", r.left - origin.x);
    Say("y=%ld", r.top - origin.y);
    Say("width=%ld", r.right - r.left);
    Say("height=%ld", r.bottom - r.top);
    Say("visible=%ld", IsWindowVisible(child) ? 1 : 0);
}

bool Running(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// Pumps the host's messages until the saver ends or the run's time is over,
// hiding or destroying the host at its time; returns when that was (0: never).
DWORD RunHost(const Options& options, HWND host, HANDLE process, DWORD started) {
    DWORD actedAt = 0;
    const DWORD end = started + DWORD(options.runFor * 1000);
    while (GetTickCount() < end) {
        if (options.actAt > 0 && !actedAt && GetTickCount() >= started + DWORD(options.actAt * 1000)) {
            Say("running_before=%ld", Running(process) ? 1 : 0);
            if (options.destroy)
                DestroyWindow(host);
            else
                ShowWindow(host, SW_HIDE);
            actedAt = GetTickCount();
        }
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) break;
        Pump(20);
    }
    return actedAt;
}

// How the saver ended, and how long after the host's act; one still running is ended.
void SayEnd(HANDLE process, DWORD actedAt) {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    if (code == STILL_ACTIVE) {
        Say("still_running=%ld", 1);
        TerminateProcess(process, 1);
        return;
    }
    Say("exit_code=%ld", long(code));
    if (actedAt) Say("ended_ms=%ld", long(GetTickCount() - actedAt));
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::printf("usage: preview_host.exe [--size W H] [--hide-at S | --destroy-at S] [--run S] SAVER\n");
        return 2;
    }
    HWND host = CreateHostWindow(options.width, options.height);
    Say("host=%ld", long(reinterpret_cast<uintptr_t>(host)));
    PROCESS_INFORMATION process{};
    if (!StartSaver(options.saver, host, process)) {
        Say("start_failed=%ld", long(GetLastError()));
        return 1;
    }
    const DWORD started = GetTickCount();
    Pump(2000);
    SayChildWindow(host);
    SayEnd(process.hProcess, RunHost(options, host, process.hProcess, started));
    return 0;
}
