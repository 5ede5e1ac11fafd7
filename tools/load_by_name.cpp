// Loads each DLL named on its command line by its bare name, as a program that
// trusts the standard search does, and prints loaded=1 or loaded=0 for each:
// the end-to-end tests' proof that a DLL planted beside a program is taken.
//
//   load_by_name.exe NAME...
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) std::printf("loaded=%d\n", LoadLibraryW(argv[i]) != nullptr);
    return 0;
}
