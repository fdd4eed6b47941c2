// Per-corner texture coordinates of the two texture stages, and per-vertex fog.
#include <algorithm>
#include <cmath>

#include "engine3d/camera.h"
#include "engine3d/fast_sqrt.h"
#include "engine3d/frame.h"
#include "engine3d/geom_pipeline.h"
#include "engine3d/intersect.h"
#include "engine3d/light.h"
#include "foundation/numeric.h"
#include "foundation/task.h"
#include "space_helpers.h"

namespace {

// Maps normal components from -1..1 to 0..1, so a normal pointing straight along z lands at (0.5,
// 0.5).
CDbUv EnvironmentUv(float x, float y) {
    return {(x + 1.0f) * 0.5f, (y + 1.0f) * 0.5f};
}

} // namespace

// Fills or forwards corner coordinates for both stages and returns a mask with bit 0 or 1 set for
// each stage that has them. It must follow culling, because it skips faces flagged 0x40.
uint32_t CGeomPipeline::GenerateTexCoords(CCamera& camera, CFrame& frame, const CMesh& mesh,
                                          uint32_t flags) {
    m_TexGenTimer.start = GetClockTime();
    uint32_t result = 0;
    const uint32_t faces = mesh.m_FaceCount;
    // Only faces that will be drawn get coordinates.
    uint8_t* drawn = const_cast<uint8_t*>(m_pResult != nullptr ? m_pResult : m_FaceFlags.data());
    for (int stage = 0; stage < 2; ++stage) {
        // A source set for the stage wins; otherwise both stages fall back to the mesh's own
        // coordinates if it has enough of them.
        const CDbUv* src = m_pTexSource[stage];
        if (src == nullptr && (mesh.m_Flags & CMesh::kTexCoords) &&
            mesh.m_TexCoords.size() >= mesh.m_CornerCount)
            src = mesh.m_TexCoords.data();
        const CDbUv* out = nullptr;
        CDbUv* corners = m_CornerUv[stage].data();
        const CDbUv offset = m_UvOffset[stage], scale = m_UvScale[stage];
        switch (m_TexGenMode[stage]) {
        case 0:
            // The source is passed on without a copy, so it has to stay alive as long as
            // m_pStageUv is used.
            out = src;
            break;
        case 1:
            // A mesh without split normals has none to map.
            if ((flags & GeomPass::Deformable)
                    ? mesh.m_CornerNormals.size() < mesh.m_CornerCount
                    : mesh.m_CornerRenderVertices.size() < mesh.m_CornerCount ||
                          mesh.m_Normals.size() < mesh.m_RenderVertexCount)
                break;
            if (flags & GeomPass::Deformable) {
                m_NormalTimer.start = GetClockTime();
                // Rebuilt normals come from camera-space faces and need no further turning. This
                // time is counted in the enclosing texture timer as well.
                RebuildNormals(mesh);
                m_NormalTimer.total += GetClockTime() - m_NormalTimer.start;
                for (uint32_t f = 0; f < faces; ++f) {
                    if (drawn[f] & 0x40) continue;
                    for (uint32_t c = 3 * f; c < 3 * f + 3; ++c) {
                        const CNormalSum& n = RebuiltNormal(mesh, mesh.m_CornerNormals[c]);
                        corners[c] = EnvironmentUv(n.x, n.y);
                    }
                }
            } else {
                CTransform x;
                // Normals are directions, so only the rotation applies. Each render vertex is
                // turned once, and the corners then look up the shared result.
                x.SetRelative(camera.m_Frame, frame, CTransform::kRotation);
                const uint32_t r = mesh.m_RenderVertexCount;
                if (m_TurnedNormals.size() < r) m_TurnedNormals.resize(r);
                for (uint32_t i = 0; i < r; ++i) {
                    const CMeshNormal& n = mesh.m_Normals[i];
                    m_TurnedNormals[i] = x.M.Transform({n.x, n.y, n.z});
                }
                for (uint32_t f = 0; f < faces; ++f) {
                    if (drawn[f] & 0x40) continue;
                    for (uint32_t c = 3 * f; c < 3 * f + 3; ++c) {
                        const CVector3& n = m_TurnedNormals[mesh.m_CornerRenderVertices[c]];
                        corners[c] = EnvironmentUv(n.x, n.y);
                    }
                }
            }
            out = corners;
            break;
        case 2:
            if (src == nullptr) break;
            for (uint32_t f = 0; f < faces; ++f) {
                if (drawn[f] & 0x40) continue;
                for (uint32_t c = 3 * f; c < 3 * f + 3; ++c)
                    corners[c] = {scale.u * src[c].u + offset.u, scale.v * src[c].v + offset.v};
            }
            out = corners;
            break;
        // Projects a disc from the first light onto the faces near it, working in mesh space. Here
        // scale.u is the radius of the light's sphere, not a texture scale.
        case 8: {
            if (m_Lights.empty()) {
                // Uses the same rejection code as the transform, so the mesh can be recognised as
                // having nothing to draw; the stage gets no coordinates.
                m_ClipIntersection = 63;
                break;
            }
            CLight& light = const_cast<CLight&>(*m_Lights[0]);
            light.m_Frame.UpdateWorld();
            frame.UpdateWorld();
            const CVector3 p =
                frame.GetWorldRotation()
                    .InvRotate(light.m_Frame.GetWorldPosition().Sub(frame.GetWorldPosition()))
                    .Scale(1.0f / (frame.GetWorldScale() == 0.0f ? 1.0f : frame.GetWorldScale()));
            // A zero frame scale was replaced by 1 above to avoid dividing by zero.
            const float radius = scale.u;
            if (!SpheresOverlap(p, 2.0f * radius, mesh.m_Bounds.centre, mesh.m_Bounds.radius)) {
                m_ClipIntersection = 63;
                break;
            }
            for (uint32_t f = 0; f < faces; ++f) {
                if (drawn[f] & 0x40) continue;
                const CDbPlane& plane = mesh.m_FacePlanes[f];
                const CVector3 n = NormalOf(plane);
                // The signed distance of the light from the plane. The sphere cuts the plane in a
                // circle of radius rho: radius 5 and distance 3 give 4.
                const float delta = n.Dot(p) - plane.d;
                const float rho = FastSqrt(radius * radius - delta * delta);
                // Out of the projector's reach, or on the rim of its disc: not drawn.
                if (std::fabs(delta) >= radius || !(rho > 0.0f)) {
                    // Written into the flags the pipeline returned, so the face also disappears
                    // for the next stage and for whoever reads that result.
                    drawn[f] = 0x40;
                    continue;
                }
                const CVector3 centre = p.Sub(n.Scale(delta));
                // Scales the circle to a width of one: with rho = 4, a point 4 units from the
                // centre along e1 gets 0.5 plus the offset.
                const float k = 0.5f / rho;
                const uint16_t* index = &mesh.m_FaceIndices[3 * size_t(f)];
                const CVector3 e1 =
                    mesh.m_Vertices[index[1]].Sub(mesh.m_Vertices[index[0]]).FastNormalize();
                const CVector3 e2 = e1.Cross(n);
                for (int k3 = 0; k3 < 3; ++k3) {
                    const CVector3 w = mesh.m_Vertices[index[k3]].Sub(centre);
                    corners[3 * f + k3] = {k * w.Dot(e1) + offset.u, k * w.Dot(e2) + offset.v};
                }
            }
            out = corners;
            break;
        }
        case 16:
            for (uint32_t f = 0; f < faces; ++f) {
                if (drawn[f] & 0x40) continue;
                const CVector3 n = NormalOf(mesh.m_FacePlanes[f]);
                // Builds two axes in the face's plane. If the normal is nearly parallel to z the
                // cross product almost vanishes, so another axis is tried: normal (0,0,1) falls
                // through to y and gives t1 = (-1,0,0).
                CVector3 t1 = n.Cross({0.0f, 0.0f, 1.0f});
                if (t1.LengthSq() < 0.001f) t1 = n.Cross({0.0f, 1.0f, 0.0f});
                if (t1.LengthSq() < 0.001f) t1 = n.Cross({1.0f, 0.0f, 0.0f});
                const CVector3 t2 = n.Cross(t1);
                for (uint32_t c = 3 * f; c < 3 * f + 3; ++c) {
                    const CVector3& v = mesh.m_Vertices[mesh.m_FaceIndices[c]];
                    // With unit axes, 250 mesh units make one texture repeat, as 250 * 0.004 = 1.
                    corners[c] = {v.Dot(t1) * 0.004f, v.Dot(t2) * 0.004f};
                }
            }
            out = corners;
            break;
        default:
            break;
        }
        m_pStageUv[stage] = out;
        if (out != nullptr) result |= 1u << stage;
    }
    m_TexGenTimer.total += GetClockTime() - m_TexGenTimer.start;
    return result;
}

// Writes a fog value into the top byte of each second colour. It reads the clip codes and the
// projected w, so it has to run after projection.
uint32_t CGeomPipeline::ComputeVertexFog(CCamera&, CFrame&, const CMesh& mesh, uint32_t) {
    const uint32_t r = mesh.m_RenderVertexCount;
    if (m_FogMode == 1) {
        for (uint32_t i = 0; i < r; ++i) {
            const uint16_t vertex = mesh.m_RenderVertexPositions[i];
            const uint8_t code = m_VertexCodes[vertex];
            uint32_t alpha;
            // Projection skips vertices with bit 0x10, so their w is stale and the code has to
            // decide instead.
            if (code & 0x10) {
                alpha = 255;
            } else if (code & 0x20) {
                alpha = 0;
            } else {
                const float w = m_ScreenVertices[vertex].w;
                // w is 1/z and grows towards the viewer, so the fog's end is the smaller limit.
                // With start 0.5, end 0.1 and scale 637.5, w = 0.3 gives 255 - 127 = 128.
                if (w < m_FogEnd)
                    alpha = 0;
                else if (w < m_FogStart)
                    alpha = uint32_t(
                        std::clamp(255 - TruncateToInt32((m_FogStart - w) * m_FogScale), 0, 255));
                else
                    alpha = 255;
            }
            m_SecondArray[i] = alpha << 24;
        }
    } else if (m_FogMode == 2) {
        std::fill_n(m_SecondArray.begin(), r, 0xFFFFFFFFu);
    } else {
        return 0;
    }
    m_pSecondColours = m_SecondArray.data();
    return GeomPass::SecondColours;
}

uint32_t CGeomPipeline::GetModeFlag(CCamera&, CFrame&, const CMesh&, uint32_t) const {
    return m_ColourMode == 1 ? GeomPass::DiffuseColours : 0;
}
