#pragma once

// The x87 and 3DNow! sets as one family of plain C++ kernels: the six code tests made
// independently, the fused path that culls and projects a mesh wholly inside the view within
// stage 1, and culled faces at a silhouette adding their normal to all three corners (the SSE
// deformable set takes its deformed-face walk from here too). A set is a policy that says what
// differs:
//   Setup (camera, frame, mesh)    the object-to-camera set-up (its 1 / camera scale)
//   Reciprocal, InvSqrt            w of a vertex or box corner; the normals' 1 / sqrt
//   kFarInclusive                  a vertex exactly at the far distance counts as beyond it
//   FacesEye (v0 . n)              the facing test of a deformed face
//   kMark                          the mark word of a rebuilt normal
//   MeshHidden (p, camera, setup)  the set's occlusion test
#include <cstring>

#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "foundation/task.h"
#include "geom_kernels.h"

namespace GeomKernels::Scalar {

template <typename Set> uint8_t Code(const CCamera& camera, float x, float y, float z) {
    uint8_t code = 0;
    if (x < z * camera.m_LeftSlope) code |= 0x01;
    if (y < z * camera.m_TopSlope) code |= 0x02;
    if (x > z * camera.m_RightSlope) code |= 0x04;
    if (y > z * camera.m_BottomSlope) code |= 0x08;
    if (z < camera.m_Near) code |= 0x10;
    if (Set::kFarInclusive ? z >= camera.m_Far : z > camera.m_Far) code |= 0x20;
    return code;
}

// Vertices first to end through the set-up, with their codes; the union and intersection.
template <typename Set>
void TransformRun(CGeomPipeline& p, const CCamera& camera, const CSetup& s, const CMesh& mesh,
                  uint32_t first, uint32_t end, uint32_t& inter, uint32_t& uni) {
    for (uint32_t i = first; i < end; ++i) {
        const CVector3& v = mesh.m_Vertices[i];
        const float x = s.m[0][0] * v.x + s.m[0][1] * v.y + s.m[0][2] * v.z + s.t[0];
        const float y = s.m[1][0] * v.x + s.m[1][1] * v.y + s.m[1][2] * v.z + s.t[1];
        const float z = s.m[2][0] * v.x + s.m[2][1] * v.y + s.m[2][2] * v.z + s.t[2];
        p.m_CameraVertices[i] = {x, y, z, 0.0f};
        const uint8_t code = Code<Set>(camera, x, y, z);
        p.m_VertexCodes[i] = code;
        inter &= code;
        uni |= code;
    }
}

template <typename Facing>
void Cull(CGeomPipeline& p, const CMesh& mesh, bool unclipped, const Facing& facing) {
    const uint16_t* index = mesh.m_FaceIndices.data();
    for (uint32_t f = 0; f < mesh.m_FaceCount; ++f, index += 3) {
        p.m_FaceFlags[f] = 0x40;
        if (facing(f)) KeepFace(p.m_FaceFlags[f], p.m_VertexCodes.data(), index, unclipped);
    }
}

// Both sets keep a face whose plane passes exactly through the eye.
inline void CullRigid(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh,
                      bool unclipped) {
    p.m_EyePosition = EyeInMesh(camera, frame);
    const CVector3 e = p.m_EyePosition;
    Cull(p, mesh, unclipped, [&](uint32_t f) {
        const CDbPlane& plane = mesh.m_FacePlanes[f];
        return plane.x * e.x + plane.y * e.y + plane.z * e.z >= plane.d;
    });
}

template <typename Set> void CullDeformed(CGeomPipeline& p, const CMesh& mesh, bool unclipped) {
    Cull(p, mesh, unclipped, [&](uint32_t f) {
        const uint16_t* index = &mesh.m_FaceIndices[3 * size_t(f)];
        const CVector4f &a = p.m_CameraVertices[index[0]], &b = p.m_CameraVertices[index[1]],
                        &c = p.m_CameraVertices[index[2]];
        const CVector3 v0(a.x, a.y, a.z);
        const CVector3 n = CVector3(b.x, b.y, b.z).Sub(v0).Cross(CVector3(c.x, c.y, c.z).Sub(v0));
        p.m_FaceNormals[f] = {n.x, n.y, n.z, 0.0f};
        return Set::FacesEye(v0.Dot(n));
    });
}

template <typename Set>
void TransformMesh(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh,
                   uint32_t& flags) {
    const CSetup s = Set::Setup(camera, frame, &mesh);
    if (!PassesBoxTests(p, camera, s, flags, [&] { return Set::MeshHidden(p, camera, s); })) return;
    p.m_TransformTimer.start = GetClockTime();
    const uint32_t v = mesh.m_VertexCount;
    if (p.m_ClipUnion != 0) {
        uint32_t inter = 0xFFFFFFFFu, uni = 0;
        TransformRun<Set>(p, camera, s, mesh, 0, v, inter, uni);
        p.m_ClipIntersection = inter;
        p.m_ClipUnion = uni;
    } else {
        // Wholly inside: cull, then transform and project only the vertices kept faces use.
        p.m_ClipIntersection = 0;
        std::memset(p.m_VertexCodes.data(), 0, v);
        CullRigid(p, camera, frame, mesh, true);
        flags |= GeomPass::FacesCulled | GeomPass::VerticesProjected;
        const float fx = camera.m_FocalX, fy = camera.m_FocalY;
        const float r0[4] = {s.m[0][0] * fx, s.m[0][1] * fx, s.m[0][2] * fx, s.t[0] * fx};
        const float r1[4] = {s.m[1][0] * fy, s.m[1][1] * fy, s.m[1][2] * fy, s.t[1] * fy};
        for (uint32_t i = 0; i < v; ++i) {
            if (!(p.m_VertexCodes[i] & 0x80)) continue;
            const CVector3& q = mesh.m_Vertices[i];
            const float w =
                Set::Reciprocal(s.m[2][0] * q.x + s.m[2][1] * q.y + s.m[2][2] * q.z + s.t[2]);
            p.m_ScreenVertices[i] = {
                camera.m_CentreX + (r0[0] * q.x + r0[1] * q.y + r0[2] * q.z + r0[3]) * w,
                camera.m_CentreY + (r1[0] * q.x + r1[1] * q.y + r1[2] * q.z + r1[3]) * w,
                camera.m_DepthA - camera.m_DepthB * w, w};
        }
    }
    p.m_TransformTimer.total += GetClockTime() - p.m_TransformTimer.start;
}

template <typename Set>
void TransformSkinnedMesh(CGeomPipeline& p, CCamera& camera, std::span<const CMeshBone> skeleton,
                          const CMesh& mesh) {
    p.m_TransformTimer.start = GetClockTime();
    uint32_t inter = 0xFFFFFFFFu, uni = 0;
    ForEachBoneRun(skeleton, mesh, [&](CFrame& bone, uint32_t first, uint32_t end) {
        const CSetup s = Set::Setup(camera, bone, nullptr);
        TransformRun<Set>(p, camera, s, mesh, first, end, inter, uni);
    });
    p.m_ClipIntersection = inter;
    p.m_ClipUnion = uni;
    p.m_TransformTimer.total += GetClockTime() - p.m_TransformTimer.start;
}

template <typename Set>
void ProjectVertices(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh) {
    for (uint32_t i = 0; i < mesh.m_VertexCount; ++i) {
        if ((p.m_VertexCodes[i] & 0x90) != 0x80) continue;
        const CVector4f& q = p.m_CameraVertices[i];
        const float w = Set::Reciprocal(q.z);
        p.m_ScreenVertices[i] = {camera.m_CentreX + camera.m_FocalX * q.x * w,
                                 camera.m_CentreY + camera.m_FocalY * q.y * w,
                                 camera.m_DepthA - camera.m_DepthB * w, w};
    }
}

template <typename Set> void RebuildVertexNormals(CGeomPipeline& p, const CMesh& mesh) {
    const uint32_t normals =
        std::min<uint32_t>(mesh.m_NormalCount, uint32_t(p.m_NormalSums.size()));
    std::fill_n(p.m_NormalSums.begin(), normals, CNormalSum{});
    if (mesh.m_CornerNormals.size() < 3 * size_t(mesh.m_FaceCount)) return;
    for (uint32_t f = 0; f < mesh.m_FaceCount; ++f) {
        const uint16_t* index = &mesh.m_FaceIndices[3 * size_t(f)];
        if ((p.m_FaceFlags[f] & 0x40) &&
            !((p.m_VertexCodes[index[0]] | p.m_VertexCodes[index[1]] | p.m_VertexCodes[index[2]]) &
              0x80))
            continue;
        const CVector4f& n = p.m_FaceNormals[f];
        const float s = Set::InvSqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        for (int k = 0; k < 3; ++k) {
            const uint16_t corner = mesh.m_CornerNormals[3 * size_t(f) + size_t(k)];
            if (corner >= normals) continue;
            CNormalSum& sum = p.m_NormalSums[corner];
            sum.x += n.x * s;
            sum.y += n.y * s;
            sum.z += n.z * s;
            sum.used = Set::kMark;
        }
    }
    for (uint32_t i = 0; i < normals; ++i) {
        CNormalSum& sum = p.m_NormalSums[i];
        if (sum.used == 0) continue;
        const float s = Set::InvSqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        sum.x *= s;
        sum.y *= s;
        sum.z *= s;
    }
}

} // namespace GeomKernels::Scalar
