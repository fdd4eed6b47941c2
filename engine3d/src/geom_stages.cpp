// The reference forms of the geometric stages: transform and clip codes, face culling,
// projection and the vertex normals of deformable meshes.
#include <algorithm>
#include <cstring>

#include "engine3d/camera.h"
#include "engine3d/depth_pyramid.h"
#include "engine3d/fast_sqrt.h"
#include "engine3d/frame.h"
#include "engine3d/geom_pipeline.h"
#include "foundation/task.h"
#include "space_helpers.h"

namespace {

// Starting value for the running AND of clip codes. If no vertex is coded it stays as it is, and
// its low six bits make the callers treat the mesh as rejected.
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// Clip code of a camera-space point; false for a camera kind that codes nothing.
bool CodePoint(const CCamera& camera, const CVector3& p, uint32_t& code) {
    switch (camera.Kind()) {
    case CCamera::kPerspective:
    case CCamera::kParallel:
    case CCamera::kEyePoint:
        code = camera.ClipPoint(p);
        return true;
    default:
        return false;
    }
}

CVector3 Xyz(const CVector4f& v) {
    return {v.x, v.y, v.z};
}

} // namespace

// Moves rigid or deformable vertices into camera space, doing the cheap whole-mesh tests first.
// The bounding box gives three outcomes: outside rejects the mesh, a zero code skips the coding of
// single vertices, and anything else codes each vertex.
void CGeomPipeline::TransformMesh(CCamera& camera, CFrame& frame, const CMesh& mesh,
                                  uint32_t flags) {
    CTransform x;
    x.SetRelative(camera.m_Frame, frame, CTransform::kAll);
    // All six plane bits set means nothing is known yet. Without a box test this value survives
    // and forces the coding of each vertex below.
    m_ClipUnion = 63;
    if ((flags & (GeomPass::Transform | GeomPass::TestBox)) && !(flags & GeomPass::Deformable)) {
        m_BoxTimer.start = GetClockTime();
        m_ClipUnion = camera.ClipBoxXf(x, mesh.m_Bounds);
        m_BoxTimer.total += GetClockTime() - m_BoxTimer.start;
    }
    if (m_ClipUnion & CCamera::kClipOutside) {
        // Any bit within 0x3F makes ProcessMesh stop after the transform, so 63 rejects the mesh
        // without a vertex being touched.
        m_ClipIntersection = 63;
        return;
    }
    // Occlusion needs a depth pyramid as well as the flag. Deformable meshes skip it, as they skip
    // the box test, since both rest on the mesh's stored bounds.
    if (m_pDepthPyramid != nullptr && (flags & GeomPass::Occlusion) &&
        !(flags & GeomPass::Deformable)) {
        m_OcclusionTimer.start = GetClockTime();
        const bool hidden = TestMeshOcclusion(camera, x, mesh.m_Bounds);
        m_OcclusionTimer.total += GetClockTime() - m_OcclusionTimer.start;
        if (hidden) {
            m_ClipIntersection = 63;
            return;
        }
    }
    m_TransformTimer.start = GetClockTime();
    const uint32_t v = mesh.m_VertexCount;
    if (m_ClipUnion != 0) {
        uint32_t inter = kAllBits, uni = 0;
        for (uint32_t i = 0; i < v; ++i) {
            const CVector3 p = x.Apply(mesh.m_Vertices[i]);
            m_CameraVertices[i] = {p.x, p.y, p.z, 0.0f};
            uint32_t code = 0;
            if (!CodePoint(camera, p, code)) {
                // Nothing of this camera kind is coded: the mesh stays rejected.
                uni = 0;
                inter = kAllBits;
                break;
            }
            // Storing the whole byte also wipes the 0x80 mark that culling left for the previous
            // mesh; projection would otherwise pick up vertices no kept face uses.
            m_VertexCodes[i] = static_cast<uint8_t>(code);
            inter &= code;
            uni |= code;
        }
        // The exact vertex codes replace the box's estimate. Codes 0x01 and 0x02 give intersection
        // 0 and union 0x03, so the mesh is kept and clipped. The union can also drop to 0 although
        // the box crossed a plane, and culling then runs unclipped.
        m_ClipIntersection = inter;
        m_ClipUnion = uni;
    } else {
        m_ClipIntersection = 0;
        // The box is wholly inside, so zero codes are already right. They still have to be
        // written, because the unclipped culling does not clear old codes on vertices it leaves
        // unused.
        std::memset(m_VertexCodes.data(), 0, v);
        for (uint32_t i = 0; i < v; ++i) {
            const CVector3 p = x.Apply(mesh.m_Vertices[i]);
            m_CameraVertices[i] = {p.x, p.y, p.z, 0.0f};
        }
    }
    m_TransformTimer.total += GetClockTime() - m_TransformTimer.start;
}

// Each vertex follows one of two frames: the mesh's own, or its parent when bit 0 of the vertex
// mark is set. No box or occlusion test comes first, so every vertex is coded.
void CGeomPipeline::TransformTwoFrameMesh(CCamera& camera, CFrame& frame, const CMesh& mesh,
                                          uint32_t) {
    CTransform x1, x2;
    x1.SetRelative(camera.m_Frame, frame, CTransform::kAll);
    CFrame* parent = frame.GetParent();
    // A frame without a parent uses itself for both transforms, and the marks then make no
    // difference.
    x2.SetRelative(camera.m_Frame, parent != nullptr ? *parent : frame, CTransform::kAll);
    m_TransformTimer.start = GetClockTime();
    uint32_t inter = kAllBits, uni = 0;
    for (uint32_t i = 0; i < mesh.m_VertexCount; ++i) {
        // Vertices past the end of the mark array count as unmarked and follow the mesh's own
        // frame.
        const bool second = i < mesh.m_VertexMarks.size() && (mesh.m_VertexMarks[i] & 1);
        const CVector3 p = (second ? x2 : x1).Apply(mesh.m_Vertices[i]);
        m_CameraVertices[i] = {p.x, p.y, p.z, 0.0f};
        uint32_t code = 0;
        if (!CodePoint(camera, p, code)) {
            uni = 0;
            inter = kAllBits;
            break;
        }
        m_VertexCodes[i] = static_cast<uint8_t>(code);
        inter &= code;
        uni |= code;
    }
    m_ClipIntersection = inter;
    m_ClipUnion = uni;
    m_TransformTimer.total += GetClockTime() - m_TransformTimer.start;
}

// Vertices are stored in consecutive runs, one run per bone, so the counts alone say which frame
// moves which vertex. Counts of 10 and 20 put vertices 0 to 9 on bone 0 and 10 to 29 on bone 1.
// The skeleton must be in the same order as the counts, with a frame for each bone that has
// vertices.
void CGeomPipeline::TransformSkinnedMesh(CCamera& camera, std::span<const CMeshBone> skeleton,
                                         const CMesh& mesh, uint32_t) {
    m_TransformTimer.start = GetClockTime();
    uint32_t inter = kAllBits, uni = 0;
    const size_t bones = std::min(skeleton.size(), mesh.m_BoneVertexCounts.size());
    const uint32_t v = std::min<uint32_t>(mesh.m_VertexCount, uint32_t(mesh.m_Vertices.size()));
    uint32_t next = 0;
    for (size_t k = 0; k < bones && next < v; ++k) {
        const uint32_t count = mesh.m_BoneVertexCounts[k];
        if (count == 0) continue;
        CTransform x;
        x.SetRelative(camera.m_Frame, *skeleton[k].frame, CTransform::kAll);
        // Keeps a run from going past the vertex array when the counts add up to more than the
        // mesh holds.
        const uint32_t end = std::min(next + count, v);
        for (uint32_t i = next; i < end; ++i) {
            const CVector3 p = x.Apply(mesh.m_Vertices[i]);
            m_CameraVertices[i] = {p.x, p.y, p.z, 0.0f};
            uint32_t code = 0;
            if (!CodePoint(camera, p, code)) {
                m_ClipIntersection = kAllBits;
                m_ClipUnion = 0;
                return;
            }
            m_VertexCodes[i] = static_cast<uint8_t>(code);
            inter &= code;
            uni |= code;
        }
        next = end;
    }
    m_ClipIntersection = inter;
    m_ClipUnion = uni;
    m_TransformTimer.total += GetClockTime() - m_TransformTimer.start;
}

// Projects the eight corners of the bounding box and tests the screen rectangle around them
// against the depth pyramid. True means the mesh can be skipped, so doubtful cases have to answer
// false.
bool CGeomPipeline::TestMeshOcclusion(const CCamera& camera, const CTransform& x,
                                      const CBox& box) const {
    const CVector3 c = x.Apply(box.centre);
    CVector3 h[3];
    // Half-axes are directions, so they go through M alone, while the centre goes through the full
    // transform.
    for (int k = 0; k < 3; ++k) h[k] = x.M.Transform(box.axis[k].Scale(box.half[k]));
    float minX = 3.4028235e38f, maxX = -3.4028235e38f, minY = 3.4028235e38f, maxY = -3.4028235e38f,
          maxW = -3.4028235e38f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: i = 5 is binary 101 and gives c + h[0] - h[1] + h[2].
        const CVector3 p = c.Add(h[0].Scale(i & 1 ? 1.0f : -1.0f))
                               .Add(h[1].Scale(i & 2 ? 1.0f : -1.0f))
                               .Add(h[2].Scale(i & 4 ? 1.0f : -1.0f));
        // A corner at or before the near plane has no usable projection, and dividing by a zero or
        // negative z would spoil the rectangle, so the mesh counts as visible.
        if (p.z <= camera.m_Near) return false;
        const float w = 1.0f / p.z;
        minX = std::min(minX, p.x * w);
        maxX = std::max(maxX, p.x * w);
        minY = std::min(minY, p.y * w);
        maxY = std::max(maxY, p.y * w);
        // The largest 1/z belongs to the nearest corner, and that depth stands for the whole box
        // in the test.
        maxW = std::max(maxW, w);
    }
    const float x0 = camera.m_CentreX + camera.m_FocalX * minX;
    const float x1 = camera.m_CentreX + camera.m_FocalX * maxX;
    const float y0 = camera.m_CentreY + camera.m_FocalY * minY;
    const float y1 = camera.m_CentreY + camera.m_FocalY * maxY;
    const CRect& v = camera.m_Viewport;
    // A rectangle entirely off the viewport counts as hidden too, with no need to consult the
    // pyramid.
    if (x1 < float(v.left) || x0 > float(v.right) || y1 < float(v.top) || y0 > float(v.bottom))
        return true;
    return TestBoxPortable(*m_pDepthPyramid, x0, y0, x1, y1, maxW) == 0;
}

// Shared culling loop: facing decides visibility, and the loop writes the face flags and marks
// vertices. It calls facing exactly once per face, which CullDeformed relies on to store its
// normals. A flag of 0x40 means not drawn; otherwise the low bits name the planes the face must be
// clipped against.
template <typename Facing>
void CGeomPipeline::CullWith(const CMesh& mesh, bool unclipped, const Facing& facing) {
    const uint16_t* index = mesh.m_FaceIndices.data();
    uint8_t* codes = m_VertexCodes.data();
    for (uint32_t f = 0; f < mesh.m_FaceCount; ++f, index += 3) {
        if (!facing(f)) {
            m_FaceFlags[f] = 0x40;
            continue;
        }
        uint8_t& c0 = codes[index[0]];
        uint8_t& c1 = codes[index[1]];
        uint8_t& c2 = codes[index[2]];
        if (unclipped) {
            m_FaceFlags[f] = 0;
            // With all codes zero in the unclipped case, a plain store of the mark loses no clip
            // bits.
            c0 = c1 = c2 = 0x80;
            continue;
        }
        // Codes 0x01, 0x03 and 0x01 share bit 0x01, so the face lies wholly beyond that plane and
        // is dropped. Codes 0x01, 0x02 and 0x00 share nothing, so the face is kept with flags
        // 0x03.
        if (c0 & c1 & c2 & 0x3F) {
            m_FaceFlags[f] = 0x40;
            continue;
        }
        m_FaceFlags[f] = static_cast<uint8_t>(c0 | c1 | c2);
        // The mark is ORed in because neighbouring faces and the projection still need the clip
        // bits. A vertex marked by an earlier face also carries 0x80 into the flags of later
        // faces.
        c0 |= 0x80;
        c1 |= 0x80;
        c2 |= 0x80;
    }
}

template <bool Parallel> void CGeomPipeline::CullDeformed(const CMesh& mesh, bool unclipped) {
    CullWith(mesh, unclipped, [this, &mesh](uint32_t f) {
        const uint16_t* index = &mesh.m_FaceIndices[3 * size_t(f)];
        const CVector3 v0 = Xyz(m_CameraVertices[index[0]]);
        const CVector3 n =
            Xyz(m_CameraVertices[index[1]]).Sub(v0).Cross(Xyz(m_CameraVertices[index[2]]).Sub(v0));
        // Stored before the facing test and at its raw length, for culled faces as well, because
        // RebuildVertexNormals may draw on them at shared vertices.
        m_FaceNormals[f] = {n.x, n.y, n.z, 0.0f};
        // The eye is the camera-space origin, so a face is visible when its normal points back
        // towards it. Vertices (0,0,5), (0,1,5) and (1,0,5) give n = (0,0,-1) and a dot product of
        // -5, which is kept. A face without area gives 0 and is culled.
        return Parallel ? n.z < 0.0f : v0.Dot(n) < 0.0f;
    });
}

namespace {

// The camera's world position in the mesh frame's space.
CVector3 EyeInMesh(CCamera& camera, CFrame& frame) {
    // Both frames must have current world values before either is read.
    camera.m_Frame.UpdateWorld();
    frame.UpdateWorld();
    return IntoFrame(frame, camera.m_Frame.GetWorldPosition());
}

} // namespace

// Carries the eye into mesh space once instead of moving every plane into camera space. With
// normal (0,0,1) and d = 2, an eye at z = 5 gives 2 - 5 = -3 and the face is kept; an eye at z = 1
// gives 1 and it is culled. An eye exactly in the plane also culls it.
void CGeomPipeline::CullFaces(CCamera& camera, CFrame& frame, const CMesh& mesh) {
    m_EyePosition = EyeInMesh(camera, frame);
    const CVector3 e = m_EyePosition;
    CullWith(mesh, false, [&](uint32_t f) {
        const CDbPlane& plane = mesh.m_FacePlanes[f];
        return plane.d - NormalOf(plane).Dot(e) < 0.0f;
    });
}

void CGeomPipeline::CullFacesUnclipped(CCamera& camera, CFrame& frame, const CMesh& mesh) {
    m_EyePosition = EyeInMesh(camera, frame);
    const CVector3 e = m_EyePosition;
    CullWith(mesh, true, [&](uint32_t f) {
        const CDbPlane& plane = mesh.m_FacePlanes[f];
        return plane.d - NormalOf(plane).Dot(e) < 0.0f;
    });
}

void CGeomPipeline::CullDeformedFaces(CCamera&, CFrame&, const CMesh& mesh) {
    CullDeformed<false>(mesh, false);
}

void CGeomPipeline::CullDeformedFacesUnclipped(CCamera&, CFrame&, const CMesh& mesh) {
    CullDeformed<false>(mesh, true);
}

// All view rays share one direction here, so the plane's distance plays no part: a face is kept
// when its normal opposes the camera's z axis, turned into mesh space.
void CGeomPipeline::CullFacesParallel(CCamera& camera, CFrame& frame, const CMesh& mesh) {
    m_EyePosition = EyeInMesh(camera, frame);
    m_ViewDirection = frame.GetWorldRotation().InvRotate(
        camera.m_Frame.GetWorldRotation().Rotate({0.0f, 0.0f, 1.0f}));
    const CVector3 d = m_ViewDirection;
    CullWith(mesh, false, [&](uint32_t f) { return NormalOf(mesh.m_FacePlanes[f]).Dot(d) < 0.0f; });
}

void CGeomPipeline::CullFacesParallelUnclipped(CCamera& camera, CFrame& frame, const CMesh& mesh) {
    m_EyePosition = EyeInMesh(camera, frame);
    m_ViewDirection = frame.GetWorldRotation().InvRotate(
        camera.m_Frame.GetWorldRotation().Rotate({0.0f, 0.0f, 1.0f}));
    const CVector3 d = m_ViewDirection;
    CullWith(mesh, true, [&](uint32_t f) { return NormalOf(mesh.m_FacePlanes[f]).Dot(d) < 0.0f; });
}

void CGeomPipeline::CullDeformedFacesParallel(CCamera&, CFrame&, const CMesh& mesh) {
    CullDeformed<true>(mesh, false);
}

void CGeomPipeline::CullDeformedFacesParallelUnclipped(CCamera&, CFrame&, const CMesh& mesh) {
    CullDeformed<true>(mesh, true);
}

namespace {

// The camera's eye point carried into the mesh frame's space.
CVector3 EyePointInMesh(CCamera& camera, CFrame& frame) {
    camera.m_Frame.UpdateWorld();
    frame.UpdateWorld();
    const CFrame& c = camera.m_Frame;
    const CVector3 eye(camera.m_EyeX, camera.m_EyeY, camera.m_EyeZ);
    // The offset is scaled, then rotated, then added to the camera's position; another order would
    // misplace the eye point for a scaled or turned camera.
    const CVector3 world =
        c.GetWorldPosition().Add(c.GetWorldRotation().Rotate(eye.Scale(c.GetWorldScale())));
    return IntoFrame(frame, world);
}

} // namespace

// The plane test uses the displaced eye point g, while m_EyePosition still receives the camera's
// own position.
void CGeomPipeline::CullFacesEyePoint(CCamera& camera, CFrame& frame, const CMesh& mesh) {
    m_EyePosition = EyeInMesh(camera, frame);
    const CVector3 g = EyePointInMesh(camera, frame);
    CullWith(mesh, false, [&](uint32_t f) {
        const CDbPlane& plane = mesh.m_FacePlanes[f];
        return plane.d - NormalOf(plane).Dot(g) < 0.0f;
    });
}

void CGeomPipeline::CullFacesEyePointUnclipped(CCamera& camera, CFrame& frame, const CMesh& mesh) {
    m_EyePosition = EyeInMesh(camera, frame);
    const CVector3 g = EyePointInMesh(camera, frame);
    CullWith(mesh, true, [&](uint32_t f) {
        const CDbPlane& plane = mesh.m_FacePlanes[f];
        return plane.d - NormalOf(plane).Dot(g) < 0.0f;
    });
}

// Perspective projection of the vertices that kept faces use; the rest keep old screen values.
// With centre 320, focal 320, x = 1 and z = 2, w is 0.5 and the screen x is 320 + 0.5 * 320 = 480.
void CGeomPipeline::ProjectVertices(const CCamera& camera, const CMesh& mesh) {
    const float cx = camera.m_CentreX, cy = camera.m_CentreY, fx = camera.m_FocalX,
                fy = camera.m_FocalY, a = camera.m_DepthA, b = camera.m_DepthB;
    for (uint32_t i = 0; i < mesh.m_VertexCount; ++i) {
        // Needs the 0x80 mark set and bit 0x10 clear. Code 0x81 is projected although it lies
        // outside a plane, while 0x90 is skipped.
        if ((m_VertexCodes[i] & 0x90) != 0x80) continue;
        const CVector4f& p = m_CameraVertices[i];
        const float w = 1.0f / p.z;
        m_ScreenVertices[i] = {cx + w * fx * p.x, cy + w * fy * p.y, a - w * b, w};
        ++m_ProjectedVertices;
    }
}

// Screen x and y are not divided by z, but depth and w still use 1/z, so the w that
// ComputeVertexFog compares means the same as in perspective.
void CGeomPipeline::ProjectVerticesParallel(const CCamera& camera, const CMesh& mesh) {
    for (uint32_t i = 0; i < mesh.m_VertexCount; ++i) {
        if ((m_VertexCodes[i] & 0x90) != 0x80) continue;
        const CVector4f& p = m_CameraVertices[i];
        m_ScreenVertices[i] = {camera.m_CentreX + camera.m_FocalX * p.x,
                               camera.m_CentreY + camera.m_FocalY * p.y,
                               camera.m_DepthA - camera.m_DepthB / p.z, 1.0f / p.z};
        ++m_ProjectedVertices;
    }
}

void CGeomPipeline::ProjectVerticesEyePoint(const CCamera& camera, const CMesh& mesh) {
    const float x0 = camera.m_EyeX, y0 = camera.m_EyeY, z0 = camera.m_EyeZ;
    for (uint32_t i = 0; i < mesh.m_VertexCount; ++i) {
        if ((m_VertexCodes[i] & 0x90) != 0x80) continue;
        const CVector4f& p = m_CameraVertices[i];
        // The weight a finds where the line from the eye point to the vertex crosses the plane z =
        // 0. With z0 = -2 and p.z = 2, a is 0.5 and the crossing lies halfway between them.
        const float a = p.z / (p.z - z0);
        m_ScreenVertices[i] = {camera.m_CentreX + camera.m_FocalX * (a * x0 + (1.0f - a) * p.x),
                               camera.m_CentreY + camera.m_FocalY * (a * y0 + (1.0f - a) * p.y),
                               camera.m_DepthA - camera.m_DepthB / p.z, 1.0f / p.z};
        ++m_ProjectedVertices;
    }
}

// Averages face normals into vertex normals. Faces count with unit length, so large ones do not
// outweigh small ones. It reads the results of deformed culling for the same mesh.
void CGeomPipeline::RebuildVertexNormals(const CMesh& mesh) {
    const uint32_t normals = std::min<uint32_t>(mesh.m_NormalCount, uint32_t(m_NormalSums.size()));
    std::fill_n(m_NormalSums.begin(), normals, CNormalSum{});
    // The sums are already cleared at this point, so a mesh without enough corner normals ends
    // with all of them unused.
    if (mesh.m_CornerNormals.size() < 3 * size_t(mesh.m_FaceCount)) return;
    for (uint32_t f = 0; f < mesh.m_FaceCount; ++f) {
        const uint16_t* corner = &mesh.m_CornerNormals[3 * size_t(f)];
        const uint16_t* index = &mesh.m_FaceIndices[3 * size_t(f)];
        const bool kept = !(m_FaceFlags[f] & 0x40);
        bool take[3];
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            // A culled face still contributes at corners whose vertex a kept face uses. Without
            // that, normals along the silhouette would lean towards the visible side.
            take[k] = kept || (m_VertexCodes[index[k]] & 0x80);
            any = any || take[k];
        }
        if (!any) continue;
        const CVector4f& fn = m_FaceNormals[f];
        const float s = FastInvSqrt(fn.x * fn.x + fn.y * fn.y + fn.z * fn.z);
        for (int k = 0; k < 3; ++k) {
            if (!take[k] || corner[k] >= normals) continue;
            CNormalSum& sum = m_NormalSums[corner[k]];
            sum.x += fn.x * s;
            sum.y += fn.y * s;
            sum.z += fn.z * s;
            sum.used = 1;
        }
    }
    for (uint32_t i = 0; i < normals; ++i) {
        CNormalSum& sum = m_NormalSums[i];
        // Unused sums are zero and have no length to divide by, so they stay zero.
        if (sum.used != 1) continue;
        const float s = FastInvSqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        sum.x *= s;
        sum.y *= s;
        sum.z *= s;
    }
}
