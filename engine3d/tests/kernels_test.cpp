#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "engine3d/geom_pipeline.h"
#include "pipeline_fixture.h"

namespace {

struct CRun {
    CGeomPipeline pipeline{64, 256, 0};
    uint32_t flags = 0;
    const uint8_t* faces = nullptr;
};

CRun& Process(CRun& run, uint32_t features, CCamera& camera, CFrame& frame, const CMesh& mesh,
              uint32_t flags) {
    run.pipeline.SetCpuFeatures(features);
    run.flags = flags;
    run.faces = run.pipeline.ProcessMesh(camera, frame, mesh, run.flags);
    return run;
}

void Compare(const CRun& ref, const CRun& set, const CMesh& mesh) {
    const CGeomPipeline &a = ref.pipeline, &b = set.pipeline;
    EXPECT_EQ(a.m_ClipIntersection & 0x3F, b.m_ClipIntersection & 0x3F);
    if (a.m_ClipIntersection & 0x3F) return;
    EXPECT_EQ(a.m_ClipUnion, b.m_ClipUnion);
    for (uint32_t f = 0; f < mesh.m_FaceCount; ++f)
        EXPECT_EQ(ref.faces[f] & 0x7F, set.faces[f] & 0x7F) << f;
    for (uint32_t i = 0; i < mesh.m_VertexCount; ++i) {
        EXPECT_EQ(a.m_VertexCodes[i], b.m_VertexCodes[i]) << i;
        if ((a.m_VertexCodes[i] & 0x90) != 0x80) continue;
        const CVector4f &s = a.m_ScreenVertices[i], &t = b.m_ScreenVertices[i];
        EXPECT_NEAR(t.x, s.x, 1e-5f * std::fabs(s.x)) << i;
        EXPECT_NEAR(t.y, s.y, 1e-5f * std::fabs(s.y)) << i;
        EXPECT_NEAR(t.z, s.z, 1e-5f * std::fabs(s.z)) << i;
        EXPECT_NEAR(t.w, s.w, 1e-5f * std::fabs(s.w)) << i;
        if (ref.flags & GeomPass::Unclipped) continue; // the fused path writes no camera space
        const CVector4f &c = a.m_CameraVertices[i], &d = b.m_CameraVertices[i];
        EXPECT_EQ(c.x, d.x);
        EXPECT_EQ(c.y, d.y);
        EXPECT_EQ(c.z, d.z);
    }
}

// Each set against the reference: inside, clipped by the left and near planes, deformable.
TEST(Kernels, SetsAgreeWithTheReference) {
    CCamera camera;
    ScreenView(camera);
    CMesh grid;
    BuildWavyGrid(grid, 1.0f);
    struct CCase {
        const char* what;
        CVector3 position;
        uint32_t flags;
    };
    const CCase cases[] = {
        {"inside", {0.3f, 0.2f, 30}, GeomPass::Transform},
        {"clipped left", {-14, 0.1f, 20}, GeomPass::Transform},
        {"through the near plane", {0.5f, 0.5f, 0.9f}, GeomPass::Transform},
        {"rejected", {0, 0, -40}, GeomPass::Transform},
        {"deformable inside", {0.3f, 0.2f, 30}, GeomPass::Transform | GeomPass::Deformable},
        {"deformable clipped", {-14, 0.1f, 20}, GeomPass::Transform | GeomPass::Deformable},
    };
    for (const CCase& c : cases) {
        for (uint32_t features : {kX87, kSse}) {
            SCOPED_TRACE(std::string(c.what) + (features == kSse ? " SSE" : " x87"));
            CFrame frame(RootFrame(), c.position, CQuat::FromAxisAngle({0, 1, 0}, 0.1f), 1.0f);
            CRun ref, set;
            Process(ref, 0, camera, frame, grid, c.flags);
            Process(set, features, camera, frame, grid, c.flags);
            Compare(ref, set, grid);
            if (c.flags & GeomPass::Deformable) {
                // Every face of the grid is kept or wholly outside: the normals agree.
                CRun& r = ref;
                CRun& s = set;
                r.pipeline.RebuildVertexNormals(grid);
                s.pipeline.RebuildVertexNormals(grid);
                for (uint32_t n = 0; n < grid.m_NormalCount; ++n) {
                    EXPECT_EQ(r.pipeline.m_NormalSums[n].x, s.pipeline.m_NormalSums[n].x);
                    EXPECT_EQ(r.pipeline.m_NormalSums[n].z, s.pipeline.m_NormalSums[n].z);
                }
            }
        }
    }
}

TEST(Kernels, FusedPathMarksTheStagesDone) {
    CCamera camera;
    ScreenView(camera);
    CMesh grid;
    BuildWavyGrid(grid, 1.0f);
    CFrame frame(RootFrame(), {0, 0, 30}, {}, 1.0f);
    for (uint32_t features : {kX87, k3DNow, kSse}) {
        CRun set;
        Process(set, features, camera, frame, grid, GeomPass::Transform);
        EXPECT_EQ(set.flags & 0x7000u, 0x7000u) << features;
    }
    CRun ref;
    EXPECT_EQ(Process(ref, 0, camera, frame, grid, GeomPass::Transform).flags & 0x3000u, 0u);
    // SSE before 3DNow!, 3DNow! before conditional moves.
    CGeomPipeline pipeline(16, 16, 0);
    pipeline.SetCpuFeatures(0x80008000u);
    EXPECT_EQ(pipeline.ChooseKernels(), EGeomKernels::ThreeDNow);
    pipeline.SetCpuFeatures(0x82000000u);
    EXPECT_EQ(pipeline.ChooseKernels(), EGeomKernels::SSE);
    pipeline.SetCpuFeatures(0x80000000u);
    EXPECT_EQ(pipeline.ChooseKernels(), EGeomKernels::ThreeDNow);
}

// The listed differences, each on its own.
TEST(Kernels, EdgeOnFacesAndEqualityCases) {
    CCamera camera;
    ScreenView(camera);
    CFrame frame;
    // A face whose plane passes exactly through the eye (y = 0), inside the view box-wise.
    CMesh edgeOn;
    BuildTestMesh(edgeOn, {{-1, 0, 10}, {1, 0, 12}, {1, 0, 10}}, {0, 1, 2});
    EXPECT_EQ(
        Process(*std::make_unique<CRun>(), 0, camera, frame, edgeOn, GeomPass::Transform).faces[0],
        0x40);
    EXPECT_EQ(Process(*std::make_unique<CRun>(), kX87, camera, frame, edgeOn, GeomPass::Transform)
                  .faces[0],
              0x00);
    EXPECT_EQ(Process(*std::make_unique<CRun>(), kSse, camera, frame, edgeOn, GeomPass::Transform)
                  .faces[0],
              0x40);
    EXPECT_EQ(Process(*std::make_unique<CRun>(), k3DNow, camera, frame, edgeOn, GeomPass::Transform)
                  .faces[0],
              0x00);
    // A vertex exactly at the far distance: outside on the SSE deformable and 3DNow! sets only.
    camera.SetFar(100);
    CMesh far;
    BuildTestMesh(far, {{0, 0, 100}, {0, 1, 50}, {1, 0, 50}}, {0, 1, 2});
    const uint32_t deformable = GeomPass::Transform | GeomPass::Deformable;
    EXPECT_EQ(Process(*std::make_unique<CRun>(), 0, camera, frame, far, deformable)
                      .pipeline.m_VertexCodes[0] &
                  0x20,
              0);
    EXPECT_EQ(Process(*std::make_unique<CRun>(), kX87, camera, frame, far, deformable)
                      .pipeline.m_VertexCodes[0] &
                  0x20,
              0);
    EXPECT_EQ(Process(*std::make_unique<CRun>(), kSse, camera, frame, far, deformable)
                      .pipeline.m_VertexCodes[0] &
                  0x20,
              0x20);
    EXPECT_EQ(Process(*std::make_unique<CRun>(), k3DNow, camera, frame, far, deformable)
                      .pipeline.m_VertexCodes[0] &
                  0x20,
              0x20);
    // A deformed face collapsed to a line: the x87 set draws it, the others cull it.
    CMesh line;
    BuildTestMesh(line, {{0, 0, 10}, {1, 1, 10}, {2, 2, 10}}, {0, 1, 2});
    EXPECT_EQ(Process(*std::make_unique<CRun>(), 0, camera, frame, line, deformable).faces[0],
              0x40);
    EXPECT_NE(Process(*std::make_unique<CRun>(), kX87, camera, frame, line, deformable).faces[0],
              0x40);
    EXPECT_EQ(Process(*std::make_unique<CRun>(), kSse, camera, frame, line, deformable).faces[0],
              0x40);
    EXPECT_EQ(Process(*std::make_unique<CRun>(), k3DNow, camera, frame, line, deformable).faces[0],
              0x40);
}

TEST(Kernels, SseCoverage) {
    CCamera camera;
    ScreenView(camera);
    CFrame frame;
    // Five faces (one kept): eight flag bytes written, the three past the mesh 0x40.
    CMesh five;
    BuildTestMesh(five,
                  {{-1, -1, 10}, {-1, 1, 10}, {1, 1, 10}, {-1, -1, 10}, {1, 1, 10}, {-1, 1, 10}},
                  {0, 1, 2, 3, 4, 5, 3, 4, 5, 3, 4, 5, 3, 4, 5});
    CRun run;
    run.pipeline.SetCpuFeatures(kSse);
    std::memset(run.pipeline.m_FaceFlags.data(), 0x11, 8);
    run.flags = GeomPass::Transform;
    run.pipeline.ProcessMesh(camera, frame, five, run.flags);
    for (int f = 5; f < 8; ++f) EXPECT_EQ(run.pipeline.m_FaceFlags[f], 0x40) << f;
    EXPECT_EQ(run.pipeline.m_FaceFlags[0], 0x00);
    // Six vertices of which only vertex 5 is used, clipped: group 1 is converted, records 0 to 3
    // are left alone.
    CMesh six;
    // The face (4, 5, 4) uses vertices 4 (behind the eye) and 5 only.
    BuildTestMesh(
        six, {{-1, -1, 10}, {-1, -1, 10}, {-1, -1, 10}, {0, 5, 10}, {-1, 1, -0.5f}, {1, 1, 10}},
        {4, 5, 4});
    CRun clipped;
    clipped.pipeline.SetCpuFeatures(kSse);
    for (int i = 0; i < 4; ++i) clipped.pipeline.m_ScreenVertices[i] = {7, 7, 7, 7};
    clipped.flags = GeomPass::Transform;
    clipped.pipeline.ProcessMesh(camera, frame, six, clipped.flags);
    ASSERT_EQ(clipped.pipeline.m_VertexCodes[5] & 0x90, 0x80);
    EXPECT_EQ(clipped.pipeline.m_ScreenVertices[0].x, 7.0f);
    EXPECT_NEAR(clipped.pipeline.m_ScreenVertices[5].w, 0.1f, 1e-7f);
    EXPECT_NEAR(clipped.pipeline.m_CameraVertices[5].z, 10.0f, 1e-6f);
}

TEST(Kernels, SilhouetteNormalsOnTheSets) {
    // Face 0 kept, face 1 culled but sharing vertex 0's normal number through a used vertex.
    CCamera camera;
    ScreenView(camera);
    CFrame frame;
    CMesh mesh;
    BuildTestMesh(mesh, {{0, 0, 10}, {0, 1, 10}, {1, 0, 10}, {-1, 0, 11}}, {0, 1, 2, 0, 1, 3});
    const uint32_t deformable = GeomPass::Transform | GeomPass::Deformable;
    CRun ref;
    Process(ref, 0, camera, frame, mesh, deformable);
    ASSERT_EQ(ref.faces[0], 0);
    ASSERT_EQ(ref.faces[1], 0x40);
    ref.pipeline.RebuildVertexNormals(mesh);
    // Vertex 3 is used only by the culled face: the reference leaves its normal unmarked, the
    // sets mark it, each with its own mark word.
    const uint16_t n3 = mesh.m_CornerNormals[5];
    EXPECT_EQ(ref.pipeline.m_NormalSums[n3].used, 0u);
    for (const auto& [features, mark] : {std::pair{kX87, 1u}, {k3DNow, 0xFFFFFFFFu}}) {
        CRun set;
        Process(set, features, camera, frame, mesh, deformable);
        uint32_t flags = deformable;
        set.pipeline.ProcessMesh(camera, frame, mesh, flags);
        set.pipeline.LightSpecular(camera, frame, mesh, flags); // no light: nothing rebuilt
        set.pipeline.m_PreparedCount = 1;
        set.pipeline.LightSpecular(camera, frame, mesh, flags); // rebuilds on the set
        EXPECT_EQ(set.pipeline.m_NormalSums[n3].used, mark) << features;
    }
}

} // namespace

namespace {

// No stage loads the SSE control word or changes the rounding mode: conversions truncate
// explicitly, and the caller's control bits are left as they were (the sticky status flags
// record what the arithmetic met and are not compared).
TEST(Kernels, FloatingPointStateIsLeftAlone) {
    CCamera camera;
    ScreenView(camera);
    CMesh grid;
    BuildWavyGrid(grid, 1.0f);
    CFrame frame(RootFrame(), {0.3f, 0.2f, 30}, {}, 1.0f);
    constexpr unsigned kControlBits = ~0x3Fu;
    const unsigned before = _mm_getcsr() & kControlBits;
    const int rounding = std::fegetround();
    for (uint32_t features : {0u, kX87, k3DNow, kSse})
        for (uint32_t flags : {GeomPass::Transform, GeomPass::Transform | GeomPass::Deformable}) {
            CRun run;
            Process(run, features, camera, frame, grid, flags);
            run.pipeline.m_FogMode = 1;
            run.pipeline.ComputeVertexFog(camera, frame, grid, run.flags);
            EXPECT_EQ(_mm_getcsr() & kControlBits, before);
            EXPECT_EQ(std::fegetround(), rounding);
        }
}

} // namespace
