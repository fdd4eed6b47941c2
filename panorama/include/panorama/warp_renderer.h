#pragma once

#include <cstdint>
#include <vector>

#include "gfx2d/image.h"
#include "gfx2d/rect.h"
#include "panorama/dirty_mask.h"
#include "raster/raster_state.h"

// What the warp routines read beside the rasteriser's published state (RasterState): the depth
// texture, the coordinate lanes, the target's channel masks, the dirty-cell mask and the depth
// coefficients that the scene writes before each polygon of a depth pass.
struct CWarpState {
    const char* RoutineName = "";
    const uint8_t* DepthTexturePixels = nullptr;
    uint32_t TextureWidth = 0; // texels of the attached colour or depth texture
    uint32_t TextureHeight = 0;
    CRasterPair UvPitchPair{}; // (pitch << 16) | 1, twice
    uint64_t TexelShift = 0;   // lane to texel: 6 for colour, 16 - ceil(log2 width) for depth
    uint32_t BlueMaskPair = 0; // the target's blue mask in both 16-bit halves
    uint32_t GreenMaskPair = 0;
    uint32_t RedShift = 0; // bit position of red
    uint32_t RedShiftHigh = 0;
    const uint64_t* MaskRows = nullptr;
    int32_t MaskRowCount = 0;  // rows the mask has: a row past them is clean
    uint32_t MaskHalfSpan = 0; // pixels of 32 cells
    uint32_t CellShift = 0;
    uint32_t CellMask = 0;
    float DepthPlane[3] = {0, 0, 0};   // factor = trunc(1 / (a u + b v + c)), 32-bit buffers
    float DepthPlane16[3] = {0, 0, 0}; // the same for 16-bit buffers
    int32_t DepthBase16 = 0;
};
extern CWarpState WarpState;

// Mode bits the warp reads.
namespace WarpMode {
inline constexpr uint32_t Colour = 0x8020000A;
inline constexpr uint32_t Bilinear = 0x00020000;
inline constexpr uint32_t DepthCopy = 0x20000000;
} // namespace WarpMode

// Processor classes of the warp routines.
namespace WarpClass {
inline constexpr uint32_t Portable = 1;
inline constexpr uint32_t Pentium = 2;
inline constexpr uint32_t MMX = 4;
inline constexpr uint32_t PentiumII = 8;
inline constexpr uint32_t K6 = 16;
inline constexpr uint32_t K7 = 64;
inline constexpr uint32_t Pentium4 = 128;
} // namespace WarpClass

// The software path that maps the cube faces of a panorama onto the screen: a colour pass into a
// 16-bit target, or a depth pass that writes the faces' depth, turned into view depth, into a
// depth image (optionally only in the dirty cells of a mask). It publishes its state in the
// rasteriser's record and draws the queued polygon through the selected set-up, walker and span.
class CWarpRenderer {
public:
    CWarpRenderer();
    explicit CWarpRenderer(uint32_t featureWord);
    CWarpRenderer(const CWarpRenderer&) = delete;
    CWarpRenderer& operator=(const CWarpRenderer&) = delete;

    void Begin();
    void End();
    void SetViewport(const CRect& rect);
    void SetDirtyMask(const CDirtyMask& mask);
    void SetTarget(CImage* image);
    void SetDepthBuffer(CImage* image);
    void SetTexture(CImage* image);
    void SetDepthTexture(CImage* image);
    void Select(uint32_t mode);
    void SetCpuFlags(uint32_t featureWord);
    // Draws the polygon queued in RasterState.Vertices up to VertexEnd as a fan.
    void DrawPolygon();

    uint32_t ProcessorClass() const { return m_Kind & 0xFF; }

    bool m_Active = false;
    CImage* m_DepthBuffer = nullptr;
    CImage* m_Texture = nullptr;
    CImage* m_DepthTexture = nullptr;
    CRect m_Viewport{0, 0, 0, 0};
    CDirtyMask m_Mask;
    bool m_MaskMode = false;
    uint32_t m_Capabilities = 0;
    uint32_t m_Kind = 0;
    int32_t m_TextureShift = 8;
    bool m_FilterFlag = false;

private:
    void PublishClip(const CRect& rect);
};

// The processor class of a CPUID feature word, as the warp renderer chooses it.
uint32_t WarpProcessorClass(uint32_t featureWord);
