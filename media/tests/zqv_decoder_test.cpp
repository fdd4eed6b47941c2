#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "media/zqv_decoder.h"

namespace {

std::vector<uint16_t> Pattern(uint32_t width, uint32_t height) {
    std::vector<uint16_t> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i / 7) % 3 == 0 ? 0xF81F : uint16_t(i * 2654435761u >> 16);
    return pixels;
}

TEST(ZqvKeyPictureTest, RoundTripsInBothDepths) {
    const std::vector<uint16_t> pixels = Pattern(64, 8);
    const std::vector<uint8_t> payload = ZqvKeyPicture::Encode(64, 8, pixels);
    std::vector<uint16_t> out(pixels.size());
    ASSERT_TRUE(ZqvKeyPicture::Decode(payload, 64, 8, 16, out.data()));
    EXPECT_EQ(out, pixels);
    ASSERT_TRUE(ZqvKeyPicture::Decode(payload, 64, 8, 15, out.data()));
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(out[i], ((pixels[i] >> 1) & 0x7FE0) | (pixels[i] & 0x1F)) << i;
    // A flat picture packs into runs.
    const std::vector<uint16_t> flat(512 * 512, 0x1234);
    EXPECT_LT(ZqvKeyPicture::Encode(512, 512, flat).size(), 6200u);
}

TEST(ZqvKeyPictureTest, RefusesOtherSizesAndDamage) {
    const std::vector<uint16_t> pixels = Pattern(16, 4);
    std::vector<uint8_t> payload = ZqvKeyPicture::Encode(16, 4, pixels);
    std::vector<uint16_t> out(16 * 4 + 1, 0xAAAA);
    EXPECT_FALSE(ZqvKeyPicture::Decode(payload, 16, 8, 16, out.data()));
    std::vector<uint8_t> cut(payload.begin(), payload.end() - 3);
    EXPECT_FALSE(ZqvKeyPicture::Decode(cut, 16, 4, 16, out.data()));
    std::vector<uint8_t> foreign = payload;
    foreign[0] = 'X';
    EXPECT_FALSE(ZqvKeyPicture::Decode(foreign, 16, 4, 16, out.data()));
    // A run past the picture's end is refused, never written.
    std::vector<uint8_t> overrun(payload.begin(), payload.begin() + 8);
    overrun.insert(overrun.end(), {255, 0x11, 0x22});
    EXPECT_FALSE(ZqvKeyPicture::Decode(overrun, 16, 4, 16, out.data()));
    EXPECT_EQ(out[64], 0xAAAA);
}

TEST(ZqvDecoderTest, WidthsShareOneLibrary) {
    const CZqvLibraryStats before = GetZqvLibraryStats(512);
    {
        CZqvDecoder a(512, 512, 16);
        CZqvDecoder b(512, 512, 15);
        const CZqvLibraryStats during = GetZqvLibraryStats(512);
        EXPECT_EQ(during.useCount, 2);
        EXPECT_EQ(during.initCalls, before.initCalls + 1);
        // The first user fixed the depth: the second decodes 16-bit pixels too.
        const std::vector<uint16_t> pixels = Pattern(512, 512);
        const std::vector<uint8_t> payload = ZqvKeyPicture::Encode(512, 512, pixels);
        std::vector<uint16_t> out(pixels.size());
        EXPECT_TRUE(b.Decode(payload.data(), payload.size(), out.data()));
        EXPECT_EQ(out, pixels);
        a.Release();
        EXPECT_EQ(GetZqvLibraryStats(512).cleanupCalls, before.cleanupCalls);
    }
    const CZqvLibraryStats after = GetZqvLibraryStats(512);
    EXPECT_EQ(after.useCount, 0);
    EXPECT_EQ(after.cleanupCalls, before.cleanupCalls + 1);
}

TEST(ZqvDecoderTest, UnsupportedWidthThrows) {
    try {
        CZqvDecoder decoder(700, 512, 16);
        FAIL();
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "CZqvDll::CZqvDll (): taille décompression non supportée ()...");
    }
    EXPECT_EQ(GetZqvLibraryStats(700).useCount, 0);
}

} // namespace
