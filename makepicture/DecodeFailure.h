// What a failure of the imaging component means to the user: one exit code and
// one message for each kind of HRESULT, wherever in the decoding it comes.
#pragma once

#include <windows.h>

#include <string>

#include "MakePictureArguments.h"

struct DecodeFailure {
    MakePictureExit code;
    std::wstring message;  // names the picture, says what is wrong in words
};

DecodeFailure DescribeDecodeFailure(HRESULT hr, const std::wstring& picture);
