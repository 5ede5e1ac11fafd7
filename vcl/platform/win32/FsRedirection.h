// Under WoW64, a 32-bit program's opens in the 64-bit system folder are sent to
// SysWOW64 instead. While a NoFsRedirection lives, the calling thread's opens
// reach the files their names really name; outside WoW64 it does nothing.
// Keep it around a single open: every file access of the thread is affected,
// loading a system DLL included.
#pragma once

class NoFsRedirection {
public:
    NoFsRedirection();
    ~NoFsRedirection();
    NoFsRedirection(const NoFsRedirection&) = delete;
    NoFsRedirection& operator=(const NoFsRedirection&) = delete;

private:
    void* previous_ = nullptr;
    bool disabled_ = false;
};
