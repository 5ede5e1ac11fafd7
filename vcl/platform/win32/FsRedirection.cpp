/*
 * Switches WoW64 file system redirection off in the constructor and back in the destructor. Both
 * work from one pair of function pointers, looked up at first use and kept for the process;
 * outside WoW64 the pair is empty and nothing is switched.
 */
#include "FsRedirection.h"

#include <windows.h>

namespace {
using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
using DisableFunction = BOOL(WINAPI*)(PVOID*);
using RevertFunction = BOOL(WINAPI*)(PVOID);

// Looked up at run time: the program also starts on systems without these functions.
template <typename Function>
Function Kernel32Function(const char* name) {
    // Null when kernel32 has no such function; callers test for that.
    FARPROC address = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

struct Redirection {
    DisableFunction disable = nullptr;
    RevertFunction revert = nullptr;
};

// The two functions, only when this process runs under WoW64.
const Redirection& Wow64Redirection() {
    static const Redirection redirection = [] {
        Redirection found;
        auto isWow64Process = Kernel32Function<IsWow64ProcessFunction>("IsWow64Process");
        BOOL wow64 = FALSE;
        if (isWow64Process && isWow64Process(::GetCurrentProcess(), &wow64) && wow64) {
            found.disable = Kernel32Function<DisableFunction>("Wow64DisableWow64FsRedirection");
            found.revert = Kernel32Function<RevertFunction>("Wow64RevertWow64FsRedirection");
            // Both or neither: disabling without a way to revert would leave the thread's
            // redirection off.
            if (!found.disable || !found.revert) found = Redirection{};
        }
        return found;
    }();
    return redirection;
}
}  // namespace

NoFsRedirection::NoFsRedirection() {
    const Redirection& redirection = Wow64Redirection();
    // Stays false when the call fails, so the destructor reverts only what was really disabled.
    disabled_ = redirection.disable && redirection.disable(&previous_);
}

NoFsRedirection::~NoFsRedirection() {
    if (disabled_) Wow64Redirection().revert(previous_);
}
