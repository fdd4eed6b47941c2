#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/depth_pyramid.h"
#include "engine3d/geom_pipeline.h"
#include "pipeline_fixture.h"
#include "testing/depth_pyramid_builder.h"

namespace {

// Every form gives the same answer.
int AllForms(const CDepthPyramid& p, float x0, float y0, float x1, float y1, float w) {
    const int portable = TestBoxPortable(p, x0, y0, x1, y1, w);
    EXPECT_EQ(TestBoxX87(p, x0, y0, x1, y1, w), portable);
    EXPECT_EQ(TestBoxSSE(p, x0, y0, x1, y1, w), portable);
    EXPECT_EQ(TestBox3DNow(p, x0, y0, x1, y1, w), portable);
    // The dispatcher, by each word's set: 3DNow! alone, with conditional moves, under SSE.
    for (uint32_t features : {0x80000000u, 0x80008000u, 0x82000000u, 0x8000u, 0u})
        EXPECT_EQ(TestBox(p, x0, y0, x1, y1, w, features), portable) << features;
    return portable;
}

TEST(DepthPyramid, SingleTexel) {
    CDepthPyramidBuilder t(8, 100);
    t.At(3, 2) = 4096; // D for w = 0.125
    const CDepthPyramid& p = t.Build();
    EXPECT_EQ(AllForms(p, 3.2f, 2.1f, 3.9f, 2.8f, 0.125f), 1);
    t.At(3, 2) = 4097;
    t.Build();
    EXPECT_EQ(AllForms(t.Pyramid(), 3.2f, 2.1f, 3.9f, 2.8f, 0.125f), 0);
}

TEST(DepthPyramid, CoarseAnswersAndRefinement) {
    CDepthPyramidBuilder t(8, 3000);
    const CDepthPyramid& p = t.Build();
    // One level-2 texel (0..3) whose largest value is below D: seen at once.
    EXPECT_EQ(AllForms(p, 0.5f, 0.5f, 3.5f, 3.5f, 0.125f), 1);
    // The scenery nearer everywhere: hidden.
    EXPECT_EQ(AllForms(p, 0.5f, 0.5f, 3.5f, 3.5f, 0.05f), 0);
    // The start texel straddles D, but the level-1 texels inside the rectangle are all nearer.
    CDepthPyramidBuilder s(8, 5000);
    s.At(0, 0) = 10; // a far texel outside the rectangle's level-1 texels
    s.Build();
    EXPECT_EQ(AllForms(s.Pyramid(), 2.0f, 2.0f, 3.5f, 3.5f, 0.125f), 0);
    // A refinement that reaches level 0 answers visible.
    CDepthPyramidBuilder r(8, 5000);
    r.At(2, 2) = 10;
    r.Build();
    EXPECT_EQ(AllForms(r.Pyramid(), 2.0f, 2.0f, 3.5f, 3.5f, 0.125f), 1);
}

TEST(DepthPyramid, ClampsAndOffTheFace) {
    CDepthPyramidBuilder t(8, 5000);
    t.At(0, 0) = 10;
    t.At(7, 7) = 10;
    const CDepthPyramid& p = t.Build();
    EXPECT_EQ(AllForms(p, -5, -5, 0.5f, 0.5f, 0.125f), 1); // clamped to texel (0, 0)
    EXPECT_EQ(AllForms(p, 7.2f, 7.2f, 50, 50, 0.125f), 1); // clamped to texel (7, 7)
    EXPECT_EQ(AllForms(p, -9, -9, -1, -1, 1.0f), 0);       // wholly off the face
    EXPECT_EQ(AllForms(p, 9, 1, 12, 3, 1.0f), 0);
    // A depth beyond 16 bits saturates: nearer than everything.
    EXPECT_EQ(AllForms(p, 1, 1, 6, 6, 100.0f), 1);
}

TEST(DepthPyramid, MeshOcclusionInTheStage) {
    CCamera camera;
    ScreenView(camera);
    CMesh cube;
    CDbBuilder b;
    BuildMesh(cube, b.AddCube("cube", "m", 2.0f), 0x13);
    // Scenery at depth 1/5 everywhere; the cube lies 20 units away: hidden.
    CDepthPyramidBuilder t(512, uint16_t(32768 / 5));
    const CDepthPyramid& p = t.Build();
    for (uint32_t features : {0u, 0x8000u, 0x80000000u, 0x2000000u}) {
        SCOPED_TRACE(features);
        CGeomPipeline pipeline(64, 64, 0);
        pipeline.SetCpuFeatures(features);
        pipeline.m_pDepthPyramid = &p;
        CFrame far(RootFrame(), {0, 0, 20}, {}, 1.0f);
        uint32_t flags = GeomPass::Transform | GeomPass::Occlusion;
        pipeline.ProcessMesh(camera, far, cube, flags);
        EXPECT_EQ(pipeline.m_ClipIntersection, 63u);
        // In front of the scenery: drawn.
        CFrame near(RootFrame(), {0, 0, 3}, {}, 1.0f);
        flags = GeomPass::Transform | GeomPass::Occlusion;
        pipeline.ProcessMesh(camera, near, cube, flags);
        EXPECT_EQ(pipeline.m_ClipIntersection & 0x3F, 0u);
        // A box with a corner behind the near plane is never hidden by the panorama.
        CFrame straddling(RootFrame(), {0, 0, 1.5f}, {}, 1.0f);
        flags = GeomPass::Transform | GeomPass::Occlusion;
        pipeline.ProcessMesh(camera, straddling, cube, flags);
        EXPECT_NE(pipeline.m_ClipIntersection, 63u);
    }
    // A corner exactly at the near plane, scenery nearer than the whole box: the reference and
    // the 3DNow! and SSE sets leave the box to the clip codes, the x87 set (strict test) hides it.
    CDepthPyramidBuilder close(512, uint16_t(32768 / 1.5));
    const CDepthPyramid& nearer = close.Build();
    camera.SetNear(2.0f);
    CFrame touching(RootFrame(), {0, 0, 3}, {}, 1.0f); // the near face at z = 2
    for (const auto& [features, hidden] :
         {std::pair{0u, false}, {0x8000u, true}, {0x80000000u, false}, {0x2000000u, false}}) {
        SCOPED_TRACE(features);
        CGeomPipeline pipeline(64, 64, 0);
        pipeline.SetCpuFeatures(features);
        pipeline.m_pDepthPyramid = &nearer;
        uint32_t flags = GeomPass::Transform | GeomPass::Occlusion;
        pipeline.ProcessMesh(camera, touching, cube, flags);
        EXPECT_EQ(pipeline.m_ClipIntersection == 63u, hidden);
    }
}

} // namespace
