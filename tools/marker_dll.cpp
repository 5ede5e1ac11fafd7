// A DLL that tells when it is loaded, for the test that plants it beside the
// programs under the names of system DLLs (winmm.dll, version.dll): loaded, it
// writes the file NAME.loaded beside itself, holding the loading program's path.
// It has winmm's two functions the saver would ask for, so that a program that
// imports or looks them up from it runs on.
#include <windows.h>

#include <string>

extern "C" {
__declspec(dllexport) UINT WINAPI timeBeginPeriod(UINT) { return 0; }  // TIMERR_NOERROR
__declspec(dllexport) UINT WINAPI timeEndPeriod(UINT) { return 0; }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t self[MAX_PATH], program[MAX_PATH];
    const DWORD selfLength = GetModuleFileNameW(instance, self, MAX_PATH);
    const DWORD programLength = GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring marker = std::wstring(self, selfLength) + L".loaded";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, program, programLength * sizeof(wchar_t), &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
