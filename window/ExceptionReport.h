// The standard exception report, a leaf of the window layer: a task-modal
// message box with the exception's text, and the call that reports whatever
// escapes a piece of work. What follows a report (the application's quit that
// waits for it) is the application's.
#pragma once

#include <string>

// Reports the exception being handled (call inside a catch block).
void ReportCurrentException();
// Shows the report for `message` and returns once it is closed.
void ShowReport(const std::wstring& message);

// Runs `work`; an exception that escapes it is reported. Returns false then.
template <class Work>
bool RunReporting(Work&& work) {
    try {
        work();
        return true;
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

// Whether a report is showing (reports may nest: a watchdog tick inside one may raise another).
bool ReportIsOpen();
// Called each time the last open report has closed.
void SetReportsClosedHandler(void (*handler)());

// The report's text: the message with a full stop appended when its last
// character comes after the full stop in character order.
std::wstring ReportText(const std::wstring& message);
// The title for a program file name: up to the first dot, the rest lower case.
std::wstring TitleFromFileName(const std::wstring& fileName);
