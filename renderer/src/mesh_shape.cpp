/*
 * Draws the bare outline of a mesh, positions and depth only, from vertices and clip codes the
 * geometry pipeline has already worked out. DrawMeshShape picks the projection, DrawShape walks
 * the faces and cuts them at the near and far planes, and PushCrossing projects the points made by
 * a cut.
 */
#include "raster/rasterizer.h"
#include "renderer/mesh_drawer.h"

namespace {

// The screen point of a camera-space (x, y) on the plane z = P, by the camera's kind.
template <uint32_t Projection>
void PushCrossing(CRasterizer& rasterizer, const CCamera& camera, float x, float y, float plane) {
    const float cx = camera.m_CentreX, cy = camera.m_CentreY;
    const float fx = camera.m_FocalX, fy = camera.m_FocalY;
    const float q = 1.0f / plane;
    if constexpr (Projection == 0) {
        rasterizer.PushVertex(cx + q * (fx * x), cy + q * (y * fy), q);
    } else if constexpr (Projection == 0x200) {
        rasterizer.PushVertex(cx + fx * x, cy + fy * y, q);
    } else {
        // The weight at which the line from the point to the eye meets z = 0. With plane 3 and
        // m_EyeZ -1 it is 0.75, and 0.25 * 3 + 0.75 * -1 is 0.
        const float w = plane / (plane - camera.m_EyeZ);
        rasterizer.PushVertex(cx + fx * ((1.0f - w) * x + w * camera.m_EyeX),
                              cy + fy * ((1.0f - w) * y + w * camera.m_EyeY), q);
    }
}

template <uint32_t Projection>
void DrawShape(CGeomPipeline& pipeline, CRasterizer& rasterizer, const CCamera& camera,
               const CMesh& mesh) {
    const uint8_t* clip = pipeline.m_pResult;
    if (clip == nullptr) return;
    const float n = camera.m_Near, f = camera.m_Far;
    for (uint32_t face = 0; face < mesh.m_FaceCount; ++face) {
        const uint8_t c = clip[face];
        // Code 0x40 drops the face; 0x10 marks the near side and 0x20 the far side.
        if (c & 0x40) continue;
        const uint16_t* index = &mesh.m_FaceIndices[3 * size_t(face)];
        // Empties the vertex list, so the polygon holds this face only.
        RasterState.VertexEnd = RasterState.Vertices;
        const auto keep = [&](int k) {
            const CVector4f& s = pipeline.m_ScreenVertices[index[k]];
            rasterizer.PushVertex(s.x, s.y, s.w);
        };
        if (!(c & 0x30)) {
            for (int k = 0; k < 3; ++k) keep(k);
        } else {
            const auto cross = [&](int from, int to, float plane) {
                const CVector4f& a = pipeline.m_CameraVertices[index[from]];
                const CVector4f& b = pipeline.m_CameraVertices[index[to]];
                // The share of the edge up to the plane: from z 1 to z 5, plane 2 gives 0.25. The
                // two ends lie on different sides, so their depths differ.
                const float s = (plane - a.z) / (b.z - a.z);
                PushCrossing<Projection>(rasterizer, camera, a.x + s * (b.x - a.x),
                                         a.y + s * (b.y - a.y), plane);
            };
            // Edges run 2-0, 0-1, 1-2. If only vertex 0 is too near, this yields two crossings and
            // vertices 1 and 2, a polygon of four.
            for (int k = 0, p = 2; k < 3; p = k, ++k) {
                const uint8_t kc = pipeline.m_VertexCodes[index[k]];
                const uint8_t pc = pipeline.m_VertexCodes[index[p]];
                if (kc & 0x10) {
                    // An edge through both planes gives its crossings in walking order, far first
                    // here, or the polygon would twist.
                    if (pc & 0x20) {
                        cross(p, k, f);
                        cross(p, k, n);
                    } else if (!(pc & 0x10)) {
                        cross(p, k, n);
                    }
                } else if (kc & 0x20) {
                    if (pc & 0x10) {
                        cross(p, k, n);
                        cross(p, k, f);
                    } else if (!(pc & 0x20)) {
                        cross(p, k, f);
                    }
                } else {
                    if (pc & 0x10)
                        cross(p, k, n);
                    else if (pc & 0x20)
                        cross(p, k, f);
                    keep(k);
                }
            }
        }
        rasterizer.DrawPolygon();
    }
}

} // namespace

void DrawMeshShape(CGeomPipeline& pipeline, CRasterizer& rasterizer, CCamera& camera,
                   const CMesh& mesh, uint32_t projection) {
    switch (projection) {
    case 0:
        DrawShape<0>(pipeline, rasterizer, camera, mesh);
        break;
    case 0x200:
        DrawShape<0x200>(pipeline, rasterizer, camera, mesh);
        break;
    case 0x400:
        DrawShape<0x400>(pipeline, rasterizer, camera, mesh);
        break;
    default:
        break;
    }
}
