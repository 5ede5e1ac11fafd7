// Velorin.scr: the program entry.
#include <windows.h>

#include "Application.h"
#include "SystemLibrary.h"
#include "Unit6.h"

// Form6 must be set before Run, since the form's timer handler reads it, and deleted only after
// Run returns.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    LoadDllsFromSystemFolderOnly();
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form6);
    Application->Run();
    delete Form6;
    return 0;
}
