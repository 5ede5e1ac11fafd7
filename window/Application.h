// The application object: start-up, the main form, the message loop and pump,
// and termination. The exception report it shows is ExceptionReport's.
#pragma once

#include <string>

#include "ExceptionReport.h"

class TForm;

class TApplication {
public:
    TApplication();
    // Sets the x87 unit to 64-bit precision, round to nearest.
    void Initialize();
    bool MainFormOnTaskBar = false;
    // Run shows the main form first unless this is cleared.
    bool ShowMainForm = true;

    // Assigns `reference` before the form's creation handler runs. The form
    // shows on the taskbar when MainFormOnTaskBar is set by then.
    template <class T>
    void CreateForm(T*& reference) {
        T* form = new T();
        reference = form;
        if (!mainForm_) {
            mainForm_ = form;
            form->OnClose = [this] { Terminate(); };
        }
        if (!RunReporting([&] { form->Create(MainFormOnTaskBar); })) Terminate();
    }

    // Shows the main form, then runs the message loop until terminated.
    void Run();
    // Handles every queued message; a quit message marks the application terminated.
    void ProcessMessages();
    // Returns true as soon as a message is queued (one already seen but not yet
    // handled counts), false after `milliseconds` with none (INFINITE: never).
    bool WaitForMessage(unsigned milliseconds);
    // Posts the quit message; while a report is open, once it is closed: a quit
    // message would end the report's own message loop and close it unseen.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Reports the exception being handled (call inside a catch block).
    void HandleException() { ReportCurrentException(); }
    void ShowException(const std::wstring& message) { ShowReport(message); }

private:
    bool ProcessMessage();
    void HandleMessage();
    static void QuitIfAsked();

    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;
