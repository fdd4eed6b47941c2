/*
 * Keeps the state of a software polygon rasteriser: setters turn images, colours, texture sizes
 * and transparency levels into values in the shared RasterState, and routines picked from
 * RoutineTable do the drawing. Select has a row chosen and publishes its function pointers;
 * DrawPolygon then runs the published setup routine on the vertices gathered by PushVertex.
 * CRasterizer objects share one RasterState, so Begin republishes the object's own target, depth
 * buffer and clip. Attach images before Begin, because their pixel addresses are taken there, not
 * on attachment.
 */
#include "raster/rasterizer.h"

#include "routine_table.h"

#include "foundation/errors.h"
#include "foundation/numeric.h"
#include "gfx2d/image.h"
#include "platform/cpu_info.h"

#include <bit>
#include <cmath>
#include <cstdlib>

namespace {

// The row whose routines are published; the selection cache (CurrentMode, CurrentKind) is shared
// by every rasteriser, so a cache hit takes the row from here, not from the object.
const CRasterRoutine* g_PublishedRow = nullptr;

CRasterState MakeInitialState() {
    CRasterState state{};
    state.VertexEnd = state.Vertices;
    return state;
}

// Base-2 logarithm taken upwards.
uint32_t CeilLog2(uint32_t value) {
    // 100 has bit width 7 and is no power of two, giving 7; 64 also has width 7 but gives 6. For 0
    // the unsigned subtraction wraps and the added 1 brings it back to 0, so callers may take the
    // logarithm before testing for an empty side.
    const uint32_t bits = static_cast<uint32_t>(std::bit_width(value));
    return bits - 1 + (std::has_single_bit(value) ? 0 : 1);
}

uint32_t FloorLog2(uint32_t value) {
    return value == 0 ? 0 : static_cast<uint32_t>(std::bit_width(value)) - 1;
}

void PublishPair(CRasterPair& pair, uint32_t value) {
    pair.Low = pair.High = value;
}

// Empty texture: nothing textured draws until another one is set.
void ClearTexture() {
    RasterState.TexturePixels = nullptr;
    RasterState.TexelBytes = 0;
}

// The pitch must equal the width, so that the table is one unbroken run of 16-bit entries.
bool IsPaletteTable(const CImage& image) {
    return image.m_Format.m_Bpp == 16 && image.m_Width == 256 && image.m_Pitch == 256 &&
           image.m_Height >= 35 && image.m_pPixels != nullptr;
}

// Colour textures are addressed as rows of 2^lw texels wrapping after 2^lh rows, whatever their
// sides: the spans read any of the first 2^(lw + lh) texels from the pixel address on, so the
// image must hold that many (a 100 x 64 texture holds rows of 128 texels). Rows run forward from
// the pixel address only when the pitch is positive. The scales leave no room past 2^26 texels.
bool IsAddressableTexture(const CImage& image) {
    const uint32_t lw = CeilLog2(image.m_Width);
    const uint32_t lh = CeilLog2(image.m_Height);
    if (image.m_Width == 0 || image.m_Height == 0 || lw + lh > 26) return false;
    const int64_t pitch = image.m_Pitch;
    // With a negative pitch only the first row lies forward of the pixel address, so just its
    // length counts. The 100 x 64 example needs 2^13 = 8192 texels: a pitch of 100 holds 6400 and
    // is refused, a pitch of 128 holds exactly enough. A zero pitch holds nothing and fails too.
    const int64_t held = pitch > 0 ? pitch * int64_t(image.m_Height) : -pitch;
    return held >= (int64_t(1) << (lw + lh));
}

// Told once for a run of the same refused texture: the drawers set their textures again for
// every face group.
void ReportUnaddressableTexture(const CImage& image) {
    // Only the latest refusal is remembered, so two refused textures set in turn are each reported
    // again. Size and pitch are compared as well as the address, since an image can change in
    // place.
    static struct {
        const CImage* image;
        uint32_t width, height;
        int32_t pitch;
    } last = {nullptr, 0, 0, 0};
    if (last.image == &image && last.width == image.m_Width && last.height == image.m_Height &&
        last.pitch == image.m_Pitch)
        return;
    last = {&image, image.m_Width, image.m_Height, image.m_Pitch};
    const uint32_t lw = CeilLog2(image.m_Width), lh = CeilLog2(image.m_Height);
    DebugStream() << "CRasterizer::SetTexture(): a texture of " << image.m_Width << " x "
                  << image.m_Height << " texels in rows of " << image.m_Pitch
                  << " is not drawn: it must hold " << (lh < 32 ? 1u << lh : 0u) << " rows of "
                  << (lw < 32 ? 1u << lw : 0u) << " texels (at most 2^26)\n";
}

// Depth maps are read inside their width and height only, at any size.
bool IsReadableDepthMap(const CImage& image) {
    const uint32_t bpp = image.m_Format.m_Bpp;
    // The limit of 32 on the summed logarithms keeps TexelShift in SetTexture from wrapping below
    // zero.
    return (bpp == 16 || bpp == 32) && image.m_Width > 0 && image.m_Height > 0 &&
           std::abs(static_cast<int64_t>(image.m_Pitch)) >= image.m_Width &&
           CeilLog2(image.m_Width) + CeilLog2(image.m_Height) <= 32;
}

} // namespace

CRasterState RasterState = MakeInitialState();

CRasterizer::CRasterizer() : CRasterizer(CCpuInfo::Features) {}

// The impossible mode and kind make the SelectKind call below miss the cache, so a row is really
// published. SetCpuFlags must come before it because it sets the DepthMode that the choice reads.
CRasterizer::CRasterizer(uint32_t featureWord) {
    RasterState.CurrentMode = 0xFFFFFFFF;
    RasterState.CurrentKind = 0xFFFFFFFF;
    BuildRoutineIndex();
    SetCpuFlags(featureWord);
    SelectKind(RasterMode::Wireframe, 0x201);
}

// Replaces only the low byte of Kind, leaving the target class in the next byte, and also puts
// DepthMode back to 0x106.
void CRasterizer::SetCpuFlags(uint32_t featureWord) {
    DepthMode = 0x106;
    uint32_t cpu = CpuClass::Portable;
    // The tests run in order of precedence: bit 31 wins over all others, and bits 25 and 15 count
    // only when bit 23 is set. A word with bits 0, 15 and 23 therefore gives PentiumII.
    if ((featureWord & 0x80000000u) != 0)
        cpu = CpuClass::K6;
    else if ((featureWord & (1u << 23)) != 0) {
        if ((featureWord & (1u << 25)) != 0)
            cpu = CpuClass::PentiumIII;
        else if ((featureWord & (1u << 15)) != 0)
            cpu = CpuClass::PentiumII;
        else
            cpu = CpuClass::Mmx;
    } else if ((featureWord & 1u) != 0) {
        cpu = CpuClass::X87;
    }
    Kind = (Kind & ~0xFFu) | cpu;
}

// Updates the target byte of Kind, which takes effect on routines at the next Select. Detaching
// with null clears that byte but leaves the converted colours and masks as they were.
void CRasterizer::SetTarget(CImage* image) {
    CRasterState& st = RasterState;
    st.TargetImage = image;
    m_Target = image;
    if (image == nullptr) {
        Kind &= ~0xFF00u;
        PublishClip();
        return;
    }
    const CPixelFormat& format = image->m_Format;
    st.ColorPixel = CPixelFormat::ColorToPixel(format, Color);
    // A palette index key is no colour: converting it would lose it.
    if (!m_KeyIsIndex) st.KeyPixel = CPixelFormat::ColorToPixel(format, KeyColor);
    // Starts from the class already held, so a depth not listed below keeps it.
    uint32_t target = (Kind >> 8) & 0xFF;
    switch (format.m_Bpp) {
    case 8:
        target = TargetClass::Bits8;
        break;
    case 16:
        if (format.IsEqual(CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5))) {
            target = TargetClass::R5G6B5;
            // Green sits in the high half and red with blue in the low half: 0x07E0 above 0xF800 |
            // 0x001F. A pixel doubled into both halves and masked this way has free bits between
            // its fields.
            PublishPair(st.PackedChannelMask, 0x07E0F81F);
            PublishPair(st.PackedSaturationMask, 0xF80000E0);
            st.GreenMask = 0x07E0;
            st.RedMask = 0xF800;
            st.RedAndAboveMask = 0xFFFFF800;
            st.AbovePixelMask = 0xFFFF0000;
        } else if (format.IsEqual(CPixelFormat::FromCode(CPixelFormat::CodeR5G5B5))) {
            target = TargetClass::R5G5B5;
            PublishPair(st.PackedChannelMask, 0x03E07C1F);
            PublishPair(st.PackedSaturationMask, 0xFC0080E0);
            st.GreenMask = 0x03E0;
            st.RedMask = 0x7C00;
            st.RedAndAboveMask = 0xFFFFFC00;
            // Starts at bit 15, not 16 as for R5G6B5, because a 5-5-5 pixel ends at bit 14.
            st.AbovePixelMask = 0xFFFF8000;
        } else {
            target = TargetClass::Other16;
        }
        break;
    case 24:
        target = TargetClass::Bits24;
        break;
    case 32:
        target = TargetClass::Bits32;
        break;
    default:
        break;
    }
    Kind = (Kind & ~0xFF00u) | (target << 8);
    PublishClip();
}

void CRasterizer::SetDepthBuffer(CImage* image) {
    DepthImage = image;
    if (image != nullptr)
        Capabilities |= RasterCap::DepthBuffer;
    else
        Capabilities &= ~RasterCap::DepthBuffer;
    PublishClip();
}

void CRasterizer::SetViewport(const CRect& viewport) {
    Viewport = viewport;
    PublishClip();
}

// The clip values come from the viewport cut down to the attached images, so that no span
// reaches outside them; an empty viewport draws nothing.
void CRasterizer::PublishClip() {
    // CRect sides are inclusive here, while the published bounds are half-open: left 0 and right
    // 639 become ClipLeft 0 and ClipRight 640. An empty result gets an end equal to its start, so
    // loops over it run zero times.
    CRect clip = Viewport;
    bool empty = clip.bottom < clip.top || clip.right < clip.left;
    for (const CImage* image :
         {static_cast<const CImage*>(m_Target), static_cast<const CImage*>(DepthImage)}) {
        if (image == nullptr || empty) continue;
        const CClipRect cut = IntersectRects(clip, image->Bounds());
        empty = !cut.nonEmpty || image->m_Width == 0 || image->m_Height == 0;
        clip = cut.rect;
    }
    CRasterState& st = RasterState;
    st.ClipTop = clip.top;
    st.ClipBottom = empty ? clip.top : clip.bottom + 1;
    st.ClipLeft = clip.left;
    st.ClipRight = empty ? clip.left : clip.right + 1;
    st.ClipLeftF = static_cast<float>(st.ClipLeft);
    st.ClipRightF = static_cast<float>(st.ClipRight);
    st.ClipNegLeftF = -static_cast<float>(st.ClipLeft);
}

// Reads pixel addresses and row steps afresh; an image attached or given new pixels afterwards
// needs another Begin before its address is published.
void CRasterizer::Begin() {
    CRasterState& st = RasterState;
    Active = true;
    // Only this rasteriser's own images are published. An absent image publishes no address: a
    // routine that needs one draws nothing rather than write through what another user left.
    st.TargetImage = m_Target;
    if (st.TargetImage != nullptr) {
        st.TargetPixels = st.TargetImage->m_pPixels;
        st.TargetPitch = static_cast<int32_t>(st.TargetImage->RowStep());
        st.TargetBytes = st.TargetImage->BytesPerPixel();
    } else {
        st.TargetPixels = nullptr;
        st.TargetPitch = 0;
        st.TargetBytes = 0;
    }
    if (DepthImage != nullptr) {
        st.DepthPixels = DepthImage->m_pPixels;
        st.DepthPitch = static_cast<int32_t>(DepthImage->RowStep());
        st.DepthBytes = DepthImage->BytesPerPixel();
    } else {
        st.DepthPixels = nullptr;
        st.DepthPitch = 0;
        st.DepthBytes = 0;
    }
    PublishClip();
}

void CRasterizer::End() {
    Active = false;
}

// The colour is kept unconverted as well, so that SetTarget can convert it again for a different
// pixel format.
void CRasterizer::SetColor(uint32_t colour) {
    Color = colour;
    if (m_Target != nullptr)
        RasterState.ColorPixel = CPixelFormat::ColorToPixel(m_Target->m_Format, colour);
}

void CRasterizer::SetColorKey(uint32_t colour) {
    KeyColor = colour;
    m_KeyIsIndex = false;
    if (Texture != nullptr)
        RasterState.KeyPixel = CPixelFormat::ColorToPixel(Texture->m_Format, colour);
}

// The index is repeated in all four bytes of KeyColor, 0x12 becoming 0x12121212, while KeyPixel
// holds the plain index. The flag stops SetTarget from overwriting it with a converted colour.
void CRasterizer::SetColorKeyIndex(uint32_t index) {
    index &= 0xFF;
    KeyColor = index * 0x01010101u;
    m_KeyIsIndex = true;
    RasterState.KeyPixel = index;
}

void CRasterizer::SetTransparency(float red, float green, float blue, float /*alpha*/) {
    // Levels past 1.0 would wrap inside a field; they stop at 1.0 (32).
    auto level = [](float value) -> uint16_t {
        const float clamped = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
        return static_cast<uint16_t>(TruncateToInt32(double(clamped) * 32.0));
    };
    CRasterState& st = RasterState;
    st.RedLevel = level(red);
    st.GreenLevel = level(green);
    st.BlueLevel = level(blue);
    // Red goes in the high half and blue in the low half; red 1.0 with blue 0.5 gives 0x00200010.
    PublishPair(st.RedBlueLevels, (uint32_t(st.RedLevel) << 16) | st.BlueLevel);
    PublishPair(st.GreenLevels, uint32_t(st.GreenLevel) << 16);
}

void CRasterizer::SetTexture(CImage* image) {
    CRasterState& st = RasterState;
    if (image == nullptr) {
        Texture = nullptr;
        Capabilities &= ~RasterCap::Texture;
        ClearTexture();
        return;
    }
    const CPixelFormat& format = image->m_Format;
    const bool z16 = format.IsEqual(CPixelFormat::FromCode(CPixelFormat::CodeZ16));
    const bool z32 = format.IsEqual(CPixelFormat::FromCode(CPixelFormat::CodeZ32));
    // Depth maps need only be readable within their sides; other formats must fill the
    // power-of-two layout. A refused image is treated like null, so the previous texture does not
    // stay in use.
    if (z16 || z32 ? !IsReadableDepthMap(*image) : !IsAddressableTexture(*image)) {
        if (!z16 && !z32) ReportUnaddressableTexture(*image);
        Texture = nullptr;
        Capabilities &= ~RasterCap::Texture;
        ClearTexture();
        return;
    }
    Texture = image;
    if (z16)
        Capabilities |= RasterCap::DepthTexture16;
    else if (z32)
        Capabilities |= RasterCap::DepthTexture32;
    else
        Capabilities |= RasterCap::Texture;

    const uint32_t w = image->m_Width;
    const uint32_t h = image->m_Height;
    const uint32_t lw = CeilLog2(w);
    const uint32_t lh = CeilLog2(h);
    st.TexturePixels = image->m_pPixels;
    st.TexturePitch = image->m_Pitch;
    st.TexelBytes = format.m_Bpp / 8;
    // Log2 of the row length in bytes, exact when pitch and texel size are powers of two: 256
    // texels of 2 bytes give 8 + 1 = 9. Widening before abs keeps the most negative pitch from
    // overflowing.
    st.TexturePitchShift = FloorLog2(static_cast<uint32_t>(std::abs(int64_t(image->m_Pitch)))) +
                           FloorLog2(st.TexelBytes);
    st.TextureHeightMask = ~(h - 1);
    st.TextureWidthMask = ~(w - 1);
    // For 256 x 64, lw is 8 and lh is 6, so the V scale is 2^26 and the U scale 2^20, lh bits
    // lower. The casts to int matter because the exponent can go negative for large depth maps.
    st.TexelScaleV = static_cast<float>(std::ldexp(double(h), 26 - int(lh)));
    st.TexelScaleU = static_cast<float>(std::ldexp(double(w), 26 - int(lh) - int(lw)));
    // For lh = 6 the U mask is 0x03FFFFFF and the V mask the top six bits, 0xFC000000. With lw = 8
    // the shift is 18, leaving a 14-bit texel index. A shift by 32 would be undefined, hence the
    // test, which only depth maps can reach.
    const uint32_t maskU = lh >= 32 ? 0 : 0xFFFFFFFFu >> lh;
    PublishPair(st.TexelMaskU, maskU);
    PublishPair(st.TexelMaskV, ~maskU);
    st.TexelShift = 32 - lh - lw;
}

void CRasterizer::SetPalette(CImage* image) {
    if (image != nullptr && IsPaletteTable(*image)) {
        Palette = image;
        Capabilities |= RasterCap::Palette;
        RasterState.PalettePixels = reinterpret_cast<const uint16_t*>(image->m_pPixels);
    } else {
        Palette = nullptr;
        Capabilities &= ~RasterCap::Palette;
        RasterState.PalettePixels = nullptr;
    }
}

void CRasterizer::Select(uint32_t mode) {
    SelectKind(mode, Kind);
}

// Leaves CurrentMode and CurrentKind alone; the caller must set them to match the row, or the next
// cache test compares against the wrong one.
void CRasterizer::PublishRow(const CRasterRoutine* row) {
    RasterState.SetupRoutine = row->Setup;
    RasterState.WalkerRoutine = row->Walker;
    RasterState.SpanRoutine = row->Span;
    CurrentRow = row;
    g_PublishedRow = row;
}

void CRasterizer::SelectKind(uint32_t mode, uint32_t kind) {
    CRasterState& st = RasterState;
    if (mode == st.CurrentMode && kind == st.CurrentKind && g_PublishedRow != nullptr) {
        CurrentRow = g_PublishedRow;
        return;
    }
    const CRoutineChoice choice = ChooseRoutine(mode, kind, Capabilities, DepthMode);
    const CRasterRoutine* row = &RoutineTable[choice.Row];
    PublishRow(row);
    st.CurrentKind = choice.Kind;
    // Stores what was chosen, which may differ from what was asked. The Adaptive bit survives only
    // if both the request and the row have it, and DrawPolygon branches on it.
    st.CurrentMode = choice.Mode | (mode & row->Mode & RasterMode::Adaptive);
}

// Fills in the caller's object and returns it; a DepthMode not listed leaves the format unchanged.
CPixelFormat& CRasterizer::GetDepthFormat(CPixelFormat& format) const {
    switch (DepthMode) {
    case 0x086:
    case 0x806:
    case 0x1006:
        format.SetCode(CPixelFormat::CodeZ16);
        break;
    case 0x106:
        format.SetCode(CPixelFormat::CodeZ32);
        break;
    case 0x206:
        format.SetCode(CPixelFormat::CodeD16);
        break;
    case 0x406:
        format.SetCode(CPixelFormat::CodeD32);
        break;
    default:
        break;
    }
    return format;
}

// Draws narrow polygons with the row's Linear twin and wide ones with the row itself. Width is
// judged from the first three vertices, by X distance from the first.
void CRasterizer::DrawAdaptive() {
    CRasterState& st = RasterState;
    if (!RasterPolygonReady()) return;
    const CRasterRoutine* row = CurrentRow;
    // Only a row with bit 30 has its Linear twin just before it.
    if (row == nullptr || row == &RoutineTable[0] || (row->Mode & RasterMode::Adaptive) == 0) {
        if (st.SetupRoutine != nullptr) st.SetupRoutine();
        return;
    }
    const float x0 = st.Vertices[0].X;
    const float x1 = st.Vertices[1].X;
    const float x2 = st.Vertices[2].X;
    // Truncation comes before the comparison, so a distance of 32.9 still counts as narrow and 33
    // as wide.
    if (TruncateToInt32(std::fabs(double(x0 - x1))) > 32 ||
        TruncateToInt32(std::fabs(double(x0 - x2))) > 32) {
        st.SetupRoutine();
        return;
    }
    const CRasterRoutine* twin = row - 1;
    PublishRow(twin);
    st.CurrentMode = twin->Mode;
    st.CurrentKind = twin->Kind;
    twin->Setup();
    // The row and its mode must be restored, or the next polygon would find the twin selected and
    // skip the width test.
    PublishRow(row);
    st.CurrentMode = row->Mode;
    st.CurrentKind = row->Kind;
}

void CRasterizer::PushVertex(float x, float y, float q) {
    CRasterState& st = RasterState;
    const std::ptrdiff_t used = st.VertexEnd - st.Vertices;
    if (used < 0 || used >= RasterVertexLimit) {
        // One past a full array marks overflow: a full polygon ends at RasterVertexLimit, an
        // overfull one at RasterVertexLimit + 1. Later pushes land on the same mark, so the excess
        // is not forgotten.
        st.VertexEnd = st.Vertices + RasterVertexLimit + 1;
        return;
    }
    st.VertexEnd->X = x;
    st.VertexEnd->Y = y;
    st.VertexEnd->Q = q;
    ++st.VertexEnd;
}

// Colours the slot that the next PushVertex fills, so call it before that push, which leaves R, G
// and B untouched. Writing is allowed at the overflow mark too, so Vertices needs a slot at index
// RasterVertexLimit + 1.
void CRasterizer::SetVertexColor(float red, float green, float blue) {
    CRasterState& st = RasterState;
    const std::ptrdiff_t used = st.VertexEnd - st.Vertices;
    if (used < 0 || used > RasterVertexLimit + 1) return;
    st.VertexEnd->R = red;
    st.VertexEnd->G = green;
    st.VertexEnd->B = blue;
}

void CRasterizer::DrawPolygon() {
    CRasterState& st = RasterState;
    if (!RasterPolygonReady()) return;
    // Tests the shared mode, not the object's own row, so the path follows whatever was selected
    // last.
    if ((st.CurrentMode & RasterMode::Adaptive) != 0)
        DrawAdaptive();
    else if (st.SetupRoutine != nullptr)
        st.SetupRoutine();
}
