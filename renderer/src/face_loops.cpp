/*
 * Walks a mesh's faces group by group, drawing some at once through the rasterizer and queuing the
 * others for a later sorted pass. DrawFaces reduces the key to attributes that have arrays and
 * picks the matching DrawFacesOf. That loop asks BeginBatch whether the group is drawn now, then
 * sends each face down the whole or the clipped path. All paths read through shared cursors, which
 * stand on the current face and are moved only by NextFaceOf. Clipping works on camera-space
 * corners, while corners that need no clipping reuse their projected positions.
 */
#include <algorithm>

#include "face_keys.h"
#include "raster/rasterizer.h"
#include "renderer/mesh_drawer.h"

// What is drawn at once reads only stage 0 and the diffuse colour; the queued faces keep all.

namespace {

// A colour word as four floats on a 0 to 1 scale.
CVector4 Channels(uint32_t colour) {
    return UnpackColor(colour);
}

// Fills the slot at VertexEnd, so it is called before the PushVertex of the same corner. With
// RasterVertexLimit vertices already there it writes nothing, as the slot would lie past the
// array.
void WriteUv(float u, float v) {
    if (RasterState.VertexEnd - RasterState.Vertices >= RasterVertexLimit) return;
    RasterState.VertexEnd->U = u;
    RasterState.VertexEnd->V = v;
}

// One corner of the face being clipped for drawing now.
struct CClipCorner {
    // Camera-space position, since edges are cut before projection.
    float x, y, z;
    // Bit 0x10 marks a corner beyond the near plane, 0x20 one beyond the far plane.
    uint8_t codes;
    // Index shared by the camera-space, screen and clip-code arrays.
    uint16_t position;
    float u, v;
    float r, g, b;
};

} // namespace

// Draws or queues every group of the mesh. The stage coordinate pointers are not set here: they
// must stand on the first face on entry, and the walk leaves them past the last one it reads.
template <uint32_t Key> void CMeshDrawer::DrawFacesOf(CCamera& camera, const CMesh& mesh) {
    CRasterizer& rasterizer = *m_pRasterizer;
    m_pClipCursor = m_pResult;
    m_pPositionCursor = mesh.m_FaceIndices.data();
    m_pColourCursor = mesh.m_CornerRenderVertices.data();
    // The walk is bounded by the group counts, and never runs past the mesh's faces.
    uint32_t remaining = mesh.m_FaceCount;
    for (uint32_t g = 0; g < mesh.m_GroupCount; ++g) {
        // A group past the end of the list gets no material, which BeginBatch sets up as flat
        // white.
        CRenderMaterial* material = g < m_MaterialList.size() ? m_MaterialList[g] : nullptr;
        // Cuts a group's count to the faces left: counts of 5 and 9 in a mesh of 10 faces give 5
        // and 5. A group without a count draws nothing.
        const uint32_t n = std::min<uint32_t>(
            g < mesh.m_GroupFaceCounts.size() ? mesh.m_GroupFaceCounts[g] : 0, remaining);
        remaining -= n;
        // Any answer but 1 sends the group's faces to the deferred queue.
        const bool now = BeginBatch(&rasterizer, material, m_Tag, m_TextureLevel) == 1;
        for (uint32_t f = 0; f < n; ++f) {
            const uint8_t c = *m_pClipCursor;
            // A face marked 0x40 is neither drawn nor queued, but the cursors must still pass it
            // or later faces would read its indices.
            if (c & 0x40) {
            } else if (now && (c & 0x30)) {
                ClipFaceOf<Key>(camera);
            } else if (now) {
                // Each polygon starts again at the front of the shared vertex array.
                RasterState.VertexEnd = RasterState.Vertices;
                for (int k = 0; k < 3; ++k) {
                    if constexpr (kDiffuse<Key>) {
                        // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top
                        // byte is not used here.
                        const uint32_t d = m_pDiffuseColours[m_pColourCursor[k]];
                        rasterizer.SetVertexColor(float((d >> 16) & 0xFF) * kByteToUnit,
                                                  float((d >> 8) & 0xFF) * kByteToUnit,
                                                  float(d & 0xFF) * kByteToUnit);
                    }
                    if constexpr (kUv0<Key>) WriteUv(m_pStageUv[0][k].u, m_pStageUv[0][k].v);
                    const CVector4f& s = m_ScreenVertices[m_pPositionCursor[k]];
                    rasterizer.PushVertex(s.x, s.y, s.w);
                }
                rasterizer.DrawPolygon();
            } else if (c & 0x30) {
                QueueFaceOf<Key>(camera, material, m_Tag);
            } else {
                QueueWholeFaceOf<Key>(material);
            }
            NextFaceOf<Key>();
        }
        // Gives back the texture locks of BeginBatch. A queued group took none, because BeginBatch
        // returns 2 before it locks anything.
        if (now) EndBatch(&rasterizer, material, m_Tag);
    }
}

// Clips the face under the cursors against the near and far planes in one walk round its edges,
// and draws what remains. Each plane can add one vertex at most, so a triangle becomes a polygon
// of up to five.
template <uint32_t Key> void CMeshDrawer::ClipFaceOf(CCamera& camera) {
    CRasterizer& rasterizer = *m_pRasterizer;
    const auto corner = [&](int k) {
        // Zeroed, so attributes the key lacks interpolate as zeros and are not emitted.
        CClipCorner c{};
        c.position = m_pPositionCursor[k];
        const CVector4f& p = m_CameraVertices[c.position];
        c.x = p.x;
        c.y = p.y;
        c.z = p.z;
        c.codes = m_VertexCodes[c.position];
        if constexpr (kUv0<Key>) {
            c.u = m_pStageUv[0][k].u;
            c.v = m_pStageUv[0][k].v;
        }
        if constexpr (kDiffuse<Key>) {
            const uint32_t d = m_pDiffuseColours[m_pColourCursor[k]];
            c.r = float((d >> 16) & 0xFF) * kByteToUnit;
            c.g = float((d >> 8) & 0xFF) * kByteToUnit;
            c.b = float(d & 0xFF) * kByteToUnit;
        }
        return c;
    };
    const auto emit = [&](float x, float y, float q, float u, float v, float r, float g, float b) {
        if constexpr (kDiffuse<Key>) rasterizer.SetVertexColor(r, g, b);
        if constexpr (kUv0<Key>) WriteUv(u, v);
        rasterizer.PushVertex(x, y, q);
    };
    // The crossing of the plane z = P on the edge from p to i, measured from p.
    const auto cross = [&](const CClipCorner& p, const CClipCorner& i, float plane) {
        // The ends lie on different sides of the plane, so the divisor is not zero. From z = 1 to
        // z = 5 with the plane at 2, s is 0.25.
        const float s = (plane - p.z) / (i.z - p.z);
        const float xc = p.x + s * (i.x - p.x);
        const float yc = p.y + s * (i.y - p.y);
        // The crossing's depth is the plane itself, so one reciprocal serves both the projection
        // and the 1/z given to the rasterizer. With centre 320, focal length 400, xc = 1 and plane
        // 2, x is 520.
        const float inv = 1.0f / plane;
        emit(camera.m_CentreX + camera.m_FocalX * xc * inv,
             camera.m_CentreY + camera.m_FocalY * yc * inv, inv, p.u + s * (i.u - p.u),
             p.v + s * (i.v - p.v), p.r + s * (i.r - p.r), p.g + s * (i.g - p.g),
             p.b + s * (i.b - p.b));
    };
    const float n = camera.m_Near, f = camera.m_Far;
    RasterState.VertexEnd = RasterState.Vertices;
    // Starting from the last corner makes the first edge 2 to 0, which closes the outline.
    CClipCorner p = corner(2);
    for (int k = 0; k < 3; ++k) {
        const CClipCorner i = corner(k);
        const bool iNear = i.codes & 0x10, iFar = i.codes & 0x20;
        const bool pNear = p.codes & 0x10, pFar = p.codes & 0x20;
        if (iNear) {
            // The edge runs through the whole visible range, so both crossings are made, in the
            // order the edge meets them; swapped, the outline would cross itself.
            if (pFar) {
                cross(p, i, f);
                cross(p, i, n);
            } else if (!pNear) {
                // Leaves the visible range through the near plane. When both ends are beyond that
                // plane, nothing is emitted.
                cross(p, i, n);
            }
        } else if (iFar) {
            // The opposite direction: near is met first, then far.
            if (pNear) {
                cross(p, i, n);
                cross(p, i, f);
            } else if (!pFar) {
                cross(p, i, f);
            }
        } else {
            // Coming back into view gives the crossing first and then the corner itself.
            if (pNear)
                cross(p, i, n);
            else if (pFar)
                cross(p, i, f);
            const CVector4f& s = m_ScreenVertices[i.position];
            emit(s.x, s.y, s.w, i.u, i.v, i.r, i.g, i.b);
        }
        p = i;
    }
    rasterizer.DrawPolygon();
}

// Clips the face under the cursors against one plane and queues what remains with all attributes
// of the key. Unlike ClipFaceOf it also carries the second colour, the second coordinates and the
// screen depth.
template <uint32_t Key>
void CMeshDrawer::QueueFaceOf(CCamera& camera, CRenderMaterial* material, uint32_t tag) {
    const uint8_t c = *m_pClipCursor;
    // The near plane is chosen when its bit is set, the far plane otherwise.
    const bool nearPlane = (c & 0x10) != 0;
    const float plane = nearPlane ? camera.m_Near : camera.m_Far;
    const uint8_t outside = nearPlane ? 0x10 : 0x20;
    CDeferredFace face;
    face.flags = c;
    face.attributes = kAttributes<Key>;
    face.material = material;
    face.tag = tag;
    // An index rather than a pointer, because the vertex array may move as it grows.
    face.first = uint32_t(m_DeferredVertices.size());
    face.level = m_TextureLevel;

    struct CQueueCorner {
        uint16_t position;
        // Colours are held as floats, so that they can be interpolated before being packed again.
        CVector4 diffuse, second;
        float u0, v0, u1, v1;
    };
    const auto corner = [&](int k) {
        CQueueCorner q{};
        q.position = m_pPositionCursor[k];
        if constexpr (kDiffuse<Key>) q.diffuse = Channels(m_pDiffuseColours[m_pColourCursor[k]]);
        if constexpr (kSecond<Key>) q.second = Channels(m_pSecondColours[m_pColourCursor[k]]);
        if constexpr (kUv0<Key>) {
            q.u0 = m_pStageUv[0][k].u;
            q.v0 = m_pStageUv[0][k].v;
        }
        if constexpr (kUv1<Key>) {
            q.u1 = m_pStageUv[1][k].u;
            q.v1 = m_pStageUv[1][k].v;
        }
        return q;
    };
    // Gives a + s * (b - a) for all four channels.
    const auto lerp = [](const CVector4& a, const CVector4& b, float s) {
        CVector4 d, out;
        b.Sub(d, a);
        d.Scale(d, s);
        a.Add(out, d);
        return out;
    };
    // The crossing of the edge between an inside and an outside corner, measured from the inside.
    const auto cross = [&](const CQueueCorner& in, const CQueueCorner& out) {
        const CVector4f& a = m_CameraVertices[in.position];
        const CVector4f& b = m_CameraVertices[out.position];
        // Measuring from the inside corner gives the same point whichever way the edge is walked,
        // so faces that share it and are cut by the same plane meet without a gap. From z = 6
        // inside to z = 1 outside with near at 2, s is 0.8.
        const float s = (plane - a.z) / (b.z - a.z);
        const float x = a.x + s * (b.x - a.x);
        const float y = a.y + s * (b.y - a.y);
        const float inv = 1.0f / plane;
        CClipVertex v;
        v.x = camera.m_CentreX + inv * (camera.m_FocalX * x);
        v.y = camera.m_CentreY + inv * (y * camera.m_FocalY);
        // Screen depth is linear in 1/z, so the plane's reciprocal is enough for it.
        v.z = camera.m_DepthA - inv * camera.m_DepthB;
        v.w = inv;
        if constexpr (kUv0<Key>) {
            v.u0 = in.u0 + s * (out.u0 - in.u0);
            v.v0 = in.v0 + s * (out.v0 - in.v0);
        }
        if constexpr (kUv1<Key>) {
            v.u1 = in.u1 + s * (out.u1 - in.u1);
            v.v1 = in.v1 + s * (out.v1 - in.v1);
        }
        if constexpr (kDiffuse<Key>) v.diffuse = PackColor(lerp(in.diffuse, out.diffuse, s));
        if constexpr (kSecond<Key>) v.specular = PackColor(lerp(in.second, out.second, s));
        m_DeferredVertices.push_back(v);
        ++face.count;
        // Sums 1/z over the corners; the mean is taken once the walk is over.
        face.depth += inv;
    };
    // Queues an inside corner from its projected position, with no new projection.
    const auto keep = [&](const CQueueCorner& k) {
        const CVector4f& s = m_ScreenVertices[k.position];
        CClipVertex v;
        v.x = s.x;
        v.y = s.y;
        v.z = s.z;
        v.w = s.w;
        if constexpr (kUv0<Key>) {
            v.u0 = k.u0;
            v.v0 = k.v0;
        }
        if constexpr (kUv1<Key>) {
            v.u1 = k.u1;
            v.v1 = k.v1;
        }
        if constexpr (kDiffuse<Key>) v.diffuse = PackColor(k.diffuse);
        if constexpr (kSecond<Key>) v.specular = PackColor(k.second);
        m_DeferredVertices.push_back(v);
        ++face.count;
        face.depth += s.w;
    };
    CQueueCorner p = corner(2);
    for (int k = 0; k < 3; ++k) {
        const CQueueCorner i = corner(k);
        const bool iOut = m_VertexCodes[i.position] & outside;
        const bool pOut = m_VertexCodes[p.position] & outside;
        // With one corner outside, two crossings and two corners make four vertices; with two
        // outside, two crossings and one corner make three.
        if (iOut && !pOut) {
            cross(p, i);
        } else if (!iOut && pOut) {
            // The arguments are swapped so that the inside corner still comes first.
            cross(i, p);
            keep(i);
        } else if (!iOut) {
            keep(i);
        }
        p = i;
    }
    // A face with no vertices left is queued all the same, and the flush skips it for having fewer
    // than three.
    if (face.count > 0) face.depth /= float(face.count);
    m_DeferredFaces.push_back(face);
}

uint32_t CMeshDrawer::UsableKey(const CMesh& mesh, uint32_t key) const {
    // A key names only what the pipeline produced; a missing array is left out of the key
    // rather than read through a null pointer.
    const bool colours = mesh.m_CornerRenderVertices.size() >= 3 * size_t(mesh.m_FaceCount);
    if (m_pDiffuseColours == nullptr || !colours) key &= ~0x20000u;
    if (m_pSecondColours == nullptr || !colours) key &= ~0x40000u;
    if (m_pStageUv[1] == nullptr) key &= ~0x2u;
    // Without stage 0 both pairs go, because no face loop has stage-1 coordinates alone.
    if (m_pStageUv[0] == nullptr) key &= ~0x3u;
    return key;
}

// Entry to the face loops; draws nothing without a rasterizer or the pipeline's face results.
void CMeshDrawer::DrawFaces(CCamera& camera, const CMesh& mesh, uint32_t key) {
    if (m_pRasterizer == nullptr || m_pResult == nullptr) return;
    switch (FaceLoopKey(UsableKey(mesh, key))) {
// One case for each nonzero entry of kFaceLoopKeys. A key added there but not here would fall to
// the default and lose its attributes.
#define OATHVALE_FACE_LOOP(K)                                                                      \
    case K:                                                                                        \
        DrawFacesOf<K>(camera, mesh);                                                              \
        break;
        OATHVALE_FACE_LOOP(0x1)
        OATHVALE_FACE_LOOP(0x3)
        OATHVALE_FACE_LOOP(0x20000)
        OATHVALE_FACE_LOOP(0x20001)
        OATHVALE_FACE_LOOP(0x20003)
        OATHVALE_FACE_LOOP(0x40000)
        OATHVALE_FACE_LOOP(0x40001)
        OATHVALE_FACE_LOOP(0x40003)
        OATHVALE_FACE_LOOP(0x60000)
        OATHVALE_FACE_LOOP(0x60001)
        OATHVALE_FACE_LOOP(0x60003)
#undef OATHVALE_FACE_LOOP
    default:
        DrawFacesOf<0>(camera, mesh);
        break;
    }
}

// Clips and draws the single face under the cursors. Drawing now reads only diffuse and stage 0,
// so the other bits are masked off: 0x60003 uses the 0x20001 routine.
void CMeshDrawer::ClipFace(CCamera& camera, uint32_t key) {
    switch (FaceLoopKey(key) & 0x20001) {
    case 0x1:
        ClipFaceOf<0x1>(camera);
        break;
    case 0x20000:
        ClipFaceOf<0x20000>(camera);
        break;
    case 0x20001:
        ClipFaceOf<0x20001>(camera);
        break;
    default:
        ClipFaceOf<0>(camera);
        break;
    }
}

// Queues the single face under the cursors. The key does not pass through UsableKey here, so the
// arrays it names must exist.
void CMeshDrawer::QueueClippedFace(CCamera& camera, CRenderMaterial* material, uint32_t tag,
                                   uint32_t key) {
    switch (FaceLoopKey(key)) {
#define OATHVALE_QUEUE(K)                                                                          \
    case K:                                                                                        \
        QueueFaceOf<K>(camera, material, tag);                                                     \
        break;
        OATHVALE_QUEUE(0x1)
        OATHVALE_QUEUE(0x3)
        OATHVALE_QUEUE(0x20000)
        OATHVALE_QUEUE(0x20001)
        OATHVALE_QUEUE(0x20003)
        OATHVALE_QUEUE(0x40000)
        OATHVALE_QUEUE(0x40001)
        OATHVALE_QUEUE(0x40003)
        OATHVALE_QUEUE(0x60000)
        OATHVALE_QUEUE(0x60001)
        OATHVALE_QUEUE(0x60003)
#undef OATHVALE_QUEUE
    default:
        QueueFaceOf<0>(camera, material, tag);
        break;
    }
}
