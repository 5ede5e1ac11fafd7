// UTF-8 text (the layout, the C runtime's and the compiler's strings) as the
// wide text the program shows. A byte sequence that is no UTF-8 becomes U+FFFD.
#pragma once

#include <string>

std::wstring WideFromUtf8(const std::string& utf8);
