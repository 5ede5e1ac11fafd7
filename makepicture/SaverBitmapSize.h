// The size of the saver's picture on this screen: Image1's in the saver's layout
// that MakePicture.exe carries, scaled as the saver scales it.
#pragma once

#include "PictureLayout.h"

// Raises Exception when the layout is missing or gives Image1 no usable size.
PictureSize SaverBitmapSize();
