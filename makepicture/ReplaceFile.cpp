#include "ReplaceFile.h"

#include <windows.h>

#include <algorithm>

#include "FsRedirection.h"
#include "TemporaryName.h"

namespace {
bool ProcessRuns(DWORD processId) {
    if (processId == ::GetCurrentProcessId()) return false;  // an earlier run's id, now this one's
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;  // another user's process runs
    const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return runs;
}

// The temporary files of runs for `fileName` that were cut off (killed, or the
// power gone) and whose processes no longer run; a run still writing keeps its own.
void RemoveLeftovers(const std::wstring& fileName) {
    const size_t slash = fileName.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : fileName.substr(0, slash + 1);
    const std::wstring name = fileName.substr(folder.size());
    WIN32_FIND_DATAW found;
    NoFsRedirection native;
    HANDLE search = ::FindFirstFileW(TemporaryNamePattern(fileName).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        uint32_t processId = 0;
        // The search also matches short names: only the pattern's own long names count.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            IsTemporaryNameOf(name, found.cFileName, processId) && !ProcessRuns(processId))
            ::DeleteFileW((folder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}
}  // namespace

TReplacingFile::~TReplacingFile() { Discard(); }

void TReplacingFile::Discard() {
    if (handle_) ::CloseHandle(handle_);
    handle_ = nullptr;
    if (!temporary_.empty()) {
        NoFsRedirection native;
        ::DeleteFileW(temporary_.c_str());
    }
    temporary_.clear();
}

unsigned long TReplacingFile::Open(const std::wstring& fileName) {
    Discard();
    RemoveLeftovers(fileName);
    fileName_ = fileName;
    const std::wstring temporary = TemporaryName(fileName, ::GetCurrentProcessId());
    NoFsRedirection native;
    HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
    handle_ = file;
    temporary_ = temporary;
    return 0;
}

unsigned long TReplacingFile::Replace(const std::vector<uint8_t>& bytes) {
    if (!handle_) return ERROR_INVALID_HANDLE;
    DWORD error = 0;
    size_t total = 0;
    while (total < bytes.size() && !error) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - total, 1 << 20));
        if (!::WriteFile(handle_, bytes.data() + total, chunk, &written, nullptr)) error = ::GetLastError();
        else if (written == 0) error = ERROR_WRITE_FAULT;  // no progress, and no reason given
        total += written;
    }
    // On the disk before the rename: after a power cut the name shows the old file or the whole new one.
    if (!error && !::FlushFileBuffers(handle_)) error = ::GetLastError();
    if (!::CloseHandle(handle_) && !error) error = ::GetLastError();
    handle_ = nullptr;
    if (!error) {
        NoFsRedirection native;
        if (::MoveFileExW(temporary_.c_str(), fileName_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            temporary_.clear();
        else
            error = ::GetLastError();
    }
    Discard();
    return error;
}
