#pragma once

#include "gfx2d/pixel_format.h"

// The display's pixel format lives in the platform's display state, above this library; the
// platform installs a pointer to it when it starts. Until then the screen counts as r5g6b5.
void SetScreenPixelFormatSource(const CPixelFormat* format);
const CPixelFormat& GetScreenPixelFormat();
