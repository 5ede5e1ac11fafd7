/*
 * Gives one argument of the command line, or the running module's path for index 0; an index
 * outside the arguments gives an empty string.
 */
#include <windows.h>

#include "CommandLine.h"

std::wstring ParamStr(int index) {
    if (index == 0) {
        // The module's own file name, not the command line's first token.
        std::wstring name(MAX_PATH, L'\0');
        while (true) {
            DWORD length = ::GetModuleFileNameW(nullptr, &name[0], DWORD(name.size()));
            // A length equal to the buffer means a cut name, so the buffer doubles: 260, 520,
            // 1040.
            if (length < name.size()) {
                name.resize(length);
                return name;
            }
            name.resize(name.size() * 2);
        }
    }
    std::vector<std::wstring> tokens = SplitCommandLine(::GetCommandLineW());
    return index > 0 && size_t(index) < tokens.size() ? tokens[size_t(index)] : std::wstring();
}
