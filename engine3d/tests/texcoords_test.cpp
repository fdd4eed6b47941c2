/*
 * Checks the texture coordinates and fog colours that CGeomPipeline works out for a mesh. Each
 * test builds a small mesh, sets modes straight on the pipeline's fields, then calls
 * GenerateTexCoords or ComputeVertexFog. A call answers twice: with bits in its result and through
 * pointers to the arrays it filled. The state stays on the pipeline between calls, so the later
 * steps of a test build on the earlier ones.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/geom_pipeline.h"
#include "engine3d/light.h"
#include "pipeline_fixture.h"

namespace {

void ExpectUv(const CDbUv& actual, float u, float v, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.u, u, tolerance);
    EXPECT_NEAR(actual.v, v, tolerance);
}

TEST(TexCoords, EnvironmentMapOfRigidNormals) {
    CCamera camera;
    ScreenView(camera);
    CMesh mesh;
    BuildFacingSquare(mesh); // normals (0, 0, -1)
    CGeomPipeline pipeline(64, 64, 0);
    pipeline.m_TexGenMode[0] = 1;
    CFrame frame(RootFrame(), {0, 0, 10}, {}, 1.0f);
    // Bit n of the result stands for stage n, so 1 means stage 0 alone. The camera-space normal
    // gives u = 0.5 + 0.5 * x, which puts (0, 0, -1) at the centre.
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, frame, mesh, GeomPass::Transform), 1u);
    ExpectUv(pipeline.m_pStageUv[0][0], 0.5f, 0.5f);
    // Turned so that the normal points along +x in camera space.
    frame.SetOrientation(RootFrame(),
                         CQuat::FromAxisAngle({0, 1, 0}, -std::numbers::pi_v<float> / 2));
    pipeline.GenerateTexCoords(camera, frame, mesh, GeomPass::Transform);
    // The normal's x is now 1, so u = 0.5 + 0.5 = 1; its y is still 0.
    ExpectUv(pipeline.m_pStageUv[0][5], 1.0f, 0.5f);
    EXPECT_EQ(pipeline.m_pStageUv[1], nullptr);
}

// A corner naming a normal past the mesh's own maps through the missing normal (0, 0, 1): the
// centre of the environment map, as a normal facing the viewer does.
TEST(TexCoords, EnvironmentMapOfACornerNamingNoNormal) {
    CCamera camera;
    ScreenView(camera);
    CMesh mesh;
    BuildFacingSquare(mesh);
    // One index has all sixteen bits set and the others are merely too large: both kinds must take
    // the fallback, so a test for a single marker value would not do.
    for (size_t c = 0; c < 3; ++c) mesh.m_CornerNormals[c] = c == 0 ? 0xFFFF : 700;
    CGeomPipeline pipeline(64, 64, 0);
    pipeline.m_TexGenMode[0] = 1;
    CFrame frame(RootFrame(), {0, 0, 10}, {}, 1.0f);
    uint32_t flags = GeomPass::Deformable | GeomPass::Transform;
    pipeline.ProcessMesh(camera, frame, mesh, flags);
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, frame, mesh, flags), 1u);
    for (size_t c = 0; c < 3; ++c) ExpectUv(pipeline.m_pStageUv[0][c], 0.5f, 0.5f);
}

TEST(TexCoords, ScaledSourceAndOwnCoordinates) {
    CCamera camera;
    CMesh mesh;
    BuildFacingSquare(mesh);
    CGeomPipeline pipeline(64, 64, 0);
    CFrame frame;
    std::vector<CDbUv> source(12, CDbUv{0.25f, 0.25f});
    pipeline.m_TexGenMode[0] = 2;
    pipeline.m_pTexSource[0] = source.data();
    pipeline.m_UvScale[0] = {2, 2};
    pipeline.m_UvOffset[0] = {0.5f, 0};
    pipeline.m_TexGenMode[1] = 0;
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, frame, mesh, 0), 3u);
    // 0.25 * 2 + 0.5 = 1 and 0.25 * 2 + 0 = 0.5: the scale comes before the offset.
    ExpectUv(pipeline.m_pStageUv[0][7], 1.0f, 0.5f);
    // Mode 0 hands out the mesh's own array, not a copy, so the pointer lives no longer than that
    // array.
    EXPECT_EQ(pipeline.m_pStageUv[1], mesh.m_TexCoords.data());
    // Culled faces keep their old entries.
    pipeline.m_FaceFlags[1] = 0x40;
    // Assigning the same count keeps the vector's storage, so m_pTexSource stays valid. Corner 3
    // belongs to the culled face 1; corner 0 belongs to face 0 and takes the new 0 * 2 + 0.5.
    source.assign(12, CDbUv{0, 0});
    pipeline.GenerateTexCoords(camera, frame, mesh, 0);
    ExpectUv(pipeline.m_pStageUv[0][3], 1.0f, 0.5f);
    ExpectUv(pipeline.m_pStageUv[0][0], 0.5f, 0.0f);
    // Modes without coordinates.
    pipeline.ResetDrawState();
    pipeline.m_TexGenMode[0] = 5;
    pipeline.m_TexGenMode[1] = 0x10000000;
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, frame, mesh, 0), 0u);
}

TEST(TexCoords, LightProjector) {
    CCamera camera;
    CMesh mesh;
    // One face in the plane z = 0 facing -z, its first edge along +y.
    BuildTestMesh(mesh, {{0, 0, 0}, {0, 8, 0}, {8, 0, 0}}, {0, 1, 2});
    CGeomPipeline pipeline(64, 64, 1);
    CFrame frame(RootFrame(), {0, 0, 10}, {}, 1.0f);
    pipeline.m_TexGenMode[0] = 8;
    // Here the scale acts as a reach of 10 units: a light 6 units off the face covers a disc of
    // radius sqrt(10 * 10 - 6 * 6) = 8, and at 10 units the disc shrinks to nothing.
    pipeline.m_UvScale[0] = {10, 10};
    pipeline.m_UvOffset[0] = {0.25f, 0.75f};
    pipeline.m_ClipIntersection = 0;
    // No light: the mesh is dropped.
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, frame, mesh, 0), 0u);
    EXPECT_EQ(pipeline.m_ClipIntersection, 63u);
    CLight light;
    light.m_Frame.SetPosition(RootFrame(), {0, 0, 4}); // 6 units in front of the face
    pipeline.AddLight(&light);
    // Cleared because the 63 of the call before would otherwise still stand and spoil the check
    // for 0.
    pipeline.m_ClipIntersection = 0;
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, frame, mesh, 0), 1u);
    EXPECT_EQ(pipeline.m_ClipIntersection, 0u);
    // The disc has radius 8: the foot point maps to the offset, 8 units along e1 to +0.5.
    ExpectUv(pipeline.m_pStageUv[0][0], 0.25f, 0.75f, 1e-3f);
    // u = 0.25 + 8 / (2 * 8) = 0.75.
    ExpectUv(pipeline.m_pStageUv[0][1], 0.75f, 0.75f, 1e-3f);
    // 10 units away: the face is not drawn.
    light.m_Frame.SetPosition(RootFrame(), {0, 0, 0});
    pipeline.GenerateTexCoords(camera, frame, mesh, 0);
    EXPECT_EQ(pipeline.m_FaceFlags[0], 0x40);
    // Out of reach of the mesh's bounding sphere: the mesh is dropped.
    light.m_Frame.SetPosition(RootFrame(), {0, 0, -100});
    pipeline.GenerateTexCoords(camera, frame, mesh, 0);
    EXPECT_EQ(pipeline.m_ClipIntersection, 63u);
}

TEST(TexCoords, PlanarProjection) {
    CCamera camera;
    CMesh mesh;
    BuildTestMesh(mesh, {{100, 50, 0}, {101, 50, 0}, {100, 51, 0}}, {0, 1, 2}); // normal +z
    CGeomPipeline pipeline(64, 64, 0);
    CFrame frame;
    pipeline.m_TexGenMode[1] = 16;
    // Stage 0 keeps its starting mode and still counts, hence both bits.
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, frame, mesh, 0), 3u);
    // The position divided by -250: 100 gives -0.4 and 50 gives -0.2.
    ExpectUv(pipeline.m_pStageUv[1][0], -0.4f, -0.2f);
}

TEST(Fog, LinearAndFull) {
    CCamera camera;
    CMesh mesh;
    BuildTestMesh(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    CGeomPipeline pipeline(64, 64, 0);
    CFrame frame;
    pipeline.m_FogMode = 1;
    pipeline.m_FogStart = 0.1f;
    // The limits are in w, which falls with distance, so the start is the larger number.
    pipeline.m_FogEnd = 0.01f;
    pipeline.m_FogScale = 255.0f / 0.09f;
    const float w[3] = {0.2f, 0.05f, 0.005f};
    for (uint16_t r = 0; r < 3; ++r) {
        // Render vertices may come in another order than positions, so inputs and results both go
        // through this table.
        const uint16_t v = mesh.m_RenderVertexPositions[r];
        pipeline.m_ScreenVertices[v].w = w[v];
        pipeline.m_VertexCodes[v] = 0x80;
    }
    EXPECT_EQ(pipeline.ComputeVertexFog(camera, frame, mesh, 0), GeomPass::SecondColours);
    EXPECT_EQ(pipeline.m_pSecondColours, pipeline.m_SecondArray.data());
    uint32_t alpha[3];
    for (uint16_t r = 0; r < 3; ++r)
        alpha[mesh.m_RenderVertexPositions[r]] = pipeline.m_SecondArray[r];
    EXPECT_EQ(alpha[0], 255u << 24);
    // (0.05 - 0.01) * 255 / 0.09 is 113.3; the expected 114 is 255 less the truncated 141.7.
    EXPECT_EQ(alpha[1], 114u << 24);
    EXPECT_EQ(alpha[2], 0u);
    // Nearer than near: 255; beyond far: 0.
    pipeline.m_VertexCodes[1] = 0x90;
    // The codes outrank w: vertex 0 had 255 from its w of 0.2 and now gets 0.
    pipeline.m_VertexCodes[0] = 0xA0;
    pipeline.ComputeVertexFog(camera, frame, mesh, 0);
    for (uint16_t r = 0; r < 3; ++r)
        alpha[mesh.m_RenderVertexPositions[r]] = pipeline.m_SecondArray[r];
    EXPECT_EQ(alpha[1], 255u << 24);
    EXPECT_EQ(alpha[0], 0u);
    pipeline.m_FogMode = 2;
    pipeline.ComputeVertexFog(camera, frame, mesh, 0);
    // Mode 2 sets all four bytes, where mode 1 wrote the alpha alone.
    EXPECT_EQ(pipeline.m_SecondArray[2], 0xFFFFFFFFu);
    pipeline.ResetDrawState();
    EXPECT_EQ(pipeline.ComputeVertexFog(camera, frame, mesh, 0), 0u);
    EXPECT_EQ(pipeline.m_pSecondColours, nullptr);
    EXPECT_EQ(pipeline.GetModeFlag(camera, frame, mesh, 0), 0u);
    pipeline.m_ColourMode = 1;
    EXPECT_EQ(pipeline.GetModeFlag(camera, frame, mesh, 0), GeomPass::DiffuseColours);
}

} // namespace
