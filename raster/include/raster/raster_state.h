#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CImage;

// Bits of a render mode word. A mode names what a span does to each pixel; the routine table
// holds one row per mode it can draw (see routine_table.h).
namespace RasterMode {
inline constexpr uint32_t Flat = 0x00000001;
inline constexpr uint32_t InterpolateQ = 0x00000002; // Q is carried: depth, perspective or both
inline constexpr uint32_t DepthTest = 0x00000004;
inline constexpr uint32_t Texture = 0x00000008;
inline constexpr uint32_t DepthTexture16 = 0x00000010; // the texture is a "z16" depth image
inline constexpr uint32_t Depth32 = 0x00000100;        // "z32" depth image ("Zi32", "b32")
inline constexpr uint32_t Depth16 = 0x00000800;        // "z16" depth image ("b15")
inline constexpr uint32_t DepthFormatBits = 0x00001F80;
inline constexpr uint32_t Texture8 = 0x00008000;
inline constexpr uint32_t Shadow = 0x00010000;
inline constexpr uint32_t Wireframe = 0x00040000;
inline constexpr uint32_t Gouraudmono = 0x00100000;
inline constexpr uint32_t FastPerspective = 0x00200000;
inline constexpr uint32_t Opacity = 0x00400000;
inline constexpr uint32_t Add = 0x02000000;
inline constexpr uint32_t SrcSubDest = 0x04000000;
inline constexpr uint32_t DestSubSrc = 0x08000000;
inline constexpr uint32_t Var = 0x10000000;
inline constexpr uint32_t BlendBits = Add | SrcSubDest | DestSubSrc | Var;
inline constexpr uint32_t Adaptive = 0x40000000;
} // namespace RasterMode

// One polygon vertex as the drawers queue it. The triangle set-up rewrites it in place.
struct CRasterVertex {
    float X, Y; // screen position in pixels
    float Q;    // 1/w
    float U, V; // texture coordinates, 1.0 = one width or height; they wrap
    float R, G, B;
    float A; // spare
};

// One edge of the triangle being walked. DxDy holds the largest float for an empty edge.
struct CRasterEdge {
    int32_t FirstRow; // first row drawn, already clipped
    int32_t EndRow;   // row after the last one drawn
    float X;          // x at the centre of the current row, in shifted coordinates
    float Q;
    float DxDy;
    float DqDy;
    float U, V;
    float DuDy, DvDy;
    float I; // Gouraudmono intensity, 0 to 32767
    float DIdy;
};

using CRasterProc = void (*)();

// A 32-bit value held twice so that 64-bit code loads it as one operand.
struct alignas(8) CRasterPair {
    uint32_t Low;
    uint32_t High;
};

inline constexpr int RasterVertexLimit = 64;

// The per-triangle values that set-ups and walkers hand to the span routines.
struct CTriangleSetup {
    int32_t VertexRow[3];
    CRasterEdge LongEdge, UpperEdge, LowerEdge;
    CRasterEdge* LeftEdge;
    CRasterEdge* RightEdge;
    CRasterEdge* NextLeftEdge; // null: the triangle has one part
    CRasterEdge* NextRightEdge;
    const CRasterEdge* SpanLeftEdge; // left edge of the current row, read by the spans
    int32_t SectionEnd;
    int32_t RowsLeft;
    int32_t SpanStartX; // first pixel of the span
    int32_t SpanEndX;   // pixel after the last
    uint8_t* RowPixels;
    uint8_t* DepthRowPixels;
    float DuDx, DvDx, DqDx, DIdx;
    float DuDxStep, DvDxStep, DqDxStep; // 32-pixel steps of the perspective spans
    int32_t DuDxFixed, DvDxFixed;       // packed coordinate steps of the linear spans
    alignas(8) int32_t DvDxFixedPair[2];
    alignas(8) int32_t DuDxFixedPair[2];
    alignas(8) uint16_t DIdxPair[4];
    int32_t DIdxWord;
    int32_t DepthStep; // depth change per pixel, in units of 2^-31 of 1/w
    int32_t DIdxFixed; // intensity change per pixel
    // The shadow receiver's three linear forms at column 0 of the current row.
    float ShadowRowR, ShadowRowP, ShadowRowQ;
};

// The rasteriser's published state: one record that every set-up, walker and span reads without
// a pointer argument. Written by CRasterizer, by the panorama warp and by the shadow projector;
// they draw strictly one after another and each publishes its whole state before it draws.
struct CRasterState {
    CRasterProc SetupRoutine;
    CRasterProc WalkerRoutine;
    CRasterProc SpanRoutine;
    uint32_t CurrentMode;
    uint32_t CurrentKind;

    CImage* TargetImage;
    uint8_t* TargetPixels; // null when no target image is attached
    int32_t TargetPitch;   // bytes per row
    uint8_t* DepthPixels;  // null when no depth image is attached
    int32_t DepthPitch;
    uint32_t TargetBytes; // bytes per pixel of the published target and depth images
    uint32_t DepthBytes;

    int32_t ClipTop;
    int32_t ClipBottom; // exclusive
    int32_t ClipLeft;
    int32_t ClipRight; // exclusive
    float ClipLeftF;
    alignas(8) float ClipRightF;
    float ClipNegLeftF;

    uint32_t ColorPixel;
    uint32_t KeyPixel;

    const uint8_t* TexturePixels;
    int32_t TexturePitch; // pixels
    uint32_t TexturePitchShift;
    alignas(8) float TexelScaleU;
    float TexelScaleV;
    uint32_t TexelShift;
    CRasterPair TexelMaskU;
    CRasterPair TexelMaskV;
    uint32_t TextureWidthMask;  // NOT (width - 1)
    uint32_t TextureHeightMask; // NOT (height - 1)
    uint32_t TexelBytes;        // bytes per texel of the published texture, 0 for none

    const uint16_t* PalettePixels; // 35 rows of 256 entries

    uint16_t RedLevel, GreenLevel, BlueLevel; // 0 to 32
    CRasterPair RedBlueLevels;
    CRasterPair GreenLevels;
    CRasterPair PackedChannelMask;
    CRasterPair PackedSaturationMask;
    uint32_t GreenMask;
    uint32_t RedMask;
    uint32_t RedAndAboveMask; // bits above the green field
    uint32_t AbovePixelMask;  // bits above the red field

    // Two spare records take the writes of a polygon that went past the limit; such a polygon
    // is refused, never drawn.
    CRasterVertex Vertices[RasterVertexLimit + 2];
    CRasterVertex* VertexEnd;

    CTriangleSetup Triangle;

    // Written by the shadow projector before it draws a footprint: four groups {R, 0, P, Q} of
    // per-row steps, per-column steps, constant terms and projector offsets {D, 0, E, F}.
    float ShadowMatrix[4][4];
    float ShadowCentreX, ShadowCentreY;
    float ShadowMinX, ShadowMaxX, ShadowMinY, ShadowMaxY;
    int32_t ShadowBias;
};

extern CRasterState RasterState;

// Float(k) and 1/k (0 for k = 0) for the 0 to 63 pixels of a span's last segment, each held twice
// so that one 64-bit load fills two lanes; shared by the processor spans and the warp spans.
struct alignas(8) CTailEntry {
    float Lane[2];
};
inline constexpr std::array<CTailEntry, 64> TailCountTable = [] {
    std::array<CTailEntry, 64> table{};
    for (int k = 0; k < 64; ++k) table[size_t(k)] = {{float(k), float(k)}};
    return table;
}();
inline constexpr std::array<CTailEntry, 64> TailReciprocalTable = [] {
    std::array<CTailEntry, 64> table{};
    for (int k = 1; k < 64; ++k) table[size_t(k)] = {{1.0f / float(k), 1.0f / float(k)}};
    return table;
}();

// True when VertexEnd holds a polygon the set-ups may draw: three to RasterVertexLimit records.
inline bool RasterPolygonReady() {
    const auto first = reinterpret_cast<std::uintptr_t>(RasterState.Vertices);
    const auto end = reinterpret_cast<std::uintptr_t>(RasterState.VertexEnd);
    return end >= first + 3 * sizeof(CRasterVertex) &&
           end <= first + RasterVertexLimit * sizeof(CRasterVertex) &&
           (end - first) % sizeof(CRasterVertex) == 0;
}
