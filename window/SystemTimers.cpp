#include "SystemTimers.h"

#include "SystemLibrary.h"

namespace {
// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which older SDK headers lack; older
// systems refuse it.
constexpr DWORD kHighResolutionTimer = 0x00000002;
constexpr UINT kNoError = 0;  // TIMERR_NOERROR

using PeriodFunction = UINT(WINAPI*)(UINT);

// timeBeginPeriod and timeEndPeriod, from winmm.dll in the system folder: it is
// no KnownDLL, so a static import would take one lying beside the program.
struct Winmm {
    PeriodFunction begin = nullptr, end = nullptr;

    Winmm() {
        HMODULE winmm = LoadSystemLibrary(L"winmm.dll");
        if (!winmm) return;
        begin = reinterpret_cast<PeriodFunction>(reinterpret_cast<void*>(::GetProcAddress(winmm, "timeBeginPeriod")));
        end = reinterpret_cast<PeriodFunction>(reinterpret_cast<void*>(::GetProcAddress(winmm, "timeEndPeriod")));
        if (!begin || !end) begin = end = nullptr;
    }
};

// Loaded at the first request: a run that never needs it never loads it.
const Winmm& LoadedWinmm() {
    static const Winmm winmm;
    return winmm;
}
}  // namespace

HANDLE TSystemTimers::CreateTimer(bool highResolution) {
    return ::CreateWaitableTimerExW(nullptr, nullptr, highResolution ? kHighResolutionTimer : 0, TIMER_ALL_ACCESS);
}

bool TSystemTimers::BeginPeriod(UINT milliseconds) {
    const Winmm& winmm = LoadedWinmm();
    return winmm.begin && winmm.begin(milliseconds) == kNoError;
}

void TSystemTimers::EndPeriod(UINT milliseconds) {
    if (const PeriodFunction end = LoadedWinmm().end) end(milliseconds);
}

TSystemTimers& SystemTimers() {
    static TSystemTimers timers;
    return timers;
}
