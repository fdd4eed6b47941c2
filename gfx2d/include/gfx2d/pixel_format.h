#pragma once

#include <cstdint>
#include <string>

// Position of the lowest set bit of a channel mask (0 for an empty mask).
uint32_t MaskShift(uint32_t mask);
// Width of the lowest run of set bits of a channel mask (0 for an empty mask): 0x0F0F gives 4.
uint32_t CountMaskBits(uint32_t mask);

// How one pixel is laid out: kind flags, storage size, FourCC and four channel masks. Copied by
// value; two formats are the same only when all seven fields are equal.
class CPixelFormat {
public:
    // Kind flags.
    static constexpr uint32_t Rgb = 0x1;
    static constexpr uint32_t Yuv = 0x2;
    static constexpr uint32_t Alpha = 0x4;
    static constexpr uint32_t Depth = 0x8;
    static constexpr uint32_t Compressed = 0x10;
    static constexpr uint32_t FourCC = 0x20;
    static constexpr uint32_t Paletted = 0x40;
    static constexpr uint32_t Intensity = 0x80;
    static constexpr uint32_t Luminance = 0x100;
    static constexpr uint32_t Stencil = 0x200;
    static constexpr uint32_t Bump = 0x400;
    // A depth format with this bit stores unsigned integers; without it, floats.
    static constexpr uint32_t Integer = 0x800;

    // Codes of the named formats the other subsystems ask for by name.
    static constexpr uint32_t CodeUnknown = 128;
    static constexpr uint32_t CodePalette8 = 132;
    static constexpr uint32_t CodePalette16 = 133;
    static constexpr uint32_t CodeR3G3B2 = 134;
    static constexpr uint32_t CodeR5G5B5 = 136;
    static constexpr uint32_t CodeR5G6B5 = 138;
    static constexpr uint32_t CodeA4R4G4B4 = 140;
    static constexpr uint32_t CodeA1R5G5B5 = 142;
    static constexpr uint32_t CodeR8G8B8 = 148;
    static constexpr uint32_t CodeX8R8G8B8 = 150;
    static constexpr uint32_t CodeA8R8G8B8 = 154;
    static constexpr uint32_t CodeD16 = 161;
    static constexpr uint32_t CodeD32 = 165;
    static constexpr uint32_t CodeZ16 = 166;
    static constexpr uint32_t CodeZ32 = 168;

    CPixelFormat() = default;
    // A format set from the named table (cleared when the code has no row).
    static CPixelFormat FromCode(uint32_t code);

    void Clear();
    void Set(uint32_t bpp, uint32_t flags, uint32_t fourCC, uint32_t mask0, uint32_t mask1,
             uint32_t mask2, uint32_t mask3);
    // First table row with this code; a code with no row leaves the record unchanged.
    CPixelFormat& SetCode(uint32_t code);
    // Code of the first table row equal in all seven fields, else 128.
    uint32_t GetCode() const;
    bool IsEqual(const CPixelFormat& other) const;
    bool operator==(const CPixelFormat& other) const { return IsEqual(other); }
    // The row's name, or a dump of the fields for a layout that no row has.
    std::string Describe() const;

    // 0xAARRGGBB to a pixel of the format; alpha is never set. A paletted format takes the
    // colour as the index; a format without colour channels gives 0.
    static uint32_t ColorToPixel(const CPixelFormat& format, uint32_t colour);
    // Moves each channel by shift and width alone: no rounding, no bit replication.
    static uint32_t ConvertPixel(const CPixelFormat& destination, const CPixelFormat& source,
                                 uint32_t value);

    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    uint32_t BytesPerPixel() const { return m_Bpp / 8; }

    uint32_t m_Flags = 0;
    uint32_t m_Bpp = 0;
    uint32_t m_FourCC = 0;
    // Red, green, blue, alpha; stencil in 0, luminance in 2, depth in 3.
    uint32_t m_Masks[4] = {0, 0, 0, 0};
};

// One row of the named-format table.
struct CNamedPixelFormat {
    uint32_t code;
    const char* name;
    uint32_t flags;
    uint32_t bpp;
    uint32_t fourCC;
    uint32_t masks[4];
};

// The 47 named formats in their storage order (lookups return the first match).
const CNamedPixelFormat* GetNamedPixelFormats(int* count);

// Moves a masked channel right by n bits (left by -n); shifts of 32 or more give 0.
constexpr uint32_t ShiftChannel(uint32_t value, int n) {
    if (n >= 32 || n <= -32) return 0;
    return n > 0 ? value >> n : n < 0 ? value << -n : value;
}
