// System DLLs loaded from the system folder, with the search flag and, as on a
// system without it, by their full path.
#include "SystemLibrary.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {
// Windows paths ignore case and two calls may spell the same folder differently, so both sides are
// lowered before comparing.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(towlower(c));
    return text;
}

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return Lower(std::wstring(folder, length));
}

// Cuts before the last backslash, so c:\windows\system32\winmm.dll gives c:\windows\system32, the
// form without a trailing backslash that SystemFolder returns.
std::wstring FolderOf(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring file(path, length);
    return Lower(file.substr(0, file.find_last_of(L'\\')));
}
}  // namespace

TEST(SystemLibrary, ComesFromTheSystemFolderWithAndWithoutTheSearchFlag) {
    EXPECT_TRUE(SystemHasDllSearchFlags()) << "Wine has SetDefaultDllDirectories";
    // Passing false forces the full-path way even where the system has the flag, so both ways run
    // on one system.
    for (const bool searchFlags : {true, false}) {
        SCOPED_TRACE(searchFlags ? "with the search flag" : "by its full path");
        const HMODULE winmm = LoadSystemLibrary(L"winmm.dll", searchFlags);
        ASSERT_NE(winmm, nullptr);
        EXPECT_EQ(FolderOf(winmm), SystemFolder());
        EXPECT_NE(GetProcAddress(winmm, "timeBeginPeriod"), nullptr);
        // A missing library must give null both ways.
        EXPECT_EQ(LoadSystemLibrary(L"velorin-no-such-library.dll", searchFlags), nullptr);
    }
}
