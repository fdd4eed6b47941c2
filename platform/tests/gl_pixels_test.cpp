// The conversions between the surfaces' pixels and the RGBA bytes and depths that OpenGL takes:
// every pixel read out and written back keeps its bits, and the channels widen by scaling.

#include "gl_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Builds a format from its channel masks. An alpha mask of 0 also leaves the Alpha flag out, which
// is how the X formats below are made.
CPixelFormat Colour(uint32_t bpp, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    CPixelFormat format;
    format.Set(bpp, CPixelFormat::Rgb | (a ? CPixelFormat::Alpha : 0), 0, r, g, b, a);
    return format;
}

// Packs the low 16 bits of each value in the machine's byte order. The copy goes through memcpy
// because a byte vector promises no alignment for wider types.
std::vector<uint8_t> Row16(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> row(pixels.size() * 2);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint16_t value = static_cast<uint16_t>(pixels[i]);
        std::memcpy(row.data() + i * 2, &value, 2);
    }
    return row;
}

std::vector<uint8_t> Row32(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> row(pixels.size() * 4);
    std::memcpy(row.data(), pixels.data(), row.size());
    return row;
}

struct CColourCase {
    std::string name;
    CPixelFormat format;
    // Pixels sampled from the whole range when the format has more than 16 bits.
    uint32_t step;
};

// Sends each sampled pixel through RowToRGBA and RGBAToRow and compares it with the original,
// masked to the bits that can survive eight bits a channel.
TEST(GLPixelLayout, EveryPixelReadAsRGBAAndWrittenBackKeepsItsChannelBits) {
    const std::vector<CColourCase> cases = {
        {"R5G6B5", Colour(16, 0xF800, 0x07E0, 0x001F, 0), 1},
        {"X1R5G5B5", Colour(16, 0x7C00, 0x03E0, 0x001F, 0), 1},
        {"A1R5G5B5", Colour(16, 0x7C00, 0x03E0, 0x001F, 0x8000), 1},
        {"A4R4G4B4", Colour(16, 0x0F00, 0x00F0, 0x000F, 0xF000), 1},
        {"A8R8G8B8", Colour(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), 65521},
        {"X8R8G8B8", Colour(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0), 65521},
        {"A8B8G8R8", Colour(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000), 65521},
        // Channels wider than a byte keep their top eight bits.
        {"A2R10G10B10", Colour(32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000), 65521},
    };
    for (const CColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CGLPixelLayout layout(c.format);
        ASSERT_TRUE(layout.IsColour());
        const uint32_t top = c.format.m_Bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        std::vector<uint32_t> pixels;
        // The counter is 64 bits wide because a 32-bit one would wrap before passing 0xFFFFFFFF
        // and the loop would not end. The odd step of 65521 gives 65552 samples, enough for the
        // low 16 bits to take every value.
        for (uint64_t p = 0; p <= top; p += c.step) pixels.push_back(static_cast<uint32_t>(p));
        const bool sixteen = c.format.m_Bpp == 16;
        const std::vector<uint8_t> row = sixteen ? Row16(pixels) : Row32(pixels);
        const auto width = static_cast<uint32_t>(pixels.size());
        std::vector<uint8_t> rgba(size_t(width) * 4);
        layout.RowToRGBA(row.data(), width, rgba.data());
        std::vector<uint8_t> back(row.size());
        layout.RGBAToRow(rgba.data(), width, back.data());

        // Collects the bits expected back. Bits outside the four masks are not in it, so an
        // X1R5G5B5 pixel of 0xFFFF must return as 0x7FFF.
        uint32_t kept = 0;
        for (int k = 0; k < 4; ++k) {
            // A channel of more than eight bits keeps its top eight.
            const uint32_t mask = c.format.m_Masks[k];
            const uint32_t bits = CountMaskBits(mask);
            // The shift binds tighter than the &, so the low bits are cleared in place: for
            // ten-bit red, ~3 << 20 masked with 0x3FF00000 leaves 0x3FC00000.
            kept |= bits > 8 ? mask & ~((1u << (bits - 8)) - 1) << MaskShift(mask) : mask;
        }
        int wrong = 0;
        // Stops after five bad pixels, so a broken format does not flood the log with thousands of
        // failures.
        for (uint32_t i = 0; i < width && wrong < 5; ++i) {
            uint32_t written = 0;
            // Copying two bytes into a zeroed 32-bit value gives the pixel only where the low byte
            // comes first, so the test assumes a little-endian machine.
            std::memcpy(&written, back.data() + i * (sixteen ? 2 : 4), sixteen ? 2 : 4);
            if (written == (pixels[i] & kept)) continue;
            ++wrong;
            ADD_FAILURE() << std::hex << "pixel 0x" << pixels[i] << " came back as 0x" << written;
        }
        // No alpha reads as opaque.
        if (c.format.m_Masks[3] == 0) {
            for (uint32_t i = 0; i < width; ++i) ASSERT_EQ(rgba[size_t(i) * 4 + 3], 255);
        }
    }
}

// Checks exact values, which the round trip above cannot: a widening that is wrong but reversible
// would pass there.
TEST(GLPixelLayout, ChannelsWidenByScalingAndNarrowToTheirTopBits) {
    struct CCase {
        std::string name;
        CPixelFormat format;
        uint32_t pixel;
        std::array<uint8_t, 4> rgba;
    };
    const CPixelFormat r5g6b5 = Colour(16, 0xF800, 0x07E0, 0x001F, 0);
    const CPixelFormat a4r4g4b4 = Colour(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    const CPixelFormat a8r8g8b8 = Colour(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    const CPixelFormat a2r10g10b10 = Colour(32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000);
    // Each expected byte is value x 255 / channel maximum, rounded to nearest. Five-bit 16 gives
    // 131.6, so 132; six-bit 32 gives 129.5, so 130; a four-bit value is multiplied by 17; ten-bit
    // 4 gives 0.997, so 1.
    const std::vector<CCase> reads = {
        {"R5G6B5 white", r5g6b5, 0xFFFF, {255, 255, 255, 255}},
        {"R5G6B5 steps", r5g6b5, 0x0821, {8, 4, 8, 255}},
        {"R5G6B5 halves", r5g6b5, 0x8410, {132, 130, 132, 255}},
        {"A4R4G4B4", a4r4g4b4, 0x8421, {68, 34, 17, 136}},
        {"A8R8G8B8", a8r8g8b8, 0x80FF4020, {255, 64, 32, 128}},
        {"A2R10G10B10",
         a2r10g10b10,
         0xC0000000 | (0x3FFu << 20) | (0x200u << 10) | 0x004,
         {255, 128, 1, 255}},
    };
    for (const CCase& c : reads) {
        SCOPED_TRACE(c.name);
        const CGLPixelLayout layout(c.format);
        const bool sixteen = c.format.m_Bpp == 16;
        const std::vector<uint8_t> row = sixteen ? Row16({c.pixel}) : Row32({c.pixel});
        std::array<uint8_t, 4> rgba{};
        layout.RowToRGBA(row.data(), 1, rgba.data());
        EXPECT_EQ(rgba, c.rgba);
    }
    // Writing keeps each byte's top bits: no rounding up.
    const std::array<uint8_t, 4> colour = {255, 131, 71, 200};
    // For R5G6B5, 255 >> 3 = 31, 131 >> 2 = 32 and 71 >> 3 = 8 make 0xFC08; rounding would have
    // turned the blue 8.6 into 9. Ten-bit channels take the byte shifted left by two with zeros
    // below, so 131 becomes 0x20C.
    const std::vector<std::pair<CPixelFormat, uint32_t>> writes = {
        {r5g6b5, 0xFC08},
        {a4r4g4b4, 0xCF84},
        {a8r8g8b8, 0xC8FF8347},
        {a2r10g10b10, 0xC0000000 | (0x3FCu << 20) | (0x20Cu << 10) | 0x11C},
    };
    for (const auto& [format, expected] : writes) {
        const CGLPixelLayout layout(format);
        std::array<uint8_t, 4> row{};
        layout.RGBAToRow(colour.data(), 1, row.data());
        uint32_t written = 0;
        std::memcpy(&written, row.data(), format.m_Bpp / 8);
        EXPECT_EQ(written, expected) << format.Describe();
    }
}

TEST(GLPixelLayout, SixteenBitDepthsAreStepsOf65536AndComeBackWhole) {
    // The depth mask goes in the last argument, where Colour passes alpha; the Depth flag marks
    // the format as depth.
    CPixelFormat d16;
    d16.Set(16, CPixelFormat::Depth | CPixelFormat::Integer, 0, 0, 0, 0, 0xFFFF);
    const CGLPixelLayout layout(d16);
    ASSERT_TRUE(layout.IsDepth());
    EXPECT_EQ(layout.DepthSteps(), 65536.0f);

    // All 65536 values are tried. Each v / 65536 is exact in a float, so the comparisons below can
    // ask for equality instead of a tolerance.
    std::vector<uint32_t> every(65536);
    for (uint32_t v = 0; v < every.size(); ++v) every[v] = v;
    const std::vector<uint8_t> row = Row16(every);
    std::vector<float> depth(every.size());
    layout.RowToDepth(row.data(), 65536, depth.data());
    EXPECT_EQ(depth[0], 0.0f);
    EXPECT_EQ(depth[1], 1.0f / 65536.0f);
    EXPECT_EQ(depth[0x8000], 0.5f);
    EXPECT_EQ(depth[0xFFFE], 65534.0f / 65536.0f);
    // The one value off the even steps: 65535 / 65536 would fall just short of a depth cleared to
    // 1. Writing 1.0 back must therefore give 0xFFFF, not an overflow to 0.
    EXPECT_EQ(depth[0xFFFF], 1.0f); // the far plane
    std::vector<uint8_t> back(row.size());
    layout.DepthToRow(depth.data(), 65536, back.data());
    EXPECT_EQ(back, row);

    // Out of 0..1 is clamped, NaN reads as 0, and a half step rounds up.
    const std::vector<float> odd = {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                                    1.5f / 65536.0f, 0.99999f};
    std::vector<uint8_t> written(odd.size() * 2);
    layout.DepthToRow(odd.data(), static_cast<uint32_t>(odd.size()), written.data());
    // 0.99999 x 65536 is about 65535.3, which rounds to 0xFFFF without needing the clamp.
    EXPECT_EQ(written, Row16({0, 0xFFFF, 0, 2, 0xFFFF}));
}

} // namespace
