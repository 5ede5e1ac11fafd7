// Tells the system again and again that the pointer has not moved, until the
// saver's window exists (or for at most 30 s): each time a mouse input that
// moves it by nothing. For the tests of a saver started right after the pointer
// moved: the system then holds the position it last saw as fresh news, as it
// does just after a window of its own saw the pointer move, and a move it did
// not see (the pointer moved over no window of its own) is not yet in it.
//
//   pointer_news.exe
// Prints started=1 once it has told the system the first time, and ends with
// saver=1 once the saver's window exists (saver=0 after 30 s without one).
#include <windows.h>

#include <cstdio>

int wmain() {
    INPUT nothing{};
    nothing.type = INPUT_MOUSE;
    nothing.mi.dwFlags = MOUSEEVENTF_MOVE;  // relative: by 0, 0
    const ULONGLONG until = GetTickCount64() + 30000;
    bool started = false;
    while (GetTickCount64() < until) {
        if (FindWindowW(L"TForm6", nullptr)) {
            std::printf("saver=1\n");
            return 0;
        }
        SendInput(1, &nothing, sizeof nothing);
        if (!started) {
            std::printf("started=1\n");
            std::fflush(stdout);
            started = true;
        }
        Sleep(2);
    }
    std::printf("saver=0\n");
    return 1;
}
