// Image1's size in a layout of the saver's: the size the saver shows its picture
// at, once the layout is scaled for the screen's density.
#pragma once

#include "Layout.h"
#include "PictureLayout.h"

// Raises Exception when the layout has no Image1 of a size from 1 to 2^16 a side.
PictureSize Image1Size(const LayoutObject& layout);
