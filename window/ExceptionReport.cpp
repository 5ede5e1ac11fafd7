/*
 * Turns an exception or a message into a modal box. ShowReport counts the boxes that are open, so
 * nested reports count as one span for ReportIsOpen and for the closing handler.
 */
#include "ExceptionReport.h"

#include <windows.h>

#include <new>

#include "CommandLine.h"
#include "Exceptions.h"
#include "Messages.h"
#include "TextConversion.h"

namespace {
int openReports = 0;
void (*reportsClosed)() = nullptr;
}  // namespace

bool ReportIsOpen() { return openReports > 0; }

void SetReportsClosedHandler(void (*handler)()) { reportsClosed = handler; }

std::wstring ReportText(const std::wstring& message) {
    if (!message.empty() && message.back() > L'.') return message + L".";
    return message;
}

std::wstring TitleFromFileName(const std::wstring& fileName) {
    std::wstring name = fileName.substr(ExtractFilePath(fileName).size());
    name = name.substr(0, name.find(L'.'));
    // Keeps the first character as it is: "DEMO.EXE" gives "Demo". The size test keeps &name[1] on
    // a real character.
    if (name.size() > 1) ::CharLowerBuffW(&name[1], DWORD(name.size() - 1));
    return name;
}

void ReportCurrentException() {
    try {
        // Rethrows to sort by type, which needs an exception in flight: without one, throw ends
        // the program. bad_alloc is a std::exception, so its handler must stand before that one.
        throw;
    } catch (const Exception& e) {
        ShowReport(e.Message());
    } catch (const std::bad_alloc&) {
        ShowReport(EOutOfMemory().Message());
    } catch (const std::exception& e) {
        ShowReport(WideFromUtf8(e.what()));
    } catch (...) {
        ShowReport(Messages::kUnknownError);
    }
}

void ShowReport(const std::wstring& message) {
    ++openReports;
    // Task-modal: the program's other windows are disabled while it shows.
    // Afterwards the window that was active gets the keyboard back.
    HWND active = ::GetActiveWindow();
    ::MessageBoxW(active, ReportText(message).c_str(), TitleFromFileName(ParamStr(0)).c_str(),
                  MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    // The window may have been destroyed while the box ran its message loop.
    if (active && ::IsWindow(active)) ::SetActiveWindow(active);
    --openReports;
    if (openReports == 0 && reportsClosed) reportsClosed();
}
