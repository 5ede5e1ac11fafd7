// The failures of creating a window, raised with the system's reason
// (GetLastError's text) as the file reader raises its own.
#pragma once

#include <string>

[[noreturn]] void ThrowWindowClassNotRegistered(const std::wstring& className);
[[noreturn]] void ThrowWindowNotCreated();
