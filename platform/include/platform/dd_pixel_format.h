#pragma once

#include "gfx2d/pixel_format.h"

#include <cstdint>

// DirectDraw's description of a pixel layout, as drivers report it and surfaces are created from
// it. Four of its words are shared by several meanings, as in the driver interface.
struct DDPIXELFORMAT {
    uint32_t dwSize = 32;
    uint32_t dwFlags = 0;
    uint32_t dwFourCC = 0;
    union {
        uint32_t dwRGBBitCount = 0;
        uint32_t dwZBufferBitDepth;
        uint32_t dwLuminanceBitCount;
        uint32_t dwBumpBitCount;
    };
    union {
        uint32_t dwRBitMask = 0;
        uint32_t dwStencilBitDepth;
        uint32_t dwLuminanceBitMask;
        uint32_t dwBumpDuBitMask;
    };
    union {
        uint32_t dwGBitMask = 0;
        uint32_t dwZBitMask;
        uint32_t dwBumpDvBitMask;
    };
    union {
        uint32_t dwBBitMask = 0;
        uint32_t dwStencilBitMask;
        uint32_t dwBumpLuminanceBitMask;
    };
    union {
        uint32_t dwRGBAlphaBitMask = 0;
        uint32_t dwLuminanceAlphaBitMask;
        uint32_t dwRGBZBitMask;
    };
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT is eight words");

// Its flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x00000001;
constexpr uint32_t DDPF_ALPHA = 0x00000002;
constexpr uint32_t DDPF_FOURCC = 0x00000004;
constexpr uint32_t DDPF_PALETTEINDEXED4 = 0x00000008;
constexpr uint32_t DDPF_PALETTEINDEXEDTO8 = 0x00000010;
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr uint32_t DDPF_RGB = 0x00000040;
constexpr uint32_t DDPF_ZBUFFER = 0x00000400;
constexpr uint32_t DDPF_PALETTEINDEXED1 = 0x00000800;
constexpr uint32_t DDPF_PALETTEINDEXED2 = 0x00001000;
constexpr uint32_t DDPF_ZPIXELS = 0x00002000;
constexpr uint32_t DDPF_STENCILBUFFER = 0x00004000;
constexpr uint32_t DDPF_LUMINANCE = 0x00020000;
constexpr uint32_t DDPF_BUMPLUMINANCE = 0x00040000;
constexpr uint32_t DDPF_BUMPDUDV = 0x00080000;

// The record DirectDraw is given to create a surface or z-buffer of this layout. The integer
// depth bit has no DirectDraw counterpart and is dropped.
DDPIXELFORMAT ToDDPixelFormat(const CPixelFormat& format);
// The system's record of a layout DirectDraw or Direct3D reports.
CPixelFormat FromDDPixelFormat(const DDPIXELFORMAT& format);
