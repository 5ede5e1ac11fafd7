#include "Application.h"

#include <windows.h>

#include "Forms.h"
#include "FpuControl.h"

static TApplication application;
TApplication* Application = &application;

void TApplication::Initialize() { SetExtendedPrecision(); }

TApplication::TApplication() { SetReportsClosedHandler(&TApplication::QuitIfAsked); }

bool TApplication::ProcessMessage() {
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        terminated_ = true;
    } else {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return true;
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {
    }
}

bool TApplication::WaitForMessage(unsigned milliseconds) {
    return ::MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

void TApplication::HandleMessage() {
    if (!ProcessMessage()) ::WaitMessage();
}

void TApplication::Run() {
    if (mainForm_ && ShowMainForm) RunReporting([this] { mainForm_->Show(); });
    do {
        RunReporting([this] { HandleMessage(); });
    } while (!terminated_);
}

namespace {
bool quitAsked = false;
}  // namespace

void TApplication::Terminate() {
    quitAsked = true;
    if (!ReportIsOpen()) QuitIfAsked();
}

// Also when the last open report has closed (SetReportsClosedHandler).
void TApplication::QuitIfAsked() {
    if (!quitAsked) return;
    quitAsked = false;
    ::PostQuitMessage(0);
}
