/*
 * Pins down the renderer's small value helpers: colours packed into and out of 32-bit words, point
 * projection, the default clip vertex and vector arithmetic. Many comparisons are exact, so a
 * change in rounding or in the order of operations can fail them even when the result looks the
 * same.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "engine3d/camera.h"
#include "renderer/render_values.h"

namespace {

// The colour is red, green, blue, alpha; the word holds alpha in its top byte, then red, green and
// blue.
struct CPackCase {
    CVector4 colour;
    uint32_t packed;
};

TEST(PackColor, TruncatesAndMapsEverythingAbove255AsUnsignedTo255) {
    // In the first case 0.5 * 255 = 127.5 is cut to 0x7F. In the second, -0.1 gives -25, which is
    // huge as an unsigned number and so becomes 255, while 0.999 gives 254.7 and is cut to 0xFE.
    const CPackCase cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00},    {{-0.1f, 2.0f, 0.999f, 0.0f}, 0x00FFFFFE},
        {{1.5f, -0.25f, 0.0f, 0.0f}, 0x00FFFF00},  {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000},
        {{-0.001f, 0.0f, 0.0f, 0.0f}, 0x00000000}, // truncates to 0, not negative
        {{0.0f, 0.0f, 1.0e20f, 0.0f}, 0x000000FF},
    };
    for (const CPackCase& c : cases)
        EXPECT_EQ(PackColor(c.colour), c.packed) << std::hex << c.packed;
}

TEST(UnpackColor, MultipliesEachByteByTheFloatNearestOneOver255) {
    // This float lies slightly above 1 / 255, which matters because packing truncates: a product
    // just under a whole number would lose one.
    EXPECT_EQ(std::bit_cast<uint32_t>(kByteToUnit), 0x3B808081u);
    const CVector4 c = UnpackColor(0x80FF0000);
    EXPECT_EQ(c.x, 255.0f * kByteToUnit);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_NEAR(c.w, 0.50196f, 1e-5f);
    // Unpacking and packing again gives every byte back.
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // Byte 1 gives 0x01FE015B: the channels run through different values, so mixing up red and
        // blue would show.
        const uint32_t word = byte << 24 | (255 - byte) << 16 | byte << 8 | (byte ^ 0x5A);
        EXPECT_EQ(PackColor(UnpackColor(word)), word);
    }
}

TEST(ColorChannel, ReadsRedGreenBlueThenAlphaForAnyOtherIndex) {
    EXPECT_EQ(ColorChannel(0x11223344, 0), 0x22u);
    EXPECT_EQ(ColorChannel(0x11223344, 1), 0x33u);
    EXPECT_EQ(ColorChannel(0x11223344, 2), 0x44u);
    EXPECT_EQ(ColorChannel(0x11223344, 3), 0x11u);
    EXPECT_EQ(ColorChannel(0x11223344, 7), 0x11u);
}

TEST(ProjectPoint, GivesDepthZeroAndOneOverNearOnTheNearPlaneAndOneOnTheFarPlane) {
    CCamera camera;
    camera.SetNear(2.0f);
    camera.SetFar(100.0f);
    const CVector4 nearPoint = ProjectPoint(camera, {1.0f, -1.0f, 2.0f});
    EXPECT_NEAR(nearPoint.z, 0.0f, 1e-6f);
    // w is 1 / z, here 1 / 2, and it also scales x and y before the centre is added.
    EXPECT_EQ(nearPoint.w, 0.5f);
    EXPECT_EQ(nearPoint.x, 1.0f * camera.m_FocalX * 0.5f + camera.m_CentreX);
    EXPECT_EQ(nearPoint.y, -1.0f * camera.m_FocalY * 0.5f + camera.m_CentreY);
    EXPECT_NEAR(ProjectPoint(camera, {0.0f, 0.0f, 100.0f}).z, 1.0f, 1e-6f);
}

TEST(ClipVertex, StartsOpaqueWhiteWithBlackSpecularAndZeroFloats) {
    const CClipVertex v;
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v.specular, 0u);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
    EXPECT_EQ(v.u0, 0.0f);
    EXPECT_EQ(v.v1, 0.0f);
}

TEST(Vectors, AddSubtractAndScaleComponentwise) {
    CVector2 a{1.0f, 2.0f}, b{0.5f, -1.0f}, out;
    a.Add(out, b);
    EXPECT_EQ(out.u, 1.5f);
    EXPECT_EQ(out.v, 1.0f);
    a.Sub(out, b);
    // 2 - (-1) = 3: the result goes to the first argument, and a keeps its value for the next
    // call.
    EXPECT_EQ(out.v, 3.0f);
    a.Scale(out, 2.0f);
    EXPECT_EQ(out.u, 2.0f);
    CVector4 c{1.0f, 2.0f, 3.0f, 4.0f}, d{1.0f, 1.0f, 1.0f, 1.0f}, e;
    c.Sub(e, d);
    EXPECT_EQ(e.w, 3.0f);
    // Source and result may be the same vector: z was 3 - 1 = 2 and is halved in place.
    e.Scale(e, 0.5f);
    EXPECT_EQ(e.z, 1.0f);
    e.Clear();
    EXPECT_EQ(e.x + e.y + e.z + e.w, 0.0f);
}

} // namespace
