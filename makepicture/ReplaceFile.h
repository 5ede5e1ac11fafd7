// A file written whole or not at all: its bytes go into a temporary file beside
// it (TemporaryName), flushed to the disk, which then replaces it in one rename.
// A failure at any point, a full disk or a kill included, leaves the old file as
// it was; a temporary file that a killed run leaves is removed by the next run
// for the same file. The names are the files they name, as the saver reads them
// (no WoW64 redirection).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TReplacingFile {
public:
    TReplacingFile() = default;
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;
    // Removes what is left of `fileName` unless replaced.
    ~TReplacingFile();

    // Removes the temporary files of earlier runs for `fileName` whose processes
    // have ended, and creates this run's: a folder that cannot be written is
    // known before the work. 0, or the system's error code.
    unsigned long Open(const std::wstring& fileName);
    // Writes `bytes` to the temporary file and renames it over the file. 0, or
    // the system's error code; the temporary file is gone either way.
    unsigned long Replace(const std::vector<uint8_t>& bytes);

private:
    void Discard();

    std::wstring fileName_, temporary_;
    void* handle_ = nullptr;
};
