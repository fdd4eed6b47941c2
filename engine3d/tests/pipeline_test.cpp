/*
 * Checks the geometry pipeline by drawing small meshes and reading back its public arrays,
 * counters and returned face flags. The usual path is to build a mesh, place it with a frame in
 * front of a 640 x 480 camera, and call ProcessMesh, which culls faces, marks vertices and updates
 * the caller's flags. Those flags then go to the lighting, texture coordinate and fog passes,
 * which work on the mesh processed last. Pipelines are not shared between tests, but within a test
 * the calls build on each other, because arrays, counters and face flags persist from one mesh to
 * the next.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/db_file.h"
#include "engine3d/geom_pipeline.h"
#include "engine3d/light.h"
#include "pipeline_fixture.h"
#include "test_helpers.h"

namespace {

// Starting flags for a plain draw. ProcessMesh writes results such as Unclipped into the variable
// it is given, so callers set it again before the next call.
constexpr uint32_t kRigid = GeomPass::Transform;

// Capacity moves to a multiple of 2048 above the count: 2049 vertices give 4096, and 4096 vertices
// give 6144. Vertices and faces grow separately, so one face leaves the face capacity at 2048.
TEST(Pipeline, ArraysGrowInStepsOf2048) {
    CGeomPipeline pipeline(2048, 2048, 16);
    EXPECT_EQ(pipeline.m_VertexCapacity, 2048u);
    std::vector<CVector3> positions(2049);
    // Lays the vertices out in rows of 50, so indices 0, 1 and 50 are (0,0), (1,0) and (0,1), a
    // triangle with real area.
    for (size_t i = 0; i < positions.size(); ++i) positions[i] = {float(i % 50), float(i / 50), 0};
    CMesh big;
    BuildTestMesh(big, positions, {0, 1, 50});
    CCamera camera;
    ScreenView(camera);
    CFrame frame(RootFrame(), {0, 0, 100}, {}, 1.0f);
    uint32_t flags = kRigid;
    pipeline.ProcessMesh(camera, frame, big, flags);
    EXPECT_EQ(pipeline.m_VertexCapacity, 4096u);
    EXPECT_EQ(pipeline.m_FaceCapacity, 2048u);
    EXPECT_GE(pipeline.m_CameraVertices.size(), 4096u);
    // A mesh of five vertices must not shrink the arrays.
    CMesh small;
    BuildFacingSquare(small);
    flags = kRigid;
    pipeline.ProcessMesh(camera, frame, small, flags);
    EXPECT_EQ(pipeline.m_VertexCapacity, 4096u);
    // Exactly 4096 against 2048 gives 6144.
    CGeomPipeline other(2048, 2048, 0);
    CMesh counted;
    // Setting the count alone is enough here, since EnsureCapacity is called directly and no
    // vertex is processed.
    counted.m_VertexCount = 4096;
    other.EnsureCapacity(counted);
    EXPECT_EQ(other.m_VertexCapacity, 6144u);
    // The light capacity passed as 0 is not touched by growth for a mesh.
    EXPECT_EQ(other.m_LightCapacity, 0u);
}

// The cube has edge 2 and its centre at z = 10, so its near side lies at depth 9 and its far side
// at 11. The eye at the origin is behind the planes of the other five sides, which leaves two
// triangles.
TEST(Pipeline, MeshInsideTheView) {
    CGeomPipeline pipeline(64, 64, 4);
    pipeline.SetCpuFeatures(0); // the reference stages
    CMesh cube;
    CDbBuilder b;
    BuildMesh(cube, b.AddCube("cube", "m", 2.0f), 0x13);
    CCamera camera;
    ScreenView(camera);
    CFrame frame(RootFrame(), {0, 0, 10}, {}, 1.0f);
    uint32_t flags = kRigid;
    const uint8_t* faces = pipeline.ProcessMesh(camera, frame, cube, flags);
    EXPECT_EQ(pipeline.m_ClipUnion, 0u);
    EXPECT_EQ(pipeline.m_ClipIntersection, 0u);
    EXPECT_TRUE(flags & GeomPass::Unclipped);
    int kept = 0;
    for (uint32_t f = 0; f < 12; ++f) {
        // 0 is a face kept without clipping, 0x40 a removed one. With the whole cube in view, no
        // clip bits may appear.
        EXPECT_TRUE(faces[f] == 0 || faces[f] == 0x40);
        kept += faces[f] == 0;
    }
    EXPECT_EQ(kept, 2); // the two triangles of the side facing the camera
    // The eye is given in the mesh's own space: the mesh sits at +10 along z, so the camera is at
    // -10 from it.
    ExpectNear(pipeline.m_EyePosition, {0, 0, -10});
    for (uint32_t i = 0; i < 8; ++i) {
        const bool nearSide = cube.m_Vertices[i].z < 0.0f;
        // Bit 0x80 marks a vertex used by a kept face. Far vertices belong only to removed faces,
        // so they stay at 0 and their screen positions are not checked.
        EXPECT_EQ(pipeline.m_VertexCodes[i], nearSide ? 0x80 : 0x00) << i;
        if (!nearSide) continue;
        const CVector4f& s = pipeline.m_ScreenVertices[i];
        const CVector3& v = cube.m_Vertices[i];
        // The divisor 9 is the camera depth of the near side, 10 - 1. The same depth gives w = 1/9
        // and enters z through the camera's two depth terms.
        EXPECT_NEAR(s.x, 320 + camera.m_FocalX * v.x / 9.0f, 1e-3f);
        EXPECT_NEAR(s.y, 240 + camera.m_FocalY * v.y / 9.0f, 1e-3f);
        EXPECT_NEAR(s.z, camera.m_DepthA - camera.m_DepthB / 9.0f, 1e-6f);
        EXPECT_NEAR(s.w, 1.0f / 9.0f, 1e-7f);
    }
    // Four of the eight vertices are projected, because the work is limited to those that kept
    // faces use.
    EXPECT_EQ(pipeline.m_ProjectedVertices, 4);
    EXPECT_EQ(pipeline.m_Meshes, 1);
    EXPECT_EQ(pipeline.m_MeshesPassed, 1);
}

TEST(Pipeline, RejectedMeshesAndFaceMasks) {
    CGeomPipeline pipeline(64, 64, 4);
    CMesh cube;
    CDbBuilder b;
    BuildMesh(cube, b.AddCube("cube", "m", 2.0f), 0x13);
    CCamera camera;
    ScreenView(camera);
    CFrame front(RootFrame(), {0, 0, 10}, {}, 1.0f);
    CFrame behind(RootFrame(), {0, 0, -10}, {}, 1.0f);
    uint32_t flags = kRigid;
    pipeline.ProcessMesh(camera, front, cube, flags);
    // Copied out because the pipeline owns the flag array and a later call may overwrite it.
    const std::vector<uint8_t> before(pipeline.m_FaceFlags.begin(),
                                      pipeline.m_FaceFlags.begin() + 12);
    // Behind the camera: rejected by its box; the face flags are those of the last mesh.
    flags = kRigid;
    // A rejected mesh still returns a usable pointer, holding old flags. A caller must look at
    // m_ClipIntersection to learn that the mesh was rejected.
    const uint8_t* faces = pipeline.ProcessMesh(camera, behind, cube, flags);
    EXPECT_EQ(pipeline.m_ClipIntersection, 63u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), faces));
    // Still 1 from the front mesh; the rejected one does not count as passed.
    EXPECT_EQ(pipeline.m_MeshesPassed, 1);
    // No transform bit: nothing runs.
    flags = 0;
    // The pointer comes back and the flags stay 0, so the return value does not tell whether any
    // stage ran.
    EXPECT_EQ(pipeline.ProcessMesh(camera, front, cube, flags), pipeline.m_FaceFlags.data());
    EXPECT_EQ(flags, 0u);
    // A face mask removes face 3 whatever stage 2 said; the next mesh goes without it.
    std::vector<uint8_t> mask(12, 1);
    // A mask entry of 0 removes its face and 1 leaves the earlier result alone.
    mask[3] = 0;
    pipeline.m_pFaceMask = mask.data();
    flags = kRigid;
    faces = pipeline.ProcessMesh(camera, front, cube, flags);
    // With a mask the result goes to a separate array, so the returned pointer must be used rather
    // than m_FaceFlags.
    EXPECT_EQ(faces, pipeline.m_FinalFaceFlags.data());
    EXPECT_EQ(faces[3], 0x40);
    // The mask serves one mesh: the pointer is cleared by the call and must be set again for the
    // next.
    EXPECT_EQ(pipeline.m_pFaceMask, nullptr);
    flags = kRigid;
    EXPECT_EQ(pipeline.ProcessMesh(camera, front, cube, flags), pipeline.m_FaceFlags.data());
}

TEST(Pipeline, CullingCases) {
    CGeomPipeline pipeline(64, 64, 4);
    pipeline.SetCpuFeatures(0);
    CCamera camera;
    ScreenView(camera);
    // The frame sits at the origin without rotation or scale, so the positions below are also
    // camera space positions.
    CFrame frame(RootFrame(), {0, 0, 0}, {}, 1.0f);
    // Face 0 faces the camera in the middle of the view; face 1 faces it far to the left;
    // face 2 lies edge-on (its plane y = 0 passes through the eye); face 3 reaches in front
    // of the near plane with its first vertex.
    CMesh mesh;
    BuildTestMesh(mesh,
                  {{-1, -1, 10},
                   {-1, 1, 10},
                   {1, 1, 10}, // 0
                   {-100, -1, 10},
                   {-100, 1, 10},
                   {-98, 1, 10}, // 1
                   {-1, 0, 10},
                   {1, 0, 12},
                   {1, 0, 10}, // 2
                   {0, 0, 0.5f},
                   {0.5f, 0.5f, 5},
                   {0.5f, -0.5f, 5}}, // 3
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    uint32_t flags = kRigid;
    const uint8_t* faces = pipeline.ProcessMesh(camera, frame, mesh, flags);
    // One vertex outside the view is enough to keep Unclipped from being set, even though face 0
    // needs no clipping.
    EXPECT_FALSE(flags & GeomPass::Unclipped);
    EXPECT_EQ(faces[0], 0x00);        // kept, no clipping, codes read before marking
    EXPECT_EQ(faces[1], 0x40);        // all three vertices left of the view
    EXPECT_EQ(faces[2], 0x40);        // edge-on
    EXPECT_EQ(faces[3] & 0x3F, 0x10); // clipped against the near plane
    // These are the vertices of the kept faces 0 and 3; the next line lists those of the removed
    // faces 1 and 2.
    for (int i : {0, 1, 2, 10, 11}) EXPECT_EQ(pipeline.m_VertexCodes[i] & 0x80, 0x80) << i;
    for (int i : {3, 4, 5, 6, 7, 8}) EXPECT_EQ(pipeline.m_VertexCodes[i] & 0x80, 0) << i;
    // 0x80 for use by a kept face plus 0x10 for the near plane. The mark alone therefore does not
    // mean that a screen position exists.
    EXPECT_EQ(pipeline.m_VertexCodes[9], 0x90);
    // The near vertex is not projected; the others of kept faces are.
    EXPECT_EQ(pipeline.m_ProjectedVertices, 5);
    // No clip bit is common to the whole mesh, so it is not rejected. The union holds 0x10 from
    // vertex 9 and 0x01 from the vertices far to the left.
    EXPECT_EQ(pipeline.m_ClipIntersection & 0x3F, 0u);
    EXPECT_EQ(pipeline.m_ClipUnion & 0x11, 0x11u);
}

TEST(Pipeline, DeformableMeshesAreNeverBoxTested) {
    CGeomPipeline pipeline(64, 64, 4);
    CMesh cube;
    CDbBuilder b;
    BuildMesh(cube, b.AddCube("cube", "m", 2.0f), 0x13);
    CCamera camera;
    ScreenView(camera);
    CFrame frame(RootFrame(), {0, 0, 10}, {}, 1.0f);
    uint32_t flags = 0x1080000 | kRigid;
    flags &= ~GeomPass::TwoFrame; // one frame
    pipeline.ProcessMesh(camera, frame, cube, flags);
    // Every vertex was coded (all inside): the union is 0, so the driver adds 0x4000.
    EXPECT_EQ(pipeline.m_ClipUnion, 0u);
    EXPECT_TRUE(flags & GeomPass::Unclipped);
    int kept = 0;
    for (uint32_t f = 0; f < 12; ++f) {
        kept += pipeline.m_FaceFlags[f] == 0;
        // Face normals in camera space, unnormalised, for every face.
        const CVector4f& n = pipeline.m_FaceNormals[f];
        // The cross product of two edges of length 2 at right angles has length 2 * 2 = 4. Removed
        // faces are checked too, since their normals are also computed.
        EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 4.0f, 1e-4f);
    }
    EXPECT_EQ(kept, 2);
    // The rebuilt normals of the near side point at the camera.
    pipeline.RebuildVertexNormals(cube);
    int towards = 0;
    for (uint32_t r = 0; r < cube.m_NormalCount; ++r)
        towards += pipeline.m_NormalSums[r].used == 1 && pipeline.m_NormalSums[r].z < -0.99f;
    // Four corner normals of the near side. Sides give z = 0 and the far side +1, while a normal
    // averaged over three sides would have z near -0.58 and fail the -0.99 limit.
    EXPECT_EQ(towards, 4);
}

TEST(Pipeline, SkinnedMeshTakesBoneRuns) {
    CGeomPipeline pipeline(64, 64, 4);
    CCamera camera;
    ScreenView(camera);
    CFrame bone0(RootFrame(), {0, 0, 10}, {}, 1.0f);
    CFrame bone1(RootFrame(), {100, 0, 10}, {}, 1.0f);
    CFrame bone2(RootFrame(), {1, 1, 20}, {}, 2.0f);
    const CMeshBone skeleton[] = {{"a", &bone0}, {"b", &bone1}, {"c", &bone2}};
    CMesh mesh;
    BuildTestMesh(mesh,
                  {{0, 0, 0},
                   {0, 1, 0},
                   {1, 1, 0},
                   {0, 0, 0},
                   {0, 1, 0},
                   {1, 1, 0},
                   {1, 0, 0},
                   {0.5f, 0.5f, 1}},
                  {0, 1, 2, 3, 4, 5, 3, 5, 6, 5, 6, 7});
    // Runs follow vertex order: 0 to 2 take the first bone, none the second, 3 to 7 the third. The
    // counts add up to the 8 vertices. If the empty run were not stepped over, later vertices
    // would land near x = 100.
    mesh.m_BoneVertexCounts = {3, 0, 5};
    uint32_t flags = 0x1000000 | kRigid;
    pipeline.ProcessSkinnedMesh(camera, skeleton, mesh, flags);
    ExpectNear({pipeline.m_CameraVertices[2].x, pipeline.m_CameraVertices[2].y,
                pipeline.m_CameraVertices[2].z},
               {1, 1, 10});
    // Scale comes before the offset: (1, 1, 0) * 2 + (1, 1, 20) = (3, 3, 20). Vertex 7 likewise
    // gives (1, 1, 2) + (1, 1, 20) = (2, 2, 22).
    ExpectNear({pipeline.m_CameraVertices[5].x, pipeline.m_CameraVertices[5].y,
                pipeline.m_CameraVertices[5].z},
               {3, 3, 20});
    ExpectNear({pipeline.m_CameraVertices[7].x, pipeline.m_CameraVertices[7].y,
                pipeline.m_CameraVertices[7].z},
               {2, 2, 22});
    // The skinned path leaves this counter alone, unlike ProcessMesh.
    EXPECT_EQ(pipeline.m_Meshes, 0);
}

} // namespace

namespace {

// After a first mesh, a second of the same size reuses every array: no storage is allocated.
TEST(Pipeline, SecondMeshOfTheSameSizeAllocatesNothing) {
    CCamera camera;
    ScreenView(camera);
    CMesh first, second;
    CDbBuilder b;
    BuildMesh(first, b.AddGrid("a", 20, 10), 0x13);
    BuildMesh(second, b.AddGrid("b", 20, 10), 0x13);
    CFrame frame(RootFrame(), {-10, -5, 30}, CQuat::FromAxisAngle({0, 1, 0}, 3.14159265f), 1.0f);
    CPipelineMaterial material;
    CLight lamp;
    lamp.m_Kind = CLight::kPoint;
    CGeomPipeline pipeline(64, 64, 4);
    pipeline.m_Materials = {&material};
    pipeline.AddLight(&lamp);
    // One full draw. The flags variable is shared by the passes so that later ones see what
    // ProcessMesh wrote, and the texture mode is set again for each draw.
    const auto draw = [&](const CMesh& mesh) {
        uint32_t flags = GeomPass::Transform;
        pipeline.ProcessMesh(camera, frame, mesh, flags);
        pipeline.PrepareLights(camera, frame, mesh, flags);
        pipeline.LightDiffuse(camera, frame, mesh, flags);
        pipeline.m_TexGenMode[0] = 1;
        pipeline.GenerateTexCoords(camera, frame, mesh, flags);
        pipeline.ResetDrawState();
    };
    // Collects the storage addresses only. A vector that reallocates normally moves its data, so
    // equal lists before and after show that the storage was reused.
    const auto arrays = [&pipeline] {
        return std::vector<const void*>{
            pipeline.m_CameraVertices.data(), pipeline.m_ScreenVertices.data(),
            pipeline.m_VertexCodes.data(),    pipeline.m_FaceFlags.data(),
            pipeline.m_FaceNormals.data(),    pipeline.m_NormalSums.data(),
            pipeline.m_DiffuseArray.data(),   pipeline.m_SecondArray.data(),
            pipeline.m_CornerUv[0].data(),    pipeline.m_PreparedLights.data(),
            pipeline.m_TurnedNormals.data()};
    };
    draw(first);
    const std::vector<const void*> before = arrays();
    draw(second);
    const std::vector<const void*> after = arrays();
    EXPECT_EQ(before, after);
    // The arrays started at 64, so the face array did grow, to one whole step of 2048.
    EXPECT_EQ(pipeline.m_FaceCapacity, 2048u);
}

// A scene file's meshes and lights, read back and run through every pass.
TEST(Pipeline, SceneFileSmoke) {
    CDbBuilder b;
    b.AddCube("cube", "stone", 2.0f, {0, 0, 0});
    b.AddGrid("floor", 8, 8, "stone");
    b.AddLight("sun", 0x2 | 0x1, 0xFFFFFFFF, {0, 5, 0});
    b.AddLight("lamp", 0x8, 0xFF806040, {1, 1, -3});
    CDbFile db;
    // Writes the scene and loads it back, so the meshes and lights below come from parsed data
    // rather than from the builder.
    db.Load(b.Write(), "smoke.db");
    std::vector<std::unique_ptr<CMesh>> meshes;
    for (const auto& entry : db.meshes) {
        meshes.push_back(std::make_unique<CMesh>());
        BuildMesh(*meshes.back(), entry.second, 0x13);
    }
    // Owned through pointers because AddLight is given raw addresses. These vectors are declared
    // outside the loop and so outlive each pipeline that uses them.
    std::vector<std::unique_ptr<CLight>> lights;
    for (const auto& entry : db.lights) {
        lights.push_back(std::make_unique<CLight>());
        ConvertDbLight(entry.second, *lights.back());
    }
    ASSERT_EQ(meshes.size(), 2u);
    ASSERT_EQ(lights.size(), 2u);
    CCamera camera;
    ScreenView(camera);
    CFrame frame(RootFrame(), {0, 0, 12}, CQuat::FromAxisAngle({1, 1, 0}, 0.6f), 1.0f);
    CPipelineMaterial material;
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {0.3f, 0.3f, 0.3f, 1};
    // No feature bits, then the values of kX87 and kSse. A new pipeline for each keeps results of
    // one kernel set from reaching the next.
    for (uint32_t features : {0u, 0x8000u, 0x2000000u}) {
        CGeomPipeline pipeline(2048, 2048, 16);
        pipeline.SetCpuFeatures(features);
        pipeline.m_Materials = {&material};
        for (const auto& light : lights) pipeline.AddLight(light.get());
        for (const auto& mesh : meshes) {
            for (uint32_t extra : {0u, GeomPass::Deformable}) {
                uint32_t flags = GeomPass::Transform | extra;
                const uint8_t* faces = pipeline.ProcessMesh(camera, frame, *mesh, flags);
                // Stops the test if a mesh was rejected, because the face flags read next would
                // then be left over from an earlier one.
                ASSERT_EQ(pipeline.m_ClipIntersection & 0x3F, 0u);
                int kept = 0;
                // Tests only the removal bit, since a kept face that needs clipping has other bits
                // set, such as 0x10.
                for (uint32_t f = 0; f < mesh->m_FaceCount; ++f) kept += !(faces[f] & 0x40);
                if (mesh->m_Name == "cube") {
                    EXPECT_GT(kept, 0); // closed: some side faces us
                }
                // Prepares the lights for this mesh and pose before the two lighting passes use
                // them.
                pipeline.PrepareLights(camera, frame, *mesh, flags);
                pipeline.LightSpecular(camera, frame, *mesh, flags);
                const uint32_t* colours = pipeline.LightDiffuse(camera, frame, *mesh, flags);
                EXPECT_NE(colours, nullptr);
                pipeline.m_TexGenMode[0] = 1;
                pipeline.m_TexGenMode[1] = 16;
                // Modes are set for stages 0 and 1, and the result 3 has bits 0 and 1 set.
                EXPECT_EQ(pipeline.GenerateTexCoords(camera, frame, *mesh, flags), 3u);
                pipeline.m_FogMode = 2;
                EXPECT_EQ(pipeline.ComputeVertexFog(camera, frame, *mesh, flags),
                          GeomPass::SecondColours);
                pipeline.ResetDrawState();
            }
        }
    }
}

} // namespace
