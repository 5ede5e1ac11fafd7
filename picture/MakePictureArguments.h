// The command line of MakePicture.exe:
//
//   MakePicture.exe [/fit] PICTURE [OUT.bmp]
//
// and the exit codes it reports, each failure its own.
#pragma once

#include <string>
#include <vector>

#include "PictureLayout.h"

enum MakePictureExit {
    kWritten = 0,
    kUsage = 1,          // a wrong command line, or OUT is the picture itself; /? shows the usage with 0
    kNoSuchFile = 2,     // the picture does not exist
    kNoCodec = 3,        // no installed codec reads it
    kTooLarge = 4,       // more pixels than the tool takes
    kDamaged = 5,        // a codec knows the format but cannot decode the file
    kUnreadable = 6,     // it exists but cannot be read (rights, held by another program)
    kNotWritten = 7,     // the bitmap cannot be written; an older one stays as it was
};

struct MakePictureArguments {
    std::wstring picture;
    std::wstring output;  // empty: Screensaver.bmp beside the program
    Placement placement = Placement::Fill;
    bool help = false;
    std::wstring error;  // set when the command line is wrong
};

// The arguments after the program's own name. Switches, in any case and anywhere:
// /fit, /fill (the default, named for clarity), /? (the usage). OUT's name ends
// in .bmp, in any case.
MakePictureArguments ParseMakePictureArguments(const std::vector<std::wstring>& arguments);

extern const wchar_t* const kMakePictureUsage;
