#include "gl_pixels.h"

#include <bit>
#include <cstring>

namespace {

// A channel of `bits` bits widened to a byte by scaling, so that keeping the byte's top bits gives
// the same value back; a format without alpha reads as opaque.
uint8_t WidenedChannel(int channel, uint32_t bits, uint32_t value) {
    if (bits == 0) return channel == 3 ? 255 : 0;
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    const uint32_t top = (1u << bits) - 1;
    return static_cast<uint8_t>((value * 255 + top / 2) / top);
}

} // namespace

CGLPixelLayout::CGLPixelLayout(const CPixelFormat& format) {
    m_Bytes = format.m_Bpp / 8;
    const bool sized = format.m_Bpp == 16 || format.m_Bpp == 32;
    m_bColour = sized && format.HasFlag(CPixelFormat::Rgb);
    m_bDepth = sized && format.HasFlag(CPixelFormat::Depth) && format.m_Masks[3] != 0;
    for (int k = 0; k < 4; ++k) {
        CChannel& c = m_Channels[k];
        c.mask = format.m_Masks[k];
        c.shift = c.mask ? static_cast<uint32_t>(std::countr_zero(c.mask)) : 0;
        c.bits = CountMaskBits(c.mask);
        for (uint32_t byte = 0; byte < 256 && c.bits != 0; ++byte) {
            const uint32_t value = c.bits >= 8 ? byte << (c.bits - 8) : byte >> (8 - c.bits);
            c.fromByte[byte] = (value << c.shift) & c.mask;
        }
        const uint32_t largest = c.mask >> c.shift;
        if (largest > 255) {
            m_bByteTables = false;
            continue;
        }
        for (uint32_t value = 0; value <= largest; ++value)
            c.toByte[value] = WidenedChannel(k, c.bits, value);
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

template <typename Pixel>
void CGLPixelLayout::ToRGBA(const uint8_t* row, uint32_t width, uint8_t* rgba) const {
    const CChannel& r = m_Channels[0];
    const CChannel& g = m_Channels[1];
    const CChannel& b = m_Channels[2];
    const CChannel& a = m_Channels[3];
    for (uint32_t x = 0; x < width; ++x, row += sizeof(Pixel), rgba += 4) {
        Pixel stored;
        std::memcpy(&stored, row, sizeof(Pixel));
        const uint32_t pixel = stored;
        rgba[0] = r.toByte[(pixel & r.mask) >> r.shift];
        rgba[1] = g.toByte[(pixel & g.mask) >> g.shift];
        rgba[2] = b.toByte[(pixel & b.mask) >> b.shift];
        rgba[3] = a.toByte[(pixel & a.mask) >> a.shift];
    }
}

template <typename Pixel>
void CGLPixelLayout::FromRGBA(const uint8_t* rgba, uint32_t width, uint8_t* row) const {
    const uint32_t* r = m_Channels[0].fromByte;
    const uint32_t* g = m_Channels[1].fromByte;
    const uint32_t* b = m_Channels[2].fromByte;
    const uint32_t* a = m_Channels[3].fromByte;
    for (uint32_t x = 0; x < width; ++x, row += sizeof(Pixel), rgba += 4) {
        const Pixel pixel = static_cast<Pixel>(r[rgba[0]] | g[rgba[1]] | b[rgba[2]] | a[rgba[3]]);
        std::memcpy(row, &pixel, sizeof(Pixel));
    }
}

void CGLPixelLayout::RowToRGBA(const uint8_t* row, uint32_t width, uint8_t* rgba) const {
    if (m_bByteTables && m_Bytes == 2) return ToRGBA<uint16_t>(row, width, rgba);
    if (m_bByteTables && m_Bytes == 4) return ToRGBA<uint32_t>(row, width, rgba);
    // Channels wider than a byte (such as 10 bits): widened one by one.
    for (uint32_t x = 0; x < width; ++x, row += m_Bytes, rgba += 4) {
        const uint32_t pixel = ReadPixel(row);
        for (int k = 0; k < 4; ++k) {
            const CChannel& c = m_Channels[k];
            rgba[k] = WidenedChannel(k, c.bits, (pixel & c.mask) >> c.shift);
        }
    }
}

void CGLPixelLayout::RGBAToRow(const uint8_t* rgba, uint32_t width, uint8_t* row) const {
    if (m_Bytes == 2) return FromRGBA<uint16_t>(rgba, width, row);
    if (m_Bytes == 4) return FromRGBA<uint32_t>(rgba, width, row);
    for (uint32_t x = 0; x < width; ++x, row += m_Bytes, rgba += 4) {
        uint32_t pixel = 0;
        for (int k = 0; k < 4; ++k) pixel |= m_Channels[k].fromByte[rgba[k]];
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
            // A power of two: the product is the quotient exactly.
            depth[x] = value == kDepth16Far
                           ? 1.0f
                           : static_cast<float>(double(value) * (1.0 / kDepth16Scale));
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
        // d * top + 0.5 is positive, so dropping the fraction rounds as floor does.
        uint32_t value = static_cast<uint32_t>(d * top + 0.5);
        if (sixteen && value > kDepth16Far) value = kDepth16Far;
        WritePixel(row, (value << c.shift) & c.mask);
    }
}

float CGLPixelLayout::DepthSteps() const {
    return m_bDepth && m_Channels[3].bits == 16 ? static_cast<float>(kDepth16Scale) : 0.0f;
}

void CGLRowMemo::Size(size_t inBytes, size_t outBytes, uint32_t rows) {
    if (inBytes == m_InBytes && outBytes == m_OutBytes && m_Kept.size() == rows) return;
    m_InBytes = inBytes;
    m_OutBytes = outBytes;
    m_Inputs.assign(inBytes * rows, 0);
    m_Outputs.assign(outBytes * rows, 0);
    m_Kept.assign(rows, 0);
}

bool CGLRowMemo::Recall(uint32_t y, const void* input, void* output) const {
    if (y >= m_Kept.size() || !m_Kept[y] ||
        std::memcmp(input, m_Inputs.data() + m_InBytes * y, m_InBytes) != 0)
        return false;
    std::memcpy(output, m_Outputs.data() + m_OutBytes * y, m_OutBytes);
    return true;
}

void CGLRowMemo::Keep(uint32_t y, const void* input, const void* output) {
    if (y >= m_Kept.size()) return;
    std::memcpy(m_Inputs.data() + m_InBytes * y, input, m_InBytes);
    std::memcpy(m_Outputs.data() + m_OutBytes * y, output, m_OutBytes);
    m_Kept[y] = 1;
}
