// The size of the saver's picture: Image1's in the saver's layout, as the layout
// is scaled for the screen's density (the saver shows Image1 at that size).
#pragma once

#include "Layout.h"
#include "PictureLayout.h"

// Raises Exception when the layout has no Image1 of a size from 1 to 2^16 a side.
PictureSize Image1Size(const LayoutObject& layout);
