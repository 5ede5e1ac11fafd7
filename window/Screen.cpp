/*
 * Each call asks the system afresh; no size is kept here.
 */
#include "Screen.h"

#include <windows.h>

int TScreen::Width() const { return ::GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return ::GetSystemMetrics(SM_CYSCREEN); }

static TScreen screen;
TScreen* Screen = &screen;
