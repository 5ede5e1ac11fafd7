// Command-line access with the runtime's rules: arguments are separated by
// blanks and control characters; a double-quoted stretch may hold blanks and its
// quotes are removed.
#pragma once

#include <string>
#include <vector>

// Every token of a command line, the program's own first.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

// Argument `index` (1 = first after the program); empty when there is none.
// ParamStr(0) is the program's module file name (the window layer supplies it).
std::wstring ParamStr(int index);

// Everything up to and including the last path separator or drive colon.
std::wstring ExtractFilePath(const std::wstring& fileName);
