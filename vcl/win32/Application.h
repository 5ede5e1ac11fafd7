// The application object: start-up, the message loop and pump, termination and
// the standard exception report.
#pragma once

#include <string>

class TForm;

class TApplication {
public:
    // Sets the x87 unit to 64-bit precision, round to nearest.
    void Initialize();
    bool MainFormOnTaskBar = false;
    // Run shows the main form first unless this is cleared.
    bool ShowMainForm = true;

    // Assigns `reference` before the form's creation handler runs.
    template <class T>
    void CreateForm(T*& reference) {
        T* form = new T();
        reference = form;
        if (!mainForm_) mainForm_ = form;
        try {
            form->Create();
        } catch (...) {
            HandleException();
            Terminate();
        }
    }

    // Shows the main form, then runs the message loop until terminated.
    void Run();
    // Handles every queued message; a quit message marks the application terminated.
    void ProcessMessages();
    // Returns true as soon as a message is queued (one already seen but not yet
    // handled counts), false after `milliseconds` with none.
    bool WaitForMessage(unsigned milliseconds);
    // Posts the quit message (after the report, if one is open).
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Reports the exception being handled (call inside a catch block).
    void HandleException();
    void ShowException(const std::wstring& message);

    // The program file's name up to its first dot, the rest of it in lower case.
    std::wstring Title() const;

private:
    bool ProcessMessage();
    void HandleMessage();

    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    int openReports_ = 0;
    bool quitAfterReport_ = false;
};

extern TApplication* Application;

// The report's text: the message with a full stop appended when its last
// character comes after the full stop in character order.
std::wstring ReportText(const std::wstring& message);
// The title for a program file name: up to the first dot, the rest lower case.
std::wstring TitleFromFileName(const std::wstring& fileName);
