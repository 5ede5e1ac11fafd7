#include "FileRead.h"

#include <windows.h>

#include <memory>
#include <type_traits>

#include "Exceptions.h"
#include "FsRedirection.h"
#include "KeptMemory.h"
#include "SystemError.h"

namespace {
// Closes the handle however the reading ends, a throwing resize included.
struct HandleCloser {
    void operator()(HANDLE file) const { ::CloseHandle(file); }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

HANDLE OpenForReading(const std::wstring& fileName) {
    // The file the name names, also beside a program in the 64-bit system folder.
    NoFsRedirection native;
    // Opened for reading while denying writers, as a file stream opened for reading is.
    HANDLE file = ::CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD openError = ::GetLastError();  // before redirection is turned back on
    if (file == INVALID_HANDLE_VALUE) throw EFOpenError(fileName, SysErrorMessage(openError));
    return file;
}
}  // namespace

void ReadFileContents(const std::wstring& fileName, std::vector<uint8_t>& bytes) {
    OwnedHandle file(OpenForReading(fileName));
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) return ResizeToOverwrite(bytes, 0);
    if (size.QuadPart > 0x7FFFFFFF) throw EOutOfMemory();
    ResizeToOverwrite(bytes, size_t(size.QuadPart));
    DWORD total = 0;
    while (total < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + total, DWORD(bytes.size() - total), &got, nullptr) || got == 0)
            break;
        total += got;
    }
    bytes.resize(total);  // a file cut short meanwhile: what there was
}
