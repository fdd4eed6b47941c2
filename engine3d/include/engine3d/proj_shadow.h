#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/box.h"
#include "engine3d/frame.h"
#include "engine3d/vector3.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/rect.h"
#include "raster/rasterizer.h"

class CCamera;

// Where the shadow marks the screen cells its footprint may darken: the panorama's dirty mask
// implements it.
class CPolygonMask {
public:
    virtual ~CPolygonMask() = default;
    virtual void AddPolygon(const CPoint* points, int count) = 0;
};

// The projected shadow of one entity: the shared projector camera is aimed from the shadow
// light at the entity's box, the renderer draws the entity's depth silhouette into the shadow
// image, and the footprint polygon on the view is filled with the rasteriser's shadow routine,
// which projects each pixel's scene point into that image.
class CProjShadow {
public:
    CProjShadow(int32_t width, int32_t height);
    CProjShadow(const CProjShadow&) = delete;
    CProjShadow& operator=(const CProjShadow&) = delete;

    // Moves, turns and zooms the projector so that the box fills the shadow image. A projector
    // standing at the box centre has no direction to aim along: the shadow is off this frame.
    void FitProjector();
    // The convex screen polygon the shadow can darken (at least three points, or empty); a
    // polygon is added to the mask.
    void ComputeFootprint(CPolygonMask& mask);
    // Draws the footprint into the target image; nothing without a footprint.
    void Render();
    // Zooms a camera about the centre of a w x h image until the nearer edge of a rectangle
    // reaches the border; never zooms out.
    static void ZoomToRect(CCamera& camera, const CRect& rect, int32_t w, int32_t h);
    // Publishes the mapping of view pixels (and their inverse depth) into the projector's image.
    void SetupProjection(CCamera& view, CCamera& projector);

    CMemoryImage m_ShadowImage;
    CImage* m_pDepthImage = nullptr;
    CImage* m_pTargetImage = nullptr;
    CRect m_ImageRect;
    CCamera* m_pProjector = nullptr;
    CCamera* m_pView = nullptr;
    CVector3 m_PlaneNormal{0.0f, 0.0f, 1.0f};
    float m_PlaneOffset = 0.0f;
    CFrame m_PlaneFrame;
    CBox m_Box;
    CFrame m_BoxFrame;
    std::vector<CPoint> m_Footprint;
    int32_t m_DepthThreshold = 158;
    uint32_t m_Colour = 0x7F7F7F7F;
    CRasterizer m_Rasterizer;
    bool m_Aimed = false; // false when the last FitProjector found no direction
};
