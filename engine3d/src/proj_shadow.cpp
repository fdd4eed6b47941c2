/*
 * Projects a shadow image onto a view, using a projector camera aimed at a box. FitProjector
 * points the projector at the box and narrows its view to fit; ComputeFootprint then finds the
 * screen polygon the shadow may touch and adds it to a mask; Render fills that polygon with the
 * shadow image as texture. The steps depend on each other in this order: ComputeFootprint does
 * nothing unless m_Aimed is set, and Render does nothing without a footprint of at least three
 * points.
 */
#include "engine3d/proj_shadow.h"

#include <algorithm>
#include <cmath>

#include "engine3d/camera.h"
#include "engine3d/hull.h"
#include "engine3d/intersect.h"
#include "engine3d/matrix3.h"
#include "engine3d/screen_rect.h"
#include "foundation/numeric.h"
#include "gfx2d/pixel_format.h"
#include "raster/raster_state.h"
#include "space_helpers.h"

namespace {

constexpr float kFieldOfView = 3.14159265f * 0.11111111f; // 20 degrees
constexpr uint32_t kShadowMode = 0x10117;

// Undoes the camera's position, rotation and scale in that order, the reverse of placing a point
// in the world. The frame is updated first, as the values read here come from its world state.
CVector3 IntoCamera(CCamera& camera, const CVector3& world) {
    CFrame& f = camera.m_Frame;
    f.UpdateWorld();
    return f.GetWorldRotation()
        .InvRotate(world.Sub(f.GetWorldPosition()))
        .Scale(1.0f / ZeroToOne(f.GetWorldScale()));
}

} // namespace

CProjShadow::CProjShadow(int32_t width, int32_t height) {
    m_ShadowImage.Create(uint32_t(width), uint32_t(height),
                         CPixelFormat::FromCode(CPixelFormat::CodeZ16), 0, 1);
    // Rectangles here include their right and bottom edges, hence the minus one.
    m_ImageRect = CRect(0, 0, width - 1, height - 1);
    m_Box.axis[0] = {1.0f, 0.0f, 0.0f};
    m_Box.axis[1] = {0.0f, 1.0f, 0.0f};
    m_Box.axis[2] = {0.0f, 0.0f, 1.0f};
}

void CProjShadow::FitProjector() {
    // Cleared first, so that an early return leaves the projector marked as not aimed and
    // ComputeFootprint yields nothing.
    m_Aimed = false;
    if (m_pProjector == nullptr) return;
    CCamera& projector = *m_pProjector;
    const int32_t w = int32_t(m_ShadowImage.m_Width), h = int32_t(m_ShadowImage.m_Height);
    projector.SetFov(kFieldOfView, w, h, w, h);
    m_BoxFrame.UpdateWorld();
    // A zero radius would put the projector right at the box centre, so it counts as 1.
    const float k = m_Box.radius == 0.0f ? 1.0f : m_Box.radius;
    const float radius = ZeroToOne(k * m_BoxFrame.GetWorldScale());
    const CRect& v = projector.m_Viewport;
    // A sphere of radius r just fits a cone of half angle a at distance r / sin(a). With a 20
    // degree field, a square viewport and radius 1, that is 1 / sin(10 degrees), about 5.76. The
    // viewport's ratio of width to height scales the distance.
    const float distance =
        (float(v.Width()) * radius / float(v.Height())) / std::sin(projector.m_Fov / 2.0f);
    const CVector3 centre = m_BoxFrame.WorldPoint(m_Box.centre);
    const CVector3 light = projector.m_Frame.GetPosition(m_BoxFrame);
    const CVector3 toBox = centre.Sub(light);
    const float length = std::sqrt(toBox.LengthSq());
    // Written this way round so that a NaN length is turned away as well as zero; neither gives a
    // direction.
    if (!(length > 0.0f)) return;
    const CVector3 dir = toBox.Scale(1.0f / length);
    projector.m_Frame.SetOrientation(m_BoxFrame, CQuat::FromLookAt(dir, {0.0f, -1.0f, 0.0f}));
    // The projector keeps its direction to the box but not its distance: it is moved along that
    // line to where the box fits.
    projector.m_Frame.SetPosition(m_BoxFrame, centre.Sub(dir.Scale(distance)));
    m_Aimed = true;
    const CScreenRect r = ProjectBoxToScreen(projector, m_BoxFrame, m_Box);
    // The box is projected with the new pose, so this has to follow the two calls that set it. If
    // the box is not visible the focal lengths stay as SetFov left them.
    if (r.visible) ZoomToRect(projector, r.rect, w, h);
}

// Enlarges the picture so that the rectangle fills more of the image. The smaller margin of each
// pair is used, as the larger one would push the opposite side out. With w = 256, left = 64 and
// right = 200 the margins are 64 and 56, so fx grows by 128 / 72. A rectangle that reaches past
// the image has a negative margin and changes nothing.
void CProjShadow::ZoomToRect(CCamera& camera, const CRect& rect, int32_t w, int32_t h) {
    const int32_t marginV = std::min(rect.top, h - rect.bottom);
    const int32_t marginH = std::min(rect.left, w - rect.right);
    float fx = camera.m_FocalX, fy = camera.m_FocalY;
    // A margin reaching the centre would divide by zero or turn the image over.
    if (marginH > 0 && marginH < w / 2) fx = fx * float(w / 2) / float(w / 2 - marginH);
    if (marginV > 0 && marginV < h / 2) fy = fy * float(h / 2) / float(h / 2 - marginV);
    camera.SetFocal(fx, fy);
}

void CProjShadow::ComputeFootprint(CPolygonMask& mask) {
    m_Footprint.clear();
    if (!m_Aimed || m_pProjector == nullptr || m_pView == nullptr) return;
    CCamera& projector = *m_pProjector;
    CCamera& view = *m_pView;
    m_PlaneFrame.UpdateWorld();
    const CVector3 n = m_PlaneFrame.GetWorldRotation().Rotate(m_PlaneNormal);
    // The offset as it stands, in world units: a plane at height 0 is the plane y = 0.
    const float d = m_PlaneOffset * m_PlaneFrame.GetWorldScale();
    projector.m_Frame.UpdateWorld();
    const CVector3 light = projector.m_Frame.GetWorldPosition();
    const CRect& pv = projector.m_Viewport;
    // Unproject takes the reciprocal of the depth, so this value places the corners on the far
    // plane.
    const float w = 1.0f / projector.m_Far;
    // Far corners in the order (left, top), (right, top), (left, bottom), (right, bottom).
    CPoint ground[4];
    const float xs[4] = {float(pv.left), float(pv.right), float(pv.left), float(pv.right)};
    const float ys[4] = {float(pv.top), float(pv.top), float(pv.bottom), float(pv.bottom)};
    for (int i = 0; i < 4; ++i) {
        const CVector3 corner = projector.m_Frame.WorldPoint(projector.Unproject(xs[i], ys[i], w));
        // Follows the light's ray through each image corner to the plane. A ray that does not meet
        // it before the far plane uses the far corner instead.
        const CPlaneHit hit = CrossSegmentPlane(light, corner, n, d);
        CVector3 p = IntoCamera(view, hit.hit ? hit.point : corner);
        // Project divides by depth, so a point behind the near plane, or a NaN depth, is brought
        // to the near plane first.
        if (!(p.z > view.m_Near)) p.z = view.m_Near;
        const CScreenPoint s = view.Project(p);
        ground[i] = {TruncateToInt32(s.x), TruncateToInt32(s.y)};
    }
    std::vector<CPoint> candidates;
    const CScreenRect r = ProjectBoxToScreen(view, m_BoxFrame, m_Box);
    // With the box on screen, the polygon spans its rectangle and the two ground points of the
    // image's top corners. Otherwise all four ground points are used, as the shadow can be in view
    // when the box is not.
    if (r.visible) {
        candidates = {{r.rect.left, r.rect.bottom},
                      {r.rect.left, r.rect.top},
                      {r.rect.right, r.rect.top},
                      {r.rect.right, r.rect.bottom},
                      ground[0],
                      ground[1]};
    } else {
        candidates = {ground[2], ground[3], ground[0], ground[1]};
    }
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (const CPoint& p : candidates) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (m_pTargetImage != nullptr) {
        const int32_t width = int32_t(m_pTargetImage->m_Width),
                      height = int32_t(m_pTargetImage->m_Height);
        // Returns with the footprint still empty when its bounds miss the target image altogether,
        // so neither the mask nor Render gets a polygon.
        if (minY > height - 1 || maxY < 0 || maxX < 0 || minX > width - 1) return;
    }
    m_Footprint = ConvexHull2D(candidates);
    // Points that coincide or lie on a line give no area. The footprint is then cleared, so that
    // it holds a polygon only if the mask received the same one.
    if (m_Footprint.size() >= 3)
        mask.AddPolygon(m_Footprint.data(), int(m_Footprint.size()));
    else
        m_Footprint.clear();
}

void CProjShadow::SetupProjection(CCamera& view, CCamera& projector) {
    view.m_Frame.UpdateWorld();
    projector.m_Frame.UpdateWorld();
    const CQuat& qv = view.m_Frame.GetWorldRotation();
    const CQuat& qp = projector.m_Frame.GetWorldRotation();
    CMatrix3 rotation;
    // The rotation takes view directions into projector space, and t is the view's position seen
    // from there. A view point P becomes R P + t.
    rotation.SetFromQuat(qp.ConjugateMul(qv));
    const float(&r)[3][3] = rotation.m;
    const CVector3 t =
        qp.InvRotate(view.m_Frame.GetWorldPosition().Sub(projector.m_Frame.GetWorldPosition()));
    const float fxv = view.m_FocalX, fyv = view.m_FocalY, cxv = view.m_CentreX,
                cyv = view.m_CentreY;
    const float fxp = projector.m_FocalX, fyp = projector.m_FocalY;
    float(&m)[4][4] = RasterState.ShadowMatrix;
    // For a view pixel (x, y) with reciprocal depth w, y * row 0 + x * row 1 + row 2 + w * row 3
    // gives the projector's depth in column 0 and the focal-scaled x and y in columns 2 and 3, all
    // divided by the view depth. That common divisor cancels when columns 2 and 3 are divided by
    // column 0. With equal cameras, focal 500 and centre 320, pixel x = 420 gives 420 - 320 = 100.
    const float perRow[4] = {r[2][1] / fyv, 0.0f, fxp * r[0][1] / fyv, fyp * r[1][1] / fyv};
    const float perColumn[4] = {r[2][0] / fxv, 0.0f, fxp * r[0][0] / fxv, fyp * r[1][0] / fxv};
    const float constant[4] = {r[2][2] - r[2][0] * cxv / fxv - r[2][1] * cyv / fyv, 0.0f,
                               fxp * (r[0][2] - r[0][0] * cxv / fxv - r[0][1] * cyv / fyv),
                               fyp * (r[1][2] - r[1][0] * cxv / fxv - r[1][1] * cyv / fyv)};
    const float perDepth[4] = {t.z, 0.0f, fxp * t.x, fyp * t.y};
    for (int i = 0; i < 4; ++i) {
        m[0][i] = perRow[i];
        m[1][i] = perColumn[i];
        m[2][i] = constant[i];
        m[3][i] = perDepth[i];
    }
    const float cxp = projector.m_CentreX, cyp = projector.m_CentreY;
    RasterState.ShadowCentreX = cxp;
    RasterState.ShadowCentreY = cyp;
    // The matrix leaves out the projector's centre, so the image limits are shifted by it instead.
    // An image 256 wide with its centre at 128 runs from -128 to 128.
    RasterState.ShadowMinX = -cxp;
    RasterState.ShadowMinY = -cyp;
    RasterState.ShadowMaxX = float(m_ShadowImage.m_Width) - cxp;
    RasterState.ShadowMaxY = float(m_ShadowImage.m_Height) - cyp;
    // Sets the end of the vertex list back to its start, so this has to run before Render pushes
    // the footprint.
    RasterState.VertexEnd = RasterState.Vertices;
}

void CProjShadow::Render() {
    if (m_pTargetImage == nullptr || m_pView == nullptr || m_pProjector == nullptr ||
        m_Footprint.size() < 3)
        return;
    CRasterizer& r = m_Rasterizer;
    r.SetTarget(m_pTargetImage);
    r.SetDepthBuffer(m_pDepthImage);
    r.SetViewport(
        CRect(0, 0, int32_t(m_pTargetImage->m_Width) - 1, int32_t(m_pTargetImage->m_Height) - 1));
    r.SetColor(m_Colour);
    r.SetTexture(&m_ShadowImage);
    r.Select(kShadowMode);
    r.Begin();
    RasterState.ShadowBias = m_DepthThreshold;
    SetupProjection(*m_pView, *m_pProjector);
    for (const CPoint& p : m_Footprint) r.PushVertex(float(p.x), float(p.y), 0.0f);
    r.DrawPolygon();
    r.End();
}
