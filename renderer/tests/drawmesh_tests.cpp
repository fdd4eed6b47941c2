#include <gtest/gtest.h>

#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "raster/rasterizer.h"
#include "renderer/mesh_drawer.h"
#include "testing/pinned_cpu_word.h"
#include "testing/renderer_fakes.h"

namespace {

TEST(FaceLoopKey, TwelveKeysHaveTheirOwnLoopAndEveryOtherValueTakesKeyZero) {
    const struct {
        uint32_t flags, key;
    } cases[] = {
        {0x1, 0x1},         {0x3, 0x3},         {0x20000, 0x20000}, {0x20001, 0x20001},
        {0x20003, 0x20003}, {0x40000, 0x40000}, {0x40001, 0x40001}, {0x40003, 0x40003},
        {0x60000, 0x60000}, {0x60001, 0x60001}, {0x60003, 0x60003}, {0x6740001, 0x40001},
        {0x201, 0},         {0x401, 0},         {0x801, 0},         {0x2, 0},
        {0x20002, 0},       {0x60002, 0},       {0x100, 0x0},       {0x10, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FaceLoopKey(c.flags), c.key) << std::hex << c.flags;
}

// DrawMesh on a real pipeline with a translucent material: every drawn face is queued, and the
// queued faces' attribute code shows the key the render flags reached.
struct CDrawMeshTest : ::testing::Test {
    // The pipeline and the rasteriser take their routines from it: the same on every machine.
    CPinnedCpuWord CpuWord;
    CMeshDrawer Drawer{64, 64, 4};
    CRasterizer Rasterizer;
    CBatchSettings Settings;
    CFakeMaterialSource Materials;
    CRenderMaterial Glass;
    CMesh Cube;
    CCamera Camera;
    CFrame Place{RootFrame(), {0.0f, 0.0f, 5.0f}, CQuat::FromAxisAngle({0.3f, 1, 0}, 0.6f), 1.0f};
    CLight Lamp;

    void SetUp() override {
        Glass.flags = 0x2000000;
        Glass.lighting.diffuse = {1, 1, 1, 1};
        BuildRenderCube(Cube, 1.0f, {&Glass}, Materials);
        Drawer.m_pRasterizer = &Rasterizer;
        Drawer.m_pBatchSettings = &Settings;
        Drawer.m_pMaterials = &Materials;
        Camera.SetCentre(160, 120);
        Camera.SetViewport(CRect(0, 0, 319, 239));
        Camera.SetFov(1.3f, 320, 240, 4, 3);
        Lamp.m_Kind = CLight::kDirectional;
        Lamp.m_ColourB = {1, 1, 1, 1};
        // After any draw the pipeline's stage 1 copies the mesh's own coordinates as stage 0
        // does: the keys below carry both stages.
        Drawer.DrawMesh(Camera, Place, Cube, 0x6700000, 0);
    }
    uint32_t Attributes(uint32_t options) {
        Drawer.ClearPass();
        Drawer.DrawMesh(Camera, Place, Cube, options, 0);
        EXPECT_FALSE(Drawer.m_DeferredFaces.empty());
        return Drawer.m_DeferredFaces.empty() ? 0xFFFF : Drawer.m_DeferredFaces[0].attributes;
    }
};

TEST_F(CDrawMeshTest, LightingNeedsALampAndStoredColoursNeedTheOption) {
    ASSERT_NE(Cube.m_Flags & 0x20, 0);
    EXPECT_EQ(Attributes(0x6700000), 12u);  // no lamp: lighting off, no colours
    EXPECT_EQ(Attributes(0x16700000), 13u); // the pipeline's colour buffer
    Drawer.AddLight(&Lamp);
    EXPECT_EQ(Attributes(0x6700000), 13u); // lit: diffuse colours
    EXPECT_EQ(Attributes(0x6F00000), 15u); // and specular
    EXPECT_GT(Drawer.m_LightingTime.total, 0.0);
}

TEST_F(CDrawMeshTest, ParallelAndObliqueCamerasTakeTheKeyZeroLoop) {
    const struct {
        int32_t kind;
        uint32_t attributes;
    } cases[] = {{CCamera::kPerspective, 12},
                 {CCamera::kParallel, 0},
                 {CCamera::kEyePoint, 0},
                 {CCamera::kEyePointFixedFar, 12}};
    for (const auto& c : cases) {
        Camera.m_Kind = c.kind;
        Drawer.ClearPass();
        Drawer.DrawMesh(Camera, Place, Cube, 0x6700000, 0);
        for (const CDeferredFace& face : Drawer.m_DeferredFaces)
            EXPECT_EQ(face.attributes, c.attributes) << c.kind;
    }
}

TEST_F(CDrawMeshTest, FogAloneGivesSecondColoursOnlyOnMeshesWithColourPasses) {
    Drawer.m_FogMode = 2;
    EXPECT_EQ(Attributes(0x6700000), 14u);              // second colours and the coordinates
    EXPECT_EQ(uint32_t(Drawer.m_FogMode), 0x10000000u); // reset after the draw
    Cube.m_Flags &= ~0x20;
    Drawer.m_FogMode = 2;
    Drawer.AddLight(&Lamp);
    EXPECT_EQ(Attributes(0x16F00000), 12u); // no colour passes: lighting and fog ignored
}

TEST_F(CDrawMeshTest, ARejectedMeshQueuesNothingAndItsDrawStateIsResetAllTheSame) {
    CFrame behind(RootFrame(), {0.0f, 0.0f, -10.0f}, CQuat(), 1.0f);
    Drawer.m_FogMode = 2;
    Drawer.m_TexGenMode[0] = 2;
    Drawer.ClearPass();
    Drawer.DrawMesh(Camera, behind, Cube, 0x6700000, 3);
    EXPECT_TRUE(Drawer.m_DeferredFaces.empty());
    EXPECT_EQ(uint32_t(Drawer.m_FogMode), 0x10000000u);
    EXPECT_EQ(Drawer.m_TexGenMode[0], 0);
    EXPECT_EQ(Drawer.m_pDiffuseColours, nullptr);
}

} // namespace
