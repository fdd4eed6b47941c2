/*
 * Translates pixel formats between CPixelFormat and DirectDraw's DDPIXELFORMAT, one function for
 * each direction. CPixelFormat has four mask slots that serve several purposes: slot 0 is red or
 * stencil, slot 1 green, slot 2 blue or luminance, slot 3 alpha or depth. The flags say which
 * meaning applies, so flags and masks must be read together.
 */
#include "platform/dd_pixel_format.h"

DDPIXELFORMAT ToDDPixelFormat(const CPixelFormat& format) {
    DDPIXELFORMAT result;
    if (format.HasFlag(CPixelFormat::FourCC)) {
        result.dwFourCC = format.m_FourCC;
        result.dwFlags |= DDPF_FOURCC;
    }
    if (format.HasFlag(CPixelFormat::Rgb)) {
        result.dwRGBBitCount = format.m_Bpp;
        result.dwRBitMask = format.m_Masks[0];
        result.dwGBitMask = format.m_Masks[1];
        result.dwBBitMask = format.m_Masks[2];
        result.dwFlags |= DDPF_RGB;
    }
    if (format.HasFlag(CPixelFormat::Luminance)) {
        result.dwFlags |= DDPF_LUMINANCE;
        result.dwLuminanceBitCount = format.m_Bpp;
        result.dwLuminanceBitMask = format.m_Masks[2];
    }
    if (format.HasFlag(CPixelFormat::Alpha)) {
        result.dwFlags |= DDPF_ALPHAPIXELS;
        result.dwRGBAlphaBitMask = format.m_Masks[3];
    }
    if (format.HasFlag(CPixelFormat::Depth)) {
        result.dwFlags |= DDPF_ZBUFFER;
        // The depth is counted from the mask, not taken from m_Bpp: a mask of 0x00FFFFFF gives 24.
        result.dwZBufferBitDepth = CountMaskBits(format.m_Masks[3]);
        result.dwZBitMask = format.m_Masks[3];
    }
    if (format.HasFlag(CPixelFormat::Stencil)) {
        result.dwFlags |= DDPF_STENCILBUFFER;
        result.dwStencilBitDepth = CountMaskBits(format.m_Masks[0]);
        result.dwStencilBitMask = format.m_Masks[0];
    }
    if (format.HasFlag(CPixelFormat::Paletted)) {
        // Palette formats carry DDPF_RGB next to their index flag. A bit count other than 1, 2, 4
        // or 8 gets no index flag.
        result.dwFlags |= DDPF_RGB;
        result.dwRGBBitCount = format.m_Bpp;
        switch (format.m_Bpp) {
        case 1:
            result.dwFlags |= DDPF_PALETTEINDEXED1;
            break;
        case 2:
            result.dwFlags |= DDPF_PALETTEINDEXED2;
            break;
        case 4:
            result.dwFlags |= DDPF_PALETTEINDEXED4;
            break;
        case 8:
            result.dwFlags |= DDPF_PALETTEINDEXED8;
            break;
        default:
            break;
        }
    }
    return result;
}

CPixelFormat FromDDPixelFormat(const DDPIXELFORMAT& format) {
    const uint32_t bpp = format.dwRGBBitCount;
    const uint32_t in = format.dwFlags;
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (in & DDPF_FOURCC) {
        fourCC = format.dwFourCC;
        flags |= CPixelFormat::FourCC;
    }
    constexpr uint32_t kIndexed = DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 |
                                  DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8 |
                                  DDPF_PALETTEINDEXEDTO8;
    // Tested before DDPF_RGB, since indexed formats set that flag too; their masks stay zero.
    if (in & kIndexed) {
        flags |= CPixelFormat::Paletted;
    } else {
        if (in & DDPF_RGB) {
            masks[0] = format.dwRBitMask;
            masks[1] = format.dwGBitMask;
            masks[2] = format.dwBBitMask;
            flags |= CPixelFormat::Rgb;
        }
        if (in & DDPF_LUMINANCE) {
            masks[2] = format.dwLuminanceBitMask;
            flags |= CPixelFormat::Luminance;
        }
        if (in & DDPF_BUMPDUDV) flags |= CPixelFormat::Bump;
        if (in & DDPF_BUMPLUMINANCE) flags |= CPixelFormat::Bump | CPixelFormat::Luminance;
        if (in & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) {
            masks[3] = format.dwRGBAlphaBitMask;
            flags |= CPixelFormat::Alpha;
        }
        // The order of these tests matters, since they share slots: a stencil mask replaces the
        // red one in slot 0, and a depth mask replaces alpha in slot 3.
        if (in & DDPF_STENCILBUFFER) {
            masks[0] = format.dwStencilBitMask;
            flags |= CPixelFormat::Stencil;
        }
        if (in & DDPF_ZBUFFER) {
            masks[3] = format.dwZBitMask;
            flags |= CPixelFormat::Depth;
        }
        // 16 bits give (1 << 16) - 1 = 0xFFFF. The case of 32 is separate because shifting a
        // 32-bit value by 32 is undefined.
        if (in & DDPF_ZPIXELS) {
            // Every bit of the pixel holds depth (a 32-bit pixel gives the full mask).
            masks[3] = bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
            flags |= CPixelFormat::Depth;
        }
    }
    CPixelFormat result;
    result.Set(bpp, flags, fourCC, masks[0], masks[1], masks[2], masks[3]);
    return result;
}
