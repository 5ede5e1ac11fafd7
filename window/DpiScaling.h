// Layouts are stored for 96 pixels per inch with a text height of 13 for the
// form's font. At another density the font is rescaled, and when its text
// height there differs from 13 every stored position and size is rescaled by the
// ratio of the text heights.
#pragma once

#include "Layout.h"

void ScaleLayoutForDpi(LayoutObject& layout);

// The pure part: scales font height by dpi / 96 and the geometry by
// textHeight / 13.
void ScaleLayout(LayoutObject& layout, int dpi, int textHeight);
