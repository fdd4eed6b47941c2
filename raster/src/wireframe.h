#pragma once

#include "gfx2d/rect.h"

#include <cstdint>

class CImage;

// The line primitive of the wireframe row; tests put a recorder in its place.
using CWireframeLine = void (*)(CImage& image, CPoint p0, CPoint p1, const CRect& clip,
                                uint32_t colour);
extern CWireframeLine WireframeLine;
