// Every reference span against a plain per-pixel model of what each mode bit does to a pixel,
// on random triangles. The model works on whole channel values and evaluates each pixel on its
// own; the spans work on fields in place and step from pixel to pixel.

#include "raster_fixture.h"

#include "foundation/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace {

namespace span_model_tests {

using namespace RasterMode;

// Signed, so that a difference such as s - d can fall below zero before it is clamped.
struct CChannels {
    int32_t R, G, B;
};

// A RedShift of 11 with GreenMax 63 is r5g6b5; 10 with 31 is r5g5b5. In the second layout Split
// drops bit 15 and Join leaves it clear, so a shaded or blended pixel loses that bit while a plain
// texel copy keeps it.
struct CModelFormat {
    int RedShift, GreenMax;
    CChannels Split(uint32_t p) const {
        return {int32_t(p >> RedShift) & 31, int32_t(p >> 5) & GreenMax, int32_t(p) & 31};
    }
    // Nothing is masked here: a channel outside its field would spill into its neighbour. Shading
    // only scales values down and BlendChannel clamps, so both stay in range.
    uint32_t Join(const CChannels& c) const {
        return (uint32_t(c.R) << RedShift) | (uint32_t(c.G) << 5) | uint32_t(c.B);
    }
};

// Integer division rounds towards zero, so -112 / 32 would give -3 where the weighted mix needs
// -4.
int32_t FloorDiv(int32_t a, int32_t b) {
    return int32_t(std::floor(double(a) / double(b)));
}

int32_t CeilDiv(int32_t a, int32_t b) {
    return int32_t(std::ceil(double(a) / double(b)));
}

// One channel of a blend: s and d are channel values, max the channel's largest value.
int32_t BlendChannel(uint32_t op, int32_t s, int32_t d, int32_t level, int32_t max, bool blue) {
    // Level counts sixteenths in the weighted add and subtractions, so 32 doubles the source. In
    // the plain mix it counts thirty-seconds, so 32 gives the source itself.
    switch (op) {
    case Add:
        return std::min(max, s + d);
    case SrcSubDest:
        return std::max(0, s - d);
    case DestSubSrc:
        return std::max(0, d - s);
    case Add | Var:
        return std::min(max, d + FloorDiv(s * level, 16));
    case SrcSubDest | Var:
        // The scaled source saturates before the destination comes off. With s = 20, d = 5, level
        // 32 and max 31 it goes 40, 31, 26; subtracting first would end at 31.
        return std::max(0, std::min(max, FloorDiv(s * level, 16)) - d);
    case DestSubSrc | Var:
        // Blue rounds the scaled source down, red and green round it up: s = 3 at level 24 scales
        // to 4.5, so d = 10 becomes 6 in blue and 5 in the others.
        return std::max(0, d - (blue ? FloorDiv(s * level, 16) : CeilDiv(s * level, 16)));
    default:
        // Reached by Var alone. With level from 0 to 32 the result lies between d and s, so it
        // needs no clamp.
        return d + FloorDiv((s - d) * level, 32);
    }
}

// What the walker hands a span, copied before the span runs.
struct CSpanInput {
    uint32_t Mode;
    int32_t X0, X1;
    CRasterEdge Left;
    CTriangleSetup Triangle;
    // The vectors cover the whole target row and are indexed by x, not by offset into the span.
    // Run writes its results into them. At most one depth vector is filled; an empty one is left
    // out of the comparison.
    std::vector<uint16_t> Row;
    std::vector<uint32_t> Depth32;
    std::vector<uint16_t> Depth16;
};

struct CModel {
    CModelFormat Format;
    const uint8_t* Texels;
    const uint16_t* Palette;
    uint32_t MaskU, MaskV, Shift, Key;
    int32_t Levels[3];
    uint32_t ColourPixel;

    // Packed texture coordinates of pixel k of a span, as the Linear and FastPerspective rows
    // define them.
    void Coordinates(const CSpanInput& in, int32_t k, uint32_t& u, uint32_t& v) const {
        const CTriangleSetup& t = in.Triangle;
        // Pixels from the left edge to the first sample: X0 = 0 with Left.X = 1 gives s = 0.
        const double s = double(in.X0 + 1) - double(in.Left.X);
        const bool perspective = (in.Mode & FastPerspective) != 0;
        if (!perspective) {
            // The start is truncated before the shift, so its low six bits are zero, while the
            // step keeps all of its bits. Unsigned arithmetic wraps at 32 bits, which is what
            // makes the texture repeat.
            u = (uint32_t(TruncateToInt32(in.Left.U + s * double(t.DuDx))) << 6) +
                uint32_t(k) * uint32_t(t.DuDxFixed);
            v = (uint32_t(TruncateToInt32(in.Left.V + s * double(t.DvDx))) << 6) +
                uint32_t(k) * uint32_t(t.DvDxFixed);
            return;
        }
        // The pixels are compared for equality, so the rounding must match too: v and 1/w use the
        // offset rounded to float, u uses the double, and vw is itself rounded to float. Evening
        // out these widths could move a truncated coordinate by one.
        const double sf = float(s);
        double uw = double(in.Left.U) + s * double(t.DuDx);
        double vw = float(double(in.Left.V) + sf * double(t.DvDx));
        double z = double(in.Left.Q) + sf * double(t.DqDx);
        int32_t a = TruncateToInt32(uw * (1.0 / z));
        int32_t b = TruncateToInt32(vw * (1.0 / z));
        const int32_t runs = (in.X1 - in.X0) >> 5;
        const int32_t run = k >> 5;
        // Walks to the start of the run holding pixel k by repeated addition. Multiplying by the
        // run number would round differently from a span that steps from run to run.
        for (int32_t r = 0; r < std::min(run, runs); ++r) {
            z += double(t.DqDxStep);
            uw += double(t.DuDxStep);
            vw += double(t.DvDxStep);
            a = TruncateToInt32(uw * (1.0 / z));
            b = TruncateToInt32(vw * (1.0 / z));
        }
        int32_t a2, b2, du, dv, i;
        if (run < runs) {
            a2 = TruncateToInt32((uw + double(t.DuDxStep)) * (1.0 / (z + double(t.DqDxStep))));
            b2 = TruncateToInt32((vw + double(t.DvDxStep)) * (1.0 / (z + double(t.DqDxStep))));
            // The step of a full run is a shift, which rounds down, whereas the tail below
            // truncates towards zero. Subtracting as unsigned keeps a wrapped difference defined.
            du = int32_t(uint32_t(a2) - uint32_t(a)) >> 5;
            dv = int32_t(uint32_t(b2) - uint32_t(b)) >> 5;
            i = k & 31;
        } else {
            // The tail cannot be zero here: k is below the span length yet past the last full run.
            // A 40-pixel span has one run and a tail of 8, aimed at the pixel just after the span.
            const int32_t tail = (in.X1 - in.X0) & 31;
            const double invZt = float(1.0 / (z + tail * double(t.DqDx)));
            vw = float(vw);
            a2 = TruncateToInt32((uw + tail * double(t.DuDx)) * invZt);
            b2 = TruncateToInt32((vw + tail * double(t.DvDx)) * invZt);
            const double invT = float(1.0 / tail);
            du = TruncateToInt32(double(int32_t(uint32_t(a2) - uint32_t(a))) * invT);
            dv = TruncateToInt32(double(int32_t(uint32_t(b2) - uint32_t(b))) * invT);
            i = k - runs * 32;
        }
        u = (uint32_t(a) << 6) + uint32_t(i) * (uint32_t(du) << 6);
        v = (uint32_t(b) << 6) + uint32_t(i) * (uint32_t(dv) << 6);
    }

    void Run(CSpanInput& in) const {
        const CTriangleSetup& t = in.Triangle;
        const uint32_t mode = in.Mode;
        const bool perspective = (mode & FastPerspective) != 0;
        const double s = double(in.X0 + 1) - double(in.Left.X);
        const double si = perspective ? double(float(s)) : s;
        // A perspective row carries 1/w in Q and scales it by 2^31, so 0.5 becomes 2^30. In the
        // other rows Q is used as the depth without scaling.
        const uint32_t z0 =
            perspective
                ? uint32_t(TruncateToInt32((in.Left.Q + si * double(t.DqDx)) * 2147483648.0))
                : uint32_t(TruncateToInt32(in.Left.Q + s * double(t.DqDx)));
        const uint32_t i0 = uint32_t(TruncateToInt32(in.Left.I + si * double(t.DIdx)));
        for (int32_t x = in.X0; x < in.X1; ++x) {
            const uint32_t k = uint32_t(x - in.X0);
            const uint32_t z = z0 + k * uint32_t(t.DepthStep);
            if ((mode & Texture) == 0) {
                // Without Texture and Flat only depth is written. A larger z is nearer, and here
                // and in the flat branch an equal one fails.
                if ((mode & Flat) == 0) {
                    if ((mode & Depth16) != 0) {
                        if ((z >> 16) > in.Depth16[x]) in.Depth16[x] = uint16_t(z >> 16);
                    } else if (z > in.Depth32[x]) {
                        in.Depth32[x] = z;
                    }
                } else if ((mode & DepthTest) == 0 || z > in.Depth32[x]) {
                    in.Row[x] = uint16_t(ColourPixel);
                    if ((mode & DepthTest) != 0) in.Depth32[x] = z;
                }
                continue;
            }
            // A textured pixel passes at equal depth, unlike the flat and depth-only ones above.
            if ((mode & DepthTest) != 0 && z < in.Depth32[x]) continue;
            // Clamped for each pixel, not at the span's ends, so an interpolated value may leave
            // the range and come back.
            const int32_t intensity = std::clamp(int32_t(i0 + k * uint32_t(t.DIdxFixed)), 0, 32767);
            uint32_t u, v;
            Coordinates(in, int32_t(k), u, v);
            // Widened to 64 bits so that a shift by 32 would still be defined.
            const uint32_t index = uint32_t(uint64_t((u & MaskU) | (v & MaskV)) >> Shift);
            // The source as fetched; shading and blending work on its channels.
            uint32_t colour;
            if ((mode & Texture8) != 0) {
                const uint32_t p = Texels[index];
                // A keyed texel leaves before shading, blending and the depth write, so neither
                // colour nor depth changes.
                if ((mode & Opacity) != 0 && p == Key) continue;
                // Lit texels use palette rows 3 to 34: 32767 / 1024 is 31, plus 3. Unlit ones use
                // row 0.
                const int row = (mode & Gouraudmono) != 0 ? intensity / 1024 + 3 : 0;
                colour = Palette[row * 256 + p];
            } else {
                colour = reinterpret_cast<const uint16_t*>(Texels)[index];
                if ((mode & Opacity) != 0 && colour == Key) continue;
                if ((mode & Gouraudmono) != 0) {
                    // With Opacity or Var, intensity is first cut to 32 levels. Full light on a
                    // green of 63 then gives 63 * 31 / 32 = 61, against 62 by the finer formula.
                    const bool byLevel = (mode & (Opacity | Var)) != 0;
                    auto shade = [&](int32_t value) {
                        return byLevel ? value * (intensity / 1024) / 32
                                       : value * intensity / 32768;
                    };
                    const CChannels c = Format.Split(colour);
                    colour = Format.Join({shade(c.R), shade(c.G), shade(c.B)});
                }
            }
            const uint32_t op = mode & BlendBits;
            if (op != 0) {
                const CChannels c = Format.Split(colour);
                const CChannels d = Format.Split(in.Row[x]);
                colour = Format.Join({BlendChannel(op, c.R, d.R, Levels[0], 31, false),
                                      BlendChannel(op, c.G, d.G, Levels[1], Format.GreenMax, false),
                                      BlendChannel(op, c.B, d.B, Levels[2], 31, true)});
            }
            in.Row[x] = uint16_t(colour);
            // A blended pixel is tested against the depth but does not store its own.
            if ((mode & DepthTest) != 0 && op == 0) in.Depth32[x] = z;
        }
    }
};

struct CChecker {
    CModel Model;
    CRasterProc RealSpan = nullptr;
    uint32_t Mode = 0;
    int Spans = 0;
    int Pixels = 0;
    int Mismatches = 0;
    std::string FirstMismatch;
};
// Span routines take no arguments, so CheckingSpan finds its checker here. It must point at a live
// checker whenever CheckingSpan can run.
CChecker* g_Checker = nullptr;

// Runs in place of the real span: it copies the rows, lets the model draw on the copies and the
// real span on the target, then compares. The copies must be taken before RealSpan overwrites the
// rows.
void CheckingSpan() {
    CChecker& ch = *g_Checker;
    const CRasterState& st = RasterState;
    const CTriangleSetup& t = st.Triangle;
    const int32_t width = int32_t(st.TargetImage->m_Width);
    CSpanInput in{ch.Mode, t.SpanStartX, t.SpanEndX, *t.SpanLeftEdge, t, {}, {}, {}};
    const uint16_t* row = reinterpret_cast<const uint16_t*>(t.RowPixels);
    in.Row.assign(row, row + width);
    // Run's depth-only branch does not look at DepthTest, so either bit is enough to take the
    // copy.
    const bool depth = (ch.Mode & (DepthTest | InterpolateQ)) != 0 && t.DepthRowPixels;
    if (depth && (ch.Mode & Depth16) != 0) {
        const uint16_t* d = reinterpret_cast<const uint16_t*>(t.DepthRowPixels);
        in.Depth16.assign(d, d + width);
    } else if (depth) {
        const uint32_t* d = reinterpret_cast<const uint32_t*>(t.DepthRowPixels);
        in.Depth32.assign(d, d + width);
    }
    ch.Model.Run(in);
    ch.RealSpan();
    ++ch.Spans;
    // The whole row is compared, so a write outside [SpanStartX, SpanEndX) counts as a mismatch
    // too.
    for (int32_t x = 0; x < width; ++x) {
        const bool inSpan = x >= t.SpanStartX && x < t.SpanEndX;
        ch.Pixels += inSpan;
        bool same = row[x] == in.Row[x];
        if (!in.Depth32.empty())
            same &= reinterpret_cast<const uint32_t*>(t.DepthRowPixels)[x] == in.Depth32[x];
        if (!in.Depth16.empty())
            same &= reinterpret_cast<const uint16_t*>(t.DepthRowPixels)[x] == in.Depth16[x];
        if (!same && ch.Mismatches++ == 0) {
            std::ostringstream text;
            text << "mode 0x" << std::hex << ch.Mode << std::dec << " x " << x << " span ["
                 << t.SpanStartX << ", " << t.SpanEndX << ") pixel " << row[x] << " model "
                 << in.Row[x];
            ch.FirstMismatch = text.str();
        }
    }
}

std::vector<int> ModelledRows() {
    std::vector<int> rows;
    for (int row = 1; row < FirstK6Row; ++row)
        if (row != 5) rows.push_back(row);
    for (int row = FirstAppendedReferenceRow; row < RoutineCount; ++row) rows.push_back(row);
    return rows;
}

TEST(SpanModel, EveryReferenceSpanDrawsWhatTheModelSays) {
    // The fixed seed repeats the scenes for one build. Another compiler or standard library may
    // draw different ones, as neither the distribution's algorithm nor the order of evaluating
    // call arguments is fixed.
    std::mt19937 rng(20261214);
    auto uniform = [&](double lo, double hi) {
        return float(std::uniform_real_distribution<double>(lo, hi)(rng));
    };
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    constexpr int kWidth = 96, kHeight = 72;

    for (int row : ModelledRows()) {
        const uint32_t mode = RoutineTable[row].Mode;
        SCOPED_TRACE(testing::Message() << "row " << row << " " << RoutineTable[row].Name);
        CChecker checker;
        g_Checker = &checker;
        checker.Mode = mode;
        for (int trial = 0; trial < 24; ++trial) {
            const bool r565 = pick(2) == 0;
            const uint32_t format = r565 ? CPixelFormat::CodeR5G6B5 : CPixelFormat::CodeR5G5B5;
            CTestScene scene(kWidth, kHeight, format, false);
            const bool depth16 = (mode & Depth16) != 0;
            auto depth =
                MakeImage(kWidth, kHeight, depth16 ? CPixelFormat::CodeZ16 : CPixelFormat::CodeZ32);
            for (int j = 0; j < kHeight; ++j) {
                for (int i = 0; i < kWidth; ++i) {
                    At<uint16_t>(*scene.Target, i, j) = uint16_t(rng());
                    // About a third of the depths are zero, so many pixels pass; the rest vary in
                    // magnitude so that both outcomes occur.
                    const uint32_t d = pick(3) == 0 ? 0 : uint32_t(rng()) >> pick(3);
                    if (depth16)
                        At<uint16_t>(*depth, i, j) = uint16_t(d >> 16);
                    else
                        At<uint32_t>(*depth, i, j) = d;
                }
            }
            const bool eightBit = (mode & Texture8) != 0;
            // Powers of two from 1 to 128, since the texel index is formed by masks.
            const uint32_t tw = 1u << pick(8), th = 1u << pick(8);
            auto texture = MakeImage(tw, th, eightBit ? CPixelFormat::CodePalette8 : format);
            for (uint32_t j = 0; j < th; ++j) {
                for (uint32_t i = 0; i < tw; ++i) {
                    // Few distinct texels, so that the colour key is met.
                    const uint32_t value = pick(4) == 0 ? 0x5A5A : uint32_t(rng());
                    if (eightBit)
                        At<uint8_t>(*texture, int(i), int(j)) = uint8_t(value);
                    else
                        At<uint16_t>(*texture, int(i), int(j)) = uint16_t(value);
                }
            }
            auto palette = MakeImage(256, 35, format);
            for (int j = 0; j < 35; ++j)
                for (int i = 0; i < 256; ++i) At<uint16_t>(*palette, i, j) = uint16_t(rng());
            CRasterizer& r = scene.Rasterizer;
            r.SetDepthBuffer(depth.get());
            // The corners may lie up to four pixels outside the target.
            r.SetViewport(CRect(pick(20) - 4, pick(16) - 4, kWidth - 1 - pick(20) + 4,
                                kHeight - 1 - pick(16) + 4));
            r.Begin();
            r.SetTexture(texture.get());
            r.SetPalette(palette.get());
            r.SetColor(rng());
            if (eightBit)
                r.SetColorKeyIndex(0x5A);
            else
                RasterState.KeyPixel = 0x5A5A;
            r.SetTransparency(uniform(-0.1, 1.1), uniform(0, 1), uniform(0, 1.2), 0.0f);
            r.Select(mode);
            ASSERT_EQ(r.CurrentRow, &RoutineTable[row]);

            const CRasterState& st = RasterState;
            // Copied after every setter and Select, so the model sees the state the span will
            // read.
            checker.Model = CModel{{r565 ? 11 : 10, r565 ? 63 : 31},
                                   st.TexturePixels,
                                   st.PalettePixels,
                                   st.TexelMaskU.Low,
                                   st.TexelMaskV.Low,
                                   st.TexelShift,
                                   st.KeyPixel,
                                   {st.RedLevel, st.GreenLevel, st.BlueLevel},
                                   st.ColorPixel};
            // Must be read before CheckingSpan goes in, or CheckingSpan would call itself.
            checker.RealSpan = RasterState.SpanRoutine;
            RasterState.SpanRoutine = CheckingSpan;

            const int vertices = 3 + pick(3);
            std::vector<CTestVertex> polygon;
            const float cx = uniform(0, kWidth), cy = uniform(0, kHeight);
            // Every third polygon is small, giving spans with a tail and no full run.
            const float radius = trial % 3 == 0 ? uniform(2, 8) : uniform(10, 70);
            for (int k = 0; k < vertices; ++k) {
                // Each vertex stays in its own sector of the circle, so the polygon is convex and
                // its vertices keep their order.
                const double angle = 6.283185307179586 * (k + uniform(0, 0.8)) / vertices;
                polygon.push_back({cx + radius * float(std::cos(angle)),
                                   cy + radius * float(std::sin(angle)), uniform(0.02, 1.0),
                                   uniform(-3, 3), uniform(-3, 3), uniform(-0.2, 1.3)});
            }
            scene.Draw(polygon);
        }
        // Without this a row whose span never ran would pass.
        EXPECT_GT(checker.Spans, 0);
        EXPECT_EQ(checker.Mismatches, 0) << checker.FirstMismatch;
    }
}

} // namespace span_model_tests
} // namespace
