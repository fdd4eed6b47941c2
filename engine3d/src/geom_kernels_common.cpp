// What the processor sets share: the object-to-camera set-up.
#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "engine3d/transform.h"
#include "geom_kernels.h"

namespace GeomKernels {

// The centre is transformed as a point, but the half-axes go through the matrix alone, as
// translation must not affect directions. Without a mesh the box is not filled in, so such a
// set-up must not reach ClassifyBox or BoxHidden.
CSetup SetupOf(const CTransform& x, const CMesh* mesh) {
    CSetup s{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s.m[i][j] = x.M.m[i][j];
    s.t[0] = x.T.x;
    s.t[1] = x.T.y;
    s.t[2] = x.T.z;
    s.scale = x.s;
    if (mesh != nullptr) {
        const CBox& box = mesh->m_Bounds;
        s.centre = x.Apply(box.centre);
        for (int k = 0; k < 3; ++k) s.axes[k] = x.M.Transform(box.axis[k].Scale(box.half[k]));
    }
    return s;
}

CSetup MakeSetup(CCamera& camera, CFrame& frame, const CMesh* mesh) {
    // The reference's own transform, so that every set starts from the same numbers.
    CTransform x;
    x.SetRelative(camera.m_Frame, frame, CTransform::kAll);
    return SetupOf(x, mesh);
}

uint32_t ClassifyBox(const CCamera& camera, const CSetup& s) {
    const CVector3& c = s.centre;
    const float rz = std::fabs(s.axes[0].z) + std::fabs(s.axes[1].z) + std::fabs(s.axes[2].z);
    if (camera.m_Near - c.z > rz || c.z - camera.m_Far > rz) return 0x40;
    const CVector3* normals[4] = {&camera.m_LeftNormal, &camera.m_RightNormal, &camera.m_TopNormal,
                                  &camera.m_BottomNormal};
    // In the order of the normals above (left, right, top, bottom), with the same bits as the
    // vertex codes.
    const uint32_t bits[4] = {0x01, 0x04, 0x02, 0x08};
    uint32_t code = 0;
    for (int k = 0; k < 4; ++k) {
        const CVector3& n = *normals[k];
        const float d = n.Dot(c);
        const float r =
            std::fabs(n.Dot(s.axes[0])) + std::fabs(n.Dot(s.axes[1])) + std::fabs(n.Dot(s.axes[2]));
        if (d > r) return 0x40;
        if (std::fabs(d) < r) code |= bits[k];
    }
    // Near 1, centre 2 and reach 1.5 put the closest point at 0.5, so the near bit is set. Both
    // depth bits can be set at once.
    if (c.z - rz < camera.m_Near) code |= 0x10;
    if (c.z + rz > camera.m_Far) code |= 0x20;
    return code;
}

// Needs a depth pyramid; PassesBoxTests checks for one before calling.
bool BoxHidden(const CGeomPipeline& p, const CCamera& camera, const CSetup& s,
               const COcclusionRules& rules) {
    float minX = 3.4028235e38f, maxX = -3.4028235e38f, minY = 3.4028235e38f, maxY = -3.4028235e38f,
          maxW = -3.4028235e38f;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the signs of the half-axes, so i = 5 gives +, -, +.
        const CVector3 q = s.centre.Add(s.axes[0].Scale(i & 1 ? 1.0f : -1.0f))
                               .Add(s.axes[1].Scale(i & 2 ? 1.0f : -1.0f))
                               .Add(s.axes[2].Scale(i & 4 ? 1.0f : -1.0f));
        if (q.z < camera.m_Near || (rules.nearInclusive && q.z == camera.m_Near)) return false;
        const float w = rules.reciprocal(q.z);
        minX = std::min(minX, q.x * w);
        maxX = std::max(maxX, q.x * w);
        minY = std::min(minY, q.y * w);
        maxY = std::max(maxY, q.y * w);
        // The largest w belongs to the nearest corner, so the whole box is tested at its closest
        // depth.
        maxW = std::max(maxW, w);
    }
    const float x0 = camera.m_CentreX + camera.m_FocalX * minX;
    const float x1 = camera.m_CentreX + camera.m_FocalX * maxX;
    const float y0 = camera.m_CentreY + camera.m_FocalY * minY;
    const float y1 = camera.m_CentreY + camera.m_FocalY * maxY;
    const CRect& v = camera.m_Viewport;
    // Off the viewport the clip codes decide, not the panorama.
    if (x1 < float(v.left) || x0 > float(v.right) || y1 < float(v.top) || y0 > float(v.bottom))
        return false;
    return rules.testBox(*p.m_pDepthPyramid, x0, y0, x1, y1, maxW) == 0;
}

// Undoes the mesh frame's translation, rotation and scale in that order, so CullRigid can test
// face planes untransformed. An eye 10 units away from a mesh of scale 2 lies 5 units away in mesh
// space.
CVector3 EyeInMesh(CCamera& camera, CFrame& frame) {
    camera.m_Frame.UpdateWorld();
    frame.UpdateWorld();
    const float s = frame.GetWorldScale() == 0.0f ? 1.0f : frame.GetWorldScale();
    return frame.GetWorldRotation()
        .InvRotate(camera.m_Frame.GetWorldPosition().Sub(frame.GetWorldPosition()))
        .Scale(1.0f / s);
}

} // namespace GeomKernels
