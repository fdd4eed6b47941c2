/*
 * Checks which vertices the drawer sends to a Direct3D device, or queues for later, when it clips
 * and draws mesh faces. A test places vertices directly in camera space, sets faces and
 * attributes, runs the clipper or a face loop, and reads the result back from a recording device.
 * The clipper only fills the vertex buffer, so tests that call it directly must flush before
 * reading; the face loops get their draws to the device themselves. Opaque faces show up as
 * recorded draws and translucent ones in the drawer's deferred lists. Expected values are mostly
 * compared exactly, so their formulas must keep their order of operations.
 */
#include "drawer_fixture.h"

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "renderer/d3d_render_state.h"
#include "renderer/d3d_vertex_buffer.h"
#include "testing/d3d_recording_device.h"

namespace {

// The drawer of the fixture on the Direct3D side: a recording device, the vertex buffer and the
// render state, a camera with near 1 and far 32000.
class D3DFaceLoopTest : public CDrawerFixture {
protected:
    void SetUp() override {
        CDrawerFixture::SetUp();
        Camera.SetCentre(160.0f, 120.0f);
        Camera.SetFov(1.3264503f, 320, 240, 4, 3);
        Camera.SetNear(1.0f);
        // With these planes a near crossing has a reciprocal depth of exactly 1 and a far one
        // 1/32000, which the clipping tests rely on.
        Camera.SetFar(32000.0f);
        Drawer.m_pVertexBuffer = Buffer.get();
        Drawer.m_pD3DState = &State;
        State.m_Modulate = true;
        Opaque.texture = &Texture;
        // Both materials need a texture, because a group without one is neither drawn nor queued.
        // The Translucent flag is what sends a group to the deferred lists.
        Texture.m_pDirect3DTexture = &DeviceTexture;
        Translucent.texture = &Texture;
        Translucent.flags = MaterialFlag::Translucent;
        Translucent.transparency = {1.0f, 1.0f, 1.0f, 0.5f};
    }

    // A camera-space vertex; the pipeline projects only the vertices not nearer than the plane.
    void Vertex(uint16_t i, float x, float y, float z) {
        Drawer.m_CameraVertices[i] = {x, y, z, 0.0f};
        // Code 0x10 marks a vertex before the near plane and 0x20 one beyond the far plane. The
        // comparisons are strict, so a vertex at z = 1 counts as inside.
        Drawer.m_VertexCodes[i] = z < Camera.m_Near ? 0x10 : (z > Camera.m_Far ? 0x20 : 0);
        // Cleared first so that a near vertex does not keep the projection of an earlier case. Far
        // vertices are still projected; a vertex at z = 0 is not, which avoids a division by zero.
        Drawer.m_ScreenVertices[i] = {};
        if (!(Drawer.m_VertexCodes[i] & 0x10)) {
            const CVector4 s = ProjectPoint(Camera, {x, y, z});
            Drawer.m_ScreenVertices[i] = {s.x, s.y, s.z, s.w};
        }
    }

    // Distinct attributes for every corner of `faces` faces.
    void Attributes(uint32_t faces) {
        // Entries are numbered by face corner, three to a face. Corner 4, the second of face 1,
        // gets diffuse 0xFF102034, first coordinates (1, 5) and second coordinates (6, 2), so a
        // value read at the wrong corner shows up. The coordinates are multiples of a quarter,
        // which floats hold exactly.
        Diffuse.clear();
        Second.clear();
        Uv0.clear();
        Uv1.clear();
        for (uint32_t i = 0; i < 3 * faces; ++i) {
            Diffuse.push_back(0xFF102030 + i);
            Second.push_back(0x80405060 + i);
            Uv0.push_back({0.25f * float(i), 1.0f + float(i)});
            Uv1.push_back({2.0f + float(i), 0.5f * float(i)});
        }
    }

    // Returns the vertices of one recorded draw, copied out of its raw bytes. A draw that was not
    // made gives an empty list, so a size check fails instead of the read running past the end.
    std::vector<CD3DVertex> Drawn(size_t draw = 0) const {
        const auto draws = Device.Draws();
        if (draw >= draws.size()) return {};
        std::vector<CD3DVertex> v(draws[draw]->count);
        std::memcpy(v.data(), draws[draw]->vertices.data(), v.size() * sizeof(CD3DVertex));
        return v;
    }

    // The polygon the buffer's triangles were made from: (A, B, C), (C, A, D), (D, A, E), ...
    static std::vector<CD3DVertex> Polygon(const std::vector<CD3DVertex>& triangles) {
        // Needs at least three vertices. The first triangle is taken whole, and from then on only
        // the last vertex of a triangle is new: nine vertices give the first three plus those at 5
        // and 8, a polygon of five.
        std::vector<CD3DVertex> polygon(triangles.begin(), triangles.begin() + 3);
        for (size_t i = 5; i < triangles.size(); i += 3) polygon.push_back(triangles[i]);
        return polygon;
    }

    // Members are built in this order and destroyed in reverse. Device must exist before Installed
    // takes its address, and Buffer is created and destroyed while Installed is alive.
    CRecordingD3DDevice Device;
    CScopedD3DDevice Installed{&Device};
    std::unique_ptr<CD3DVertexBuffer> Buffer = std::make_unique<CD3DVertexBuffer>();
    CD3DRenderState State;
    CFakeD3DTexture DeviceTexture;
    CRenderTexture Texture;
    CRenderMaterial Opaque, Translucent;
};

// Runs one triangle through the clipper with its corners before, between and beyond the planes,
// and compares the resulting polygon vertex by vertex. Crossings are checked for position, depth
// and both coordinate sets; their colours are left to the half-way test.
TEST_F(D3DFaceLoopTest, TheClipperGivesEachMixOfCornerClassesItsVerticesInOrder) {
    struct CCase {
        const char* name;
        float z[3];
        std::vector<CExpectedClipVertex> vertices;
    };
    // Edges are walked 2 to 0, 0 to 1, 1 to 2. An edge gives its crossings in the direction of
    // travel, then its end corner if that lies inside. With 0 near, 1 far and 2 inside this yields
    // near on 2-0, near and far on 0-1, far on 1-2, then corner 2. In the last case corner 1 lies
    // on the near plane, so the crossing of edge 0-1 falls on it and the point appears twice.
    const CCase cases[] = {
        {"0 near", {0.5f, 10.0f, 12.0f}, {{'n', 2, 0}, {'n', 0, 1}, {'c', 1, 1}, {'c', 2, 2}}},
        {"0 and 1 near", {0.5f, 0.25f, 12.0f}, {{'n', 2, 0}, {'n', 1, 2}, {'c', 2, 2}}},
        {"2 far", {10.0f, 12.0f, 40000.0f}, {{'f', 2, 0}, {'c', 0, 0}, {'c', 1, 1}, {'f', 1, 2}}},
        {"1 and 2 far", {10.0f, 50000.0f, 40000.0f}, {{'f', 2, 0}, {'c', 0, 0}, {'f', 0, 1}}},
        {"0 near, 1 far, 2 inside",
         {0.5f, 40000.0f, 12.0f},
         {{'n', 2, 0}, {'n', 0, 1}, {'f', 0, 1}, {'f', 1, 2}, {'c', 2, 2}}},
        {"0 and 1 near, 2 far",
         {0.5f, 0.25f, 40000.0f},
         {{'f', 2, 0}, {'n', 2, 0}, {'n', 1, 2}, {'f', 1, 2}}},
        {"0 far, 1 and 2 near",
         {40000.0f, 0.5f, 0.25f},
         {{'n', 2, 0}, {'f', 2, 0}, {'f', 0, 1}, {'n', 0, 1}}},
        {"0 near, 1 and 2 far",
         {0.5f, 40000.0f, 50000.0f},
         {{'f', 2, 0}, {'n', 2, 0}, {'n', 0, 1}, {'f', 0, 1}}},
        {"1 on the near plane",
         {0.5f, 1.0f, 12.0f},
         {{'n', 2, 0}, {'n', 0, 1}, {'c', 1, 1}, {'c', 2, 2}}},
    };
    Attributes(1);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vertex(0, -3.0f, -2.0f, c.z[0]);
        Vertex(1, 5.0f, -1.0f, c.z[1]);
        Vertex(2, 1.0f, 6.0f, c.z[2]);
        SetFaces({0, 1, 2}, {1});
        AimAt(0);
        // Drops the draws of the case before, so that draw 0 is the one made below.
        Device.Forget();
        Drawer.ClipFaceDirect3D(Camera, 0x60003);
        Buffer->Flush();
        const std::vector<CD3DVertex> drawn = Drawn();
        // A polygon of m vertices is m - 2 triangles.
        ASSERT_EQ(drawn.size(), 3 * (c.vertices.size() - 2));
        const std::vector<CD3DVertex> got = Polygon(drawn);
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const CExpectedClipVertex& e = c.vertices[i];
            const CD3DVertex& v = got[i];
            if (e.kind == 'c') {
                // A corner inside both planes keeps its projected position and its own attributes
                // unchanged.
                const CVector4f& s = Drawer.m_ScreenVertices[size_t(e.from)];
                EXPECT_EQ(v.x, s.x);
                EXPECT_EQ(v.y, s.y);
                EXPECT_EQ(v.z, s.z);
                EXPECT_EQ(v.rhw, s.w);
                EXPECT_EQ(v.diffuse, Diffuse[size_t(e.from)]);
                EXPECT_EQ(v.specular, Second[size_t(e.from)]);
                EXPECT_EQ(v.tu0, Uv0[size_t(e.from)].u);
                EXPECT_EQ(v.tv1, Uv1[size_t(e.from)].v);
                continue;
            }
            // Measured from the edge's first corner; the crossing's depth is the plane itself.
            const float d = e.kind == 'n' ? 1.0f : 32000.0f;
            const CVector4f& p = Drawer.m_CameraVertices[size_t(e.from)];
            const CVector4f& q = Drawer.m_CameraVertices[size_t(e.to)];
            // For corner 0 at z 0.5 and corner 2 at z 12, edge 2-0 gives t = (1 - 12) / (0.5 -
            // 12), about 0.957, so x runs from 1 to about -2.83. Swapping the two ends would
            // describe the same point but could round differently and fail the exact comparisons.
            const float t = (d - p.z) / (q.z - p.z);
            const float w = 1.0f / d;
            EXPECT_EQ(v.x, ((q.x - p.x) * t + p.x) * Camera.m_FocalX * w + Camera.m_CentreX);
            EXPECT_EQ(v.y, ((q.y - p.y) * t + p.y) * Camera.m_FocalY * w + Camera.m_CentreY);
            EXPECT_EQ(v.rhw, e.kind == 'n' ? 1.0f : 1.0f / 32000.0f);
            // Depth is 0 on the near plane and 1 on the far plane; only the far value is given a
            // tolerance.
            if (e.kind == 'n')
                EXPECT_EQ(v.z, 0.0f);
            else
                EXPECT_NEAR(v.z, 1.0f, 1e-6f);
            // Coordinates use the same t as the position, so they are linear in camera space, with
            // no division by depth.
            const CDbUv& a = Uv0[size_t(e.from)];
            const CDbUv& b = Uv0[size_t(e.to)];
            EXPECT_EQ(v.tu0, (b.u - a.u) * t + a.u);
            EXPECT_EQ(v.tv0, (b.v - a.v) * t + a.v);
            const CDbUv& a1 = Uv1[size_t(e.from)];
            const CDbUv& b1 = Uv1[size_t(e.to)];
            EXPECT_EQ(v.tu1, (b1.u - a1.u) * t + a1.u);
            EXPECT_EQ(v.tv1, (b1.v - a1.v) * t + a1.v);
        }
    }
}

// Both cut edges run between z 0 and z 2, so the plane at 1 gives t = 0.5 in either direction: (1
// - 0) / (2 - 0) and (1 - 2) / (0 - 2). The two crossings come first in the polygon, followed by
// corners 1 and 2.
TEST_F(D3DFaceLoopTest, AnEdgeFromZeroToTwoCrossesTheNearPlaneHalfWay) {
    Vertex(0, 0.0f, 0.0f, 0.0f);
    Vertex(1, 2.0f, 0.0f, 2.0f);
    Vertex(2, 0.0f, 2.0f, 2.0f);
    Diffuse = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF};
    Second = Diffuse;
    Uv0 = {{0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
    Uv1 = Uv0;
    SetFaces({0, 1, 2}, {1});
    AimAt(0);
    Drawer.ClipFaceDirect3D(Camera, 0x60003);
    Buffer->Flush();
    const std::vector<CD3DVertex> got = Polygon(Drawn());
    ASSERT_EQ(got.size(), 4u);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[size_t(i)].diffuse, 0xFF7F7F7Fu); // 127.5 truncated, alpha 255
        EXPECT_EQ(got[size_t(i)].specular, 0xFF7F7F7Fu);
        EXPECT_EQ(got[size_t(i)].tu0, 0.5f);
        EXPECT_EQ(got[size_t(i)].tv0, 0.5f);
        EXPECT_EQ(got[size_t(i)].tu1, 0.5f);
        EXPECT_EQ(got[size_t(i)].rhw, 1.0f);
    }
}

TEST_F(D3DFaceLoopTest, TheBufferColourReplacesEveryClippedVertexColour) {
    Attributes(1);
    Vertex(0, -3.0f, -2.0f, 0.5f);
    Vertex(1, 5.0f, -1.0f, 40000.0f);
    Vertex(2, 1.0f, 6.0f, 12.0f);
    SetFaces({0, 1, 2}, {1});
    AimAt(0);
    Buffer->SetColor(0x80112233);
    // The key below asks for the diffuse colours of the mesh, yet with this set the colour of the
    // buffer wins, for corners and crossings alike.
    Buffer->m_UseColor = 1;
    Drawer.ClipFaceDirect3D(Camera, 0x20001);
    Buffer->Flush();
    const std::vector<CD3DVertex> drawn = Drawn();
    // Near, far and inside corners make a polygon of five vertices, which is three triangles.
    ASSERT_EQ(drawn.size(), 9u);
    for (const CD3DVertex& v : drawn) EXPECT_EQ(v.diffuse, 0x80112233u);
}

// Each key's vertices carry its attributes and nothing else; its queued faces carry its mask.
TEST_F(D3DFaceLoopTest, EachKeyDrawsAndQueuesItsOwnAttributes) {
    struct CKey {
        uint32_t flags;
        bool uv0, uv1, diffuse, specular;
        uint32_t mask;
    };
    // In the key, bits 1 and 2 ask for the two coordinate sets, 0x20000 for the diffuse and
    // 0x40000 for the second colour. In the mask the diffuse colour is 1, the second colour 2, and
    // the coordinate sets 4 and 8. Key 0x60001 thus gives 4 + 1 + 2 = 7.
    const CKey keys[] = {
        {0, false, false, false, false, 0},       {1, true, false, false, false, 4},
        {3, true, true, false, false, 0xC},       {0x20000, false, false, true, false, 1},
        {0x20001, true, false, true, false, 5},   {0x20003, true, true, true, false, 0xD},
        {0x40000, false, false, false, true, 2},  {0x40001, true, false, false, true, 6},
        {0x40003, true, true, false, true, 0xE},  {0x60000, false, false, true, true, 3},
        {0x60001, true, false, true, true, 7},    {0x60003, true, true, true, true, 0xF},
        {0x20201, false, false, false, false, 0}, // outside the table: the key-0 loop
        {0x2, false, false, false, false, 0},     // stage 1 without stage 0: not a key
    };
    Attributes(2);
    Vertex(0, -3.0f, -2.0f, 10.0f);
    Vertex(1, 5.0f, -1.0f, 12.0f);
    Vertex(2, 1.0f, 6.0f, 14.0f);
    Vertex(3, 2.0f, 2.0f, 20.0f);
    for (const CKey& k : keys) {
        SCOPED_TRACE(k.flags);
        // Two groups of one face: the first is opaque and drawn, the second translucent and
        // queued. The faces share vertices 1 and 2, but the second has its own coordinates from
        // corner 3 on.
        SetFaces({0, 1, 2, 1, 2, 3}, {1, 1});
        Drawer.m_MaterialList = {&Opaque, &Translucent};
        // The deferred lists are emptied by hand, since the check below expects just the one face
        // of this key.
        Drawer.m_DeferredFaces.clear();
        Drawer.m_DeferredVertices.clear();
        Device.Forget();
        Drawer.DispatchDirect3D(Camera, Mesh, k.flags);
        const std::vector<CD3DVertex> drawn = Drawn();
        ASSERT_EQ(drawn.size(), 3u);
        for (int c = 0; c < 3; ++c) {
            const CD3DVertex& v = drawn[size_t(c)];
            const CVector4f& s = Drawer.m_ScreenVertices[size_t(c)];
            EXPECT_EQ(v.x, s.x);
            EXPECT_EQ(v.rhw, s.w);
            EXPECT_EQ(v.z, s.z);
            // In the first face corner c is also vertex c, so one index serves for position,
            // coordinates and colours. What the key leaves out falls back to zero coordinates,
            // white diffuse and a second colour of 0.
            EXPECT_EQ(v.tu0, k.uv0 ? Uv0[size_t(c)].u : 0.0f);
            EXPECT_EQ(v.tv0, k.uv0 ? Uv0[size_t(c)].v : 0.0f);
            EXPECT_EQ(v.tu1, k.uv1 ? Uv1[size_t(c)].u : 0.0f);
            EXPECT_EQ(v.tv1, k.uv1 ? Uv1[size_t(c)].v : 0.0f);
            EXPECT_EQ(v.diffuse, k.diffuse ? Diffuse[size_t(c)] : 0xFFFFFFFFu);
            EXPECT_EQ(v.specular, k.specular ? Second[size_t(c)] : 0u);
        }
        // The second group is translucent: queued with the second face's attributes.
        ASSERT_EQ(Drawer.m_DeferredFaces.size(), 1u);
        const CDeferredFace& face = Drawer.m_DeferredFaces[0];
        EXPECT_EQ(face.attributes, k.mask);
        EXPECT_EQ(face.count, 3);
        EXPECT_EQ(face.material, &Translucent);
        EXPECT_EQ(face.level, 0u);
        ASSERT_EQ(Drawer.m_DeferredVertices.size(), 3u);
        for (int c = 0; c < 3; ++c) {
            const CClipVertex& v = Drawer.m_DeferredVertices[size_t(c)];
            // The queued face is the second one: its corners are 3 to 5 and its vertices 1 to 3.
            const size_t corner = size_t(3 + c);
            EXPECT_EQ(v.w, Drawer.m_ScreenVertices[size_t(1 + c)].w);
            EXPECT_EQ(v.u0, k.uv0 ? Uv0[corner].u : 0.0f);
            EXPECT_EQ(v.v1, k.uv1 ? Uv1[corner].v : 0.0f);
            // Colours through the corner's colour index, coordinates by face corner.
            const size_t colour = Mesh.m_CornerRenderVertices[corner];
            EXPECT_EQ(v.diffuse, k.diffuse ? Diffuse[colour] : 0xFFFFFFFFu);
            EXPECT_EQ(v.specular, k.specular ? Second[colour] : 0u);
        }
    }
}

// Four faces in two groups cover the ways a face can go: skipped, clipped and drawn, clipped and
// queued, or queued whole. The expected coordinates also show that a skipped face still uses up
// its three corners.
TEST_F(D3DFaceLoopTest, FacesAreSkippedClippedDrawnOrQueuedByClipByteAndGroup) {
    Attributes(4);
    Vertex(0, -3.0f, -2.0f, 10.0f);
    Vertex(1, 5.0f, -1.0f, 12.0f);
    Vertex(2, 1.0f, 6.0f, 14.0f);
    Vertex(3, 2.0f, 2.0f, 0.5f); // nearer than the near plane
    SetFaces({0, 1, 2, 0, 1, 3, 1, 2, 3, 0, 1, 2}, {2, 2});
    // 0x40 is the culled bit and 0x10 the near crossing; the culled bit has to win.
    Clip[0] = 0x50; // culled and crossing: skipped, not clipped
    Drawer.m_MaterialList = {&Opaque, &Translucent};
    Drawer.DrawFacesDirect3D(Camera, Mesh, 1);
    // Group 0: face 1 clipped into four vertices (two triangles); one draw.
    const auto draws = Device.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->count, 6u);
    // Its corners 0 and 1 are read at face 1, past the skipped face.
    const std::vector<CD3DVertex> cut = Polygon(Drawn());
    // Entry 0 is the crossing on the edge from vertex 3 to vertex 0, so the two whole corners
    // follow at 1 and 2.
    EXPECT_EQ(cut[1].tu0, Uv0[3].u);
    EXPECT_EQ(cut[2].tu0, Uv0[4].u);
    // Group 1: face 2 crosses the near plane and is cut and queued, face 3 queued whole.
    ASSERT_EQ(Drawer.m_DeferredFaces.size(), 2u);
    EXPECT_EQ(Drawer.m_DeferredFaces[0].count, 4);
    EXPECT_EQ(Drawer.m_DeferredFaces[0].flags, 0x10u);
    const CDeferredFace& whole = Drawer.m_DeferredFaces[1];
    // The cut face before it took four vertices, 0 to 3.
    EXPECT_EQ(whole.first, 4u);
    // The sort depth is the mean of the three reciprocal depths. It is compared bit for bit as a
    // product with the rounded constant, because a division by 3 can differ in the last bit.
    const float sum =
        Drawer.m_ScreenVertices[0].w + Drawer.m_ScreenVertices[1].w + Drawer.m_ScreenVertices[2].w;
    EXPECT_EQ(std::bit_cast<uint32_t>(whole.depth), std::bit_cast<uint32_t>(sum * 0.33333334f));
    // The corners of face 3 are read at face 3, not where the skipped face left the cursors.
    EXPECT_EQ(Drawer.m_DeferredVertices[4].u0, Uv0[9].u);
}

TEST_F(D3DFaceLoopTest, GroupsWithoutMaterialOrTextureDrawAndQueueNothing) {
    Attributes(2);
    Vertex(0, -3.0f, -2.0f, 10.0f);
    Vertex(1, 5.0f, -1.0f, 12.0f);
    Vertex(2, 1.0f, 6.0f, 14.0f);
    SetFaces({0, 1, 2, 0, 1, 2}, {1, 1});
    CRenderMaterial bare;
    // One group has no material at all, the other a material without a texture.
    Drawer.m_MaterialList = {nullptr, &bare};
    Drawer.DrawFacesDirect3D(Camera, Mesh, 0x20001);
    EXPECT_TRUE(Device.Draws().empty());
    EXPECT_TRUE(Drawer.m_DeferredFaces.empty());
    // Blending must not be left switched on by groups that drew nothing.
    EXPECT_EQ(Device.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
}

// The small mesh makes 3000 vertices and fits one draw. The large one makes 66000, more than the
// buffer holds, and must go out in exactly two.
TEST_F(D3DFaceLoopTest, LargeGroupsGoInOneDrawUpToTheBufferAndInSeveralPastIt) {
    for (uint32_t triangles : {1000u, 22000u}) {
        SCOPED_TRACE(triangles);
        Vertex(0, -3.0f, -2.0f, 10.0f);
        Vertex(1, 5.0f, -1.0f, 12.0f);
        Vertex(2, 1.0f, 6.0f, 14.0f);
        std::vector<uint16_t> indices;
        for (uint32_t f = 0; f < triangles; ++f) indices.insert(indices.end(), {0, 1, 2});
        // Key 0 reads no colours or coordinates, so the attribute lists can stay empty however
        // many faces there are.
        Diffuse.clear();
        Second.clear();
        Uv0.clear();
        Uv1.clear();
        SetFaces(indices, {uint16_t(triangles)});
        Drawer.m_MaterialList = {&Opaque};
        Device.Forget();
        Drawer.DrawFacesDirect3D(Camera, Mesh, 0);
        const auto draws = Device.Draws();
        uint32_t total = 0;
        for (const auto* draw : draws) {
            EXPECT_LE(draw->count, CD3DVertexBuffer::kCapacity);
            // A full buffer must be sent between triangles, never in the middle of one.
            EXPECT_EQ(draw->count % 3, 0u);
            total += draw->count;
        }
        EXPECT_EQ(total, 3 * triangles);
        EXPECT_EQ(draws.size(), triangles == 1000 ? 1u : 2u);
    }
}

} // namespace
