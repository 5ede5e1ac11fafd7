// Tells the saver's window that the display went off or came back, as the
// system tells it: a POWERBROADCAST_SETTING in the saver's own memory, and
// WM_POWERBROADCAST / PBT_POWERSETTINGCHANGE with its address.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

// GUID_CONSOLE_DISPLAY_STATE: 0 off, 1 on, 2 dimmed; GUID_MONITOR_POWER_ON: 0 off, 1 on.
// Returns once the window has handled the message; false if it could not be sent.
inline bool SendPowerSetting(HWND window, const GUID& setting, DWORD value) {
    BYTE bytes[offsetof(POWERBROADCAST_SETTING, Data) + sizeof value] = {};
    auto* message = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes);
    message->PowerSetting = setting;
    message->DataLength = sizeof value;
    std::memcpy(message->Data, &value, sizeof value);

    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    DWORD_PTR result = 0;
    const bool written = remote && WriteProcessMemory(process, remote, bytes, sizeof bytes, nullptr);
    const bool handled = written && SendMessageTimeoutW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                                                        reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 20000,
                                                        &result) != 0;
    // Unhandled, the message may still be read later: its memory stays.
    if (remote && (handled || !written)) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return handled;
}
