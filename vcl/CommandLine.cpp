/*
 * Cuts a command line into tokens in one pass from left to right, and takes the folder part off a
 * path.
 */
#include "CommandLine.h"

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
    std::vector<std::wstring> tokens;
    size_t i = 0, n = commandLine.size();
    while (true) {
        while (i < n && commandLine[i] <= L' ') ++i;
        if (i >= n) break;
        std::wstring token;
        while (i < n && commandLine[i] > L' ') {
            if (commandLine[i] == L'"') {
                // Quotes may open inside a token: a"b c"d gives ab cd. An unclosed quote runs to
                // the end.
                ++i;
                while (i < n && commandLine[i] != L'"') token += commandLine[i++];
                if (i < n) ++i;
            } else {
                token += commandLine[i++];
            }
        }
        // An empty pair of quotes still gives an empty token.
        tokens.push_back(token);
    }
    return tokens;
}

std::wstring ExtractFilePath(const std::wstring& fileName) {
    size_t separator = fileName.find_last_of(L"\\:/");
    return separator == std::wstring::npos ? std::wstring() : fileName.substr(0, separator + 1);
}
