#pragma once

#include "gfx2d/pixel_format.h"
#include "gfx2d/rect.h"
#include "raster/raster_state.h"

#include <cstdint>

class CImage;
struct CRasterRoutine;

// Capability bits: a mode is drawn only when every bit of (mode AND 0xA03E) is present.
namespace RasterCap {
inline constexpr uint32_t DepthBuffer = 0x0006;
inline constexpr uint32_t Texture = 0x0008;
inline constexpr uint32_t DepthTexture16 = 0x0010;
inline constexpr uint32_t DepthTexture32 = 0x2000;
inline constexpr uint32_t Palette = 0x8000;
} // namespace RasterCap

// The front end of the software rasteriser: turns the images, colours and levels a drawer hands
// it into the ready-to-use values of RasterState, and selects the routines of a render mode.
// Drawing goes through the published routines (DrawPolygon, DrawAdaptive, or SetupRoutine).
class CRasterizer {
public:
    // Takes its processor class from the processor's feature word as it stands when it is made.
    CRasterizer();
    // The same with an explicit processor feature word.
    explicit CRasterizer(uint32_t featureWord);
    CRasterizer(const CRasterizer&) = delete;
    CRasterizer& operator=(const CRasterizer&) = delete;

    void SetCpuFlags(uint32_t featureWord);
    void SetTarget(CImage* image);
    void SetDepthBuffer(CImage* image);
    void SetViewport(const CRect& viewport);
    void Begin();
    void End();
    void SetColor(uint32_t colour);
    void SetColorKey(uint32_t colour);
    void SetColorKeyIndex(uint32_t index);
    void SetTransparency(float red, float green, float blue, float alpha);
    // A colour texture is addressed as rows of 2^lw texels and 2^lh rows (lw, lh: the base-2
    // logarithms of its sides, taken upwards), whatever its pitch and texel size; the spans draw
    // only 8 and 16-bit texels. An image that holds fewer texels than that, or more than 2^26,
    // is refused (the texture capability is cleared, nothing is published) with a line on the
    // debug output.
    void SetTexture(CImage* image);
    // Refuses a palette that is not 35 rows of 256 16-bit entries.
    void SetPalette(CImage* image);
    void Select(uint32_t mode);
    void SelectKind(uint32_t mode, uint32_t kind);
    CPixelFormat& GetDepthFormat(CPixelFormat& format) const;
    void DrawAdaptive();

    // Vertex queue calls of the drawers. A polygon that grows past RasterVertexLimit vertices
    // is refused: the extra vertices land in the spare records and the polygon is not drawn.
    void PushVertex(float x, float y, float q);
    void SetVertexColor(float red, float green, float blue);
    void DrawPolygon();

    const CRasterRoutine* CurrentRow = nullptr;
    bool Active = false;
    CImage* DepthImage = nullptr;
    CImage* Texture = nullptr;
    CImage* Palette = nullptr;
    CRect Viewport;
    uint32_t Capabilities = 0;
    uint32_t Kind = 0;
    uint32_t DepthMode = 0;
    uint32_t Color = 0;
    uint32_t KeyColor = 0;

private:
    void PublishClip();
    bool m_KeyIsIndex = false;
    void PublishRow(const CRasterRoutine* row);
    CImage* m_Target = nullptr; // the target this rasteriser was given
};
