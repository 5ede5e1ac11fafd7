/*
 * Opens each name just long enough to take its volume serial number and 64-bit file index, then
 * compares the two sets. A file that cannot be opened or queried stays unknown, and an unknown one
 * equals nothing, not even another unknown.
 */
#include "FileIdentity.h"

#include <windows.h>

#include "FsRedirection.h"

namespace {
struct FileId {
    bool known = false;
    DWORD volume = 0, high = 0, low = 0;
};

FileId IdOf(const std::wstring& name) {
    FileId id;
    // Only its attributes are read; anyone may hold it, a folder opens too.
    HANDLE file = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(file, &info)) {
        id.known = true;
        id.volume = info.dwVolumeSerialNumber;
        id.high = info.nFileIndexHigh;
        id.low = info.nFileIndexLow;
    }
    ::CloseHandle(file);
    return id;
}
}  // namespace

bool NameTheSameFile(const std::wstring& read, const std::wstring& written) {
    const FileId a = IdOf(read);
    FileId b;
    {
        // The block ends the unredirected state right after the second name; the first must be
        // looked up before it begins.
        NoFsRedirection native;
        b = IdOf(written);
    }
    return a.known && b.known && a.volume == b.volume && a.high == b.high && a.low == b.low;
}
