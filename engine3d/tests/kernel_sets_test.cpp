// Every processor set against the reference stages over the same meshes (rigid, deforming and
// skinned, wholly inside the view and clipped, under a camera of scale 1 and of another scale),
// allowing exactly the differences the sets have; the 3DNow! set's estimates at their precision;
// and the reference-only stages (two-frame transform, parallel and eye-point culling).
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/geom_pipeline.h"
#include "geom_kernels.h"
#include "pipeline_fixture.h"

namespace {

// Relative error of the 3DNow! reciprocal and reciprocal square root estimates.
const float kReciprocalError = std::ldexp(1.0f, -GeomKernels::kReciprocalBits3DNow);
const float kInvSqrtError = std::ldexp(1.0f, -GeomKernels::kInvSqrtBits3DNow);
// What single-precision arithmetic in another order may add.
constexpr float kRounding = 1e-5f;

TEST(Kernels3DNow, EstimatesKeepTheirPrecision) {
    bool someInexact = false;
    for (float x = 0.37f; x < 5000.0f; x *= 1.173f) {
        const float r = GeomKernels::Reciprocal3DNow(x);
        EXPECT_LE(std::fabs(double(r) * x - 1.0), kReciprocalError + 1e-7) << x;
        someInexact = someInexact || r != 1.0f / x;
        const float s = GeomKernels::InvSqrt3DNow(x);
        EXPECT_LE(std::fabs(double(s) * std::sqrt(double(x)) - 1.0), kInvSqrtError + 1e-7) << x;
    }
    // Emulated, not exact: most quotients lose their low bits.
    EXPECT_TRUE(someInexact);
    // Powers of two are exact, so a camera of scale 1 gives the reference's set-up.
    EXPECT_EQ(GeomKernels::Reciprocal3DNow(1.0f), 1.0f);
    EXPECT_EQ(GeomKernels::Reciprocal3DNow(-0.25f), -4.0f);
    // No infinities: a zero vector scaled by its estimate stays zero.
    EXPECT_EQ(0.0f * GeomKernels::InvSqrt3DNow(0.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(GeomKernels::Reciprocal3DNow(0.0f)));
}

// LooseRigid: a rigid mesh whose box reaches past the view while every vertex lies inside it, so
// that the sets code every vertex and then cull without clipping.
enum class EShape { Rigid, LooseRigid, Deforming, Skinned };

bool IsRigid(EShape shape) {
    return shape == EShape::Rigid || shape == EShape::LooseRigid;
}

// What a set may differ by from the reference, relative: camera-space positions (the estimate of
// 1 / camera scale scales them all alike) and screen values (w's own estimate on top).
struct CAllowance {
    float camera = 0.0f;
    float screen = 0.0f;
};

CAllowance AllowanceOf(uint32_t features, float cameraScale) {
    if (features != k3DNow) return {};
    const float camera =
        GeomKernels::Reciprocal3DNow(cameraScale) == 1.0f / cameraScale ? 0.0f : kReciprocalError;
    return {camera, camera + kReciprocalError};
}

// Whether b is within `relative` of a, with the rounding of single precision beside it.
bool Near(float a, float b, float relative, float floor = kRounding) {
    return std::fabs(a - b) <= (relative + kRounding) * std::fabs(a) + floor;
}

struct CScene {
    CCamera camera;
    CMesh grid;
    std::vector<std::unique_ptr<CFrame>> bones;
    std::vector<CMeshBone> skeleton;
    std::unique_ptr<CFrame> frame;

    CScene(const CVector3& position, float cameraScale, EShape shape) {
        ScreenView(camera);
        camera.m_Frame.SetScale(RootFrame(), cameraScale);
        BuildWavyGrid(grid, 1.0f);
        if (shape == EShape::LooseRigid) {
            for (float& half : grid.m_Bounds.half) half *= 10.0f;
            grid.m_Bounds.UpdateRadius();
        }
        frame = std::make_unique<CFrame>(RootFrame(), position,
                                         CQuat::FromAxisAngle({0, 1, 0}, 0.1f), 1.0f);
        // Three bones, the middle one owning no vertex.
        grid.m_BoneVertexCounts = {40, 0, uint16_t(grid.m_VertexCount - 40)};
        for (int k = 0; k < 3; ++k) {
            bones.push_back(std::make_unique<CFrame>(
                RootFrame(), position.Add({0.2f * float(k), 0.1f * float(k), 0.0f}),
                CQuat::FromAxisAngle({0, 1, 0}, 0.1f + 0.02f * float(k)), 1.0f));
            skeleton.push_back({"bone", bones.back().get()});
        }
    }
};

struct CSceneRun {
    CGeomPipeline pipeline{256, 256, 0};
    uint32_t flags = 0;
    const uint8_t* faces = nullptr;

    CSceneRun(CScene& scene, EShape shape, uint32_t features) {
        pipeline.SetCpuFeatures(features);
        // The fused path must leave these alone.
        for (CVector4f& v : pipeline.m_CameraVertices) v = {7, 7, 7, 7};
        flags = GeomPass::Transform | (IsRigid(shape) ? 0u : GeomPass::Deformable);
        faces = shape == EShape::Skinned
                    ? pipeline.ProcessSkinnedMesh(scene.camera, scene.skeleton, scene.grid, flags)
                    : pipeline.ProcessMesh(scene.camera, *scene.frame, scene.grid, flags);
    }
};

void RebuildOnTheSet(CGeomPipeline& p, uint32_t features, const CMesh& mesh) {
    switch (features) {
    case kX87:
        GeomKernels::RebuildVertexNormalsX87(p, mesh);
        break;
    case k3DNow:
        GeomKernels::RebuildVertexNormals3DNow(p, mesh);
        break;
    default:
        GeomKernels::RebuildVertexNormalsSSE(p, mesh);
        break;
    }
}

void Compare(CScene& scene, const CSceneRun& ref, const CSceneRun& set, EShape shape,
             CAllowance allow) {
    const CGeomPipeline &a = ref.pipeline, &b = set.pipeline;
    const CCamera& camera = scene.camera;
    const CMesh& mesh = scene.grid;
    ASSERT_EQ(a.m_ClipIntersection & 0x3F, b.m_ClipIntersection & 0x3F);
    ASSERT_EQ(a.m_ClipIntersection & 0x3F, 0u) << "every case is drawn";
    EXPECT_EQ(a.m_ClipUnion, b.m_ClipUnion);
    // The reference projection counts what it projects, the sets do not.
    EXPECT_GT(a.m_ProjectedVertices, 0);
    EXPECT_EQ(b.m_ProjectedVertices, 0);
    const bool fused = shape == EShape::Rigid && a.m_ClipUnion == 0;
    EXPECT_EQ(set.flags & 0x3000u, fused ? 0x3000u : 0u);
    if (shape == EShape::LooseRigid) {
        ASSERT_EQ(a.m_ClipUnion, 0u) << "every vertex is inside";
        EXPECT_EQ(ref.flags & GeomPass::Unclipped, GeomPass::Unclipped);
        EXPECT_EQ(set.flags & GeomPass::Unclipped, GeomPass::Unclipped);
    }
    for (uint32_t f = 0; f < mesh.m_FaceCount; ++f)
        EXPECT_EQ(ref.faces[f] & 0x7F, set.faces[f] & 0x7F) << "face " << f;
    for (uint32_t i = 0; i < mesh.m_VertexCount; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_EQ(a.m_VertexCodes[i], b.m_VertexCodes[i]);
        if (fused) {
            EXPECT_EQ(b.m_CameraVertices[i].x, 7.0f);
        } else if (a.m_VertexCodes[i] & 0x80) {
            const CVector4f &c = a.m_CameraVertices[i], &d = b.m_CameraVertices[i];
            EXPECT_TRUE(Near(c.x, d.x, allow.camera) && Near(c.y, d.y, allow.camera) &&
                        Near(c.z, d.z, allow.camera))
                << c.x << " " << c.y << " " << c.z << " against " << d.x << " " << d.y << " "
                << d.z;
        }
        if ((a.m_VertexCodes[i] & 0x90) != 0x80) continue;
        // Offsets from the centre, w and depth scale with w's error; the centre and depth offset
        // are added exactly.
        const CVector4f &s = a.m_ScreenVertices[i], &t = b.m_ScreenVertices[i];
        EXPECT_TRUE(Near(s.x - camera.m_CentreX, t.x - camera.m_CentreX, allow.screen, 1e-4f))
            << s.x << " against " << t.x;
        EXPECT_TRUE(Near(s.y - camera.m_CentreY, t.y - camera.m_CentreY, allow.screen, 1e-4f))
            << s.y << " against " << t.y;
        EXPECT_TRUE(Near(camera.m_DepthA - s.z, camera.m_DepthA - t.z, allow.screen,
                         kRounding * std::fabs(camera.m_DepthA)))
            << s.z << " against " << t.z;
        EXPECT_TRUE(Near(s.w, t.w, allow.screen, 0.0f)) << s.w << " against " << t.w;
    }
}

// The normals the reference marks agree within both estimates (the reference's table and the
// set's); the 3DNow! set's are unit vectors to its 15 bits.
void CompareNormals(CSceneRun& ref, CSceneRun& set, uint32_t features, const CMesh& mesh) {
    ref.pipeline.RebuildVertexNormals(mesh);
    RebuildOnTheSet(set.pipeline, features, mesh);
    constexpr float kTableError = 5e-4f;
    for (uint32_t n = 0; n < mesh.m_NormalCount; ++n) {
        const CNormalSum &r = ref.pipeline.m_NormalSums[n], &s = set.pipeline.m_NormalSums[n];
        if (r.used == 0) continue;
        SCOPED_TRACE("normal " + std::to_string(n));
        EXPECT_EQ(s.used, features == k3DNow ? 0xFFFFFFFFu : 1u);
        EXPECT_NEAR(s.x, r.x, kTableError);
        EXPECT_NEAR(s.y, r.y, kTableError);
        EXPECT_NEAR(s.z, r.z, kTableError);
        if (features == k3DNow) {
            EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 1.0f,
                        kInvSqrtError + 4 * kRounding);
        }
    }
}

TEST(KernelSets, EverySetAgreesWithTheReferenceOverEveryShape) {
    struct CCase {
        const char* what;
        EShape shape;
        CVector3 position;
    };
    const CCase cases[] = {
        {"rigid inside", EShape::Rigid, {0.3f, 0.2f, 30}},
        {"rigid clipped left", EShape::Rigid, {-14, 0.1f, 20}},
        {"rigid through the near plane", EShape::Rigid, {0.5f, 0.5f, 0.9f}},
        {"rigid inside, its box not", EShape::LooseRigid, {0.3f, 0.2f, 30}},
        {"deforming inside", EShape::Deforming, {0.3f, 0.2f, 30}},
        {"deforming clipped left", EShape::Deforming, {-14, 0.1f, 20}},
        {"skinned inside", EShape::Skinned, {0.3f, 0.2f, 30}},
        {"skinned clipped left", EShape::Skinned, {-14, 0.1f, 20}},
    };
    for (const CCase& c : cases)
        for (float cameraScale : {1.0f, 2.5f}) {
            CScene scene(c.position.Scale(cameraScale), cameraScale, c.shape);
            const CSceneRun ref(scene, c.shape, 0);
            for (uint32_t features : {kX87, k3DNow, kSse}) {
                SCOPED_TRACE(std::string(c.what) + " at camera scale " +
                             std::to_string(cameraScale) + " on set " + std::to_string(features));
                CSceneRun set(scene, c.shape, features);
                Compare(scene, ref, set, c.shape, AllowanceOf(features, cameraScale));
                if (!IsRigid(c.shape)) {
                    CSceneRun again(scene, c.shape, 0);
                    CompareNormals(again, set, features, scene.grid);
                }
            }
        }
}

// One triangle in both windings (faces 0 and 1): exactly one of them faces any eye off its plane.
std::vector<uint16_t> BothWindings(uint16_t a, uint16_t b, uint16_t c) {
    return {a, b, c, a, c, b};
}

// A two-frame mesh: vertices marked 1 follow the frame's parent, the others the frame itself;
// the mesh box is not looked at. Every set runs the reference transform for it and projects the
// per-vertex records it writes.
TEST(ReferenceStages, TwoFrameVerticesFollowTheirFrameOrItsParent) {
    CCamera camera;
    ScreenView(camera);
    CFrame parent(RootFrame(), {0, 0, 20}, {}, 1.0f);
    CFrame frame(parent, {3, 0, 0}, {}, 2.0f);
    CMesh mesh;
    BuildTestMesh(mesh, {{-10, 0, 0}, {-10, 1, 0}, {1, 1, 0}}, BothWindings(0, 1, 2));
    mesh.m_VertexMarks = {0, 1, 0};
    // A box wholly behind the eye would reject the mesh if it were tested.
    mesh.m_Bounds.centre = {0, 0, -100};
    const CVector3 expected[] = {{-17, 0, 20}, {-10, 1, 20}, {5, 2, 20}};
    const uint8_t codes[] = {0x01, 0x00, 0x00}; // only the first lies left of the view
    for (uint32_t features : {0u, kX87, k3DNow, kSse}) {
        SCOPED_TRACE(features);
        CGeomPipeline p(16, 16, 0);
        p.SetCpuFeatures(features);
        uint32_t flags = GeomPass::Transform | GeomPass::TwoFrame;
        p.ProcessMesh(camera, frame, mesh, flags);
        EXPECT_EQ(p.m_ClipUnion, 0x01u);
        EXPECT_EQ(p.m_ClipIntersection, 0x00u);
        const float allowance = AllowanceOf(features, 1.0f).screen;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(p.m_CameraVertices[i].x, expected[i].x);
            EXPECT_FLOAT_EQ(p.m_CameraVertices[i].y, expected[i].y);
            EXPECT_FLOAT_EQ(p.m_CameraVertices[i].z, expected[i].z);
            EXPECT_EQ(p.m_VertexCodes[i], 0x80 | codes[i]);
            const CScreenPoint screen = camera.Project(expected[i]);
            EXPECT_TRUE(Near(screen.x - camera.m_CentreX,
                             p.m_ScreenVertices[i].x - camera.m_CentreX, allowance, 1e-4f))
                << p.m_ScreenVertices[i].x;
            EXPECT_TRUE(Near(screen.y - camera.m_CentreY,
                             p.m_ScreenVertices[i].y - camera.m_CentreY, allowance, 1e-4f))
                << p.m_ScreenVertices[i].y;
            EXPECT_TRUE(Near(screen.w, p.m_ScreenVertices[i].w, allowance, 0.0f));
        }
    }
}

// The face a flag array keeps of the pair starting at `first`, -1 for none, 2 for both.
int KeptOfPair(const uint8_t* faces, uint32_t first) {
    const bool k0 = !(faces[first] & 0x40), k1 = !(faces[first + 1] & 0x40);
    return k0 && k1 ? 2 : k0 ? 0 : k1 ? 1 : -1;
}

// The same mesh by a perspective camera and by `other`, through the driver (clipped: an unused
// vertex far to the right makes the box straddle the view).
struct CTwoViews {
    std::vector<uint8_t> perspective, other;
    CGeomPipeline p{16, 16, 0};
    CTwoViews(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t mode) {
        uint32_t flags = GeomPass::Transform;
        p.ProcessMesh(camera, frame, mesh, flags);
        EXPECT_NE(p.m_ClipUnion, 0u);
        perspective.assign(p.m_pResult, p.m_pResult + mesh.m_FaceCount);
        camera.m_Kind = mode == GeomPass::Parallel ? CCamera::kParallel : CCamera::kEyePoint;
        flags = GeomPass::Transform | mode;
        p.ProcessMesh(camera, frame, mesh, flags);
        EXPECT_EQ(flags & GeomPass::Unclipped, 0u) << "the clipped variant runs";
        other.assign(p.m_pResult, p.m_pResult + mesh.m_FaceCount);
    }
};

// Faces 0-1 lie across the view; 2-3 lean away from it (plane x = 0.02 z + 0.3); 4-5 contain the
// view direction (plane y = 0). With `straddling`, an unused vertex far to the right puts the mesh
// partly outside the view.
void BuildParallelTestMesh(CMesh& mesh, bool straddling) {
    std::vector<uint16_t> faces = BothWindings(0, 1, 2);
    for (uint16_t base : {3, 6}) {
        const std::vector<uint16_t> pair =
            BothWindings(base, uint16_t(base + 1), uint16_t(base + 2));
        faces.insert(faces.end(), pair.begin(), pair.end());
    }
    std::vector<CVector3> positions = {{-0.5f, -0.5f, 10}, {-0.5f, 0.5f, 10}, {0.5f, -0.5f, 10},
                                       {0.5f, 0, 10},      {0.5f, 0.5f, 10},  {0.52f, 0, 11},
                                       {0, 0, 10},         {0.5f, 0, 10},     {0, 0, 11}};
    if (straddling) positions.push_back({30, 0, 10});
    BuildTestMesh(mesh, positions, faces);
}

// Parallel projection keeps a face turned against the view direction (n . D < 0), wherever the
// eye is: a face the eye sees from its front but that leans away from the view direction is
// culled, and a face containing the view direction is culled.
TEST(ReferenceStages, ParallelCullingLooksAlongTheViewDirection) {
    CCamera camera;
    ScreenView(camera);
    CFrame frame;
    CMesh mesh;
    BuildParallelTestMesh(mesh, true);
    CTwoViews views(camera, frame, mesh, GeomPass::Parallel);
    const int across = KeptOfPair(views.perspective.data(), 0);
    ASSERT_TRUE(across == 0 || across == 1);
    EXPECT_EQ(KeptOfPair(views.other.data(), 0), across);
    const int leaning = KeptOfPair(views.perspective.data(), 2);
    ASSERT_TRUE(leaning == 0 || leaning == 1);
    EXPECT_EQ(KeptOfPair(views.other.data(), 2), 1 - leaning);
    EXPECT_EQ(KeptOfPair(views.other.data(), 4), -1);
    EXPECT_NEAR(views.p.m_ViewDirection.z, 1.0f, 1e-6f);
}

// A deformed mesh under a parallel camera keeps the faces whose camera-space normal points back
// along the view (N.z < 0): the faces its fixed planes keep, with the same flags and marks,
// whether the mesh needs clipping or lies wholly inside. Every set runs the reference here.
TEST(ReferenceStages, DeformedParallelCullingLooksAlongTheViewDirection) {
    CCamera camera;
    ScreenView(camera);
    camera.m_Kind = CCamera::kParallel;
    CFrame frame;
    for (bool straddling : {true, false}) {
        CMesh mesh;
        BuildParallelTestMesh(mesh, straddling);
        for (uint32_t features : {0u, kX87, k3DNow, kSse}) {
            SCOPED_TRACE(std::string(straddling ? "straddling" : "inside") + " on set " +
                         std::to_string(features));
            CGeomPipeline fixed(16, 16, 0), deformed(16, 16, 0);
            fixed.SetCpuFeatures(features);
            deformed.SetCpuFeatures(features);
            uint32_t fixedFlags = GeomPass::Transform | GeomPass::Parallel;
            uint32_t deformedFlags = fixedFlags | GeomPass::Deformable;
            const uint8_t* kept = fixed.ProcessMesh(camera, frame, mesh, fixedFlags);
            const uint8_t* faces = deformed.ProcessMesh(camera, frame, mesh, deformedFlags);
            const uint32_t unclipped = straddling ? 0u : GeomPass::Unclipped;
            EXPECT_EQ(fixedFlags & GeomPass::Unclipped, unclipped);
            EXPECT_EQ(deformedFlags & GeomPass::Unclipped, unclipped);
            EXPECT_EQ(KeptOfPair(faces, 0), KeptOfPair(kept, 0));
            EXPECT_EQ(KeptOfPair(faces, 2), KeptOfPair(kept, 2));
            EXPECT_EQ(KeptOfPair(faces, 4), -1);
            for (uint32_t f = 0; f < mesh.m_FaceCount; ++f) {
                EXPECT_EQ(faces[f], kept[f]) << "face " << f;
                // Every face's normal is stored, culled or not.
                const uint16_t* index = &mesh.m_FaceIndices[3 * f];
                const CVector3 v0 = mesh.m_Vertices[index[0]];
                const CVector3 n =
                    mesh.m_Vertices[index[1]].Sub(v0).Cross(mesh.m_Vertices[index[2]].Sub(v0));
                EXPECT_NEAR(deformed.m_FaceNormals[f].x, n.x, 1e-5f) << "face " << f;
                EXPECT_NEAR(deformed.m_FaceNormals[f].y, n.y, 1e-5f) << "face " << f;
                EXPECT_NEAR(deformed.m_FaceNormals[f].z, n.z, 1e-5f) << "face " << f;
            }
            for (uint32_t i = 0; i < mesh.m_VertexCount; ++i)
                EXPECT_EQ(deformed.m_VertexCodes[i], fixed.m_VertexCodes[i]) << "vertex " << i;
        }
    }
}

// Eye-point projection keeps a face whose front the camera's eye point sees (d - n . G < 0), with
// the eye point carried into the mesh's space: a face whose plane passes between the camera and
// its eye point is kept from the other side than in perspective.
TEST(ReferenceStages, EyePointCullingLooksFromTheEyePoint) {
    CCamera camera;
    ScreenView(camera);
    camera.m_EyeZ = -5; // five units behind the camera
    // The mesh's space starts 5 units in front of the camera.
    CFrame frame(RootFrame(), {0, 0, 5}, {}, 1.0f);
    // Faces 0-1 on the plane x = 0.1 (z + 1) in camera space, which crosses the view axis at
    // z = -1, between the camera and its eye point; faces 2-3 on the plane y = 0, which holds
    // the eye point.
    std::vector<uint16_t> faces = BothWindings(0, 1, 2);
    const std::vector<uint16_t> pair = BothWindings(3, 4, 5);
    faces.insert(faces.end(), pair.begin(), pair.end());
    CMesh mesh;
    BuildTestMesh(mesh,
                  {{1.1f, 0, 5},
                   {1.1f, 0.5f, 5},
                   {1.2f, 0, 6},
                   {0, 0, 5},
                   {0.5f, 0, 5},
                   {0, 0, 6},
                   {30, 0, 5}},
                  faces);
    CTwoViews views(camera, frame, mesh, GeomPass::EyePoint);
    const int between = KeptOfPair(views.perspective.data(), 0);
    ASSERT_TRUE(between == 0 || between == 1);
    EXPECT_EQ(KeptOfPair(views.other.data(), 0), 1 - between);
    EXPECT_EQ(KeptOfPair(views.other.data(), 2), -1);
}

} // namespace
