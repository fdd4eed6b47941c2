#pragma once

#include <cstdint>

#include "gfx2d/image.h"
#include "gfx2d/rect.h"

// Converts the common area (top-left aligned) of two addressable images: a row copy for equal
// formats, a channel shift between RGB layouts, a palette lookup for 8-bit paletted sources, a
// depth transform between depth images. Other pairs leave the destination untouched. With
// `keyed`, source pixels (or palette indices) equal to the key become 0. A palette lookup into
// another format than the palette's always compares the index with the key, so that an unkeyed
// one (key 0) turns index 0 into 0.
void ConvertImage(CImage& destination, const CImage& source, const CImage* palette, bool keyed,
                  uint32_t key);

// ConvertImage inside the lock protocol.
void CopyImage(CImage& destination, CImage& source);
void CopyImageKeyed(CImage& destination, CImage& source, uint32_t key);
void CopyImagePal(CImage& destination, CImage& source, CImage& palette);
void CopyImagePalKeyed(CImage& destination, CImage& source, CImage& palette, uint32_t key);

// Rectangle copies between images of equal format. Both rectangles are cut to their images and
// the copy starts at the cut corners, the other image's rectangle moving with them.
// 16-bit only; source pixels equal to the key colour (0xAARRGGBB) are skipped.
void BlitImageTransparent(CImage& destination, const CRect& destinationRect, CImage& source,
                          const CRect& sourceRect, uint32_t keyColour);
// 16-bit only; the rows may overlap.
void Blit16(CImage& destination, const CRect& destinationRect, CImage& source,
            const CRect& sourceRect);
// Any depth of whole bytes; the rows may overlap.
void CopyImageRect(CImage& destination, const CRect& destinationRect, CImage& source,
                   const CRect& sourceRect);
