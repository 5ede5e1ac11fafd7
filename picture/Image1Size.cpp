/*
 * Looks for Image1 among the layout's direct children, not deeper, and returns the first match's
 * sides; a missing object or an unusable side raises Exception.
 */
#include "Image1Size.h"

#include "Exceptions.h"

namespace {
int Side(const LayoutObject& image, const char* name) {
    const LayoutValue* value = image.Find(name);
    // The range check also makes the cast to int below lossless.
    if (!value || value->kind != LayoutValue::Integer || value->integer < 1 || value->integer > 65536)
        throw Exception(L"The saver's layout gives Image1 no usable size.");
    return int(value->integer);
}
}  // namespace

PictureSize Image1Size(const LayoutObject& layout) {
    for (const LayoutObject& child : layout.children)
        if (child.name == "Image1") return {Side(child, "Width"), Side(child, "Height")};
    throw Exception(L"The saver's layout has no Image1.");
}
