/*
 * Builds exceptions from failed window calls; those that give the system's reason must be called
 * straight after the failure, before another call replaces the last error.
 */
#include "WindowErrors.h"

#include <windows.h>

#include "Exceptions.h"
#include "Messages.h"
#include "SystemError.h"

void ThrowWindowClassNotRegistered(const std::wstring& className) {
    // Saved first, since building the message may change it.
    const DWORD error = ::GetLastError();
    throw Exception(Messages::Fill(Messages::kWindowClassNotRegistered, {className, SysErrorMessage(error)}));
}

void ThrowWindowNotCreated() {
    const DWORD error = ::GetLastError();
    throw Exception(Messages::Fill(Messages::kWindowNotCreated, {SysErrorMessage(error)}));
}

void ThrowTimerNotStarted() {
    const DWORD error = ::GetLastError();
    throw Exception(Messages::Fill(Messages::kTimerNotStarted, {SysErrorMessage(error)}));
}

void ThrowBrushNotCreated() { throw Exception(Messages::kBrushNotCreated); }
