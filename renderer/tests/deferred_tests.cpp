/*
 * Checks how translucent faces are queued, cut and drawn. SetVertex, SetFaces and AimAt write
 * pipeline results by hand; DrawFaces or QueueClippedFace then appends a CDeferredFace whose first
 * and count select a run in the shared m_DeferredVertices. SetFaces must follow the vertices and
 * colours, since it derives the clip bytes from the vertex codes and publishes pointers into the
 * colour and coordinate vectors, and AimAt must follow SetFaces. CFlushTest fills the same queue
 * directly, and FlushDeferred orders it by depth and paints it.
 */
#include "drawer_fixture.h"

#include <bit>

namespace {

using CDeferredTest = CDrawerFixture;

TEST_F(CDeferredTest, AnUncutQueuedFaceKeepsItsCornersAndTheMeanOfTheirOneOverW) {
    SetVertex(0, 0.0f, 0.0f, 2.0f);
    SetVertex(1, 1.0f, 0.0f, 4.0f);
    SetVertex(2, 0.0f, 1.0f, 4.0f);
    Diffuse = {0x80112233, 0x80445566, 0x80778899};
    Second = {0x01000000, 0x02000000, 0x03000000};
    Uv0 = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    Uv1 = {{1.1f, 1.2f}, {1.3f, 1.4f}, {1.5f, 1.6f}};
    SetFaces({0, 1, 2}, {1});
    CRenderMaterial glass;
    glass.flags = 0x2000000;
    // One entry per group, followed by a null.
    Drawer.m_MaterialList = {&glass, nullptr};
    Drawer.m_TextureLevel = 2;
    struct CCase {
        uint32_t key, attributes;
        bool uv0, uv1, diffuse, specular;
    };
    // The attributes add 1 for diffuse, 2 for specular, 4 for the first coordinates and 8 for the
    // second. Key 0x20001 asks for diffuse (0x20000) and the first coordinates (0x1), hence 1 + 4
    // = 5.
    const CCase cases[] = {{0x60003, 15, true, true, true, true},
                           {0x40000, 2, false, false, false, true},
                           {0x20001, 5, true, false, true, false},
                           {0x3, 12, true, true, false, false},
                           {0, 0, false, false, false, false}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.key);
        Drawer.ClearPass();
        Drawer.m_MaterialList = {&glass, nullptr};
        // DrawFaces leaves the coordinate pointers past the last face, so each case must set them
        // back to the start.
        SetFaces({0, 1, 2}, {1});
        Drawer.DrawFaces(Camera, Mesh, c.key);
        ASSERT_EQ(Drawer.m_DeferredFaces.size(), 1u);
        const CDeferredFace& face = Drawer.m_DeferredFaces[0];
        EXPECT_EQ(face.attributes, c.attributes);
        EXPECT_EQ(face.count, 3);
        // The 1/w values are 0.5, 0.25 and 0.25, whose mean is 1/3.
        EXPECT_EQ(std::bit_cast<uint32_t>(face.depth), std::bit_cast<uint32_t>(0.33333334f));
        EXPECT_EQ(face.material, &glass);
        EXPECT_EQ(face.level, 2u);
        EXPECT_EQ(face.first, 0u);
        ASSERT_EQ(Drawer.m_DeferredVertices.size(), 3u);
        const CClipVertex& v = Drawer.m_DeferredVertices[1];
        EXPECT_EQ(v.w, 0.25f);
        EXPECT_EQ(v.u0, c.uv0 ? 0.3f : 0.0f);
        EXPECT_EQ(v.u1, c.uv1 ? 1.3f : 0.0f);
        EXPECT_EQ(v.diffuse, c.diffuse ? 0x80445566u : 0xFFFFFFFFu);
        EXPECT_EQ(v.specular, c.specular ? 0x02000000u : 0u);
    }
}

TEST_F(CDeferredTest, FaceCursorsMovePastCulledFacesAndEveryGroupIsWalkedInOrder) {
    for (uint16_t i = 0; i < 9; ++i) SetVertex(i, float(i), float(i % 3), 4.0f + float(i));
    Diffuse.assign(9, 0);
    for (uint32_t i = 0; i < 9; ++i) Diffuse[i] = 0xFF000000 | i;
    Uv0.resize(9);
    for (uint32_t i = 0; i < 9; ++i) Uv0[i] = {float(i), 0.0f};
    SetFaces({0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 0, 2});
    // Written after SetFaces, which would reset the byte to the one derived from the vertex codes.
    Clip[1] = 0x47; // culled, whatever its other bits
    CRenderMaterial a, b;
    a.flags = b.flags = 0x2000000;
    // With groups of 1, 0 and 2 faces, face 0 takes &a, the empty group has the null, and faces 1
    // and 2 take &b.
    Drawer.m_MaterialList = {&a, nullptr, &b, nullptr};
    Drawer.DrawFaces(Camera, Mesh, 0x20001);
    // Culled face 1 leaves no vertices, so face 2 starts at queued vertex 3 with mesh vertex 6.
    ASSERT_EQ(Drawer.m_DeferredFaces.size(), 2u);
    EXPECT_EQ(Drawer.m_DeferredFaces[0].material, &a);
    EXPECT_EQ(Drawer.m_DeferredFaces[1].material, &b);
    // The third face reads its own indices, colours and coordinates.
    EXPECT_EQ(Drawer.m_DeferredVertices[3].diffuse, 0xFF000006u);
    EXPECT_EQ(Drawer.m_DeferredVertices[3].u0, 6.0f);
    // The coordinate pointers are left past the last face.
    EXPECT_EQ(Drawer.m_pStageUv[0], Uv0.data() + 9);
}

TEST_F(CDeferredTest, ACornerNearerThanNearBecomesTwoCrossingsBeforeTheOtherCorners) {
    SetVertex(0, 0.0f, 0.0f, 1.0f);
    SetVertex(1, 4.0f, 0.0f, 10.0f);
    SetVertex(2, 0.0f, 4.0f, 5.0f);
    Diffuse = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00};
    SetFaces({0, 1, 2}, {1});
    // QueueClippedFace is called here without the face loop, so the cursors it reads must be set
    // by hand.
    AimAt(0);
    CRenderMaterial glass;
    Drawer.QueueClippedFace(Camera, &glass, 0, 0x20000);
    ASSERT_EQ(Drawer.m_DeferredFaces.size(), 1u);
    const CDeferredFace& face = Drawer.m_DeferredFaces[0];
    // One corner goes and two crossings replace it: 3 - 1 + 2 = 4.
    ASSERT_EQ(face.count, 4);
    EXPECT_EQ(face.flags, 0x10u);
    EXPECT_EQ(face.attributes, 1u);
    const std::vector<CClipVertex>& v = Drawer.m_DeferredVertices;
    // Crossing on edge 2-0 (from corner 2, s = 3/4), on edge 0-1 (from corner 1, s = 8/9).
    EXPECT_EQ(v[0].w, 0.5f);
    EXPECT_EQ(v[1].w, 0.5f);
    EXPECT_EQ(v[2].w, Drawer.m_ScreenVertices[1].w);
    EXPECT_EQ(v[3].w, Drawer.m_ScreenVertices[2].w);
    EXPECT_FLOAT_EQ(v[0].x, Camera.m_CentreX);
    // At s = 3/4 from y = 4 towards y = 0 the crossing has y = 1, and at the near distance of 2
    // its 1/w is 0.5.
    EXPECT_FLOAT_EQ(v[0].y, Camera.m_CentreY + 0.5f * (1.0f * Camera.m_FocalY));
    EXPECT_NEAR(v[0].z, 0.0f, 1e-6f);
    // Red comes to 191.25 and green to 63.75, truncated to 0xBF and 0x3F.
    EXPECT_EQ(v[0].diffuse, 0xFFBF3F00u); // 3/4 of the way from green (inside) to red
    EXPECT_EQ(v[2].diffuse, 0xFF0000FFu);
    // The mean is over the four vertices after the cut, 1.3 / 4 = 0.325, and not over the three
    // original corners.
    EXPECT_EQ(face.depth, (0.5f + 0.5f + 0.1f + 0.2f) / 4.0f);
}

TEST_F(CDeferredTest, AFaceIsCutAtOnePlaneOnly) {
    // Two corners beyond far: three vertices from the far plane.
    SetVertex(0, 0.0f, 0.0f, 10.0f);
    SetVertex(1, 4.0f, 0.0f, 60.0f);
    SetVertex(2, 0.0f, 4.0f, 70.0f);
    SetFaces({0, 1, 2}, {1});
    AimAt(0);
    Drawer.QueueClippedFace(Camera, nullptr, 0, 0);
    ASSERT_EQ(Drawer.m_DeferredFaces.back().count, 3);
    EXPECT_EQ(Drawer.m_DeferredVertices[0].w, 1.0f / 50.0f); // crossing on edge 2-0
    EXPECT_EQ(Drawer.m_DeferredVertices[1].w, 0.1f);         // corner 0
    EXPECT_EQ(Drawer.m_DeferredVertices[2].w, 1.0f / 50.0f); // crossing on edge 0-1
    // Near and far (clip byte 0x30): cut at the near plane, the far corner stays.
    Drawer.ClearPass();
    SetVertex(0, 0.0f, 0.0f, 1.0f);
    SetVertex(1, 4.0f, 0.0f, 60.0f);
    SetVertex(2, 0.0f, 4.0f, 10.0f);
    // SetFaces must run again after the vertices move: it rebuilds the clip byte, here 0x10 | 0x20
    // | 0.
    SetFaces({0, 1, 2}, {1});
    AimAt(0);
    EXPECT_EQ(Clip[0], 0x30);
    Drawer.QueueClippedFace(Camera, nullptr, 0, 0);
    ASSERT_EQ(Drawer.m_DeferredFaces.back().count, 4);
    // Queued vertex 2 is corner 1 at z = 60, still beyond the far distance of 50.
    EXPECT_EQ(Drawer.m_DeferredVertices[2].w, 1.0f / 60.0f);
}

// Three flat faces over one another, each a colour; the last one drawn shows.
struct CFlushTest : CDrawerFixture {
    CMemoryImage Target;
    CRenderMaterial Red, Green, Blue;

    void SetUp() override {
        // The base connects the drawer to Rasterizer and Settings, which are configured below.
        CDrawerFixture::SetUp();
        ASSERT_TRUE(Target.Create(32, 32, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
        // Two bytes per R5G6B5 pixel; zero is the background that a skipped face leaves.
        std::memset(Target.m_pPixels, 0, 32 * 32 * 2);
        Rasterizer.SetTarget(&Target);
        Rasterizer.SetViewport(Target.Bounds());
        // With no depth test, the drawing order alone decides which face shows.
        Settings.depthTest = 0;
        Red.colour = {1, 0, 0, 1};
        Green.colour = {0, 1, 0, 1};
        Blue.colour = {0, 0, 1, 1};
    }
    // Queues a strip over the full height from x0 to x1. The depth is a 1/w, so the larger value
    // is the nearer face.
    void Queue(CRenderMaterial& material, float depth, float x0, float x1) {
        CDeferredFace face;
        face.material = &material;
        face.depth = depth;
        face.count = 4;
        // Taken before the vertices are pushed, so it is the index of this face's first one.
        face.first = uint32_t(Drawer.m_DeferredVertices.size());
        Drawer.m_DeferredFaces.push_back(face);
        for (auto [x, y] : {std::pair{x0, 0.0f}, {x1, 0.0f}, {x1, 32.0f}, {x0, 32.0f}}) {
            CClipVertex v;
            v.x = x;
            v.y = y;
            v.w = depth;
            Drawer.m_DeferredVertices.push_back(v);
        }
    }
    uint16_t Pixel(int x) { return *reinterpret_cast<uint16_t*>(Target.PixelAddress(x, 10)); }
};

// Green is farthest at 0.2 (w = 5). Red and blue tie at 0.5 (w = 2), so blue, queued later, covers
// red where they overlap, from x = 10 to 20.
TEST_F(CFlushTest, FacesAreDrawnFarToNearAndEqualDepthsKeepTheirQueueOrder) {
    Queue(Red, 0.5f, 0.0f, 20.0f);
    Queue(Green, 0.2f, 0.0f, 30.0f);
    Queue(Blue, 0.5f, 10.0f, 20.0f);
    Rasterizer.Begin();
    Drawer.FlushDeferred();
    Rasterizer.End();
    EXPECT_EQ(Pixel(5), 0xF800);  // green first, then red over it
    EXPECT_EQ(Pixel(15), 0x001F); // blue last
    EXPECT_EQ(Pixel(25), 0x07E0);
    ASSERT_EQ(Drawer.m_DeferredOrder.size(), 3u);
    // The order holds pointers into m_DeferredFaces, so they last only until that vector
    // reallocates or is cleared.
    EXPECT_EQ(Drawer.m_DeferredOrder[0], &Drawer.m_DeferredFaces[1]);
    EXPECT_EQ(Drawer.m_DeferredOrder[1], &Drawer.m_DeferredFaces[0]);
    EXPECT_EQ(Drawer.m_DeferredOrder[2], &Drawer.m_DeferredFaces[2]);
    // The flush leaves the queue as it is.
    EXPECT_EQ(Drawer.m_DeferredFaces.size(), 3u);
}

TEST_F(CFlushTest, AnEmptyQueueTouchesNothingAndFacesOfFewerThanThreeVerticesAreSkipped) {
    // A marker value: it survives only if the empty flush leaves the batch mode alone.
    Drawer.m_BatchMode = 0xDEAD;
    Drawer.FlushDeferred();
    EXPECT_EQ(Drawer.m_BatchMode, 0xDEADu);
    EXPECT_EQ(Drawer.m_DrawTime.total, 0.0);
    Queue(Red, 0.5f, 0.0f, 20.0f);
    // The four vertices stay queued, so the count alone causes the skip; with 4 this pixel would
    // be red.
    Drawer.m_DeferredFaces[0].count = 2;
    Rasterizer.Begin();
    Drawer.FlushDeferred();
    Rasterizer.End();
    EXPECT_EQ(Pixel(5), 0u);
}

} // namespace
