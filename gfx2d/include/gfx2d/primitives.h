#pragma once

#include <cstdint>

#include "gfx2d/image.h"
#include "gfx2d/rect.h"

// Colours are 0xAARRGGBB, turned into pixels with the image's format (paletted images take the
// colour as the index). Every rectangle and clip rectangle is first cut to the image.

void ClearImage(CImage& image, uint32_t colour);
void FillImageRect(CImage& image, const CRect& rect, uint32_t colour);
// No locking: the caller keeps the image locked.
void PutPixelClipped(CImage& image, CPoint point, const CRect& clip, uint32_t colour);
void PutPixel(CImage& image, CPoint point, uint32_t colour);
// Clips a segment in place to the inclusive rectangle; false when no part of it is inside.
bool ClipLine(const CRect& rect, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);
// Bresenham, both ends drawn, clipped to the rectangle; no locking.
void DrawLine(CImage& image, CPoint p0, CPoint p1, const CRect& clip, uint32_t colour);
// White where (x / cell + y / cell) is even, black where odd.
void DrawCheckerboard(CImage& image, uint32_t cellSize);
// Fills mip levels 1 to n-1 of a 16 or 32-bit image from level 0, each pixel the average of its
// 2 x 2 block, alpha included. Refused (false) on an image that is already locked.
bool BuildMipmaps(CImage& image);

// The dirty cells of a picture as DarkenByMask reads them: one word per row, bit 63 - c standing
// for cell c (cell 0 the leftmost), cells `cellWidth` pixels wide, rows minRow to maxRow marked.
struct CDirtyCells {
    const uint64_t* rows = nullptr;
    uint32_t rowCount = 0;
    int32_t minRow = 0x7FFFFFFF;
    int32_t maxRow = INT32_MIN;
    uint32_t cellWidth = 1;
};
// Halves the target pixels under the drawn pixels (anything but 0x0FFF) of a 16-bit shadow
// picture, scaled to the target, within the dirty cells; shadows widen one source pixel rightward.
void DarkenByMask(CImage& target, CImage& source, const CDirtyCells& mask);

// 16-bit images in the screen format: no locking; lines and pixels outside the image are cut.
void PutPixel16(CImage& image, uint32_t colour, int32_t x, int32_t y);
void PutPixelBlend16(CImage& image, uint32_t colour, int32_t x, int32_t y);
void HLine16(CImage& image, uint32_t colour, int32_t x0, int32_t x1, int32_t y);
void HLineBlend16(CImage& image, uint32_t colour, int32_t x0, int32_t x1, int32_t y);
void VLine16(CImage& image, uint32_t colour, int32_t y0, int32_t y1, int32_t x);
void VLineBlend16(CImage& image, uint32_t colour, int32_t y0, int32_t y1, int32_t x);
// 0x7BDE on an r5g5b5 screen, 0xF7DE otherwise: a 50% blend without carries between channels.
uint16_t ScreenBlendMask();

// Kernels on 16-bit pixel addresses; counts in pixels, pitches in pixels.
void FillRect16(uint16_t* address, int32_t pitch, uint32_t width, uint32_t height, uint16_t pixel);
void DarkenRect16(uint16_t* address, int32_t pitch, uint32_t width, uint32_t height, uint16_t mask);
void FillRow16(uint16_t* address, uint32_t count, uint16_t pixel);
void BlendRow16(uint16_t* address, uint32_t count, uint16_t pixel, uint16_t mask);
void FillColumn16(uint16_t* address, int32_t pitch, uint32_t count, uint16_t pixel);
void BlendColumn16(uint16_t* address, int32_t pitch, uint32_t count, uint16_t pixel, uint16_t mask);
void StorePixel16(uint16_t* address, uint16_t pixel);
void BlendPixel16(uint16_t* address, uint16_t pixel, uint16_t mask);
