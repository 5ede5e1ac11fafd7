// The operating system's text for an error code, without the trailing line
// break and full stop.
#pragma once

#include <string>

std::wstring SysErrorMessage(unsigned long code);
