// The primary screen's size.
#pragma once

class TScreen {
public:
    int Width() const;
    int Height() const;
};

extern TScreen* Screen;
