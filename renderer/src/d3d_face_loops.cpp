/*
 * Turns the faces of a mesh into Direct3D vertices, or queues them when their material has to wait
 * for a sorted draw. DrawFacesDirect3D picks the walk compiled for the key; the walk steps member
 * cursors over clip codes, positions and attributes, and the clipper reads the current face
 * through those same cursors. Queued faces stay in the drawer until FlushDeferredDirect3D sorts
 * them and sends them through the same vertex buffer. Screen vertices, camera-space vertices and
 * clip codes must therefore be ready before a walk starts, and the flush belongs after the last
 * mesh of the pass.
 */
#include <algorithm>

#include "face_keys.h"
#include "renderer/d3d_vertex_buffer.h"
#include "renderer/mesh_drawer.h"

// The Direct3D twins of the software face loops and near and far clippers: the same walk over the
// groups and faces, but the vertices go into the vertex buffer with every attribute of the key
// (both coordinate pairs and both colours), and a group drawn now costs one draw.

namespace {

// One corner of the face being clipped, with the attributes of the key.
struct CD3DCorner {
    // Index into the camera-space, screen and code arrays alike, kept so that an unclipped corner
    // can reuse its projected vertex.
    uint16_t position;
    // Bit 0x10 marks a corner nearer than the near plane, 0x20 one beyond the far plane.
    uint8_t codes;
    float x, y, z; // camera space
    // Packed colours, unpacked only where an edge is cut. Attributes outside the key stay zero and
    // are not read.
    uint32_t diffuse, specular;
    CVector2 uv0, uv1;
};

// Gives p at t = 0 and c at t = 1: the difference c - p is scaled by t and added to p, so a
// channel running from 10 to 30 gives 15 at t = 0.25.
CVector4 Lerp(const CVector4& p, const CVector4& c, float t) {
    CVector4 d;
    c.Sub(d, p);
    d.Scale(d, t);
    d.Add(d, p);
    return d;
}

CVector2 Lerp(const CVector2& p, const CVector2& c, float t) {
    CVector2 d;
    c.Sub(d, p);
    d.Scale(d, t);
    d.Add(d, p);
    return d;
}

} // namespace

template <uint32_t Key> void CMeshDrawer::DrawFacesDirect3DOf(CCamera& camera, const CMesh& mesh) {
    CD3DVertexBuffer& buffer = *m_pVertexBuffer;
    m_pClipCursor = m_pResult;
    m_pPositionCursor = mesh.m_FaceIndices.data();
    m_pColourCursor = mesh.m_CornerRenderVertices.data();
    // The walk is bounded by the group counts, and never runs past the mesh's faces.
    uint32_t remaining = mesh.m_FaceCount;
    for (uint32_t g = 0; g < mesh.m_GroupCount; ++g) {
        CRenderMaterial* material = g < m_MaterialList.size() ? m_MaterialList[g] : nullptr;
        // With 10 faces in the mesh and group counts of 6 and 8, the groups get 6 and 4. A group
        // without a stored count gets none, and one without a material still goes to
        // BeginBatchDirect3D, with null.
        const uint32_t n = std::min<uint32_t>(
            g < mesh.m_GroupFaceCounts.size() ? mesh.m_GroupFaceCounts[g] : 0, remaining);
        remaining -= n;
        // The answer decides for the whole group: 1 sends its faces to the buffer now, 2 queues
        // them for the sorted flush, and with any other value they are only stepped over.
        const uint32_t result = BeginBatchDirect3D(buffer, material);
        for (uint32_t f = 0; f < n; ++f) {
            const uint8_t c = *m_pClipCursor;
            // 0x40 rejects the face whatever its other bits say. The branch is empty rather than a
            // continue because NextFaceOf must still move the cursors on; otherwise the next turn
            // would test this face again.
            if (c & 0x40) {
            } else if (result == 1 && (c & 0x30)) {
                ClipFaceDirect3DOf<Key>(camera);
            } else if (result == 1) {
                buffer.BeginPolygon();
                for (int k = 0; k < 3; ++k) {
                    CD3DVertex& v = buffer.Current();
                    if constexpr (kUv0<Key>) {
                        v.tu0 = m_pStageUv[0][k].u;
                        v.tv0 = m_pStageUv[0][k].v;
                    }
                    if constexpr (kUv1<Key>) {
                        v.tu1 = m_pStageUv[1][k].u;
                        v.tv1 = m_pStageUv[1][k].v;
                    }
                    // Colours have an index of their own, so corners that share a position can
                    // still differ in colour.
                    if constexpr (kDiffuse<Key>) v.diffuse = m_pDiffuseColours[m_pColourCursor[k]];
                    if constexpr (kSecond<Key>) v.specular = m_pSecondColours[m_pColourCursor[k]];
                    const CVector4f& s = m_ScreenVertices[m_pPositionCursor[k]];
                    buffer.AddVertex({s.x, s.y, s.z, s.w});
                }
            } else if (result == 2 && (c & 0x30)) {
                QueueClippedFace(camera, material, m_Tag, Key);
            } else if (result == 2) {
                QueueWholeFaceOf<Key>(material);
            }
            NextFaceOf<Key>();
        }
        // The buffered vertices need this group's state, so they are drawn before the next
        // BeginBatchDirect3D changes it.
        if (result == 1) buffer.Flush();
    }
}

// Cuts the face under the cursors against the near and far planes, walking its edges and emitting
// one polygon of at most five vertices. With corner 0 too near, corner 1 too far and corner 2
// inside, edge 2 -> 0 gives a near crossing, 0 -> 1 a near and a far one, and 1 -> 2 a far
// crossing and corner 2 itself.
template <uint32_t Key> void CMeshDrawer::ClipFaceDirect3DOf(CCamera& camera) {
    CD3DVertexBuffer& buffer = *m_pVertexBuffer;
    const auto corner = [&](int k) {
        CD3DCorner c{};
        c.position = m_pPositionCursor[k];
        c.codes = m_VertexCodes[c.position];
        const CVector4f& p = m_CameraVertices[c.position];
        c.x = p.x;
        c.y = p.y;
        c.z = p.z;
        if constexpr (kDiffuse<Key>) c.diffuse = m_pDiffuseColours[m_pColourCursor[k]];
        if constexpr (kSecond<Key>) c.specular = m_pSecondColours[m_pColourCursor[k]];
        if constexpr (kUv0<Key>) c.uv0 = {m_pStageUv[0][k].u, m_pStageUv[0][k].v};
        if constexpr (kUv1<Key>) c.uv1 = {m_pStageUv[1][k].u, m_pStageUv[1][k].v};
        return c;
    };
    // The crossing of the plane z = d on the edge from p to c, measured from p; its depth is d
    // itself, so a near crossing has 1/w = 1/near and a far one 1/far.
    const auto cross = [&](const CD3DCorner& p, const CD3DCorner& c, float d) {
        // The divisor is not zero, because a crossing is asked for only when the codes put the two
        // corners on different sides of the plane. With p.z = 0.5, c.z = 2.5 and d = 1, t is 0.25.
        // Blending happens in camera space, before projection, where positions and attributes vary
        // linearly along the edge.
        const float t = (d - p.z) / (c.z - p.z);
        const float x = (c.x - p.x) * t + p.x;
        const float y = (c.y - p.y) * t + p.y;
        if constexpr (kUv0<Key>) buffer.SetTexCoord(Lerp(p.uv0, c.uv0, t));
        if constexpr (kUv1<Key>) buffer.SetTexCoord2(Lerp(p.uv1, c.uv1, t));
        if constexpr (kDiffuse<Key>)
            buffer.SetDiffuse(Lerp(UnpackColor(p.diffuse), UnpackColor(c.diffuse), t));
        if constexpr (kSecond<Key>)
            buffer.SetSpecular(Lerp(UnpackColor(p.specular), UnpackColor(c.specular), t));
        buffer.AddVertex(ProjectPoint(camera, {x, y, d}));
    };
    const auto keep = [&](const CD3DCorner& c) {
        CD3DVertex& v = buffer.Current();
        if constexpr (kUv0<Key>) {
            v.tu0 = c.uv0.u;
            v.tv0 = c.uv0.v;
        }
        if constexpr (kUv1<Key>) {
            v.tu1 = c.uv1.u;
            v.tv1 = c.uv1.v;
        }
        if constexpr (kDiffuse<Key>) v.diffuse = c.diffuse;
        if constexpr (kSecond<Key>) v.specular = c.specular;
        // The vertex already projected, as in the whole-face path, so a clipped face and its
        // unclipped neighbour meet exactly at a shared corner.
        const CVector4f& s = m_ScreenVertices[c.position];
        buffer.AddVertex({s.x, s.y, s.z, s.w});
    };
    const float nearPlane = camera.m_Near, farPlane = camera.m_Far;
    buffer.BeginPolygon();
    // Edges 2 -> 0, 0 -> 1, 1 -> 2; the planes compare strictly, so a corner on a plane is inside.
    CD3DCorner p = corner(2);
    for (int k = 0; k < 3; ++k) {
        const CD3DCorner c = corner(k);
        // Near wins if both bits are set, so a corner counts as near, far or inside and exactly
        // one branch below takes it.
        const bool cNear = c.codes & 0x10, cFar = !cNear && (c.codes & 0x20);
        const bool pNear = p.codes & 0x10, pFar = !pNear && (p.codes & 0x20);
        // An edge that spans both planes emits its crossings in the order met from p: far then
        // near here, near then far in the next branch. Swapping them would make the outline cross
        // itself.
        if (cNear) {
            if (pFar) cross(p, c, farPlane);
            if (!pNear) cross(p, c, nearPlane);
        } else if (cFar) {
            if (pNear) cross(p, c, nearPlane);
            if (!pFar) cross(p, c, farPlane);
        } else {
            if (pNear) cross(p, c, nearPlane);
            if (pFar) cross(p, c, farPlane);
            keep(c);
        }
        p = c;
    }
}

// Turns the runtime key into a template argument, so the attribute tests are settled at compile
// time and not per vertex. A key without a case of its own takes the walk for key 0. Without a
// vertex buffer or clip results nothing is drawn.
void CMeshDrawer::DrawFacesDirect3D(CCamera& camera, const CMesh& mesh, uint32_t key) {
    if (m_pVertexBuffer == nullptr || m_pResult == nullptr) return;
    switch (FaceLoopKey(UsableKey(mesh, key))) {
#define OATHVALE_D3D_FACE_LOOP(K)                                                                  \
    case K:                                                                                        \
        DrawFacesDirect3DOf<K>(camera, mesh);                                                      \
        break;
        OATHVALE_D3D_FACE_LOOP(0x1)
        OATHVALE_D3D_FACE_LOOP(0x3)
        OATHVALE_D3D_FACE_LOOP(0x20000)
        OATHVALE_D3D_FACE_LOOP(0x20001)
        OATHVALE_D3D_FACE_LOOP(0x20003)
        OATHVALE_D3D_FACE_LOOP(0x40000)
        OATHVALE_D3D_FACE_LOOP(0x40001)
        OATHVALE_D3D_FACE_LOOP(0x40003)
        OATHVALE_D3D_FACE_LOOP(0x60000)
        OATHVALE_D3D_FACE_LOOP(0x60001)
        OATHVALE_D3D_FACE_LOOP(0x60003)
#undef OATHVALE_D3D_FACE_LOOP
    default:
        DrawFacesDirect3DOf<0>(camera, mesh);
        break;
    }
}

// Clips the one face the member cursors stand on, so they must already point into a mesh. The key
// does not go through UsableKey here: the caller has to pass one whose attribute arrays are
// present. Opening the batch and flushing the buffer are also left to the caller.
void CMeshDrawer::ClipFaceDirect3D(CCamera& camera, uint32_t key) {
    if (m_pVertexBuffer == nullptr) return;
    switch (FaceLoopKey(key)) {
#define OATHVALE_D3D_CLIPPER(K)                                                                    \
    case K:                                                                                        \
        ClipFaceDirect3DOf<K>(camera);                                                             \
        break;
        OATHVALE_D3D_CLIPPER(0x1)
        OATHVALE_D3D_CLIPPER(0x3)
        OATHVALE_D3D_CLIPPER(0x20000)
        OATHVALE_D3D_CLIPPER(0x20001)
        OATHVALE_D3D_CLIPPER(0x20003)
        OATHVALE_D3D_CLIPPER(0x40000)
        OATHVALE_D3D_CLIPPER(0x40001)
        OATHVALE_D3D_CLIPPER(0x40003)
        OATHVALE_D3D_CLIPPER(0x60000)
        OATHVALE_D3D_CLIPPER(0x60001)
        OATHVALE_D3D_CLIPPER(0x60003)
#undef OATHVALE_D3D_CLIPPER
    default:
        ClipFaceDirect3DOf<0>(camera);
        break;
    }
}

// Draws the queued faces of all meshes in one sequence, smallest depth value first; the stable
// sort keeps faces of equal depth in the order they were queued. The queue is not emptied here, so
// a second call without a ClearPass in between would draw the faces again.
void CMeshDrawer::FlushDeferredDirect3D() {
    if (m_DeferredFaces.empty() || m_pVertexBuffer == nullptr) return;
    CD3DVertexBuffer& buffer = *m_pVertexBuffer;
    m_DeferredOrder.clear();
    // These are pointers into m_DeferredFaces, so no face may be queued until the loop below is
    // done.
    for (CDeferredFace& face : m_DeferredFaces) m_DeferredOrder.push_back(&face);
    std::stable_sort(
        m_DeferredOrder.begin(), m_DeferredOrder.end(),
        [](const CDeferredFace* a, const CDeferredFace* b) { return a->depth < b->depth; });
    CRenderMaterial* current = nullptr;
    uint32_t tag = 0;
    for (const CDeferredFace* face : m_DeferredOrder) {
        // Neighbours in the sorted order with the same material and tag share a batch: materials
        // A, A, B, A under one tag open three. The flush comes first because the buffered vertices
        // still need the old state.
        if (face->material != current || face->tag != tag) {
            buffer.Flush();
            current = face->material;
            tag = face->tag;
            BeginTranslucentDirect3D(buffer, current);
        }
        // A face of fewer than three vertices would leave half a triangle in the buffer.
        if (face->count < 3 || face->first + uint64_t(face->count) > m_DeferredVertices.size())
            continue;
        // The range now lies inside m_DeferredVertices; the test above adds in 64 bits, so a large
        // first cannot wrap round and pass.
        buffer.BeginPolygon();
        for (int32_t i = 0; i < face->count; ++i) {
            const CClipVertex& s = m_DeferredVertices[face->first + uint32_t(i)];
            CD3DVertex& v = buffer.Current();
            // The bits are 1 for diffuse, 2 for specular, 4 and 8 for the two coordinate pairs: 5
            // copies diffuse and the first pair, 0xF everything.
            if (face->attributes & 1) v.diffuse = s.diffuse;
            if (face->attributes & 2) v.specular = s.specular;
            if (face->attributes & 4) {
                v.tu0 = s.u0;
                v.tv0 = s.v0;
            }
            if (face->attributes & 8) {
                v.tu1 = s.u1;
                v.tv1 = s.v1;
            }
            buffer.AddVertex({s.x, s.y, s.z, s.w});
        }
    }
    buffer.Flush();
}
