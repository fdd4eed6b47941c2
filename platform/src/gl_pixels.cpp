#include "gl_pixels.h"

#include <bit>
#include <cmath>
#include <cstring>

CGLPixelLayout::CGLPixelLayout(const CPixelFormat& format) {
    m_Bytes = format.m_Bpp / 8;
    const bool sized = format.m_Bpp == 16 || format.m_Bpp == 32;
    m_bColour = sized && format.HasFlag(CPixelFormat::Rgb);
    m_bDepth = sized && format.HasFlag(CPixelFormat::Depth) && format.m_Masks[3] != 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t mask = format.m_Masks[k];
        m_Channels[k].mask = mask;
        m_Channels[k].shift = mask ? static_cast<uint32_t>(std::countr_zero(mask)) : 0;
        m_Channels[k].bits = CountMaskBits(mask);
    }
}

uint32_t CGLPixelLayout::ReadPixel(const uint8_t* p) const {
    if (m_Bytes == 2) {
        uint16_t value;
        std::memcpy(&value, p, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

void CGLPixelLayout::WritePixel(uint8_t* p, uint32_t value) const {
    if (m_Bytes == 2) {
        const uint16_t narrow = static_cast<uint16_t>(value);
        std::memcpy(p, &narrow, 2);
        return;
    }
    std::memcpy(p, &value, 4);
}

void CGLPixelLayout::RowToRGBA(const uint8_t* row, uint32_t width, uint8_t* rgba) const {
    for (uint32_t x = 0; x < width; ++x, row += m_Bytes, rgba += 4) {
        const uint32_t pixel = ReadPixel(row);
        for (int k = 0; k < 4; ++k) {
            const CChannel& c = m_Channels[k];
            if (c.bits == 0) {
                rgba[k] = k == 3 ? 255 : 0;
                continue;
            }
            const uint32_t value = (pixel & c.mask) >> c.shift;
            if (c.bits >= 8) {
                rgba[k] = static_cast<uint8_t>(value >> (c.bits - 8));
                continue;
            }
            const uint32_t top = (1u << c.bits) - 1;
            rgba[k] = static_cast<uint8_t>((value * 255 + top / 2) / top);
        }
    }
}

void CGLPixelLayout::RGBAToRow(const uint8_t* rgba, uint32_t width, uint8_t* row) const {
    for (uint32_t x = 0; x < width; ++x, row += m_Bytes, rgba += 4) {
        uint32_t pixel = 0;
        for (int k = 0; k < 4; ++k) {
            const CChannel& c = m_Channels[k];
            if (c.bits == 0) continue;
            const uint32_t value =
                c.bits >= 8 ? uint32_t(rgba[k]) << (c.bits - 8) : uint32_t(rgba[k]) >> (8 - c.bits);
            pixel |= (value << c.shift) & c.mask;
        }
        WritePixel(row, pixel);
    }
}

namespace {

// A 16-bit depth value v stands for z = v / 65536, the scale the panorama's depth pass writes in;
// the top value stands for the far plane, 1, where a clear puts it.
constexpr double kDepth16Scale = 65536.0;
constexpr uint32_t kDepth16Far = 0xFFFF;

} // namespace

void CGLPixelLayout::RowToDepth(const uint8_t* row, uint32_t width, float* depth) const {
    const CChannel& c = m_Channels[3];
    if (c.bits == 16) {
        for (uint32_t x = 0; x < width; ++x, row += m_Bytes) {
            const uint32_t value = (ReadPixel(row) & c.mask) >> c.shift;
            depth[x] =
                value == kDepth16Far ? 1.0f : static_cast<float>(double(value) / kDepth16Scale);
        }
        return;
    }
    const double top = c.bits >= 32 ? 4294967295.0 : double((uint64_t(1) << c.bits) - 1);
    for (uint32_t x = 0; x < width; ++x, row += m_Bytes)
        depth[x] = static_cast<float>(double((ReadPixel(row) & c.mask) >> c.shift) / top);
}

void CGLPixelLayout::DepthToRow(const float* depth, uint32_t width, uint8_t* row) const {
    const CChannel& c = m_Channels[3];
    const bool sixteen = c.bits == 16;
    const double top = sixteen        ? kDepth16Scale
                       : c.bits >= 32 ? 4294967295.0
                                      : double((uint64_t(1) << c.bits) - 1);
    for (uint32_t x = 0; x < width; ++x, row += m_Bytes) {
        double d = depth[x];
        d = d > 0.0 ? (d < 1.0 ? d : 1.0) : 0.0; // NaN reads as 0
        uint32_t value = static_cast<uint32_t>(std::floor(d * top + 0.5));
        if (sixteen && value > kDepth16Far) value = kDepth16Far;
        WritePixel(row, (value << c.shift) & c.mask);
    }
}

float CGLPixelLayout::DepthSteps() const {
    return m_bDepth && m_Channels[3].bits == 16 ? static_cast<float>(kDepth16Scale) : 0.0f;
}
