// The OpenGL device draws what the Direct3D states' formulas give. Every picture is 16 x 16 and
// compared with the formula within kTolerance per 8-bit channel: the framebuffer keeps 8 bits a
// channel and llvmpipe rounds blends and interpolation to within one step, so two steps cover
// it; nothing here tests a card's output.
#include "platform/directx.h"
#include "platform/gl_device.h"
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 16;
constexpr int kTolerance = 2;

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float tu, tv, tu1, tv1;
};
static_assert(sizeof(Vertex) == 40);
constexpr uint32_t kFormat = 0x2C4;

CSurfacePointer MakeSurface(uint32_t code, int width = kSize, int height = kSize) {
    auto surface = std::make_shared<CSurfaceObject>();
    EXPECT_TRUE(surface->memory.Create(width, height, CPixelFormat::FromCode(code), 0, 1));
    for (int y = 0; y < height; ++y)
        std::memset(surface->memory.Row(y), 0, size_t(width) * surface->memory.BytesPerPixel());
    return surface;
}

int Channel(uint32_t colour, int shift) {
    return static_cast<int>((colour >> shift) & 0xFF);
}

// Each of red, green and blue within the tolerance.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected) {
    for (int shift : {16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > kTolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << (actual & 0xFFFFFF)
                                                 << " is not near 0x" << (expected & 0xFFFFFF);
    return ::testing::AssertionSuccess();
}

uint32_t Grey(int level) {
    const uint32_t v = static_cast<uint32_t>(std::clamp(level, 0, 255));
    return 0xFF000000 | v << 16 | v << 8 | v;
}

class GLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto context = CreateSurfacelessGLContext(why);
        if (!context) GTEST_SKIP() << "no OpenGL context: " << why;
        m_Colour = MakeSurface(CPixelFormat::CodeR5G6B5);
        m_Depth = MakeSurface(CPixelFormat::CodeD16);
        m_pDevice = CGLDirect3DDevice::Create(std::move(context), m_Colour, m_Depth, why);
        ASSERT_TRUE(m_pDevice) << why;
        // The states the renderer's set-up gives: diffuse colour alone, no blend, no depth.
        Set(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        Stage(D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        Stage(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Stage(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        Stage(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        Stage(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        Stage(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    void Set(D3DRENDERSTATETYPE state, uint32_t value) { m_pDevice->SetRenderState(state, value); }
    void Stage(D3DTEXTURESTAGESTATETYPE state, uint32_t value) {
        m_pDevice->SetTextureStageState(0, state, value);
    }

    // A quad over the whole picture (pixel centres at integers, so its edges lie on half
    // pixels), texture coordinates 0..uMax across and 0..1 down.
    std::vector<Vertex> Quad(uint32_t diffuse, float z = 0.5f, float uMax = 1.0f) const {
        const float lo = -0.5f;
        const float hi = kSize - 0.5f;
        const Vertex a{lo, lo, z, 1.0f, diffuse, 0, 0.0f, 0.0f, 0, 0};
        const Vertex b{hi, lo, z, 1.0f, diffuse, 0, uMax, 0.0f, 0, 0};
        const Vertex c{hi, hi, z, 1.0f, diffuse, 0, uMax, 1.0f, 0, 0};
        const Vertex d{lo, hi, z, 1.0f, diffuse, 0, 0.0f, 1.0f, 0, 0};
        return {a, b, c, c, d, a};
    }

    void Draw(const std::vector<Vertex>& vertices) {
        m_pDevice->BeginScene();
        m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, kFormat, vertices.data(),
                                 static_cast<uint32_t>(vertices.size()), 0x18);
        m_pDevice->EndScene();
    }

    uint32_t Pixel(int x, int y) { return m_pDevice->ReadColour()[size_t(y) * kSize + x]; }

    CSurfacePointer m_Colour;
    CSurfacePointer m_Depth;
    std::unique_ptr<CGLDirect3DDevice> m_pDevice;
};

// An a8r8g8b8 texture surface filled by `texel(x, y)`.
template <typename F> CSurfacePointer MakeTexture(int width, int height, F texel) {
    CSurfacePointer surface = MakeSurface(CPixelFormat::CodeA8R8G8B8, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t value = texel(x, y);
            std::memcpy(surface->memory.Row(y) + 4 * x, &value, 4);
        }
    return surface;
}

TEST_F(GLDeviceTest, EachBlendPairGivesItsFormula) {
    struct Case {
        const char* name;
        uint32_t source, destination;
        // Result channel from the source channel s, its alpha a and the frame's channel d.
        double (*formula)(double s, double a, double d);
    };
    const Case cases[] = {
        {"ONE, ONE (additive)", D3DBLEND_ONE, D3DBLEND_ONE,
         [](double s, double, double d) { return s + d; }},
        {"ZERO, INVSRCCOLOR (subtractive)", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR,
         [](double s, double, double d) { return d * (1 - s); }},
        {"ONE, ZERO (colour-keyed)", D3DBLEND_ONE, D3DBLEND_ZERO,
         [](double s, double, double) { return s; }},
        {"BOTHSRCALPHA", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE,
         [](double s, double a, double d) { return s * a + d * (1 - a); }},
        {"SRCALPHA, INVSRCALPHA", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
         [](double s, double a, double d) { return s * a + d * (1 - a); }},
        {"ZERO, SRCCOLOR (shadow multiply)", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR,
         [](double s, double, double d) { return d * s; }},
    };
    const uint32_t frame = 0xFF604020;
    const uint32_t source = 0x40C08010; // alpha 0x40
    for (const Case& c : cases) {
        m_pDevice->Clear(D3DCLEAR_TARGET, frame, 1.0f);
        Set(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        Set(D3DRENDERSTATE_SRCBLEND, c.source);
        Set(D3DRENDERSTATE_DESTBLEND, c.destination);
        Draw(Quad(source));
        uint32_t expected = 0xFF000000;
        const double a = Channel(source, 24) / 255.0;
        for (int shift : {16, 8, 0}) {
            const double value =
                c.formula(Channel(source, shift) / 255.0, a, Channel(frame, shift) / 255.0);
            expected |= uint32_t(std::lround(std::clamp(value, 0.0, 1.0) * 255)) << shift;
        }
        EXPECT_TRUE(Near(Pixel(3, 5), expected)) << c.name;
        EXPECT_TRUE(Near(Pixel(15, 15), expected)) << c.name;
    }
}

TEST_F(GLDeviceTest, AlphaTestComparesTheAlphaByteWithTheReference) {
    // Column x has alpha 17 x (0 .. 255), white.
    CSurfacePointer texels =
        MakeTexture(kSize, 1, [](int x, int) { return uint32_t(17 * x) << 24 | 0xFFFFFF; });
    CSurfaceTexture texture(texels);
    m_pDevice->SetTexture(0, &texture);
    Stage(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    struct Case {
        uint32_t function, reference;
        bool (*passes)(int alpha);
    };
    const Case cases[] = {
        {D3DCMP_GREATEREQUAL, 1, [](int a) { return a >= 1; }},
        {D3DCMP_GREATEREQUAL, 136, [](int a) { return a >= 136; }},
        {2 /* LESS */, 68, [](int a) { return a < 68; }},
        {3 /* EQUAL */, 119, [](int a) { return a == 119; }},
        {6 /* NOTEQUAL */, 119, [](int a) { return a != 119; }},
        {1 /* NEVER */, 0, [](int) { return false; }},
        {8 /* ALWAYS */, 0, [](int) { return true; }},
    };
    for (const Case& c : cases) {
        m_pDevice->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
        Set(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        Set(D3DRENDERSTATE_ALPHAFUNC, c.function);
        Set(D3DRENDERSTATE_ALPHAREF, c.reference);
        Draw(Quad(0xFFFFFFFF));
        for (int x = 0; x < kSize; ++x)
            EXPECT_EQ(Pixel(x, 7) & 0xFFFFFF, c.passes(17 * x) ? 0xFFFFFFu : 0u)
                << "function " << c.function << " reference " << c.reference << " column " << x;
    }
    // With the test off every texel is drawn.
    m_pDevice->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
    Set(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    Set(D3DRENDERSTATE_ALPHAFUNC, 1);
    Draw(Quad(0xFFFFFFFF));
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GLDeviceTest, DepthTestAndWriteAreEnabledApartAndZIsClamped) {
    m_pDevice->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f);
    Set(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    Set(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    Set(D3DRENDERSTATE_ZWRITEENABLE, 0);
    Draw(Quad(0xFFFF0000, 0.25f)); // nearer: drawn, depth kept
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NEAR(m_pDevice->ReadDepth()[0], 0.5f, 1e-4f);
    Draw(Quad(0xFF00FF00, 0.75f)); // farther: hidden
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0xFF0000u);
    Draw(Quad(0xFF0000FF, 0.5f)); // equal: drawn (less or equal)
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0x0000FFu);

    Set(D3DRENDERSTATE_ZWRITEENABLE, 1);
    Draw(Quad(0xFFFFFFFF, 0.25f));
    EXPECT_NEAR(m_pDevice->ReadDepth()[17], 0.25f, 1e-4f);
    // The depth surface receives the depths at the end of the scene.
    uint16_t stored = 0;
    std::memcpy(&stored, m_Depth->memory.Row(1) + 2, 2);
    EXPECT_EQ(stored, 0.25 * 65536);

    // z outside 0..1 is clamped, not clipped: 1.5 tests as 1 against a cleared 1.
    m_pDevice->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
    Draw(Quad(0xFF00FF00, 1.5f));
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0x00FF00u);
    Draw(Quad(0xFFFF0000, -0.5f));
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NEAR(m_pDevice->ReadDepth()[0], 0.0f, 1e-4f);

    // Without the test the farthest quad is drawn over everything, and nothing is written.
    Set(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    Draw(Quad(0xFF00FFFF, 0.9f));
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0x00FFFFu);
    EXPECT_NEAR(m_pDevice->ReadDepth()[0], 0.0f, 1e-4f);
}

TEST_F(GLDeviceTest, TextureOperationsCombineTextureAndDiffuse) {
    const uint32_t texel = 0x80C06030;
    CSurfacePointer texels = MakeTexture(2, 2, [&](int, int) { return texel; });
    CSurfaceTexture texture(texels);
    m_pDevice->SetTexture(0, &texture);
    const uint32_t diffuse = 0xFFC0C040;
    auto modulate = [&](int k, double scale) {
        const double value = scale * Channel(texel, k) * Channel(diffuse, k) / (255.0 * 255.0);
        return uint32_t(std::lround(std::min(value, 1.0) * 255)) << k;
    };
    struct Case {
        uint32_t operation;
        uint32_t expected;
    };
    const Case cases[] = {
        {D3DTOP_SELECTARG1, texel},
        {D3DTOP_SELECTARG2, diffuse},
        {D3DTOP_MODULATE, modulate(16, 1) | modulate(8, 1) | modulate(0, 1)},
        // Twice the product, saturating: red 2 x 0.75 x 0.75 is above 1.
        {D3DTOP_MODULATE2X, modulate(16, 2) | modulate(8, 2) | modulate(0, 2)},
        {D3DTOP_DISABLE, diffuse},
    };
    EXPECT_EQ(modulate(16, 2), 0xFF0000u);
    for (const Case& c : cases) {
        Stage(D3DTSS_COLOROP, c.operation);
        Draw(Quad(diffuse));
        EXPECT_TRUE(Near(Pixel(8, 8), c.expected)) << "operation " << c.operation;
    }
    // The alpha operation decides the alpha that blending uses: texture alpha (0x80) times the
    // diffuse alpha (0x80) is a quarter.
    Stage(D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    Stage(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    Set(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    Set(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    Set(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_pDevice->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
    Draw(Quad(0x80FFFFFF));
    EXPECT_TRUE(Near(Pixel(8, 8), Grey(64)));
}

TEST_F(GLDeviceTest, WrapRepeatsTheTextureAndLinearFilteringBlendsTexels) {
    // Two texels, black then white; the quad shows the texture twice across.
    CSurfacePointer texels =
        MakeTexture(2, 1, [](int x, int) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    CSurfaceTexture texture(texels);
    m_pDevice->SetTexture(0, &texture);
    Stage(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    Stage(D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    Stage(D3DTSS_MAGFILTER, 1);
    Stage(D3DTSS_MINFILTER, 1);
    Stage(D3DTSS_MIPFILTER, 1);
    Draw(Quad(0xFFFFFFFF, 0.5f, 2.0f));
    // Point sampling: u = (x + 0.5) / 8 per pixel, texel floor(2u) mod 2.
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(Pixel(x, 3) & 0xFFFFFF, (x / 4) % 2 ? 0xFFFFFFu : 0u) << "column " << x;

    Stage(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    Stage(D3DTSS_MINFILTER, D3DTFN_LINEAR);
    Draw(Quad(0xFFFFFFFF, 0.5f, 2.0f));
    for (int x = 0; x < kSize; ++x) {
        // Texel space s = 2u - 0.5; across a wrap the white texel blends with the black one.
        const double s = 2.0 * (x + 0.5) / 8.0 - 0.5;
        const double f = s - std::floor(s);
        const bool whiteFirst = (static_cast<int>(std::floor(s)) % 2 + 2) % 2 == 1;
        const double level = whiteFirst ? 1.0 - f : f;
        EXPECT_TRUE(Near(Pixel(x, 3), Grey(static_cast<int>(std::lround(level * 255)))))
            << "column " << x;
    }
}

TEST_F(GLDeviceTest, ColoursInterpolateWithPerspective) {
    // Left edge at camera depth 1, right edge at depth 4: the colour follows 1/z, not the
    // screen, so the middle of the screen is much nearer the left's black.
    const float lo = -0.5f;
    const float hi = kSize - 0.5f;
    const Vertex a{lo, lo, 0.5f, 1.0f, 0xFF000000, 0, 0, 0, 0, 0};
    const Vertex b{hi, lo, 0.5f, 0.25f, 0xFFFFFFFF, 0, 0, 0, 0, 0};
    const Vertex c{hi, hi, 0.5f, 0.25f, 0xFFFFFFFF, 0, 0, 0, 0, 0};
    const Vertex d{lo, hi, 0.5f, 1.0f, 0xFF000000, 0, 0, 0, 0, 0};
    Draw({a, b, c, c, d, a});
    for (int x : {0, 5, 8, 15}) {
        const double t = (x + 0.5) / kSize;
        const double level = (0.25 * t) / (1.0 * (1 - t) + 0.25 * t);
        EXPECT_TRUE(Near(Pixel(x, 8), Grey(static_cast<int>(std::lround(level * 255)))))
            << "column " << x;
    }
}

TEST_F(GLDeviceTest, ViewportIsTheScissorOfDrawsAndClears) {
    m_pDevice->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
    m_pDevice->SetViewport(CRect(4, 2, 7, 9));
    m_pDevice->Clear(D3DCLEAR_TARGET, 0xFF0000FF, 1.0f);
    Draw(Quad(0xFFFF0000));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool inside = x >= 4 && x <= 7 && y >= 2 && y <= 9;
            EXPECT_EQ(Pixel(x, y) & 0xFFFFFF, inside ? 0xFF0000u : 0u) << x << "," << y;
        }
}

TEST_F(GLDeviceTest, TheSurfacesAndTheFrameFollowEachOther) {
    const CMemoryImage& screen = m_Colour->memory;
    auto stored = [&](int x, int y) {
        uint16_t value = 0;
        std::memcpy(&value, screen.Row(y) + 2 * x, 2);
        return value;
    };
    // The frame reaches the 16-bit surface at the end of the scene, each channel truncated.
    Draw(Quad(0xFF8040C7));
    EXPECT_EQ(stored(2, 2), (0x80 >> 3) << 11 | (0x40 >> 2) << 5 | (0xC7 >> 3));

    // What the program draws into the surface between scenes stays, under and around what the
    // next scene draws.
    const uint16_t white = 0xFFFF;
    std::memcpy(m_Colour->memory.Row(0), &white, 2);
    m_pDevice->BeginScene();
    const float lo = 7.5f;
    const float hi = 8.5f;
    const std::vector<Vertex> dot = {{lo, lo, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0},
                                     {hi, lo, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0},
                                     {hi, hi, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0}};
    m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, kFormat, dot.data(), 3, 0x18);
    m_pDevice->EndScene();
    EXPECT_EQ(stored(0, 0), 0xFFFF);
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);

    // Depths the program writes into the depth surface hide what lies behind them.
    m_pDevice->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
    const uint32_t before = Pixel(3, 3);
    const uint16_t near = 0x1000;
    std::memcpy(m_Depth->memory.Row(3) + 2 * 3, &near, 2);
    Set(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    Draw(Quad(0xFF00FF00, 0.5f));
    EXPECT_EQ(Pixel(3, 3), before);
    EXPECT_EQ(Pixel(4, 3) & 0xFFFFFF, 0x00FF00u);
}

// A 16-bit depth v written by the program stands for v / 65536: the panorama's depth pass
// writes 65536 x (zA - zB / z) truncated. Quads half a step in front of it show and half a step
// behind it hide, at a camera depth just past the near plane, in the middle of the range and far
// off (near 1, far 32000, where a step of 1/65536 is about 15 units of distance at 1000).
TEST_F(GLDeviceTest, SixteenBitDepthsAreDepthTimes65536) {
    const double nearPlane = 1.0, farPlane = 32000.0;
    const double a = farPlane / (farPlane - nearPlane), b = nearPlane * a;
    Set(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    Set(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    Set(D3DRENDERSTATE_ZWRITEENABLE, 0);
    for (double distance : {1.25, 2.0, 1000.0}) {
        SCOPED_TRACE(distance);
        const double z = a - b / distance;
        const uint32_t v = static_cast<uint32_t>(z * 65536.0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) std::memcpy(m_Depth->memory.Row(y) + 2 * x, &v, 2);
        m_pDevice->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
        Draw(Quad(0xFFFF0000, static_cast<float>((v + 0.5) / 65536.0)));
        EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0u) << "behind the written depth";
        Draw(Quad(0xFF00FF00, static_cast<float>((v - 0.5) / 65536.0)));
        EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0x00FF00u) << "in front of the written depth";
    }
    // The top value is the far plane itself: what lies before it shows, and a cleared surface
    // keeps 0xFFFF through the device and back.
    const uint16_t top = 0xFFFF;
    std::memcpy(m_Depth->memory.Row(4) + 2 * 4, &top, 2);
    m_pDevice->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
    Draw(Quad(0xFF0000FF, 0.99999f));
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0x0000FFu);
    m_pDevice->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
    uint16_t cleared = 0;
    std::memcpy(&cleared, m_Depth->memory.Row(2) + 2 * 2, 2);
    EXPECT_EQ(cleared, 0xFFFF);
    EXPECT_EQ(m_pDevice->ReadDepth()[0], 1.0f);
}

// The 16-bit depth surface is the device's depth buffer: what a scene draws is tested and
// written at its precision, so a surface written back and taken again (as when the program
// writes some of its depths between scenes) holds what the next scene tests against. A slope of
// depths drawn again over itself passes at every pixel, as on a 16-bit depth buffer; one and a
// half steps nearer passes and as much farther does not, whichever way each pixel rounds.
TEST_F(GLDeviceTest, ADepthWrittenBackIsTheDepthTheNextSceneTests) {
    // Depths across the picture: left to right and top to bottom, with perspective.
    auto slope = [](uint32_t diffuse, float shift) {
        const float lo = -0.5f, hi = kSize - 0.5f;
        const Vertex a{lo, lo, 0.21f + shift, 1.0f, diffuse, 0, 0, 0, 0, 0};
        const Vertex b{hi, lo, 0.52f + shift, 0.5f, diffuse, 0, 0, 0, 0, 0};
        const Vertex c{hi, hi, 0.83f + shift, 0.25f, diffuse, 0, 0, 0, 0, 0};
        const Vertex d{lo, hi, 0.47f + shift, 0.75f, diffuse, 0, 0, 0, 0, 0};
        return std::vector<Vertex>{a, b, c, c, d, a};
    };
    const struct {
        const char* what;
        float shift;
        uint32_t colour; // the colour every pixel shows after the second slope
    } cases[] = {
        {"the same depths", 0.0f, 0x00FF00},
        {"nearer", -1.5f / 65536, 0x00FF00},
        {"farther", 1.5f / 65536, 0xFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_pDevice->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        Set(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
        Set(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        Set(D3DRENDERSTATE_ZWRITEENABLE, 1);
        Draw(slope(0xFFFF0000, 0.0f));
        // The program writes a depth of its own in a corner: the device takes the surface again.
        const uint16_t near = 0;
        std::memcpy(m_Depth->memory.Row(0), &near, 2);
        Set(D3DRENDERSTATE_ZWRITEENABLE, 0);
        Draw(slope(0xFF00FF00, c.shift));
        int other = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = y == 0 ? 1 : 0; x < kSize; ++x)
                other += (Pixel(x, y) & 0xFFFFFF) != c.colour;
        EXPECT_EQ(other, 0);
        EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0xFF0000u) << "behind the program's depth";
    }
}

TEST_F(GLDeviceTest, RenderStatesReadBackAsSet) {
    uint32_t value = 0;
    EXPECT_EQ(m_pDevice->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &value), DD_OK);
    EXPECT_EQ(value, 1u); // a new device writes depth
    Set(D3DRENDERSTATE_ZWRITEENABLE, 0);
    Set(D3DRENDERSTATE_ALPHAREF, 0x80);
    EXPECT_EQ(m_pDevice->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &value), DD_OK);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(m_pDevice->GetRenderState(D3DRENDERSTATE_ALPHAREF, &value), DD_OK);
    EXPECT_EQ(value, 0x80u);
    EXPECT_NE(m_pDevice->GetRenderState(static_cast<D3DRENDERSTATETYPE>(300), &value), DD_OK);
    EXPECT_NE(m_pDevice->GetRenderState(D3DRENDERSTATE_ZENABLE, nullptr), DD_OK);
}

TEST_F(GLDeviceTest, ATextureIsTakenAgainWhenItsSurfaceChanges) {
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
    CDirectDrawSurface surface;
    surface.Initialize(4, 4, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5),
                       kSurfaceTexture | kSurfaceMipChain);
    ASSERT_NE(surface.GetTexture(), nullptr);
    surface.Clear(0xFFFF0000);
    m_pDevice->SetTexture(0, surface.GetTexture());
    Stage(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Draw(Quad(0xFFFFFFFF));
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    ASSERT_TRUE(surface.Lock(0));
    FillImage(surface, 0xFF0000FF);
    surface.Unlock();
    Draw(Quad(0xFFFFFFFF));
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0x0000FFu);
    CDirectDraw::ReleaseObject();
}

TEST_F(GLDeviceTest, ABoundTextureOutlivesItsOwnerUntilAnotherIsBound) {
    auto texels = MakeTexture(2, 2, [](int, int) { return 0xFF00FF00u; });
    auto texture = std::make_unique<CSurfaceTexture>(texels);
    m_pDevice->SetTexture(0, texture.get());
    Stage(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The owner lets the texture and its surface go while the device still has it bound.
    texture.reset();
    texels.reset();
    Draw(Quad(0xFFFFFFFF));
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0x00FF00u);
    m_pDevice->SetTexture(0, nullptr);
    Draw(Quad(0xFFFFFFFF));
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu); // no texture samples white
}

TEST(GLDeviceCreation, RefusesWhatItCannotDrawIntoWithAReason) {
    std::string why;
    EXPECT_EQ(
        CGLDirect3DDevice::Create(nullptr, MakeSurface(CPixelFormat::CodeR5G6B5), nullptr, why),
        nullptr);
    EXPECT_FALSE(why.empty());
    auto context = CreateSurfacelessGLContext(why);
    if (!context) GTEST_SKIP() << "no OpenGL context: " << why;
    why.clear();
    EXPECT_EQ(CGLDirect3DDevice::Create(std::move(context),
                                        MakeSurface(CPixelFormat::CodeR5G6B5, 16, 16),
                                        MakeSurface(CPixelFormat::CodeD16, 8, 8), why),
              nullptr);
    EXPECT_NE(why.find("depth"), std::string::npos) << why;
}

} // namespace
