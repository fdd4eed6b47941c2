#pragma once

#include "gfx2d/image.h"
#include "gfx2d/pixel_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Moves pixels between the surfaces' formats and the 8-bit RGBA (bytes R, G, B, A) and float
// depth that OpenGL takes and gives back. Every scene moves the whole frame both ways, so each
// channel's conversion is a table made once per layout.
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
    template <typename Pixel> void ToRGBA(const uint8_t* row, uint32_t width, uint8_t* rgba) const;
    template <typename Pixel>
    void FromRGBA(const uint8_t* rgba, uint32_t width, uint8_t* row) const;
    uint32_t ReadPixel(const uint8_t* p) const;
    void WritePixel(uint8_t* p, uint32_t value) const;

    struct CChannel {
        uint32_t mask = 0;
        uint32_t shift = 0;
        uint32_t bits = 0;
        // The channel's bits in a pixel for each byte of RGBA.
        uint32_t fromByte[256] = {};
        // The byte each value of the channel widens to, where its values fit (see m_bByteTables).
        uint8_t toByte[256] = {};
    };
    std::array<CChannel, 4> m_Channels;
    uint32_t m_Bytes = 0;
    // Whether every channel's values fit its toByte table (no channel of more than 8 bits).
    bool m_bByteTables = true;
    bool m_bColour = false;
    bool m_bDepth = false;
};

// Remembers, for each row of a frame, the last row a conversion above was given and the row it
// gave. The conversions depend on their row alone, so a row given again is copied from what it
// gave before rather than converted again: every scene moves the whole frame both ways, and a
// scene changes few of its rows.
class CGLRowMemo {
public:
    // Rows of `inBytes` bytes converted to rows of `outBytes`, `rows` of them; what was kept for
    // other sizes is forgotten.
    void Size(size_t inBytes, size_t outBytes, uint32_t rows);
    // Whether row y was last given `input`; if so `output` receives what it gave.
    bool Recall(uint32_t y, const void* input, void* output) const;
    // Keeps what row y was given and what it gave.
    void Keep(uint32_t y, const void* input, const void* output);
    // Row y of `output` from `input`: recalled, or made by `convert` and kept.
    template <typename Make>
    void Convert(uint32_t y, const void* input, void* output, Make convert) {
        if (Recall(y, input, output)) return;
        convert();
        Keep(y, input, output);
    }

private:
    size_t m_InBytes = 0;
    size_t m_OutBytes = 0;
    std::vector<uint8_t> m_Inputs;
    std::vector<uint8_t> m_Outputs;
    std::vector<uint8_t> m_Kept;
};
