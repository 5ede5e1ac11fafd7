#include "SystemLibrary.h"

#include <string>

namespace {
// LOAD_LIBRARY_SEARCH_SYSTEM32, which older SDK headers lack.
constexpr DWORD kSearchSystemFolder = 0x00000800;

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

// Looked up, not imported, so that the programs still start where the system
// lacks it; kernel32 is loaded in every process.
SetDefaultDllDirectoriesFunction SetDefaultDllDirectoriesOfTheSystem() {
    return reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
}
}  // namespace

void LoadDllsFromSystemFolderOnly() {
    const SetDefaultDllDirectoriesFunction setDefaultDllDirectories = SetDefaultDllDirectoriesOfTheSystem();
    if (!setDefaultDllDirectories || !setDefaultDllDirectories(kSearchSystemFolder)) ::SetDllDirectoryW(L"");
}

bool SystemHasDllSearchFlags() { return SetDefaultDllDirectoriesOfTheSystem() != nullptr; }

HMODULE LoadSystemLibrary(const wchar_t* name, bool searchFlags) {
    if (searchFlags) return ::LoadLibraryExW(name, nullptr, kSearchSystemFolder);
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    // The DLLs it needs in turn are looked for beside it first.
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
