#include "Application.h"

#include <windows.h>

#include <new>

#include "CommandLine.h"
#include "Exceptions.h"
#include "Forms.h"
#include "FpuControl.h"
#include "Messages.h"

static TApplication application;
TApplication* Application = &application;

std::wstring ReportText(const std::wstring& message) {
    if (!message.empty() && message.back() > L'.') return message + L".";
    return message;
}

std::wstring TitleFromFileName(const std::wstring& fileName) {
    std::wstring name = fileName.substr(ExtractFilePath(fileName).size());
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1) CharLowerBuffW(&name[1], DWORD(name.size() - 1));
    return name;
}

void TApplication::Initialize() { SetExtendedPrecision(); }

std::wstring TApplication::Title() const { return TitleFromFileName(ParamStr(0)); }

bool TApplication::ProcessMessage() {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        terminated_ = true;
    } else {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {
    }
}

bool TApplication::WaitForMessage(unsigned milliseconds) {
    return MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

void TApplication::HandleMessage() {
    if (!ProcessMessage()) WaitMessage();
}

void TApplication::Run() {
    if (mainForm_ && ShowMainForm) {
        try {
            mainForm_->Show();
        } catch (...) {
            HandleException();
        }
    }
    do {
        try {
            HandleMessage();
        } catch (...) {
            HandleException();
        }
    } while (!terminated_);
}

void TApplication::Terminate() {
    // A quit message would end the report's own message loop and close it unseen.
    if (openReports_ > 0)
        quitAfterReport_ = true;
    else
        PostQuitMessage(0);
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const Exception& e) {
        ShowException(e.Message());
    } catch (const std::bad_alloc&) {
        ShowException(EOutOfMemory().Message());
    } catch (const std::exception& e) {
        std::wstring text;
        for (const char* p = e.what(); *p; ++p) text += wchar_t(static_cast<unsigned char>(*p));
        ShowException(text);
    } catch (...) {
        ShowException(Messages::UnknownError);
    }
}

void TApplication::ShowException(const std::wstring& message) {
    ++openReports_;
    // Task-modal: the program's other windows are disabled while it shows.
    // Afterwards the window that was active gets the keyboard back.
    HWND active = GetActiveWindow();
    MessageBoxW(active, ReportText(message).c_str(), Title().c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    if (active && IsWindow(active)) SetActiveWindow(active);
    --openReports_;
    if (openReports_ == 0 && quitAfterReport_) {
        quitAfterReport_ = false;
        PostQuitMessage(0);
    }
}
