// Windows' own DLLs from the system folder only. A DLL that is not one of the
// system's KnownDLLs is otherwise looked for in the program's folder first, and
// a saver run from a user's folder (an unpacked download) would load whatever
// lies there under that name.
#pragma once

#include <windows.h>

// Makes the system folder the only place the process loads DLLs from by name,
// where the system can (Windows 8 and later, and Vista and 7 with their update
// for it); elsewhere it at least drops the working folder from the search.
// Called first thing in each program.
void LoadDllsFromSystemFolderOnly();

// Whether LoadLibraryExW takes the LOAD_LIBRARY_SEARCH_* flags: where the system
// has SetDefaultDllDirectories, the way its documentation tells.
bool SystemHasDllSearchFlags();

// The system DLL `name` (a bare file name) from the system folder, or none: with
// the search flag where the system has it, otherwise by its full path there.
// The caller keeps it loaded for the rest of the run.
HMODULE LoadSystemLibrary(const wchar_t* name, bool searchFlags = SystemHasDllSearchFlags());
