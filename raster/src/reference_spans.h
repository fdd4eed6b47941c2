/*
 * Fills one row of pixels per call, with the mode word as a template argument so that unneeded
 * work drops out at compile time. ReferenceSpan picks the kind of span; the textured kind computes
 * coordinates and hands each pixel to a CTexelWriter, while the others write directly. Inputs come
 * from RasterState.Triangle, where the walker must first have set the row pointers, the span's
 * ends, its left edge and the gradients. Depth grows towards the viewer, so a larger value wins.
 */
#pragma once

#include "pixel_ops.h"
#include "raster/raster_state.h"

#include "foundation/numeric.h"

#include <cstdint>

// The span routines of the reference set, one instantiation per mode word. Each draws the pixels
// SpanStartX to SpanEndX - 1 of the row at RowPixels, with every attribute taken at the centre
// of its first pixel: s = (SpanStartX + 1) - x of the span's left edge.

namespace ReferenceSpans {

inline constexpr double Depth31 = 2147483648.0;

template <uint32_t Mode> struct CModeTraits {
    static constexpr bool Texels8 = (Mode & RasterMode::Texture8) != 0;
    // Must match the test used when the vertices were prepared, since it tells whether Q is
    // already scaled and whether U and V still contain Q.
    static constexpr bool Perspective =
        (Mode & RasterMode::InterpolateQ) && (Mode & RasterMode::FastPerspective);
    static constexpr bool DepthTested = (Mode & RasterMode::DepthTest) != 0;
    static constexpr bool Shaded = (Mode & RasterMode::Gouraudmono) != 0;
    static constexpr bool Keyed = (Mode & RasterMode::Opacity) != 0;
    // The keyed and weighted rows shade 16-bit texels by light level, the others by intensity.
    static constexpr bool ShadeByLevel = (Mode & (RasterMode::Opacity | RasterMode::Var)) != 0;
    static constexpr uint32_t Blend = Mode & RasterMode::BlendBits;
    static constexpr bool Blended = Blend != 0;
};

// What one textured row does to one pixel: depth test, fetch, key, shade, blend, write. The
// intensity and depth advance after every pixel, drawn or not.
template <uint32_t Mode> struct CTexelWriter {
    using Traits = CModeTraits<Mode>;

    // Copied from the state when the writer is built, so a writer is good for one row; the row
    // pointers change with the next.
    uint16_t* Row;
    uint32_t* Depth;
    const uint8_t* Texels;
    const uint16_t* Palette;
    uint32_t MaskU, MaskV, Shift, Key, RedMask, GreenMask;
    CPixelFields Fields;
    uint32_t I = 0, DI = 0, Z = 0, DZ = 0;

    CTexelWriter() {
        const CRasterState& st = RasterState;
        Row = reinterpret_cast<uint16_t*>(st.Triangle.RowPixels);
        Depth = reinterpret_cast<uint32_t*>(st.Triangle.DepthRowPixels);
        Texels = st.TexturePixels;
        Palette = st.PalettePixels;
        MaskU = st.TexelMaskU.Low;
        MaskV = st.TexelMaskV.Low;
        Shift = st.TexelShift;
        Key = st.KeyPixel;
        RedMask = st.RedMask;
        GreenMask = st.GreenMask;
        Fields = PublishedFields();
        DI = static_cast<uint32_t>(st.Triangle.DIdxFixed);
        DZ = static_cast<uint32_t>(st.Triangle.DepthStep);
    }

    void Draw(int32_t x, uint32_t u, uint32_t v) {
        // Equal depth passes here, unlike in FlatSpan, so a textured pixel replaces one at the
        // same depth.
        if (!Traits::DepthTested || Z >= Depth[x]) {
            // A 64-bit shift: a 1 x 1 texture shifts the index by all 32 bits.
            const uint32_t index =
                static_cast<uint32_t>(uint64_t((u & MaskU) | (v & MaskV)) >> Shift);
            uint32_t texel;
            if constexpr (Traits::Texels8)
                texel = Texels[index];
            else
                texel = reinterpret_cast<const uint16_t*>(Texels)[index];
            // A texel equal to the key leaves both colour and depth as they were, so things behind
            // the hole can still appear.
            if (!Traits::Keyed || texel != Key) {
                uint32_t colour;
                if constexpr (Traits::Texels8) {
                    // Shaded texels use the palette rows from 3 upwards, unshaded ones row 0. A
                    // clamped intensity of 16384 gives 16 + 3 = row 19, and texel 5 then reads
                    // entry 19 * 256 + 5 = 4869.
                    const uint32_t row =
                        Traits::Shaded ? (ClampIntensity(int32_t(I)) >> 10) + 3 : 0;
                    colour = Palette[row * 256 + texel];
                } else if constexpr (Traits::Shaded) {
                    colour = ShadeTexel16<Traits::ShadeByLevel>(texel, ClampIntensity(int32_t(I)),
                                                                RedMask, GreenMask);
                } else {
                    colour = texel;
                }
                if constexpr (Traits::Blended)
                    colour = BlendPixel<Traits::Blend>(colour, Row[x], Fields);
                Row[x] = static_cast<uint16_t>(colour);
                // A blended pixel is tested against the depth but does not store its own, so it
                // does not hide what is drawn later behind it.
                if constexpr (Traits::DepthTested && !Traits::Blended) Depth[x] = Z;
            }
        }
        I += DI;
        Z += DZ;
    }
};

template <uint32_t Mode> void TexturedSpan() {
    using Traits = CModeTraits<Mode>;
    const CTriangleSetup& t = RasterState.Triangle;
    const CRasterEdge& left = *t.SpanLeftEdge;
    const int32_t x0 = t.SpanStartX;
    const int32_t x1 = t.SpanEndX;
    CTexelWriter<Mode> px;
    // With the left edge at 2.75 and a start at pixel 2, s is 0.25. If clipping moves the start to
    // 10, s is 8.25, which carries the attributes past the clipped pixels.
    const double s = double(x0 + 1) - double(left.X);

    if constexpr (!Traits::Perspective) {
        px.I = uint32_t(TruncateToInt32(double(left.I) + s * double(t.DIdx)));
        px.Z = uint32_t(TruncateToInt32(double(left.Q) + s * double(t.DqDx)));
        // The start values take the same shift by 6 as DuDxFixed and DvDxFixed; otherwise the
        // steps would be out of scale.
        uint32_t u = uint32_t(TruncateToInt32(double(left.U) + s * double(t.DuDx))) << 6;
        uint32_t v = uint32_t(TruncateToInt32(double(left.V) + s * double(t.DvDx))) << 6;
        const uint32_t du = uint32_t(t.DuDxFixed);
        const uint32_t dv = uint32_t(t.DvDxFixed);
        for (int32_t x = x0; x < x1; ++x) {
            px.Draw(x, u, v);
            u += du;
            v += dv;
        }
    } else {
        // Exact coordinates every 32 pixels and at the span's end, linear in between.
        const double sf = float(s);
        px.I = uint32_t(TruncateToInt32(double(left.I) + sf * double(t.DIdx)));
        px.Z = uint32_t(TruncateToInt32((double(left.Q) + sf * double(t.DqDx)) * Depth31));
        // uw starts from the unrounded s and stays double, while vw starts from sf and is rounded
        // to float. Making the two alike can change the low bits of the coordinates.
        double uw = double(left.U) + s * double(t.DuDx);
        double vw = float(double(left.V) + sf * double(t.DvDx));
        double z = double(left.Q) + sf * double(t.DqDx);
        // Dividing by z removes the Q that PrepareVertex multiplied in.
        int32_t a = TruncateToInt32(uw * (1.0 / z));
        int32_t b = TruncateToInt32(vw * (1.0 / z));
        const int32_t count = x1 - x0;
        int32_t x = x0;
        // A span of 70 pixels makes two runs of 32 and a tail of 6.
        for (int32_t run = 0; run < (count >> 5); ++run) {
            z += double(t.DqDxStep);
            uw += double(t.DuDxStep);
            vw += double(t.DvDxStep);
            const int32_t a2 = TruncateToInt32(uw * (1.0 / z));
            const int32_t b2 = TruncateToInt32(vw * (1.0 / z));
            // The difference is taken unsigned so that it may wrap, then shifted as a signed
            // value, which rounds down. A distance of 100 gives a step of 3.
            const uint32_t du = uint32_t(int32_t(uint32_t(a2) - uint32_t(a)) >> 5) << 6;
            const uint32_t dv = uint32_t(int32_t(uint32_t(b2) - uint32_t(b)) >> 5) << 6;
            uint32_t u = uint32_t(a) << 6;
            uint32_t v = uint32_t(b) << 6;
            for (int i = 0; i < 32; ++i, ++x) {
                px.Draw(x, u, v);
                u += du;
                v += dv;
            }
            // Starting the next run from the exact value drops the rounding error: steps of 3
            // reach 96, yet the next run begins at 100.
            a = a2;
            b = b2;
        }
        const int32_t tail = count & 31;
        // Skipping an empty tail also avoids dividing by zero for invT.
        if (tail > 0) {
            const double invZt = float(1.0 / (z + tail * double(t.DqDx)));
            vw = float(vw);
            // The exact end point belongs to x1, one past the last pixel, so the distance divides
            // by tail and not tail - 1. A distance of 100 over 6 pixels gives a step of 16, cut
            // towards zero, not rounded down as in the full runs.
            const int32_t a2 = TruncateToInt32((uw + tail * double(t.DuDx)) * invZt);
            const int32_t b2 = TruncateToInt32((vw + tail * double(t.DvDx)) * invZt);
            const double invT = float(1.0 / tail);
            const uint32_t du =
                uint32_t(TruncateToInt32(double(int32_t(uint32_t(a2) - uint32_t(a))) * invT)) << 6;
            const uint32_t dv =
                uint32_t(TruncateToInt32(double(int32_t(uint32_t(b2) - uint32_t(b))) * invT)) << 6;
            uint32_t u = uint32_t(a) << 6;
            uint32_t v = uint32_t(b) << 6;
            for (; x < x1; ++x) {
                px.Draw(x, u, v);
                u += du;
                v += dv;
            }
        }
    }
}

// "FlatC" and "Zi32FlatC": the flat colour, with a strictly-nearer depth test for the latter.
template <uint32_t Mode> void FlatSpan() {
    const CTriangleSetup& t = RasterState.Triangle;
    uint16_t* row = reinterpret_cast<uint16_t*>(t.RowPixels);
    const uint16_t colour = static_cast<uint16_t>(RasterState.ColorPixel);
    if constexpr ((Mode & RasterMode::DepthTest) != 0) {
        uint32_t* depth = reinterpret_cast<uint32_t*>(t.DepthRowPixels);
        const double s = double(t.SpanStartX + 1) - double(t.SpanLeftEdge->X);
        uint32_t z = uint32_t(TruncateToInt32(double(t.SpanLeftEdge->Q) + s * double(t.DqDx)));
        for (int32_t x = t.SpanStartX; x < t.SpanEndX; ++x, z += uint32_t(t.DepthStep)) {
            if (z > depth[x]) {
                row[x] = colour;
                depth[x] = z;
            }
        }
    } else {
        for (int32_t x = t.SpanStartX; x < t.SpanEndX; ++x) row[x] = colour;
    }
}

// "Zi32b32C" and "Zi32b15C": depth alone, nearer wins, into a "z32" or a "z16" image.
template <uint32_t Mode> void DepthOnlySpan() {
    const CTriangleSetup& t = RasterState.Triangle;
    const double s = double(t.SpanStartX + 1) - double(t.SpanLeftEdge->X);
    uint32_t z = uint32_t(TruncateToInt32(double(t.SpanLeftEdge->Q) + s * double(t.DqDx)));
    const uint32_t step = uint32_t(t.DepthStep);
    if constexpr ((Mode & RasterMode::Depth16) != 0) {
        uint16_t* depth = reinterpret_cast<uint16_t*>(t.DepthRowPixels);
        for (int32_t x = t.SpanStartX; x < t.SpanEndX; ++x, z += step) {
            // Just the upper half is compared and stored: 0x12345678 counts as 0x1234. Depths that
            // differ in the lower half alone are equal here and keep the stored value.
            if ((z >> 16) > depth[x]) depth[x] = static_cast<uint16_t>(z >> 16);
        }
    } else {
        uint32_t* depth = reinterpret_cast<uint32_t*>(t.DepthRowPixels);
        for (int32_t x = t.SpanStartX; x < t.SpanEndX; ++x, z += step) {
            if (z > depth[x]) depth[x] = z;
        }
    }
}

// Not a template, as it looks at no mode bits; one definition serves all shadow modes.
void ShadowSpan();

} // namespace ReferenceSpans

// The order of the tests matters: a shadow mode may also carry the Flat or Texture bit and must
// still reach ShadowSpan. A mode with none of the three bits draws depth alone, matching depthOnly
// in PolygonDrawable.
template <uint32_t Mode> void ReferenceSpan() {
    using namespace RasterMode;
    if constexpr ((Mode & Shadow) != 0) {
        ReferenceSpans::ShadowSpan();
    } else if constexpr ((Mode & Texture) != 0) {
        ReferenceSpans::TexturedSpan<Mode>();
    } else if constexpr ((Mode & Flat) != 0) {
        ReferenceSpans::FlatSpan<Mode>();
    } else {
        ReferenceSpans::DepthOnlySpan<Mode>();
    }
}
