/*
 * Rescales a parsed layout in place. The screen's density gives a new font height, a trial font of
 * that height is measured, and the measured text height then scales the geometry down the whole
 * object tree.
 */
#include "DpiScaling.h"

#include <windows.h>

#include "TextConversion.h"

namespace {
constexpr int kStoredDpi = 96;
constexpr int kStoredTextHeight = 13;

bool IsGeometry(const std::string& name) {
    return name == "Left" || name == "Top" || name == "Width" || name == "Height" || name == "ClientWidth" ||
           name == "ClientHeight";
}

void ScaleGeometry(LayoutObject& object, int textHeight) {
    // Rounds to the nearest pixel: a Left of 100 at text height 16 becomes 123. Values that are
    // not integers stay as stored.
    for (auto& [name, value] : object.properties)
        if (IsGeometry(name) && value.kind == LayoutValue::Integer)
            value.integer = ::MulDiv(int(value.integer), textHeight, kStoredTextHeight);
    for (LayoutObject& child : object.children) ScaleGeometry(child, textHeight);
}

int TextHeightAt(const LayoutObject& layout, int fontHeight) {
    const LayoutValue* face = layout.Find("Font.Name");
    const std::wstring name = face ? WideFromUtf8(face->text) : L"Tahoma";
    HFONT font = ::CreateFontW(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, name.c_str());
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, font);
    // Starts at the stored height, which leaves the geometry alone if the measurement writes
    // nothing.
    SIZE size{0, kStoredTextHeight};
    ::GetTextExtentPoint32W(dc, L"0", 1, &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    return size.cy;
}
}  // namespace

void ScaleLayout(LayoutObject& layout, int dpi, int textHeight) {
    for (auto& [name, value] : layout.properties)
        if (name == "Font.Height") value.integer = ::MulDiv(int(value.integer), dpi, kStoredDpi);
    if (textHeight != kStoredTextHeight) ScaleGeometry(layout, textHeight);
}

void ScaleLayoutForDpi(LayoutObject& layout) {
    HDC screen = ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (dpi == kStoredDpi) return;
    const LayoutValue* height = layout.Find("Font.Height");
    // Without a stored height, -11 serves for the measurement: at 120 dpi it becomes -14, from
    // -13.75.
    int fontHeight = ::MulDiv(height ? int(height->integer) : -11, dpi, kStoredDpi);
    ScaleLayout(layout, dpi, TextHeightAt(layout, fontHeight));
}
