#include "scene_fixture.h"

#include "gfx2d/image_convert.h"
#include "testing/demo_render.h"

// Small scenes drawn headless at 320 x 240 over the generated room, each kept as a golden picture
// (checked by eye once) and each also asserting what needs no picture.

namespace {

uint32_t Checker(uint32_t x, uint32_t y) {
    return ((x / 4 + y / 4) & 1) ? 0xFFE0C040 : 0xFF2040A0;
}

struct CGoldenTest : CSceneFixture {
    CRenderMaterial Textured, Keyed, Glass, Solid;
    CRenderTexture CheckerTexture, KeyTexture;
    CMesh Cube, GlassCube, Plane;
    CLight Ambient, Lamp;

    void SetUp() override {
        CSceneFixture::SetUp();
        MakeTexture16(CheckerTexture.m_Image, 16, 16, Checker);
        // White texels are the colour key: a ring of colour with holes.
        MakeTexture16(KeyTexture.m_Image, 16, 16, [](uint32_t x, uint32_t y) {
            const int dx = int(x) - 8, dy = int(y) - 8;
            return (dx * dx + dy * dy < 20 || (x / 2 + y / 2) % 3 == 0) ? 0xFFFFFFFF : 0xFF20C040;
        });
        Textured.texture = &CheckerTexture;
        Textured.colour = {1, 1, 1, 1};
        Textured.lighting.diffuse = {1, 1, 1, 1};
        Textured.lighting.ambient = {1, 1, 1, 1};
        Keyed.texture = &KeyTexture;
        Keyed.flags = 0x1;
        Keyed.colour = {1, 1, 1, 1};
        Glass.texture = &CheckerTexture;
        Glass.flags = 0x2000000;
        Glass.transparency = {0.5f, 0.5f, 0.5f, 0.5f};
        Solid.colour = {0.9f, 0.1f, 0.1f, 1};
        BuildRenderCube(Cube, 1.0f, {&Textured}, m_Materials);
        BuildRenderCube(GlassCube, 1.6f, {&Glass}, m_Materials);
        BuildRenderGrid(Plane, 1, 1, 2.0f, &Keyed, m_Materials);
        Ambient.m_Kind = CLight::kAmbient;
        Ambient.m_ColourA = {0.2f, 0.2f, 0.2f, 1};
        Lamp.m_Kind = CLight::kPoint;
        Lamp.m_ColourB = {0.7f, 0.65f, 0.55f, 1};
        Lamp.m_Range = 1.0f;
        Lamp.m_Frame.SetPosition(RootFrame(), {-2.0f, -2.0f, 1.0f});
    }

    // Two draws: the first shows the new panorama, the second is the picture.
    void Render() { DrawFrames(m_Target); }
    // The red cube of the projected-shadow scenes, lifted over the floor under the light.
    CMesh LiftedCube;
    CFakeRenderEntity& AddLiftedCube() {
        BuildRenderCube(LiftedCube, 1.0f, {&Solid}, m_Materials);
        return AddLiftedCaster(LiftedCube);
    }
    CFakeRenderEntity& Turned(CMesh& mesh, const CVector3& at, float half) {
        CFakeRenderEntity& e = AddEntity(mesh, at, half);
        e.m_Position.SetOrientation(RootFrame(), CQuat::FromAxisAngle({0.3f, 0.8f, 0.2f}, 0.7f));
        return e;
    }
};

TEST_F(CGoldenTest, TexturedAndLitCubes) {
    Open(0);
    m_Decor.m_pAmbient = &Ambient;
    m_Decor.m_Lamps = {&Lamp};
    Turned(Cube, {-1.0f, 0.0f, 4.0f}, 0.9f);
    Turned(Cube, {1.2f, 0.3f, 5.0f}, 0.9f);
    Render();
    ExpectGolden(m_Target, "textured_lit");
    // The lamp lights the faces turned to it: with the ambient lamp alone they are darker.
    const uint16_t lit = Pixel(m_Target, 100, 120);
    m_Decor.m_Lamps.clear();
    Render();
    EXPECT_LT(Brightness(Pixel(m_Target, 100, 120)), Brightness(lit));
}

TEST_F(CGoldenTest, ColourKeyedQuadShowsThePanoramaThroughItsKeyTexels) {
    Open(0);
    // The grid faces away from +z: half a turn shows it.
    CFakeRenderEntity& quad = AddEntity(Plane, {1.0f, -1.0f, 3.0f}, 1.0f);
    quad.m_Position.SetOrientation(RootFrame(), CQuat::FromAxisAngle({0, 1, 0}, 3.14159265f));
    quad.m_WorldBox.centre = {0.0f, 0.0f, 3.0f};
    Render();
    ExpectGolden(m_Target, "colour_key");
    // The centre texels are keyed out: the wall behind shows there (no green).
    EXPECT_NE(Pixel(m_Target, 160, 120) & 0x07E0, 0x0600);
}

TEST_F(CGoldenTest, TranslucentGroupOverAnOpaqueOne) {
    Open(0);
    CMesh solidCube;
    BuildRenderCube(solidCube, 1.0f, {&Solid}, m_Materials);
    AddEntity(solidCube, {0.0f, 0.0f, 5.0f}, 0.5f);
    Turned(GlassCube, {0.3f, 0.0f, 3.5f}, 0.8f);
    Render();
    ExpectGolden(m_Target, "translucent");
    // The red cube shows through the glass: red dominates the centre without being pure red.
    const uint16_t centre = Pixel(m_Target, 160, 120);
    EXPECT_NE(centre, 0xE0C3u);
    EXPECT_GT((centre >> 11) & 31, (centre & 31));
}

TEST_F(CGoldenTest, AMeshCrossingTheNearAndFarPlanesIsCutAtBoth) {
    Open(0);
    m_Camera.m_Camera.SetNear(1.0f);
    m_Camera.m_Camera.SetFar(7.0f);
    CMesh floor;
    Textured.texture = &CheckerTexture;
    BuildRenderGrid(floor, 4, 16, 16.0f, &Textured, m_Materials);
    CFakeRenderEntity& strip = AddEntity(floor, {-1.5f, 1.5f, -0.5f}, 8.0f);
    strip.m_Position.SetOrientation(RootFrame(), CQuat::FromAxisAngle({1, 0, 0}, 1.5707964f));
    strip.m_WorldBox.centre = {0.5f, 1.5f, 7.5f};
    Render();
    ExpectGolden(m_Target, "near_far");
    // Against the room alone: the strip covers the floor before the far plane (z = 7) and
    // nothing beyond it.
    CMemoryImage cut;
    ASSERT_TRUE(cut.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
    CopyImage(cut, m_Target);
    strip.m_Module = 8;
    Render();
    for (float z : {4.0f, 6.5f})
        EXPECT_NE(PixelAt(cut, {0.5f, 1.5f, z}), PixelAt(m_Target, {0.5f, 1.5f, z})) << z;
    for (float z : {7.5f, 10.0f})
        EXPECT_EQ(PixelAt(cut, {0.5f, 1.5f, z}), PixelAt(m_Target, {0.5f, 1.5f, z})) << z;
}

TEST_F(CGoldenTest, BlobShadowsUnderCubes) {
    // The demo's own blob picture: a dark disc on white, the colour key.
    m_Loader.m_Make = [](const std::string&, CMemoryImage& image) {
        MakeTexture16(image, kBlobPictureSize, kBlobPictureSize, BlobShadowTexel);
    };
    Open(1);
    m_Decor.m_HasModuleFrame = true;
    // Looking down on the floor (y = 3) where two cubes stand; each blob lies at the feet, the
    // position frame's place, and reaches past the cube's sides.
    m_Camera.m_Camera.m_Frame.SetOrientation(RootFrame(), CQuat::FromAxisAngle({1, 0, 0}, -0.5f));
    CMesh solidCube;
    BuildRenderCube(solidCube, 1.0f, {&Solid}, m_Materials);
    std::vector<CFakeRenderEntity*> cubes;
    for (float x : {-1.2f, 1.2f}) {
        CFakeRenderEntity& e = AddEntity(solidCube, {x, 2.5f, 4.5f}, 0.5f);
        e.m_HasShadow = true;
        e.m_ShadowStrength = 1.0f;
        e.m_ShadowSize = 1.5f;
        e.Place({x, 2.5f, 4.5f}, {0.5f, 0.5f, 0.5f});
        e.m_Nodes[0].frame = &e.m_Body;
        e.m_Body.SetPosition(RootFrame(), {x, 2.5f, 4.5f});
        e.m_Position.SetPosition(RootFrame(), {x, 3.0f, 4.5f});
        cubes.push_back(&e);
    }
    Render();
    ExpectGolden(m_Target, "blob_shadow");

    // The floor in front of each cube, inside its blob, against the same frame without shadows:
    // strength 1.0 in software is grey 104, so the dark disc takes 13/32 of the pixel.
    CMemoryImage shadowed;
    ASSERT_TRUE(shadowed.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
    CopyImage(shadowed, m_Target);
    for (CFakeRenderEntity* e : cubes) e->m_HasShadow = false;
    Render();
    for (float x : {-1.2f, 1.2f}) {
        const CVector3 spot{x, 2.95f, 3.8f};
        SCOPED_TRACE(x);
        // At least a quarter darker.
        EXPECT_LE(Brightness(PixelAt(shadowed, spot)) * 4, Brightness(PixelAt(m_Target, spot)) * 3);
    }
}

TEST_F(CGoldenTest, AProjectedShadowFallsOnTheFloorUnderALiftedCaster) {
    Open(2);
    CFakeRenderEntity& e = AddLiftedCube();
    const CVector3 under = HangCaster(e, 0.0f, 4.5f);
    const CVector3 top{0.0f, 1.2f, 4.5f};
    Render();
    ExpectGolden(m_Target, "projected_shadow");

    // Against the same frame without the shadow: where the ray from the light through the cube's
    // centre meets the floor the floor is halved, well over a quarter darker; the floor beside
    // the shadow and the cube's top, which faces the light, keep their colours.
    CMemoryImage shadowed;
    ASSERT_TRUE(shadowed.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
    CopyImage(shadowed, m_Target);
    e.m_HasShadow = false;
    Render();
    EXPECT_LE(Brightness(PixelAt(shadowed, under)) * 4, Brightness(PixelAt(m_Target, under)) * 3);
    EXPECT_EQ(PixelAt(shadowed, under), Halved(PixelAt(m_Target, under)));
    for (const CVector3& kept : {CVector3{under.x + 1.5f, 3.0f, under.z}, top})
        EXPECT_EQ(PixelAt(shadowed, kept), PixelAt(m_Target, kept));

    // A viewport whose right edge cuts the shadow just past that point: not a pixel outside it
    // changes, and the shadow inside it still falls.
    e.m_HasShadow = true;
    Fill(m_Target, 0x1234);
    const int32_t right = ScreenAt(under).x + 2;
    m_Renderer->SetViewport(0, 0, right + 1, kHeight);
    Render();
    int outside = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = right + 1; x < kWidth; ++x) outside += Pixel(m_Target, x, y) != 0x1234;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(PixelAt(m_Target, under), PixelAt(shadowed, under));
}

// The same lifted cube seen through view rectangles smaller than the screen, away from its
// corner or of another shape (the view and the render rectangle the same, as the game sets them):
// the shadow stays under its caster wherever the view puts it. Spots on the floor inside the
// shadow are halved against the frame without it; the floor around it and the cube's top keep
// their colours.
TEST_F(CGoldenTest, AProjectedShadowStaysUnderItsCasterInAViewRectangleSmallerThanTheScreen) {
    Open(2);
    CFakeRenderEntity& e = AddLiftedCube();
    const CVector3 under = HangCaster(e, 0.0f, 4.5f);
    const CVector3 inside[] = {under,
                               {under.x - 0.3f, 3.0f, under.z},
                               {under.x + 0.3f, 3.0f, under.z},
                               {under.x, 3.0f, under.z - 0.3f},
                               {under.x, 3.0f, under.z + 0.3f}};
    const CVector3 outside[] = {{under.x - 1.5f, 3.0f, under.z},
                                {under.x + 1.5f, 3.0f, under.z},
                                {under.x, 3.0f, under.z - 1.5f},
                                {under.x, 3.0f, under.z + 1.2f},
                                {0.0f, 1.2f, 4.5f}};
    struct CCase {
        int32_t x, y, width, height;
    };
    const CCase cases[] = {{0, 0, kWidth, kHeight},
                           {80, 60, 240, 180},
                           {0, 0, 160, 120},
                           {100, 10, 200, 200},
                           {60, 0, 200, 240}};
    CMemoryImage shadowed;
    ASSERT_TRUE(shadowed.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x << ", " << c.y << ", " << c.width << " x " << c.height);
        const auto InView = [&](const CVector3& spot) {
            const CPoint p = ScreenAt(spot);
            return p.x >= c.x && p.x < c.x + c.width && p.y >= c.y && p.y < c.y + c.height;
        };
        m_Renderer->SetViewport(c.x, c.y, c.width, c.height);
        m_Renderer->SetViewRect(c.x, c.y, c.width, c.height);
        e.m_HasShadow = true;
        Render();
        CopyImage(shadowed, m_Target);
        e.m_HasShadow = false;
        Render();
        for (const CVector3& spot : inside) {
            SCOPED_TRACE(testing::Message() << spot.x << ", " << spot.y << ", " << spot.z);
            ASSERT_TRUE(InView(spot));
            EXPECT_EQ(PixelAt(shadowed, spot), Halved(PixelAt(m_Target, spot)));
        }
        for (const CVector3& spot : outside) {
            SCOPED_TRACE(testing::Message() << spot.x << ", " << spot.y << ", " << spot.z);
            ASSERT_TRUE(InView(spot));
            EXPECT_EQ(PixelAt(shadowed, spot), PixelAt(m_Target, spot));
        }
    }
}

TEST_F(CGoldenTest, DecorBakedIntoANewPanorama) {
    Open(0);
    m_Decor.m_pAmbient = &Ambient;
    m_Decor.m_Lamps = {&Lamp};
    CFakeRenderEntity& decor = Turned(Cube, {0.0f, 0.5f, 4.0f}, 0.9f);
    decor.m_List = 3;
    Render();
    ExpectGolden(m_Target, "baked_decor");
    // A smaller viewport: not a pixel outside it changes.
    Fill(m_Target, 0x1234);
    m_Renderer->SetViewport(80, 60, 160, 120);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    int outside = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (x < 80 || x >= 240 || y < 60 || y >= 180)
                outside += Pixel(m_Target, x, y) != 0x1234;
    EXPECT_EQ(outside, 0);
    EXPECT_NE(Pixel(m_Target, 160, 120), 0x1234);
}

} // namespace
