#include "wireframe.h"

#include "routine_sets.h"

#include "foundation/numeric.h"
#include "gfx2d/image.h"
#include "gfx2d/primitives.h"

CWireframeLine WireframeLine = &DrawLine;

// Row 0: the three edges of every fan triangle in white, from the vertices as queued (no
// half-pixel shift), clipped to the clip rectangle. The vertices are left as they are.
void WireframeSetup() {
    const CRasterState& st = RasterState;
    CImage* target = st.TargetImage;
    if (target == nullptr || target->m_pPixels == nullptr || !RasterPolygonReady()) return;
    CRect clip;
    clip.top = st.ClipTop;
    clip.bottom = st.ClipBottom - 1;
    clip.right = st.ClipRight - 1;
    clip.left = TruncateToInt32(st.ClipLeftF);
    if (clip.bottom < clip.top || clip.right < clip.left) return;
    // The clip values may come from another user of the state: stay inside the target.
    const CClipRect inside = IntersectRects(clip, target->Bounds());
    if (!inside.nonEmpty) return;
    auto point = [](const CRasterVertex& v) {
        return CPoint{TruncateToInt32(v.X), TruncateToInt32(v.Y)};
    };
    const std::ptrdiff_t count = st.VertexEnd - st.Vertices;
    const CPoint a = point(st.Vertices[0]);
    for (std::ptrdiff_t k = 1; k + 1 < count; ++k) {
        const CPoint b = point(st.Vertices[k]);
        const CPoint c = point(st.Vertices[k + 1]);
        WireframeLine(*target, a, b, inside.rect, 0xFFFFFFFF);
        WireframeLine(*target, b, c, inside.rect, 0xFFFFFFFF);
        WireframeLine(*target, c, a, inside.rect, 0xFFFFFFFF);
    }
}
