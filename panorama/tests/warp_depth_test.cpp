#include <gtest/gtest.h>

#include <cstring>

#include "panorama/warp_depth.h"

namespace {

// A 128 x 128 depth picture, every value `fill`, then the given pixels.
struct CDepthFixture {
    CWarpDepth depth;
    explicit CDepthFixture(uint16_t fill) {
        EXPECT_TRUE(depth.Setup(128));
        depth.SetScale(512, 512);
        CImage& picture = depth.GetDepthPicture();
        EXPECT_TRUE(picture.Lock(0));
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) Set(x, y, fill);
        picture.Unlock();
    }
    void Set(int x, int y, uint16_t value) {
        CImage& picture = depth.GetDepthPicture();
        std::memcpy(picture.PixelAddress(x, y), &value, 2);
    }
    uint32_t Cell(int level, int x, int y) const {
        return reinterpret_cast<const uint32_t*>(
            depth.m_LevelPixels[level])[size_t(y) * depth.m_LevelPitches[level] + size_t(x)];
    }
};

TEST(WarpDepthTest, SetupLaysOutTheLevels) {
    CWarpDepth depth;
    ASSERT_TRUE(depth.Setup(128));
    depth.SetScale(512, 512);
    EXPECT_EQ(depth.m_ScaleX, 0.25f);
    EXPECT_EQ(depth.m_ScaleY, 0.25f);
    EXPECT_EQ(depth.m_MaxX, 127.0f);
    EXPECT_EQ(depth.LevelCount(), 7u);
    EXPECT_EQ(depth.m_LevelPitches[0], 128u);
    EXPECT_EQ(depth.m_LevelShifts[0], 7);
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(depth.m_LevelPitches[k], 128u >> k);
        EXPECT_EQ(depth.m_LevelShifts[k], 7 - k);
        if (k > 1) {
            EXPECT_EQ(depth.m_LevelPixels[k],
                      depth.m_LevelPixels[k - 1] + (128u >> (k - 1)) * (128u >> (k - 1)) * 4);
        }
    }
    EXPECT_FALSE(depth.Setup(100));
}

TEST(WarpDepthTest, PyramidKeepsNearestAndComplementOfFarthest) {
    CDepthFixture all(0x7FFF);
    all.depth.Build();
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(all.Cell(k, 0, 0), 0x80007FFFu) << k;

    CDepthFixture f(1000);
    f.Set(5, 6, 3000);
    f.Set(4, 7, 200);
    f.depth.Build();
    EXPECT_EQ(f.Cell(1, 2, 3), 3000u | (uint32_t(uint16_t(~200)) << 16));
    EXPECT_EQ(f.Cell(7, 0, 0), 3000u | (uint32_t(uint16_t(~200)) << 16));
    EXPECT_EQ(f.Cell(1, 0, 0), 1000u | (uint32_t(uint16_t(~1000)) << 16));
}

TEST(WarpDepthTest, BoxTestCases) {
    CDepthFixture f(1000); // 1000 / 32768 is about 0.0305
    f.Set(40, 40, 3000);   // one nearer point: face pixels 160 to 163
    f.depth.Build();
    const float at1000 = 1000.0f / 32768.0f;
    struct Case {
        float left, top, right, bottom, depth;
        bool seen;
    };
    const Case cases[] = {
        {0, 0, 511, 511, 0.5f, true},                    // nearer than everything
        {0, 0, 511, 511, 100.0f / 32768.0f, false},      // farther than everything
        {0, 0, 511, 511, at1000, true},                  // exactly at the face depth
        {160, 160, 163, 163, 2000.0f / 32768.0f, false}, // one pixel, behind it
        {160, 160, 163, 163, 3000.0f / 32768.0f, true},  // one pixel, equal
        {164, 164, 170, 170, 2000.0f / 32768.0f, true},  // in front of the wall around
        {-100, -100, 2, 2, at1000, true},                // bounds below 0 count as 0
        {600, 600, 900, 900, 0.5f, false},               // wholly off the face
        {-50, 0, -10, 511, 0.5f, false},
        {0, 0, 511, 511, 2.0f, true}, // 2 and more saturate, never wrap
        {0, 0, 511, 511, 3.0f, true},
        {0, 0, 511, 511, -1.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.depth.TestBox(c.left, c.top, c.right, c.bottom, c.depth), c.seen)
            << c.left << "," << c.top << "," << c.right << "," << c.bottom << " at " << c.depth;
}

TEST(WarpDepthTest, BoxTestIsConservativeWithinACoarseCell) {
    CDepthFixture f(5000);
    f.Set(41, 40, 100); // a far pixel just right of the rectangle, in the same level-1 cell
    f.depth.Build();
    // The rectangle 40..40 is one pixel of 5000 at depth 200: decided by that pixel alone.
    EXPECT_FALSE(f.depth.TestBox(160, 160, 163, 163, 200.0f / 32768.0f));
    // Columns 40 and 41: the level-1 cell has a point at 100 <= 200 and refines to level 0,
    // which answers true after its first row.
    EXPECT_TRUE(f.depth.TestBox(160, 160, 167, 163, 200.0f / 32768.0f));
}

TEST(WarpDepthTest, ConvertFaceDepthTakesTheFarthestOfEachBlock) {
    CMemoryImage d32, z32, z16;
    ASSERT_TRUE(d32.Create(8, 8, CPixelFormat::FromCode(CPixelFormat::CodeD32), 0, 1));
    ASSERT_TRUE(z32.Create(8, 8, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1));
    ASSERT_TRUE(z16.Create(2, 2, CPixelFormat::FromCode(CPixelFormat::CodeZ16), 0, 1));
    ASSERT_TRUE(d32.Lock(0) && z32.Lock(0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const float f = 0.5f + float(x + y) * 0.01f;
            std::memcpy(d32.PixelAddress(x, y), &f, 4);
            const uint32_t z = 0x10000000u + uint32_t(x * 0x10000 + y * 0x100000);
            std::memcpy(z32.PixelAddress(x, y), &z, 4);
        }
    d32.Unlock();
    z32.Unlock();
    auto at = [&](int x, int y) {
        uint16_t v;
        EXPECT_TRUE(z16.Lock(0));
        std::memcpy(&v, z16.PixelAddress(x, y), 2);
        z16.Unlock();
        return v;
    };
    ConvertFaceDepth(z16, d32);
    EXPECT_EQ(at(0, 0), 16384);
    EXPECT_EQ(at(1, 0), uint16_t(int32_t((0.5f + 4 * 0.01f) * 32768.0f)));
    EXPECT_EQ(at(1, 1), uint16_t(int32_t((0.5f + 8 * 0.01f) * 32768.0f)));
    ConvertFaceDepth(z16, z32);
    EXPECT_EQ(at(0, 0), 0x1000);
    EXPECT_EQ(at(1, 0), 0x1004);
    EXPECT_EQ(at(0, 1), 0x1040);
    CMemoryImage other;
    ASSERT_TRUE(other.Create(8, 8, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
    ConvertFaceDepth(z16, other);
    EXPECT_EQ(at(0, 1), 0x1040);
}

} // namespace
