#pragma once

#include <cstdint>

#include "renderer/mesh_drawer.h"

// A face loop's mode key names the attributes its faces carry: bit 0 stage-0 coordinates, bit 1
// stage-1 coordinates, 0x20000 diffuse and 0x40000 second colours. Every per-key family (software
// and Direct3D loops, clippers, clip-and-queue) is one routine made from these bits.

template <uint32_t Key> inline constexpr bool kUv0 = (Key & 0x1) != 0;
template <uint32_t Key> inline constexpr bool kUv1 = (Key & 0x2) != 0;
template <uint32_t Key> inline constexpr bool kDiffuse = (Key & 0x20000) != 0;
template <uint32_t Key> inline constexpr bool kSecond = (Key & 0x40000) != 0;
// The attribute mask of the key's queued faces: 1 diffuse, 2 specular, 4 and 8 the two pairs.
template <uint32_t Key>
inline constexpr uint32_t kAttributes = (kDiffuse<Key> ? 1 : 0) | (kSecond<Key> ? 2 : 0) |
                                        (kUv0<Key> ? 4 : 0) | (kUv1<Key> ? 8 : 0);

// Queues the face under the cursors whole: its three projected corners with the key's attributes
// (the others keep the vertex defaults) and the mean of their 1/w, times the float nearest 1/3.
template <uint32_t Key> void CMeshDrawer::QueueWholeFaceOf(CRenderMaterial* material) {
    CDeferredFace face;
    face.flags = *m_pClipCursor;
    face.attributes = kAttributes<Key>;
    face.count = 3;
    face.material = material;
    face.tag = m_Tag;
    face.first = uint32_t(m_DeferredVertices.size());
    face.level = m_TextureLevel;
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const CVector4f& s = m_ScreenVertices[m_pPositionCursor[k]];
        CClipVertex v;
        v.x = s.x;
        v.y = s.y;
        v.z = s.z;
        v.w = s.w;
        if constexpr (kUv0<Key>) {
            v.u0 = m_pStageUv[0][k].u;
            v.v0 = m_pStageUv[0][k].v;
        }
        if constexpr (kUv1<Key>) {
            v.u1 = m_pStageUv[1][k].u;
            v.v1 = m_pStageUv[1][k].v;
        }
        if constexpr (kDiffuse<Key>) v.diffuse = m_pDiffuseColours[m_pColourCursor[k]];
        if constexpr (kSecond<Key>) v.specular = m_pSecondColours[m_pColourCursor[k]];
        m_DeferredVertices.push_back(v);
        sum = k == 0 ? s.w : sum + s.w;
    }
    face.depth = sum * 0.33333334f;
    m_DeferredFaces.push_back(face);
}

// Moves the cursors past one face, whatever was done with it.
template <uint32_t Key> void CMeshDrawer::NextFaceOf() {
    ++m_pClipCursor;
    m_pPositionCursor += 3;
    if constexpr (kDiffuse<Key> || kSecond<Key>) m_pColourCursor += 3;
    if constexpr (kUv0<Key>) m_pStageUv[0] += 3;
    if constexpr (kUv1<Key>) m_pStageUv[1] += 3;
}
