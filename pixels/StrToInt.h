// The program's integer conversion for the preview window's handle: leading
// spaces (not tabs), one optional sign, decimal digits, or hexadecimal after
// "$", "x", "X", "0x" or "0X". Never fails: at the first character that does
// not fit it gives the value of the digits before it, without the sign; empty
// text gives 0. Values beyond 32 bits wrap.
#pragma once

#include <cstdint>
#include <string>

int32_t _StrToInt(const std::wstring& Value);
