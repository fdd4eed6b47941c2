#pragma once

#include "gfx2d/image.h"
#include "gfx2d/pixel_format.h"

#include <cstdint>
#include <vector>

// Moves pixels between the surfaces' formats and the 8-bit RGBA (bytes R, G, B, A) and float
// depth that OpenGL takes and gives back.
class CGLPixelLayout {
public:
    explicit CGLPixelLayout(const CPixelFormat& format);

    // Whether pixels of the format can be read or written at all (RGB or depth, 16 or 32 bits).
    bool IsColour() const { return m_bColour; }
    bool IsDepth() const { return m_bDepth; }

    // One row of `width` pixels to RGBA bytes: each channel widened by scaling, so that writing
    // it back gives the same bits; a format without alpha reads as opaque.
    void RowToRGBA(const uint8_t* row, uint32_t width, uint8_t* rgba) const;
    // RGBA bytes to one row: each channel keeps its top bits.
    void RGBAToRow(const uint8_t* rgba, uint32_t width, uint8_t* row) const;
    // Depth pixels to 0..1 and back (rounded to the nearest step). A 16-bit depth v is
    // v / 65536, its top value 0xFFFF the far plane, 1 (see gl_device.h).
    void RowToDepth(const uint8_t* row, uint32_t width, float* depth) const;
    void DepthToRow(const float* depth, uint32_t width, uint8_t* row) const;
    // The steps a depth in 0..1 is rounded to by DepthToRow, whose values RowToDepth gives back
    // unchanged: 65536 for 16-bit depths (the top step standing for 1); 0 for other depths,
    // which are kept as OpenGL draws them.
    float DepthSteps() const;

private:
    uint32_t ReadPixel(const uint8_t* p) const;
    void WritePixel(uint8_t* p, uint32_t value) const;

    struct CChannel {
        uint32_t mask = 0;
        uint32_t shift = 0;
        uint32_t bits = 0;
    };
    CChannel m_Channels[4];
    uint32_t m_Bytes = 0;
    bool m_bColour = false;
    bool m_bDepth = false;
};
