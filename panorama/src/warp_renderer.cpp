/*
 * Binds images to the software rasteriser and chooses the set-up, walker and span routines that
 * draw a polygon into them. The setters record attachments as bits in m_Capabilities, keep the
 * processor and target class in m_Kind, and publish pitches, scales and masks in the globals
 * RasterState and WarpState. Begin copies the pixel pointers of the bound target and depth buffer
 * and narrows the clip, Select turns capabilities, class and mode into three routine pointers, and
 * DrawPolygon starts the set-up. Clip and images must therefore be set before Begin, and textures
 * before Select.
 */
#include "panorama/warp_renderer.h"

#include <algorithm>
#include <bit>

#include "platform/cpu_info.h"
#include "warp_routines.h"

CWarpState WarpState;

namespace {

constexpr uint32_t kCapTarget = 0x20;
constexpr uint32_t kCapDepthBuffer = 0x6;
constexpr uint32_t kCapTexture = 0x8;
constexpr uint32_t kCapDepth16 = 0x10;
constexpr uint32_t kCapDepth32 = 0x2000;
// Select tests for equality with these two words, so an extra attachment spoils a pass. A target
// and a texture make 0x28, but with a depth buffer still bound the word is 0x2E and neither pass
// matches.
constexpr uint32_t kColourPass = kCapTarget | kCapTexture;
constexpr uint32_t kDepthPass = kCapDepthBuffer | kCapDepth32;

// Length of the run of ones that starts at the lowest set bit.
uint32_t Ones(uint32_t mask) {
    // Green 0x07E0 shifts down by 5 to 0x3F, a run of 6 ones. Zero is handled apart because
    // countr_zero(0) is 32, and shifting a 32-bit value by 32 is undefined.
    return mask == 0 ? 0 : uint32_t(std::countr_one(mask >> std::countr_zero(mask)));
}

// Bits needed for width - 1, plus one unless the width is a power of two: ceil(log2 width).
uint32_t CeilLog2(uint32_t width) {
    if (width <= 1) return 0;
    const uint32_t bits = uint32_t(std::bit_width(width - 1));
    return std::has_single_bit(width) ? bits : bits + 1;
}

struct CWarpRoutines {
    CRasterProc setup, walker, span;
    const char* name;
};

} // namespace

// The order of the tests decides the class, since a richer word also passes the later tests. Bits
// 23, 15 and 0 (0x00808001) give PentiumII; adding bit 26 gives Pentium4, and adding bit 31
// instead gives K7.
uint32_t WarpProcessorClass(uint32_t f) {
    auto has = [f](int bit) { return (f & (1u << bit)) != 0; };
    if (has(31) && has(15)) return WarpClass::K7;
    if (has(31)) return WarpClass::K6;
    if (has(23) && has(15) && has(26)) return WarpClass::Pentium4;
    if (has(23) && has(15)) return WarpClass::PentiumII;
    if (has(23)) return WarpClass::MMX;
    if (has(0)) return WarpClass::Pentium;
    return WarpClass::Portable;
}

CWarpRenderer::CWarpRenderer() : CWarpRenderer(CCpuInfo::Features) {}

CWarpRenderer::CWarpRenderer(uint32_t featureWord) {
    // RasterState is global, so constructing a renderer also resets the selection that another
    // renderer stored there.
    RasterState.CurrentMode = 0xFFFFFFFF;
    RasterState.CurrentKind = 0xFFFFFFFF;
    SetCpuFlags(featureWord);
}

void CWarpRenderer::SetCpuFlags(uint32_t featureWord) {
    // The low byte of m_Kind holds the processor class and the next byte the target class from
    // SetTarget, so each setter must keep the other's byte.
    m_Kind = (m_Kind & ~0xFFu) | WarpProcessorClass(featureWord);
}

// Copies pointers and pitches out of the bound images, so an image must have its final m_pPixels
// before this call. Rebinding or relocking one later needs another Begin. A missing image gets a
// null pixel pointer, while its old pitch and pixel size stay behind.
void CWarpRenderer::Begin() {
    m_Active = true;
    CRasterState& st = RasterState;
    if (st.TargetImage != nullptr) {
        st.TargetPitch = int32_t(st.TargetImage->RowStep());
        st.TargetPixels = st.TargetImage->m_pPixels;
        st.TargetBytes = st.TargetImage->BytesPerPixel();
    } else {
        st.TargetPixels = nullptr;
    }
    if (m_DepthBuffer != nullptr) {
        st.DepthPitch = int32_t(m_DepthBuffer->RowStep());
        st.DepthPixels = m_DepthBuffer->m_pPixels;
        st.DepthBytes = m_DepthBuffer->BytesPerPixel();
    } else {
        st.DepthPixels = nullptr;
    }
    // The clip never reaches past the images drawn into.
    auto cut = [&](const CImage* image) {
        if (image == nullptr) return;
        // The clip is only ever narrowed here. If a 512 wide image cuts ClipRight from 640 to 512,
        // a later 640 wide image still gets 512 unless SetViewport or SetDirtyMask publishes the
        // clip again first.
        st.ClipTop = std::max(st.ClipTop, 0);
        st.ClipBottom = std::min(st.ClipBottom, int32_t(image->m_Height));
        st.ClipLeft = std::max(st.ClipLeft, 0);
        st.ClipLeftF = std::max(st.ClipLeftF, 0.0f);
        st.ClipRight = std::min(st.ClipRight, int32_t(image->m_Width));
        st.ClipRightF = std::min(st.ClipRightF, float(image->m_Width));
    };
    cut(st.TargetImage);
    cut(m_DepthBuffer);
}

void CWarpRenderer::End() {
    m_Active = false;
}

// Turns a rectangle with inclusive right and bottom into limits with exclusive ones: right 639
// becomes ClipRight 640. The addition is done unsigned so that the largest int32 wraps instead of
// overflowing, which would be undefined.
void CWarpRenderer::PublishClip(const CRect& r) {
    CRasterState& st = RasterState;
    st.ClipTop = r.top;
    st.ClipBottom = int32_t(uint32_t(r.bottom) + 1);
    st.ClipLeft = r.left;
    st.ClipLeftF = float(r.left);
    st.ClipRight = int32_t(uint32_t(r.right) + 1);
    st.ClipRightF = float(r.right) + 1.0f;
    st.ClipNegLeftF = -float(r.left);
}

void CWarpRenderer::SetViewport(const CRect& rect) {
    m_Viewport = rect;
    // Mask mode is read by Select, so after a change between viewport and mask the routines have
    // to be selected again.
    m_MaskMode = false;
    PublishClip(rect);
}

void CWarpRenderer::SetDirtyMask(const CDirtyMask& mask) {
    m_Mask = mask;
    m_MaskMode = true;
    CRect bounds;
    bounds.top = m_Mask.m_MinRow;
    bounds.bottom = m_Mask.m_MaxRow;
    bounds.right = m_Mask.m_MaxColumn;
    bounds.left = m_Mask.m_MinColumn;
    PublishClip(bounds);
    CWarpState& w = WarpState;
    // Pointer and count are read from m_Mask after the assignment, not from the argument, so they
    // must be published again whenever m_Mask changes.
    w.MaskRows = m_Mask.m_Rows.data();
    w.MaskRowCount = int32_t(m_Mask.m_Rows.size());
    w.MaskHalfSpan = (m_Mask.m_CellsPerRow * m_Mask.m_CellWidth) >> 1;
    // Shift and mask describe the same cell only when its width is a non-zero power of two: 16
    // gives a shift of 4 and the mask 0xFFFFFFF0, which rounds an x down to its cell's first
    // pixel.
    w.CellShift = uint32_t(std::bit_width(m_Mask.m_CellWidth)) - 1;
    w.CellMask = ~(m_Mask.m_CellWidth - 1);
}

void CWarpRenderer::SetTarget(CImage* image) {
    CRasterState& st = RasterState;
    if (image == nullptr) {
        // Only the capability bit and the pointer are withdrawn. The target class and the colour
        // masks keep the values of the last image.
        m_Capabilities &= ~kCapTarget;
        st.TargetImage = nullptr;
        return;
    }
    m_Capabilities |= kCapTarget;
    st.TargetImage = image;
    const CPixelFormat& f = image->m_Format;
    // Starts from the class already stored, so a pixel depth outside the four cases leaves it
    // unchanged.
    uint32_t targetClass = (m_Kind >> 8) & 0xFF;
    switch (f.m_Bpp) {
    case 8:
        targetClass = 1;
        break;
    case 16:
        targetClass = f == CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5) ? 4 : 2;
        break;
    case 24:
        targetClass = 8;
        break;
    case 32:
        targetClass = 16;
        break;
    default:
        break;
    }
    m_Kind = (m_Kind & 0xFFu) | (targetClass << 8);
    CWarpState& w = WarpState;
    const uint32_t blue = f.m_Masks[2], green = f.m_Masks[1];
    // Each mask is repeated in both halves of a word to cover two 16-bit pixels at once: blue
    // 0x001F becomes 0x001F001F.
    w.BlueMaskPair = blue | (blue << 16);
    w.GreenMaskPair = green | (green << 16);
    // Red sits above green and blue, so its shift is the sum of their widths: 6 + 5 = 11 for
    // R5G6B5, 5 + 5 = 10 for R5G5B5.
    w.RedShift = Ones(green) + Ones(blue);
    w.RedShiftHigh = 0;
}

void CWarpRenderer::SetDepthBuffer(CImage* image) {
    m_DepthBuffer = image;
    if (image != nullptr)
        m_Capabilities |= kCapDepthBuffer;
    else
        m_Capabilities &= ~kCapDepthBuffer;
}

// Shares TexturePitch, the texture size, the scales and m_TextureShift with SetDepthTexture, so
// the last non-null image given to either one wins. Null clears just the capability and m_Texture.
void CWarpRenderer::SetTexture(CImage* image) {
    m_Texture = image;
    CRasterState& st = RasterState;
    CWarpState& w = WarpState;
    if (image == nullptr) {
        m_Capabilities &= ~kCapTexture;
        return;
    }
    m_Capabilities |= kCapTexture;
    st.TexturePitch = image->m_Pitch;
    st.TexturePixels = image->m_pPixels;
    w.TextureWidth = image->m_Width;
    w.TextureHeight = image->m_Height;
    // The low half is 1 and the high half the pitch, so multiplying by a (u, v) pair and adding
    // gives u + v * pitch. Pitch 512 gives 0x02000001; only the low 16 bits of the pitch survive.
    const uint32_t pitchPair = (uint32_t(image->m_Pitch) << 16) | 1;
    w.UvPitchPair = {pitchPair, pitchPair};
    const uint32_t cls = ProcessorClass();
    if (cls == WarpClass::Portable || cls == WarpClass::Pentium) {
        st.TexelScaleU = float(image->m_Width) * 256.0f;
        st.TexelScaleV = float(image->m_Height) * 256.0f;
        m_TextureShift = 8;
    } else {
        m_TextureShift = 31 - int32_t(CeilLog2(image->m_Width));
        // 2097152 is 2^21, so one texel is 2^21 steps, and u = 1 on a 512 wide image becomes 2^30.
        st.TexelScaleV = float(image->m_Height) * 2097152.0f;
        st.TexelScaleU = float(image->m_Width) * 2097152.0f;
        w.TexelShift = 6;
    }
}

void CWarpRenderer::SetDepthTexture(CImage* image) {
    m_DepthTexture = image;
    CRasterState& st = RasterState;
    CWarpState& w = WarpState;
    if (image == nullptr) {
        m_Capabilities &= ~(kCapDepth16 | kCapDepth32);
        return;
    }
    // The word describes the image attached now, not one attached before.
    m_Capabilities &= ~(kCapDepth16 | kCapDepth32);
    // Rounding down to a multiple of 8 makes 16 to 23 bits count as 16-bit depth; other sizes take
    // the 32-bit flag. Select accepts just the latter, and then only at 4 bytes per pixel.
    m_Capabilities |= (image->m_Format.m_Bpp & ~7u) == 16 ? kCapDepth16 : kCapDepth32;
    st.TexturePitch = image->m_Pitch;
    w.DepthTexturePixels = image->m_pPixels;
    w.TextureWidth = image->m_Width;
    w.TextureHeight = image->m_Height;
    const uint32_t pitchPair = (uint32_t(image->m_Pitch) << 16) | 1;
    w.UvPitchPair = {pitchPair, pitchPair};
    const uint32_t cw = CeilLog2(image->m_Width), ch = CeilLog2(image->m_Height);
    const uint32_t cls = ProcessorClass();
    if (cls == WarpClass::Portable || cls == WarpClass::Pentium) {
        st.TexelScaleV = float(image->m_Height) * 256.0f;
        st.TexelScaleU = float(image->m_Width) * 256.0f;
        m_TextureShift = 8;
    } else {
        // DrawDepth divides by 2 to this power to undo the texel scale. A 512 wide image has cw =
        // 9, so the shift is 22 and one texel is 2^22 steps.
        m_TextureShift = 31 - int32_t(cw);
        st.TexelScaleV = float(image->m_Height) * float(1u << (31 - std::min(ch, 31u)));
        st.TexelScaleU = float(image->m_Width) * float(1u << (31 - std::min(cw, 31u)));
        w.TexelShift = 16 - cw;
    }
}

// Publishes one set of routines for the current attachments, or clears SetupRoutine when the
// combination cannot be drawn, which makes DrawPolygon do nothing.
void CWarpRenderer::Select(uint32_t mode) {
    CRasterState& st = RasterState;
    if (mode == st.CurrentMode && m_Kind == st.CurrentKind) return;
    const uint32_t c = m_Capabilities & 0xA03E;
    const bool colour = c == kColourPass;
    // The colour spans write 16-bit pixels: any other target is not drawn.
    // A texture without texels has nothing to clamp a coordinate to.
    if (WarpState.TextureWidth == 0 || WarpState.TextureHeight == 0) {
        st.SetupRoutine = nullptr;
        return;
    }
    const bool colourDrawable = colour && st.TargetImage != nullptr &&
                                st.TargetImage->BytesPerPixel() == 2 && m_Texture != nullptr &&
                                m_Texture->BytesPerPixel() == 2;
    const bool depthDrawable =
        c == kDepthPass && m_DepthTexture != nullptr && m_DepthTexture->BytesPerPixel() == 4 &&
        m_DepthBuffer != nullptr &&
        (m_DepthBuffer->BytesPerPixel() == 4 || m_DepthBuffer->BytesPerPixel() == 2);
    if (!colourDrawable && !depthDrawable) {
        st.SetupRoutine = nullptr;
        return;
    }
    const bool bilinear = (mode & WarpMode::Bilinear) != 0;
    const bool wide = m_DepthBuffer != nullptr && m_DepthBuffer->m_Format.m_Bpp == 32;
    // Only depth passes of the MMX class and above use this choice. Colour passes and the portable
    // and Pentium depth passes take WarpWalkerC, so there a dirty mask limits drawing only through
    // its bounding clip.
    CRasterProc cellOr = m_MaskMode ? &WarpCellWalker : &WarpWalkerC;
    CWarpRoutines r{};
    uint32_t cls = ProcessorClass();
    switch (cls) {
    case WarpClass::Pentium:
        // The bilinear bit has no effect for this class, nor for MMX and K6: their colour pass has
        // a single span.
        r = colour ? CWarpRoutines{&WarpSetupPII, &WarpWalkerC, &WarpSpanP5, "warpP5"}
                   : CWarpRoutines{&WarpSetupC, &WarpWalkerC,
                                   wide ? &WarpSpanDepth32C : &WarpSpanDepth16C, "warpZC"};
        break;
    case WarpClass::MMX:
        r = colour ? CWarpRoutines{&WarpSetupPII, &WarpWalkerC, &WarpSpanMMX, "warpMMX"}
                   : CWarpRoutines{&WarpSetupPII, cellOr,
                                   wide ? &WarpSpanDepth32MMX : &WarpSpanDepth16MMX, "warpZMMX"};
        break;
    case WarpClass::PentiumII:
    case WarpClass::Pentium4:
        if (colour) {
            r = bilinear
                    ? CWarpRoutines{&WarpSetupPII, &WarpWalkerC, &WarpSpanBilinearMMX, "warpBFPII"}
                    : CWarpRoutines{&WarpSetupPII, &WarpWalkerC, &WarpSpanMMX, "warpPII"};
        } else if (wide) {
            r = {&WarpSetupPII, cellOr,
                 (mode & WarpMode::DepthCopy) != 0 ? &WarpSpanDepthCopy : &WarpSpanDepth32MMX,
                 "warpZPII"};
        } else {
            r = {&WarpSetupPII, cellOr, &WarpSpanDepth16MMX,
                 cls == WarpClass::Pentium4 ? "warpZPIV" : "warpZPII"};
        }
        break;
    case WarpClass::K6:
    case WarpClass::K7:
        // The bilinear span needs the lane-style set-up it is paired with elsewhere, so K7 borrows
        // the whole Pentium II set and not just the span.
        if (colour && bilinear && cls == WarpClass::K7)
            r = {&WarpSetupPII, &WarpWalkerC, &WarpSpanBilinearMMX, "warpBFPII(OnK7)"};
        else if (colour)
            r = {&WarpSetupK6, &WarpWalkerC, &WarpSpanK6, "warpK63D"};
        else
            r = {&WarpSetupK6, cellOr, wide ? &WarpSpanDepth32K6 : &WarpSpanDepth16K6, "warpZK63D"};
        break;
    default:
        r = colour ? CWarpRoutines{&WarpSetupC, &WarpWalkerC,
                                   bilinear ? &WarpSpanBilinearC : &WarpSpanC, "warpC"}
                   : CWarpRoutines{&WarpSetupC, &WarpWalkerC,
                                   wide ? &WarpSpanDepth32C : &WarpSpanDepth16C, "warpZC"};
        break;
    }
    st.SetupRoutine = r.setup;
    st.WalkerRoutine = r.walker;
    st.SpanRoutine = r.span;
    WarpState.RoutineName = r.name;
    st.CurrentMode = m_Capabilities;
    st.CurrentKind = m_Kind;
}

void CWarpRenderer::DrawPolygon() {
    // The set-up takes its vertices from RasterState, so they must be queued first. The null test
    // comes first, so a pass that cannot be drawn never reaches the readiness check.
    if (RasterState.SetupRoutine != nullptr && RasterPolygonReady()) RasterState.SetupRoutine();
}
