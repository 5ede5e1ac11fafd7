#include "FileRead.h"

#include <windows.h>

#include "Exceptions.h"
#include "FsRedirection.h"
#include "SystemError.h"

std::vector<uint8_t> ReadFileContents(const std::wstring& fileName) {
    HANDLE file;
    DWORD openError;
    {
        // The file the name names, also beside a program in the 64-bit system folder.
        NoFsRedirection native;
        // Opened for reading while denying writers, as a file stream opened for reading is.
        file = ::CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        openError = ::GetLastError();
    }
    if (file == INVALID_HANDLE_VALUE) throw EFOpenError(fileName, SysErrorMessage(openError));

    std::vector<uint8_t> bytes;
    LARGE_INTEGER size{};
    bool ok = ::GetFileSizeEx(file, &size) != 0;
    try {
        if (ok && size.QuadPart > 0) {
            if (size.QuadPart > 0x7FFFFFFF) throw EOutOfMemory();
            bytes.resize(size_t(size.QuadPart));
            DWORD total = 0;
            while (total < bytes.size()) {
                DWORD got = 0;
                if (!::ReadFile(file, bytes.data() + total, DWORD(bytes.size() - total), &got, nullptr) || got == 0)
                    break;
                total += got;
            }
            bytes.resize(total);
        }
    } catch (...) {
        ::CloseHandle(file);
        throw;
    }
    ::CloseHandle(file);
    return bytes;
}
