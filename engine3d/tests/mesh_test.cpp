/*
 * Builds meshes from database records and checks the arrays that come out: end markers, planes,
 * SIMD-style blocks of four, material groups, vertex marks and the split of vertices into render
 * vertices. BuildMesh gets the record and flags that choose the optional parts, and it refuses a
 * record whose counts or indices do not fit together. The binding tests then take a built mesh and
 * move its vertices into the space of skeleton bones, which renumbers them. Debug lines and
 * warnings are caught in global lists that have to be cleared before use.
 */
#include <bit>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/frame.h"
#include "engine3d/mesh.h"
#include "foundation/errors.h"
#include "test_helpers.h"
#include "testing/db_writer.h"

namespace {

// The end markers have all bits set, which as a float is a NaN. A NaN does not equal even itself,
// so markers are compared by their bits.
uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// A fan of triangles around vertex 0 over the given number of outer vertices.
CDbMesh Fan(int outer, const char* material = "m") {
    std::vector<CVector3> positions = {{0, 0, 0}};
    std::vector<uint16_t> indices;
    // The first outer vertex only adds a position, so n outer vertices give n + 1 vertices and n -
    // 1 triangles: Fan(6) has 7 vertices, 5 faces and 15 corners.
    for (int i = 0; i < outer; ++i) {
        const float angle = 0.3f * static_cast<float>(i);
        positions.push_back({std::cos(angle), std::sin(angle), 0});
        if (i > 0)
            indices.insert(indices.end(),
                           {0, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)});
    }
    CDbBuilder b;
    return b.AddMesh("fan", positions, indices, material);
}

TEST(Mesh, BuildCopiesAndEndsTheArrays) {
    CDbBuilder b;
    CDbMesh record = b.AddCube("cube", "stone", 2.0f, {0, 0, 4});
    record.secondWords = {7, 8};
    CMesh mesh;
    BuildMesh(mesh, record, 0);
    EXPECT_EQ(mesh.m_Name, "cube");
    EXPECT_EQ(mesh.m_VertexCount, 8u);
    EXPECT_EQ(mesh.m_FaceCount, 12u);
    EXPECT_EQ(mesh.m_CornerCount, 36u);
    // The array is one longer than the vertex count: the extra element is the end marker. The face
    // indices and face planes below follow the same rule, giving 37 for 36 corners and 13 for 12
    // faces.
    ASSERT_EQ(mesh.m_Vertices.size(), 9u);
    EXPECT_EQ(Bits(mesh.m_Vertices[8].x), 0xFFFFFFFFu);
    EXPECT_EQ(mesh.m_Vertices[8].y, 0.0f);
    ASSERT_EQ(mesh.m_FaceIndices.size(), 37u);
    EXPECT_EQ(mesh.m_FaceIndices[36], 0xFFFF);
    ASSERT_EQ(mesh.m_FacePlanes.size(), 13u);
    EXPECT_EQ(Bits(mesh.m_FacePlanes[12].x), 0xFFFFFFFFu);
    EXPECT_EQ(mesh.m_FacePlanes[12].z, 1.0f);
    EXPECT_EQ(mesh.m_Words, (std::vector<uint32_t>{7, 8}));
    // Without flags 1 and 2: no face materials, texture data or split.
    EXPECT_EQ(mesh.m_Flags, 0);
    EXPECT_TRUE(mesh.m_FaceMaterials.empty() && mesh.m_EdgePlanes.empty());
    EXPECT_TRUE(mesh.m_TexCoords.empty() && mesh.m_Normals.empty());
    EXPECT_EQ(mesh.m_RenderVertexCount, 0u);
    EXPECT_TRUE(mesh.m_VertexMarks.empty());
    // Box rows and axes from the bounds.
    EXPECT_EQ(mesh.m_BoxRows[2][0], 4.0f);
    EXPECT_EQ(mesh.m_BoxRows[0][1], 1.0f);
    EXPECT_EQ(mesh.m_BoxRows[1][2], 1.0f);
    EXPECT_EQ(mesh.m_BoxAxes[2][2], 1.0f);
    EXPECT_EQ(mesh.m_BoxAxes[3][2], 4.0f);
}

TEST(Mesh, ComputedPlanesAndTheDegenerateFace) {
    CDbBuilder b;
    CDbMesh record = b.AddMesh("flat", {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {2, 2, 7}, {4, 4, 7}},
                               {0, 1, 2, 3, 4, 3, 3, 4, 4});
    // With no stored planes in the record, the build has to compute them from the corners.
    record.facePlanes.clear();
    record.edgePlanes.clear();
    CMesh mesh;
    BuildMesh(mesh, record, CMesh::kBuildFaceData);
    const CDbPlane& p = mesh.m_FacePlanes[0];
    // A plane holds the points where normal . p = d, so a face lying at z = 2 with normal (0, 0,
    // 1) has d = 2.
    EXPECT_EQ(p.z, 1.0f);
    EXPECT_EQ(p.d, 2.0f);
    // Collinear or repeated corners: normal (0, 0, 1) through the first corner.
    for (int face : {1, 2}) {
        EXPECT_EQ(mesh.m_FacePlanes[face].x, 0.0f);
        EXPECT_EQ(mesh.m_FacePlanes[face].z, 1.0f);
        // Both faces start at vertex 3, (2, 2, 7), and with the normal (0, 0, 1) that gives d = 7.
        EXPECT_EQ(mesh.m_FacePlanes[face].d, 7.0f);
    }
    // Edge planes point inwards: the centroid is inside all three; a degenerate edge is finite.
    ASSERT_EQ(mesh.m_EdgePlanes.size(), 9u);
    const CVector3 centroid(1.0f / 3, 1.0f / 3, 2);
    for (int k = 0; k < 3; ++k) {
        const CDbPlane& e = mesh.m_EdgePlanes[k];
        EXPECT_GT(e.x * centroid.x + e.y * centroid.y + e.z * centroid.z - e.d, 0.0f);
    }
    // This covers the edges of the two degenerate faces too. An edge from vertex 4 to vertex 4 has
    // length zero, and a plain division by that length would leave NaN or infinity.
    for (const CDbPlane& e : mesh.m_EdgePlanes)
        EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z) &&
                    std::isfinite(e.d));
    // Planes the record carries are copied.
    CDbMesh stored = b.AddCube("c");
    stored.facePlanes[0] = {0, 1, 0, 9};
    BuildMesh(mesh, stored, 0);
    EXPECT_EQ(mesh.m_FacePlanes[0].d, 9.0f);
}

TEST(Mesh, VertexBlocksArePaddedToPairs) {
    // Four vertices go into a block and the number of blocks is rounded up to an even one: 9
    // vertices need 3 blocks and get 4, while 5 need 2 and get no padding. The end block comes on
    // top of that.
    struct Case {
        int vertices;
        size_t dataBlocks;
    } const cases[] = {{1, 2}, {4, 2}, {5, 2}, {8, 2}, {9, 4}, {12, 4}, {13, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        std::vector<CVector3> positions;
        for (int i = 0; i < c.vertices; ++i) positions.push_back({float(i), float(10 + i), 0});
        CDbBuilder b;
        CDbMesh record = b.AddMesh("v", positions, {});
        CMesh mesh;
        BuildMesh(mesh, record, 0);
        ASSERT_EQ(mesh.m_VertexBlocks.size(), c.dataBlocks + 1);
        // The first block has to start on a 64-byte boundary, which an ordinary allocation does
        // not promise.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(mesh.m_VertexBlocks.data()) % 64, 0u);
        EXPECT_EQ(Bits(mesh.m_VertexBlocks.back().x[0]), 0xFFFFFFFFu);
        // Blocks that hold real vertices. For 9 vertices this is 3: block 2 has vertex 8 in lane 0
        // and min(9, 8) = 8 in lane 1, and block 3 is the pairing block.
        const size_t full = (c.vertices + 3) / 4;
        for (size_t block = 0; block < c.dataBlocks; ++block)
            for (size_t lane = 0; lane < 4; ++lane) {
                // A partial group repeats its last vertex; the pairing block holds vertex 0.
                const size_t expected =
                    block < full ? std::min<size_t>(block * 4 + lane, c.vertices - 1) : 0;
                EXPECT_EQ(mesh.m_VertexBlocks[block].x[lane], float(expected));
                EXPECT_EQ(mesh.m_VertexBlocks[block].y[lane], float(10 + expected));
            }
    }
    CDbBuilder b;
    CMesh empty;
    BuildMesh(empty, b.AddMesh("none", {}, {}), 0);
    // The end block is there even without vertices or faces, so a loop that runs until the marker
    // stops at once.
    EXPECT_EQ(empty.m_VertexBlocks.size(), 1u);
    EXPECT_EQ(empty.m_PlaneBlocks.size(), 1u);
}

TEST(Mesh, PlaneBlocksFillEmptyLanesWithTheLargestDistance) {
    for (int faces : {1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(faces);
        CDbMesh record = Fan(faces + 1);
        // Giving each plane its face number as x and 100 plus that number as d lets the checks
        // below tell which face filled a lane.
        for (int f = 0; f < faces; ++f) record.facePlanes[f] = {float(f), 0, 1, float(100 + f)};
        CMesh mesh;
        BuildMesh(mesh, record, 0);
        const size_t blocks = (faces + 3) / 4;
        ASSERT_EQ(mesh.m_PlaneBlocks.size(), blocks + 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(mesh.m_PlaneBlocks.data()) % 64, 0u);
        EXPECT_EQ(Bits(mesh.m_PlaneBlocks.back().x[0]), 0xFFFFFFFFu);
        // With 5 faces there are 2 blocks and 8 lanes. Lanes 5 to 7 repeat the normal of face 4
        // but have d = FLT_MAX, so for ordinary points normal . p - d is hugely negative and an
        // empty lane does not count as being in front.
        for (size_t lane = 0; lane < blocks * 4; ++lane) {
            const CPlaneBlock& block = mesh.m_PlaneBlocks[lane / 4];
            const bool present = lane < size_t(faces);
            EXPECT_EQ(block.x[lane % 4], float(present ? lane : faces - 1));
            EXPECT_EQ(block.d[lane % 4], present ? float(100 + lane) : FLT_MAX);
        }
    }
}

TEST(Mesh, FaceMaterialsFromBytesOrGroupCounts) {
    CDbMesh record = Fan(6);
    record.materialNames = {CString("a"), CString("b")};
    record.faceMaterials.clear();
    // Counts describe runs of faces: the first 2 faces belong to group 0 and the next 3 to group
    // 1.
    record.groupFaceCounts = {2, 3};
    CMesh mesh;
    BuildMesh(mesh, record, CMesh::kBuildFaceData);
    EXPECT_EQ(mesh.m_Flags, CMesh::kFaceData);
    EXPECT_EQ(mesh.m_FaceMaterials, (std::vector<uint16_t>{0, 0, 1, 1, 1}));
    EXPECT_EQ(mesh.m_EdgePlanes.size(), 15u);
    // The group count stays 0 because texture data was not asked for; the second build below,
    // which does ask for it, gets 2.
    EXPECT_EQ(mesh.m_GroupCount, 0u);

    // The bytes need not be in group order. Group 0 appears twice and group 1 three times, which
    // gives the counts {2, 3} expected below.
    record.faceMaterials = {1, 0, 1, 0, 1};
    record.groupFaceCounts.clear();
    BuildMesh(mesh, record, CMesh::kBuildFaceData | CMesh::kBuildTextureData);
    EXPECT_EQ(mesh.m_FaceMaterials, (std::vector<uint16_t>{1, 0, 1, 0, 1}));
    // Counted per material name when the record has no counts.
    EXPECT_EQ(mesh.m_GroupFaceCounts, (std::vector<uint16_t>{2, 3}));
    EXPECT_EQ(mesh.m_GroupCount, 2u);
    // A mesh with neither bytes nor counts puts every face in group 0.
    record.faceMaterials.clear();
    record.materialNames.clear();
    BuildMesh(mesh, record, CMesh::kBuildFaceData);
    EXPECT_EQ(mesh.m_FaceMaterials, (std::vector<uint16_t>(5, 0)));
}

TEST(Mesh, VertexMarksFollowTheMarkedCorners) {
    CDbMesh record = Fan(4);
    // The corners are 0 1 2, 0 2 3, 0 3 4. Words 1 and 5 hold 0xFF0000 and mark vertices 1 and 3.
    // Word 6 belongs to vertex 0 but holds 0xFF0001, which does not count, so the whole word has
    // to match.
    record.cornerWords = {0, 0xFF0000, 0, 0, 0, 0xFF0000, 0xFF0001, 0, 0};
    CMesh mesh;
    BuildMesh(mesh, record, CMesh::kBuildVertexMarks);
    EXPECT_EQ(mesh.m_VertexMarks, (std::vector<uint8_t>{0, 1, 0, 1, 0}));
    record.cornerWords.clear();
    BuildMesh(mesh, record, CMesh::kBuildVertexMarks);
    // Without corner words there is nothing to follow, and the marks from the previous build have
    // to go as well.
    EXPECT_TRUE(mesh.m_VertexMarks.empty());
}

TEST(Mesh, ComputedSplitGroupsCornersByNormalAndMaterial) {
    CDbBuilder b;
    CMesh mesh;
    // A cube with flat corner normals: three render vertices per vertex, one per side.
    BuildMesh(mesh, b.AddCube("cube"), CMesh::kBuildTextureData);
    EXPECT_EQ(mesh.m_Flags, CMesh::kTextureData | CMesh::kSplit | CMesh::kTexCoords);
    // Each of the 8 vertices touches 3 sides, giving 24. The two triangles of a side have the same
    // normal and so share their render vertices, which is why the 36 corners do not give 36.
    EXPECT_EQ(mesh.m_RenderVertexCount, 24u);
    EXPECT_EQ(mesh.m_NormalCount, 24u);
    EXPECT_EQ(mesh.m_GroupRenderVertices, std::vector<uint16_t>{24});
    ASSERT_EQ(mesh.m_CornerNormals.size(), 37u);
    EXPECT_EQ(mesh.m_CornerNormals.back(), 0xFFFF);
    for (size_t corner = 0; corner < 36; ++corner) {
        const uint16_t r = mesh.m_CornerRenderVertices[corner];
        // Going from a corner through its render vertex has to lead back to the vertex that the
        // face index names.
        EXPECT_EQ(mesh.m_RenderVertexPositions[r], mesh.m_FaceIndices[corner]);
        // m_Normals has one entry for each render vertex and is indexed by r, not by a number
        // taken from m_RenderVertexNormals.
        const CMeshNormal& n = mesh.m_Normals[r];
        const CDbPlane& plane = mesh.m_FacePlanes[corner / 3];
        EXPECT_EQ(CVector3(n.x, n.y, n.z), CVector3(plane.x, plane.y, plane.z));
    }
    // Render vertices are numbered in vertex order.
    for (size_t r = 1; r < 24; ++r)
        EXPECT_LE(mesh.m_RenderVertexPositions[r - 1], mesh.m_RenderVertexPositions[r]);
}

TEST(Mesh, NormalsWithinTheGroupingDistanceShareARenderVertex) {
    // Squared distance 0.001 exactly, then the next float above it.
    const float a = 9.99999975e-06f, b = 0.0316227749f;
    for (const auto& [dy, expected] : {std::pair{b, 4u}, std::pair{std::nextafter(b, 1.0f), 5u}}) {
        CDbBuilder builder;
        CDbMesh record = builder.AddMesh("pair", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                         {0, 1, 2, 0, 2, 3});
        for (CVector3& n : record.cornerNormals) n = {0, 0, 1};
        // Corners 0 and 3 both use vertex 0, so whether they share a render vertex depends on the
        // distance between their normals, here a * a + dy * dy. The limit itself still counts as
        // close: 4 render vertices at 0.001, and 5 just above it.
        record.cornerNormals[3] = {a, dy, 1};
        CMesh mesh;
        BuildMesh(mesh, record, CMesh::kBuildTextureData);
        EXPECT_EQ(mesh.m_RenderVertexCount, expected) << dy;
        EXPECT_EQ(mesh.m_CornerRenderVertices[0] == mesh.m_CornerRenderVertices[3], expected == 4u);
    }
}

TEST(Mesh, OneNormalInTwoMaterialGroupsGivesTwoRenderVerticesSharingTheNormal) {
    CDbBuilder builder;
    CDbMesh record =
        builder.AddMesh("two", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    record.materialNames = {CString("a"), CString("b")};
    record.faceMaterials = {1, 0};
    record.groupFaceCounts.clear();
    CMesh mesh;
    BuildMesh(mesh, record, CMesh::kBuildTextureData);
    // Group 0 (face 1: vertices 0, 2, 3) first, then group 1 (face 0: vertices 0, 1, 2).
    EXPECT_EQ(mesh.m_RenderVertexCount, 6u);
    EXPECT_EQ(mesh.m_GroupRenderVertices, (std::vector<uint16_t>{3, 3}));
    EXPECT_EQ(mesh.m_RenderVertexPositions, (std::vector<uint16_t>{0, 2, 3, 0, 1, 2}));
    // Normals are numbered by first use in render vertex order: vertex 0 gets 0, vertex 2 gets 1
    // and vertex 3 gets 2. Group 1 reuses 0 for vertex 0, gives vertex 1 the new number 3, and
    // reuses 1 for vertex 2.
    EXPECT_EQ(mesh.m_RenderVertexNormals, (std::vector<uint16_t>{0, 1, 2, 0, 3, 1}));
    // Corners keep the order of the faces in the record. Face 0 is in group 1, so its corners
    // point at the later render vertices 3 to 5.
    EXPECT_EQ(mesh.m_CornerRenderVertices, (std::vector<uint16_t>{3, 4, 5, 0, 1, 2}));
    // Each entry is the normal number of the corner's render vertex: corner 1 has render vertex 4,
    // whose normal is 3. The list ends with 0xFFFF.
    EXPECT_EQ(mesh.m_CornerNormals, (std::vector<uint16_t>{0, 3, 1, 0, 1, 2, 0xFFFF}));
}

// One triangle with a precomputed split of three render vertices over two normals.
CDbMesh PrecomputedSplit(std::vector<uint16_t> renderVertexNormals) {
    CDbBuilder builder;
    CDbMesh record = builder.AddMesh("pre", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2});
    // Corner 0 names render vertex 2, whose position is vertex 0, so the two reversed tables
    // cancel out and agree with the face indices 0, 1, 2.
    record.cornerRenderVertices = {2, 1, 0};
    record.groupRenderVertices = {3};
    record.renderVertexPositions = {2, 1, 0};
    record.renderVertexNormals = std::move(renderVertexNormals);
    record.splitNormals = {{1, 0, 0}, {0, 1, 0}};
    return record;
}

TEST(Mesh, PrecomputedSplitIsCopied) {
    const CDbMesh record = PrecomputedSplit({1, 1, 0});
    CMesh mesh;
    BuildMesh(mesh, record, CMesh::kBuildTextureData);
    EXPECT_EQ(mesh.m_RenderVertexCount, 3u);
    EXPECT_EQ(mesh.m_CornerRenderVertices, (std::vector<uint16_t>{2, 1, 0}));
    // Looked up through both tables: corner 0 has render vertex 2 and normal 0, while corners 1
    // and 2 have render vertices 1 and 0, which both name normal 1.
    EXPECT_EQ(mesh.m_CornerNormals, (std::vector<uint16_t>{0, 1, 1, 0xFFFF}));
    // The two stored normals are spread out to one for each render vertex, so entry 0 holds stored
    // normal 1 and entry 2 holds stored normal 0.
    ASSERT_EQ(mesh.m_Normals.size(), 3u);
    EXPECT_EQ(mesh.m_Normals[0].y, 1.0f);
    EXPECT_EQ(mesh.m_Normals[2].x, 1.0f);
}

// The debug sink is a plain function pointer, so the lambda given to it cannot capture anything
// and has to write to a global.
std::vector<std::string> g_DebugLines;

// A split normal number past the normals: one "Error" line per such render vertex, and the mesh
// is built as read, that vertex lit with the stated normal.
TEST(Mesh, SplitNormalPastTheNormalsWritesErrorAndTheMeshIsKept) {
    // The record has two normals, numbered 0 and 1, so the 2 named by render vertex 1 is the first
    // number past them.
    const CDbMesh record = PrecomputedSplit({1, 2, 0});
    g_DebugLines.clear();
    SetDebugSink(+[](const char* text) { g_DebugLines.emplace_back(text); });
    CMesh mesh;
    BuildMesh(mesh, record, CMesh::kBuildTextureData);
    // The sink is removed before the checks, because a failing ASSERT leaves the test at once and
    // would keep it installed for later tests.
    SetDebugSink(nullptr);
    EXPECT_EQ(g_DebugLines, (std::vector<std::string>{"Error\n"}));
    EXPECT_EQ(mesh.m_Name, "pre");
    EXPECT_EQ(mesh.m_Flags, CMesh::kTextureData | CMesh::kSplit | CMesh::kTexCoords);
    EXPECT_EQ(mesh.m_RenderVertexCount, 3u);
    EXPECT_EQ(mesh.m_NormalCount, 3u);
    // The number 2 is kept as read, here and in the corner normals; the replacement shows in
    // m_Normals[1], which holds the missing normal.
    EXPECT_EQ(mesh.m_RenderVertexNormals, (std::vector<uint16_t>{1, 2, 0}));
    EXPECT_EQ(mesh.m_CornerNormals, (std::vector<uint16_t>{0, 2, 1, 0xFFFF}));
    ASSERT_EQ(mesh.m_Normals.size(), 3u);
    EXPECT_EQ(mesh.m_Normals[0].y, 1.0f);
    EXPECT_EQ(mesh.m_Normals[1].x, CMesh::kMissingNormal.x);
    EXPECT_EQ(mesh.m_Normals[1].y, CMesh::kMissingNormal.y);
    EXPECT_EQ(mesh.m_Normals[1].z, 1.0f);
    EXPECT_EQ(mesh.m_Normals[2].x, 1.0f);
    // Three vertices fill one block, pairing adds a second and the end block makes three, so the
    // build went on past the reported normal.
    EXPECT_EQ(mesh.m_VertexBlocks.size(), 3u);
}

// Records that would lead the build outside their arrays are refused, naming the mesh, and the
// mesh keeps what it had.
TEST(Mesh, BrokenRecordsAreRefused) {
    // Each entry breaks one thing in a good Fan(5), which has 6 vertices, 4 faces and 12 corners.
    // The flags ask for the part of the build that uses the damaged data, such as edge planes or
    // texture data.
    struct Case {
        const char* name;
        void (*damage)(CDbMesh&);
        uint32_t flags;
    } const cases[] = {
        {"face index", [](CDbMesh& m) { m.faceIndices[4] = 9; }, 0},
        {"vertex count", [](CDbMesh& m) { m.vertexCount = 40; }, 0},
        {"corner count", [](CDbMesh& m) { m.cornerCount = 13; }, 0},
        {"face count", [](CDbMesh& m) { m.faceCount = 50000; }, 0},
        {"face planes", [](CDbMesh& m) { m.facePlanes.pop_back(); }, 0},
        {"corner words", [](CDbMesh& m) { m.cornerWords.resize(2); }, CMesh::kBuildVertexMarks},
        {"material byte", [](CDbMesh& m) { m.faceMaterials[2] = 1; }, 0},
        {"material bytes", [](CDbMesh& m) { m.faceMaterials.pop_back(); }, 0},
        {"group counts", [](CDbMesh& m) { m.groupFaceCounts = {1}; }, 0},
        {"edge planes", [](CDbMesh& m) { m.edgePlanes.resize(4); }, CMesh::kBuildFaceData},
        {"vertex bone",
         [](CDbMesh& m) {
             m.boneNames = {CString("hip")};
             m.vertexBones.assign(m.vertexCount, 0);
             // With a single bone name, 0 is the only valid bone number.
             m.vertexBones[3] = 1;
         },
         CMesh::kBuildTextureData},
        {"vertex bones", [](CDbMesh& m) { m.vertexBones = {0}; }, CMesh::kBuildTextureData},
        {"corner normals", [](CDbMesh& m) { m.cornerNormals.pop_back(); },
         CMesh::kBuildTextureData},
        {"texture coordinates", [](CDbMesh& m) { m.texCoords.resize(3); },
         CMesh::kBuildTextureData},
        {"split corner",
         [](CDbMesh& m) {
             m.cornerRenderVertices.assign(m.cornerCount, 0);
             // The split below defines just one render vertex, number 0, so this corner points
             // past the end.
             m.cornerRenderVertices[5] = 1;
             m.renderVertexPositions = {0};
             m.renderVertexNormals = {0};
             m.splitNormals = {{0, 0, 1}};
         },
         CMesh::kBuildTextureData},
        {"split position",
         [](CDbMesh& m) {
             m.cornerRenderVertices.assign(m.cornerCount, 0);
             m.renderVertexPositions = {77};
             m.renderVertexNormals = {0};
             m.splitNormals = {{0, 0, 1}};
         },
         CMesh::kBuildTextureData},
        {"group beyond the counts",
         [](CDbMesh& m) {
             m.materialNames = {CString("a"), CString("b")};
             m.faceMaterials.assign(m.faceCount, 0);
             // Face 0 goes into group 1, while the counts set below have an entry for group 0
             // alone, although that entry does add up to the number of faces.
             m.faceMaterials[0] = 1;
             m.groupFaceCounts = {static_cast<uint16_t>(m.faceCount)};
         },
         CMesh::kBuildTextureData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDbMesh record = Fan(5);
        record.name = "broken";
        c.damage(record);
        CMesh mesh;
        // A good mesh with 2 faces goes in first. Its name and face count are checked after the
        // refusal, so a failed build must not leave part of the broken record behind.
        BuildMesh(mesh, Fan(3), 0);
        try {
            BuildMesh(mesh, record, c.flags);
            // ADD_FAILURE records the failure and carries on, so the remaining cases still run;
            // FAIL would leave the test here.
            ADD_FAILURE() << "built";
        } catch (const std::domain_error& e) {
            EXPECT_NE(std::string(e.what()).find("\"broken\""), std::string::npos) << e.what();
        }
        EXPECT_EQ(mesh.m_Name, "fan");
        EXPECT_EQ(mesh.m_FaceCount, 2u);
    }
}

TEST(Mesh, MoreRenderVerticesThanSixteenBitsCanNumberAreRefused) {
    CDbMesh record;
    record.name = "huge";
    // This many vertices can still be numbered with 16 bits, so the limit that is exceeded is the
    // one on render vertices.
    const uint32_t vertices = 32768;
    record.vertexCount = vertices;
    for (uint32_t i = 0; i < vertices; ++i) record.vertexPositions.push_back({float(i), 0, 0});
    record.faceCount = vertices - 2;
    record.cornerCount = 3 * record.faceCount;
    for (uint32_t f = 0; f < record.faceCount; ++f) {
        // Normals of neighbouring faces are 0.1 radians apart, a squared distance of about 0.01
        // and well over the grouping limit of 0.001. No corners merge, so the 32766 faces would
        // need 98298 render vertices, more than 65536.
        const float angle = 0.1f * static_cast<float>(f);
        for (uint32_t k = 0; k < 3; ++k) {
            record.faceIndices.push_back(static_cast<uint16_t>(f + k));
            record.cornerNormals.push_back({std::cos(angle), std::sin(angle), 0});
        }
    }
    record.materialNames = {CString("m")};
    CMesh mesh;
    try {
        BuildMesh(mesh, record, CMesh::kBuildTextureData);
        FAIL() << mesh.m_RenderVertexCount;
    } catch (const std::domain_error& e) {
        // The text is checked as well, because a refusal for some other reason would throw the
        // same type.
        EXPECT_NE(std::string(e.what()).find("render vertices"), std::string::npos);
    }
    EXPECT_TRUE(mesh.m_Vertices.empty());
}

std::vector<std::string> g_Warnings;

// Catches warning boxes and debug lines while a binding test runs. The lists are globals that
// outlive a test, so SetUp empties them before it installs the hooks. TearDown also runs after a
// failed ASSERT, so the hooks do not stay in place for later tests.
struct BindToSkeleton : ::testing::Test {
    void SetUp() override {
        g_Warnings.clear();
        g_DebugLines.clear();
        SetWarningBoxHook([](const char* text) { g_Warnings.emplace_back(text); });
        SetDebugSink([](const char* text) { g_DebugLines.emplace_back(text); });
    }
    void TearDown() override {
        SetDebugSink(nullptr);
        SetWarningBoxHook(nullptr);
    }
};

TEST_F(BindToSkeleton, VerticesMoveIntoBoneSpaceBoneByBone) {
    CDbBuilder builder;
    CDbMesh record = builder.AddMesh("arm", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}},
                                     {0, 1, 4, 2, 3, 4});
    record.boneNames = {CString("hand"), CString("shoulder")};
    // These numbers index the record's own bone names, where the hand is 0. The skeleton below
    // lists the shoulder first, so bones have to be matched by name.
    record.vertexBones = {1, 0, 1, 0, 1};
    CMesh mesh;
    BuildMesh(mesh, record, CMesh::kBuildTextureData);
    ASSERT_EQ(mesh.m_RenderVertexPositions.size(), 5u);
    // Binding renumbers the positions in place, so the old ones are copied for the comparison at
    // the end.
    const std::vector<uint16_t> positionsBefore = mesh.m_RenderVertexPositions;

    CFrame model;
    model.SetPosition(RootFrame(), {0, 0, 10});
    // Relative to the model, this frame doubles a vertex and moves it by (1, 0, 0), so old vertex
    // 4 at (3, 1, 0) goes to (7, 2, 0). The shoulder coincides with the model, so that is also its
    // value in shoulder space.
    CFrame meshFrame(model, {1, 0, 0}, CQuat(), 2.0f);
    CFrame shoulder(model, {0, 0, 0}, CQuat(), 1.0f);
    CFrame hand(shoulder, {4, 0, 0}, CQuat::FromAxisAngle({0, 0, 1}, 1.5707964f), 1.0f);
    const CMeshBone skeleton[] = {{"shoulder", &shoulder}, {"hand", &hand}};
    ASSERT_TRUE(mesh.BindToSkeleton(skeleton, meshFrame));
    EXPECT_TRUE(g_Warnings.empty());
    // Shoulder first: old vertices 0, 2, 4; then the hand: 1, 3.
    EXPECT_EQ(mesh.m_BoneVertexCounts, (std::vector<uint16_t>{3, 2}));
    // The bone numbers now refer to the skeleton's order, with the shoulder as 0, and the vertices
    // of one bone lie next to each other.
    EXPECT_EQ(mesh.m_VertexBones, (std::vector<uint8_t>{0, 0, 0, 1, 1}));
    ASSERT_EQ(mesh.m_Vertices.size(), 5u);
    ExpectNear(mesh.m_Vertices[0], {1, 0, 0});
    ExpectNear(mesh.m_Vertices[1], {5, 0, 0});
    ExpectNear(mesh.m_Vertices[2], {7, 2, 0});
    // Old vertex 1 at world (3, 0, 10): from the hand at (4, 0, 10) turned a quarter about z.
    ExpectNear(mesh.m_Vertices[3], {0, 1, 0}, 1e-5f);
    // Old vertex 3 at (3, 0, 0) goes to (7, 0, 0) in the model. Less the hand's (4, 0, 0) that is
    // (3, 0, 0), and turning it back by a quarter gives (0, -3, 0).
    ExpectNear(mesh.m_Vertices[4], {0, -3, 0}, 1e-5f);
    EXPECT_EQ(mesh.m_FaceIndices, (std::vector<uint16_t>{0, 3, 2, 1, 4, 2, 0xFFFF}));
    // Indexed by old vertex number, giving the new one: old 1 is now 3. The face indices above
    // follow the same table, so 0 1 4 became 0 3 2.
    const uint16_t renumber[] = {0, 3, 1, 4, 2};
    for (size_t r = 0; r < 5; ++r)
        EXPECT_EQ(mesh.m_RenderVertexPositions[r], renumber[positionsBefore[r]]);
    EXPECT_TRUE(mesh.m_BoneNames.empty());
    // The bone names are used up by the first binding. A second one is refused, which also keeps
    // the vertices from being transformed twice.
    EXPECT_FALSE(mesh.BindToSkeleton(skeleton, meshFrame));
}

// A missing bone binds its vertices to the first bone without a box: a debug line names it.
TEST_F(BindToSkeleton, UnknownBoneBindsSilentlyToTheFirstBone) {
    CDbBuilder builder;
    CDbMesh record = builder.AddMesh("tail", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    record.boneNames = {CString("tail"), CString("hip")};
    record.vertexBones = {0, 1, 0};
    CMesh mesh;
    BuildMesh(mesh, record, CMesh::kBuildTextureData);
    CFrame meshFrame, hip, spine;
    const CMeshBone skeleton[] = {{"spine", &spine}, {"hip", &hip}};
    ASSERT_TRUE(mesh.BindToSkeleton(skeleton, meshFrame));
    EXPECT_TRUE(g_Warnings.empty());
    ASSERT_EQ(g_DebugLines.size(), 1u);
    EXPECT_NE(g_DebugLines[0].find("\"tail\""), std::string::npos) << g_DebugLines[0];
    // "tail" is not in the skeleton, so its vertices 0 and 2 go to "spine", the first bone, and
    // vertex 1 follows with "hip".
    EXPECT_EQ(mesh.m_BoneVertexCounts, (std::vector<uint16_t>{2, 1}));
    EXPECT_EQ(mesh.m_VertexBones, (std::vector<uint8_t>{0, 0, 1}));

    CMesh none;
    BuildMesh(none, record, CMesh::kBuildTextureData);
    // With an empty skeleton there is no first bone to fall back on, so binding fails. It needs a
    // freshly built mesh, as the one above is already bound.
    EXPECT_FALSE(none.BindToSkeleton({}, meshFrame));
    CMesh rigid;
    BuildMesh(rigid, builder.AddCube("c"), CMesh::kBuildTextureData);
    // A mesh whose record names no bones has nothing to bind, even with a usable skeleton.
    EXPECT_FALSE(rigid.BindToSkeleton(skeleton, meshFrame));
}

} // namespace
