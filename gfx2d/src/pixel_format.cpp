/*
 * Describes pixel layouts by flags, depth, four-character code and four channel masks, and
 * converts colours and pixels between them. One constant table links each layout to a numeric code
 * and a name; lookups run from code to layout and from layout back to code or name by scanning it.
 * The conversions do not use the table: they derive each channel's position and width from its
 * mask, so they also work for layouts that have no row.
 */
#include "gfx2d/pixel_format.h"

#include <bit>
#include <cstdio>
#include <iterator>

namespace {

// Puts the first character in the lowest byte, so 'D','X','T','1' gives 0x31545844. The casts to
// uint8_t stop a negative char from setting the higher bytes.
constexpr uint32_t FourCCOf(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// Storage order matters: 174 comes before 173 and lookups return the first match.
constexpr CNamedPixelFormat kNamedFormats[] = {
    {128, "unknown", 0, 0, 0, {0, 0, 0, 0}},
    {129, "palette1", 0x40, 1, 0, {0, 0, 0, 0}},
    {130, "palette2", 0x40, 2, 0, {0, 0, 0, 0}},
    {131, "palette4", 0x40, 4, 0, {0, 0, 0, 0}},
    {132, "palette8", 0x40, 8, 0, {0, 0, 0, 0}},
    {133, "palette16", 0x40, 16, 0, {0, 0, 0, 0}},
    {134, "r3g3b2", 0x1, 8, 0, {0xe0, 0x1c, 0x3, 0}},
    {135, "b3g3r2", 0x1, 8, 0, {0x3, 0x1c, 0xe0, 0}},
    {136, "r5g5b5", 0x1, 16, 0, {0x7c00, 0x3e0, 0x1f, 0}},
    {137, "b5g5r5", 0x1, 16, 0, {0x1f, 0x3e0, 0x7c00, 0}},
    {138, "r5g6b5", 0x1, 16, 0, {0xf800, 0x7e0, 0x1f, 0}},
    {139, "b5g6r5", 0x1, 16, 0, {0x1f, 0x7e0, 0xf800, 0}},
    {140, "a4r4g4b4", 0x5, 16, 0, {0xf00, 0xf0, 0xf, 0xf000}},
    {141, "r4g4b4a4", 0x5, 16, 0, {0xf000, 0xf00, 0xf0, 0xf}},
    {142, "a1r5g5b5", 0x5, 16, 0, {0x7c00, 0x3e0, 0x1f, 0x8000}},
    {148, "r8g8b8", 0x1, 24, 0, {0xff0000, 0xff00, 0xff, 0}},
    {149, "b8g8r8", 0x1, 24, 0, {0xff, 0xff00, 0xff0000, 0}},
    {150, "x8r8g8b8", 0x1, 32, 0, {0xff0000, 0xff00, 0xff, 0}},
    {151, "x8b8g8r8", 0x1, 32, 0, {0xff, 0xff00, 0xff0000, 0}},
    {152, "r8g8b8x8", 0x1, 32, 0, {0xff000000, 0xff0000, 0xff00, 0}},
    {153, "b8g8r8x8", 0x1, 32, 0, {0xff00, 0xff0000, 0xff000000, 0}},
    {154, "a8r8g8b8", 0x5, 32, 0, {0xff0000, 0xff00, 0xff, 0xff000000}},
    {155, "a8b8g8r8", 0x5, 32, 0, {0xff, 0xff00, 0xff0000, 0xff000000}},
    {158, "l8", 0x100, 8, 0, {0, 0, 0xff, 0}},
    {159, "a8l8", 0x104, 16, 0, {0, 0, 0xff, 0xff00}},
    {160, "l8a8", 0x104, 16, 0, {0, 0, 0xff00, 0xff}},
    {161, "d16", 0x8, 16, 0, {0, 0, 0, 0xffff}},
    {162, "d24", 0x8, 24, 0, {0, 0, 0, 0xffffff}},
    {163, "d24x8", 0x8, 32, 0, {0, 0, 0, 0xffffff00}},
    {164, "x8d24", 0x8, 32, 0, {0, 0, 0, 0xffffff}},
    {165, "d32", 0x8, 32, 0, {0, 0, 0, 0xffffffff}},
    {166, "z16", 0x808, 16, 0, {0, 0, 0, 0xffff}},
    {167, "z24", 0x808, 24, 0, {0, 0, 0, 0xffffff}},
    {168, "z32", 0x808, 32, 0, {0, 0, 0, 0xffffffff}},
    {169, "s8", 0x200, 8, 0, {0xff, 0, 0, 0}},
    {170, "s16", 0x200, 16, 0, {0xffff, 0, 0, 0}},
    {171, "s24", 0x200, 24, 0, {0xffffff, 0, 0, 0}},
    {172, "s32", 0x200, 32, 0, {0xffffffff, 0, 0, 0}},
    {175, "d24s8", 0x208, 32, 0, {0xff, 0, 0, 0xffffff00}},
    {176, "s8d24", 0x208, 32, 0, {0xff000000, 0, 0, 0xffffff}},
    {174, "s1d15", 0x208, 16, 0, {0x8000, 0, 0, 0x7fff}},
    {173, "d15s1", 0x208, 16, 0, {0x1, 0, 0, 0xfffe}},
    {177, "dxt1", 0x20, 0, FourCCOf('D', 'X', 'T', '1'), {0, 0, 0, 0}},
    {178, "dxt2", 0x20, 0, FourCCOf('D', 'X', 'T', '2'), {0, 0, 0, 0}},
    {179, "dxt3", 0x20, 0, FourCCOf('D', 'X', 'T', '3'), {0, 0, 0, 0}},
    {180, "dxt4", 0x20, 0, FourCCOf('D', 'X', 'T', '4'), {0, 0, 0, 0}},
    {181, "dxt5", 0x20, 0, FourCCOf('D', 'X', 'T', '5'), {0, 0, 0, 0}},
};

// The index is the bit number in m_Flags, so the order is fixed: 0x208 has bits 3 and 9 and reads
// "depth stencil ".
constexpr const char* kKindWords[] = {
    "rgb ",      "yuv ",       "alpha ",     "depth ",   "compressed ", "fourcc ",
    "paletted ", "intensity ", "luminance ", "stencil ", "bump ",       "integer ",
};

// Compares the whole layout but not the code or the name. Masks alone would not do: r8g8b8 and
// x8r8g8b8 share theirs and differ in depth.
bool RowEquals(const CNamedPixelFormat& row, const CPixelFormat& format) {
    return row.flags == format.m_Flags && row.bpp == format.m_Bpp &&
           row.fourCC == format.m_FourCC && row.masks[0] == format.m_Masks[0] &&
           row.masks[1] == format.m_Masks[1] && row.masks[2] == format.m_Masks[2] &&
           row.masks[3] == format.m_Masks[3];
}

const CNamedPixelFormat* FindRow(const CPixelFormat& format) {
    for (const CNamedPixelFormat& row : kNamedFormats)
        if (RowEquals(row, format)) return &row;
    return nullptr;
}

} // namespace

uint32_t MaskShift(uint32_t mask) {
    // countr_zero returns 32 for zero, which is no usable shift count, so an absent channel
    // reports 0.
    return mask == 0 ? 0 : static_cast<uint32_t>(std::countr_zero(mask));
}

uint32_t CountMaskBits(uint32_t mask) {
    if (mask == 0) return 0;
    // Counts the lowest unbroken run of set bits: 0x7e0 shifts down to 0x3f and gives 6. Bits
    // above a gap are not counted, so a channel mask must be contiguous.
    return static_cast<uint32_t>(std::countr_one(mask >> MaskShift(mask)));
}

const CNamedPixelFormat* GetNamedPixelFormats(int* count) {
    // The count may be null when the caller does not want it. The returned table is constant and
    // lasts as long as the program.
    if (count) *count = static_cast<int>(std::size(kNamedFormats));
    return kNamedFormats;
}

CPixelFormat CPixelFormat::FromCode(uint32_t code) {
    CPixelFormat format;
    // A code without a row leaves the freshly constructed format as it is.
    format.SetCode(code);
    return format;
}

void CPixelFormat::Clear() {
    *this = CPixelFormat();
}

void CPixelFormat::Set(uint32_t bpp, uint32_t flags, uint32_t fourCC, uint32_t mask0,
                       uint32_t mask1, uint32_t mask2, uint32_t mask3) {
    m_Flags = flags;
    m_Bpp = bpp;
    m_FourCC = fourCC;
    m_Masks[0] = mask0;
    m_Masks[1] = mask1;
    m_Masks[2] = mask2;
    m_Masks[3] = mask3;
}

CPixelFormat& CPixelFormat::SetCode(uint32_t code) {
    // An unlisted code changes nothing, so the object keeps its earlier layout and the caller gets
    // no sign of failure.
    for (const CNamedPixelFormat& row : kNamedFormats) {
        if (row.code != code) continue;
        Set(row.bpp, row.flags, row.fourCC, row.masks[0], row.masks[1], row.masks[2], row.masks[3]);
        break;
    }
    return *this;
}

uint32_t CPixelFormat::GetCode() const {
    const CNamedPixelFormat* row = FindRow(*this);
    return row ? row->code : CodeUnknown;
}

bool CPixelFormat::IsEqual(const CPixelFormat& other) const {
    return m_Flags == other.m_Flags && m_Bpp == other.m_Bpp && m_FourCC == other.m_FourCC &&
           m_Masks[0] == other.m_Masks[0] && m_Masks[1] == other.m_Masks[1] &&
           m_Masks[2] == other.m_Masks[2] && m_Masks[3] == other.m_Masks[3];
}

// Returns the table name when the layout has a row. Otherwise it spells out the fields, with the
// four characters for a FourCC format and the flag words for the rest.
std::string CPixelFormat::Describe() const {
    if (const CNamedPixelFormat* row = FindRow(*this)) return row->name;
    char text[256];
    if (m_Flags & FourCC) {
        auto character = [this](int index) { return static_cast<char>(m_FourCC >> (8 * index)); };
        std::snprintf(text, sizeof text, "%s : bpp %d, fourCC %c%c%c%c, r %x, g %x, b %x, a %x",
                      "unknown", static_cast<int>(m_Bpp), character(0), character(1), character(2),
                      character(3), m_Masks[0], m_Masks[1], m_Masks[2], m_Masks[3]);
        return text;
    }
    std::string words;
    for (size_t bit = 0; bit < std::size(kKindWords); ++bit)
        if (m_Flags & (1u << bit)) words += kKindWords[bit];
    // Even with every flag word present, the line stays well below the 256 characters of the
    // buffer.
    std::snprintf(text, sizeof text, "%s : %s(%x), bpp %d, r %x, g %x, b %x, a %x", "unknown",
                  words.c_str(), m_Flags, static_cast<int>(m_Bpp), m_Masks[0], m_Masks[1],
                  m_Masks[2], m_Masks[3]);
    return text;
}

uint32_t CPixelFormat::ColorToPixel(const CPixelFormat& format, uint32_t colour) {
    // For a paletted format the caller passes a palette index in place of a colour, and it goes
    // through unchanged.
    if (format.m_Flags & Paletted) return colour;
    // Layouts without the Rgb flag, such as the depth and luminance rows, give 0 whatever the
    // colour.
    if (!(format.m_Flags & Rgb)) return 0;
    uint32_t pixel = 0;
    // Red, green and blue are read from bits 16, 8 and 0 of the colour. Alpha is not written, so
    // it stays 0 in a8r8g8b8. For r5g6b5, 0xFF8040 gives 0xF800, 0x400 and 0x8, together 0xFC08.
    for (int k = 0; k < 3; ++k) {
        const uint32_t mask = format.m_Masks[k];
        const uint32_t width = CountMaskBits(mask);
        if (width == 0) continue;
        const uint32_t channel = (colour >> (16 - 8 * k)) & 0xFF;
        // The top `width` bits of the 8-bit channel, placed at the mask's position.
        const uint32_t top = width >= 8 ? channel << (width - 8) : channel >> (8 - width);
        pixel |= ShiftChannel(top, -static_cast<int>(MaskShift(mask))) & mask;
    }
    return pixel;
}

uint32_t CPixelFormat::ConvertPixel(const CPixelFormat& destination, const CPixelFormat& source,
                                    uint32_t value) {
    uint32_t result = 0;
    // Channels are paired by mask slot, and the flags are not looked at. A slot that is empty on
    // either side contributes 0, so x8r8g8b8 converted to a8r8g8b8 has alpha 0.
    for (int k = 0; k < 4; ++k) {
        const uint32_t sourceMask = source.m_Masks[k];
        const uint32_t destinationMask = destination.m_Masks[k];
        // Lines up the top bits of both channels, with the result at bit 0. Red 0xF800 going to 8
        // bits moves right by 11 + 5 - 8 = 8 and becomes 0xF8; the new low bits stay 0, so full
        // red does not reach 0xFF. A negative count moves left.
        const int right = static_cast<int>(MaskShift(sourceMask) + CountMaskBits(sourceMask)) -
                          static_cast<int>(CountMaskBits(destinationMask));
        const uint32_t moved = ShiftChannel(value & sourceMask, right);
        result |=
            ShiftChannel(moved, -static_cast<int>(MaskShift(destinationMask))) & destinationMask;
    }
    return result;
}
