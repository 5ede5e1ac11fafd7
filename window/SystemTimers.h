// What the frame pace's clock asks of the system for its waits: a waitable
// timer, and the system timer's resolution. A seam of its own, so that tests
// can take the path of the systems without a high-resolution waitable timer
// (Windows before 10 version 1803), which no test system takes by itself.
#pragma once

#include <windows.h>

class TSystemTimers {
public:
    virtual ~TSystemTimers() = default;
    // A waitable timer (high-resolution, or of the system timer's resolution),
    // or none where the system refuses it.
    virtual HANDLE CreateTimer(bool highResolution);
    // The system timer at `milliseconds` (timeBeginPeriod) and back
    // (timeEndPeriod): whether it was given.
    virtual bool BeginPeriod(UINT milliseconds);
    virtual void EndPeriod(UINT milliseconds);
};

// The system's own, for the run of the program.
TSystemTimers& SystemTimers();
