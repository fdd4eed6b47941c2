#include "drawer_fixture.h"

#include <bit>

namespace {

using CClipTest = CDrawerFixture;

// The record of the crossing of plane z = P on the edge from camera point a to b, measured from a.
CRasterVertex Crossing(const CCamera& camera, const CVector4f& a, const CVector4f& b, float plane) {
    const float s = (plane - a.z) / (b.z - a.z);
    const float inv = 1.0f / plane;
    return {camera.m_CentreX + camera.m_FocalX * (a.x + s * (b.x - a.x)) * inv,
            camera.m_CentreY + camera.m_FocalY * (a.y + s * (b.y - a.y)) * inv,
            inv,
            0,
            0,
            0,
            0,
            0,
            0};
}

struct CClipCase {
    const char* name;
    float z[3];
    std::vector<CExpectedClipVertex> records;
};

TEST_F(CClipTest, EachMixOfNearFarAndInsideCornersGivesItsRecordsInOrder) {
    const CClipCase cases[] = {
        {"corner 0 near",
         {1.0f, 10.0f, 12.0f},
         {{'n', 2, 0}, {'n', 0, 1}, {'c', 1, 1}, {'c', 2, 2}}},
        {"0 near, 1 far, 2 inside",
         {1.0f, 80.0f, 12.0f},
         {{'n', 2, 0}, {'n', 0, 1}, {'f', 0, 1}, {'f', 1, 2}, {'c', 2, 2}}},
        {"0 and 1 near, 2 inside", {1.0f, 1.5f, 12.0f}, {{'n', 2, 0}, {'n', 1, 2}, {'c', 2, 2}}},
        {"0 and 1 near, 2 far",
         {1.0f, 1.5f, 90.0f},
         {{'f', 2, 0}, {'n', 2, 0}, {'n', 1, 2}, {'f', 1, 2}}},
        {"corner 2 far",
         {10.0f, 12.0f, 70.0f},
         {{'f', 2, 0}, {'c', 0, 0}, {'c', 1, 1}, {'f', 1, 2}}},
    };
    for (const CClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetVertex(0, -3.0f, -2.0f, c.z[0]);
        SetVertex(1, 5.0f, -1.0f, c.z[1]);
        SetVertex(2, 1.0f, 6.0f, c.z[2]);
        SetFaces({0, 1, 2}, {1});
        AimAt(0);
        InstallCapture();
        Drawer.ClipFace(Camera, 0);
        ASSERT_EQ(CapturedPolygons().size(), 1u);
        const std::vector<CRasterVertex>& got = CapturedPolygons()[0];
        ASSERT_EQ(got.size(), c.records.size());
        for (size_t r = 0; r < got.size(); ++r) {
            const CExpectedClipVertex& e = c.records[r];
            CRasterVertex want;
            if (e.kind == 'c') {
                const CVector4f& s = Drawer.m_ScreenVertices[size_t(e.from)];
                want = {s.x, s.y, s.w, 0, 0, 0, 0, 0, 0};
            } else {
                want = Crossing(Camera, Drawer.m_CameraVertices[size_t(e.from)],
                                Drawer.m_CameraVertices[size_t(e.to)],
                                e.kind == 'n' ? Camera.m_Near : Camera.m_Far);
                EXPECT_EQ(got[r].Q, e.kind == 'n' ? 1.0f / Camera.m_Near : 1.0f / Camera.m_Far);
            }
            EXPECT_EQ(got[r].X, want.X) << r;
            EXPECT_EQ(got[r].Y, want.Y) << r;
            EXPECT_EQ(got[r].Q, want.Q) << r;
        }
    }
}

TEST_F(CClipTest, CrossingsCarryCoordinatesAndColoursLinearlyInCameraSpace) {
    // Edge 2 -> 0 runs from z 1 (near side) to z 5: the near plane 2 lies at s = 0.25.
    SetVertex(0, 0.0f, 0.0f, 5.0f);
    SetVertex(1, 2.0f, 0.0f, 5.0f);
    SetVertex(2, 0.0f, 2.0f, 1.0f);
    Uv0 = {{1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    Diffuse = {0xFFFF0000, 0xFF00FF00, 0xFF000000};
    SetFaces({0, 1, 2}, {1});
    AimAt(0);
    InstallCapture();
    Drawer.ClipFace(Camera, 0x60003);
    ASSERT_EQ(CapturedPolygons().size(), 1u);
    const std::vector<CRasterVertex>& got = CapturedPolygons()[0];
    ASSERT_EQ(got.size(), 4u); // crossing 2->0, corner 0, corner 1, crossing 1->2
    EXPECT_FLOAT_EQ(got[0].U, 0.25f);
    EXPECT_FLOAT_EQ(got[0].V, 0.25f);
    EXPECT_FLOAT_EQ(got[0].R, 0.25f);
    EXPECT_EQ(got[1].U, 1.0f);
    EXPECT_EQ(got[1].R, 1.0f);
    EXPECT_EQ(got[2].G, 1.0f);
    EXPECT_FLOAT_EQ(got[3].G, 0.25f); // s = 0.75 from corner 1 (green) to corner 2 (black)
    // The second stage and the second colour have no place in a raster record: key 0x60003
    // gives the records of key 0x20001, and key 0x40003 those of key 1.
    const std::vector<CRasterVertex> full = got;
    for (uint32_t key : {0x20001u, 0x40003u}) {
        AimAt(0);
        InstallCapture();
        Drawer.ClipFace(Camera, key);
        ASSERT_EQ(CapturedPolygons().size(), 1u);
        for (size_t r = 0; r < full.size(); ++r) {
            EXPECT_EQ(CapturedPolygons()[0][r].U, full[r].U);
            EXPECT_EQ(CapturedPolygons()[0][r].X, full[r].X);
        }
    }
}

TEST_F(CClipTest, ACornerExactlyOnTheNearPlaneIsInsideAndRepeatedByItsCrossing) {
    SetVertex(0, 0.0f, 0.0f, 1.0f);
    SetVertex(1, 2.0f, 0.0f, 2.0f); // on the near plane: not flagged
    SetVertex(2, 0.0f, 2.0f, 2.0f);
    SetFaces({0, 1, 2}, {1});
    AimAt(0);
    InstallCapture();
    Drawer.ClipFace(Camera, 0);
    ASSERT_EQ(CapturedPolygons().size(), 1u);
    const std::vector<CRasterVertex>& got = CapturedPolygons()[0];
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].X, got[2].X); // the crossing on edge 0->1 lands on corner 1
    for (const CRasterVertex& v : got) EXPECT_TRUE(std::isfinite(v.X) && std::isfinite(v.Y));
}

TEST_F(CClipTest, DrawMeshShapeCutsAtBothPlanesAndWritesOnlyPositions) {
    // One corner nearer than n, two beyond f: two crossings on each edge leaving the near corner.
    SetVertex(0, 0.0f, 0.0f, 1.0f);
    SetVertex(1, 3.0f, 0.0f, 70.0f);
    SetVertex(2, 0.0f, 3.0f, 90.0f);
    SetFaces({0, 1, 2, 0, 1, 2}, {2});
    Clip[1] = 0x40; // culled
    InstallCapture();
    DrawMeshShape(Drawer, Rasterizer, Camera, Mesh, 0);
    ASSERT_EQ(CapturedPolygons().size(), 1u);
    const std::vector<CRasterVertex>& got = CapturedPolygons()[0];
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].Q, 1.0f / Camera.m_Far); // edge 2->0: far, then near
    EXPECT_EQ(got[1].Q, 1.0f / Camera.m_Near);
    EXPECT_EQ(got[2].Q, 1.0f / Camera.m_Near); // edge 0->1: near, then far
    EXPECT_EQ(got[3].Q, 1.0f / Camera.m_Far);
    // Another projection bit draws nothing.
    InstallCapture();
    DrawMeshShape(Drawer, Rasterizer, Camera, Mesh, 0x600);
    EXPECT_TRUE(CapturedPolygons().empty());
}

} // namespace
