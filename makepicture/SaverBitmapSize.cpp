/*
 * Reads the layout embedded as a raw resource in the running executable, scales it for the screen
 * and takes the picture's size from the result; the scaling must come before the size is read.
 */
#include "SaverBitmapSize.h"

#include <windows.h>

#include <string>

#include "DpiScaling.h"
#include "Exceptions.h"
#include "Image1Size.h"
#include "Layout.h"

PictureSize SaverBitmapSize() {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, L"TFORM6", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const char* data = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
    if (!data) throw Exception(L"The saver's layout is missing from MakePicture.exe.");
    // The length comes from the resource itself, not from a terminating zero.
    LayoutObject layout = ParseLayout(std::string(data, ::SizeofResource(module, resource)));
    ScaleLayoutForDpi(layout);  // as the saver scales it: both declare no density awareness
    return Image1Size(layout);
}
