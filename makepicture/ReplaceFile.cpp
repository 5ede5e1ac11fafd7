#include "ReplaceFile.h"

#include <windows.h>

#include <algorithm>
#include "FsRedirection.h"

namespace {
DWORD WriteAll(const std::wstring& fileName, const std::vector<uint8_t>& bytes) {
    HANDLE file;
    {
        NoFsRedirection native;  // the file the name names, as the saver reads it
        file = ::CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
    }
    DWORD error = 0;
    size_t total = 0;
    while (total < bytes.size() && !error) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - total, 1 << 20));
        if (!::WriteFile(file, bytes.data() + total, chunk, &written, nullptr)) error = ::GetLastError();
        else if (written == 0) error = ERROR_WRITE_FAULT;  // no progress, and no reason given
        total += written;
    }
    if (!error && !::FlushFileBuffers(file)) error = ::GetLastError();
    if (!::CloseHandle(file) && !error) error = ::GetLastError();
    return error;
}
}  // namespace

unsigned long WriteFileReplacing(const std::wstring& fileName, const std::vector<uint8_t>& bytes) {
    const std::wstring temporary = fileName + L".new-" + std::to_wstring(::GetCurrentProcessId());
    DWORD error = WriteAll(temporary, bytes);
    NoFsRedirection native;
    if (!error &&
        !::MoveFileExW(temporary.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ::GetLastError();
    if (error) ::DeleteFileW(temporary.c_str());
    return error;
}
