// The failures of creating a window and what it uses, raised with the system's
// reason (GetLastError's text) as the file reader raises its own.
#pragma once

#include <string>

[[noreturn]] void ThrowWindowClassNotRegistered(const std::wstring& className);
[[noreturn]] void ThrowWindowNotCreated();
[[noreturn]] void ThrowTimerNotStarted();
[[noreturn]] void ThrowBrushNotCreated();
