/*
 * Sorts the command line into switches and file names, then checks the names. Problems are stored
 * in the result's error text instead of being thrown, and a later one replaces an earlier one, so
 * a caller has to look at help and error before using the names.
 */
#include "MakePictureArguments.h"

#include <cwctype>

namespace {
// Works on a copy, so file names and messages keep the spelling given.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towlower(c));
    return text;
}
}  // namespace

const wchar_t* const kMakePictureUsage =
    L"Usage: MakePicture.exe [/fit] PICTURE [OUT.bmp]\n"
    L"Makes PICTURE (JPEG, PNG, GIF, TIFF, BMP, ...) the screen saver's picture: a 24-bit\n"
    L"bitmap of the saver's size, written to OUT.bmp (Screensaver.bmp beside MakePicture.exe\n"
    L"unless named). The picture fills it, centred, its edges cut off as needed; with /fit\n"
    L"the whole picture is shown, centred on black.\n";

MakePictureArguments ParseMakePictureArguments(const std::vector<std::wstring>& arguments) {
    MakePictureArguments parsed;
    std::vector<std::wstring> files;
    for (const std::wstring& argument : arguments) {
        const std::wstring lower = Lower(argument);
        // The last placement switch wins. Another argument with a leading slash counts as an
        // unknown switch only if no further slash or backslash follows: /fot is refused,
        // /pictures/a.png is a file name.
        if (lower == L"/fit") parsed.placement = Placement::Fit;
        else if (lower == L"/fill") parsed.placement = Placement::Fill;
        else if (lower == L"/?" || lower == L"/help") parsed.help = true;
        else if (!argument.empty() && argument[0] == L'/' && argument.find(L'/', 1) == std::wstring::npos &&
                 argument.find(L'\\') == std::wstring::npos)
            parsed.error = L"Unknown switch " + argument + L".";
        else if (argument.empty()) parsed.error = L"An empty argument names no file.";
        else files.push_back(argument);
    }
    // Returning here keeps /? alone from being reported as a command line without a picture.
    if (parsed.help || !parsed.error.empty()) return parsed;
    if (files.empty()) parsed.error = L"No picture named.";
    else if (files.size() > 2) parsed.error = L"Too many arguments: one picture and at most one output file.";
    else {
        parsed.picture = files[0];
        if (files.size() == 2) parsed.output = files[1];
        // The file written is a bitmap: under another name a program would take it for what it is not.
        const std::wstring& output = parsed.output;
        // The length test guards the subtraction: for a name of three characters, size() - 4 would
        // wrap around and substr would throw.
        if (!output.empty() && (output.size() < 4 || Lower(output.substr(output.size() - 4)) != L".bmp"))
            parsed.error = L"The output file's name must end in .bmp, not " + output + L".";
    }
    return parsed;
}
