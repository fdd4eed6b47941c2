#include "scene_fixture.h"

namespace {

struct CShadowTest : CSceneFixture {
    CRenderMaterial Grey;
    CMesh Cube;
    CCamera View;
    CObjectList Blobs;

    void SetUp() override {
        CSceneFixture::SetUp();
        BuildRenderCube(Cube, 1.0f, {&Grey}, m_Materials);
        View = CCamera(m_Camera.m_Camera);
    }
    CFakeRenderEntity& Standing(float strength) {
        CFakeRenderEntity& e = AddEntity(Cube, {0.0f, 1.0f, 5.0f}, 0.5f);
        e.m_VisibleFaces = 1;
        e.m_HasShadow = true;
        e.m_ShadowStrength = strength;
        return e;
    }
};

TEST_F(CShadowTest, ABlobsGreyIsItsStrengthTimes104InSoftwareAnd255OnDirect3D) {
    Open(1);
    m_Decor.m_HasModuleFrame = true;
    struct CCase {
        bool software;
        float strength;
        uint32_t colour;
    };
    const CCase cases[] = {{true, 1.0f, 0x68686868},  {true, 0.5f, 0x34343434},
                           {true, 0.0f, 0x00000000},  {false, 1.0f, 0xFFFFFFFF},
                           {false, 0.5f, 0x7F7F7F7F}, {true, 3.0f, 0xFFFFFFFF},
                           {true, -1.0f, 0xFFFFFFFF}};
    for (const CCase& c : cases) {
        SoftwareDisplayFlag = c.software;
        CFakeRenderEntity& e = Standing(c.strength);
        m_Renderer->CollectShadow(e, View, 7, nullptr, true, Blobs);
        ASSERT_FALSE(Blobs.IsEmpty());
        EXPECT_EQ(static_cast<CBlobShadow*>(Blobs.GetTail())->m_Colour, c.colour) << c.strength;
        EXPECT_FALSE(e.m_ShadowHidden);
    }
    SoftwareDisplayFlag = true;
}

TEST_F(CShadowTest, ATintedEntityStepsBy25TowardItsShadeOrItsLight) {
    Open(1);
    CFakeRenderEntity& e = Standing(1.0f);
    e.m_Tinted = true;
    e.m_Tint = 0x00304050;
    m_Decor.m_HasShadowMap = true;
    bool shade = true;
    m_Decor.m_Shade = [&](const CVector3&) { return shade; };
    const uint32_t steps[] = {0xFF172737, 0xFF000E1E, 0xFF000005, 0xFF000000};
    for (uint32_t expected : steps) {
        m_Renderer->CollectShadow(e, View, 7, nullptr, true, Blobs);
        EXPECT_EQ(e.m_Tint, expected);
        EXPECT_TRUE(e.m_ShadowHidden);
    }
    shade = false;
    e.m_Tint = 0xFFF0E6D0;
    const uint32_t lit[] = {0xFFFFFFE9, 0xFFFFFFFF};
    for (uint32_t expected : lit) {
        m_Renderer->CollectShadow(e, View, 7, nullptr, true, Blobs);
        EXPECT_EQ(e.m_Tint, expected);
        EXPECT_FALSE(e.m_ShadowHidden);
    }
}

TEST_F(CShadowTest, WithoutShadowMapTheFirstSlightLampWithAClearLineDecides) {
    Open(1);
    CFakeRenderEntity& e = Standing(1.0f);
    e.m_Tinted = true;
    e.m_Tint = 0xFF808080;
    CLight a, b;
    m_Decor.m_SLights = {&a, &b};
    CFakeDecorScene scene;
    std::vector<CFrame*> asked;
    scene.m_Clear = [&](CFrame& lamp, CFrame&) {
        asked.push_back(&lamp);
        return &lamp == &a.m_Frame;
    };
    m_Renderer->CollectShadow(e, View, 7, &scene, false, Blobs);
    EXPECT_EQ(e.m_Tint, 0xFF999999u);
    EXPECT_EQ(asked.size(), 1u);
    scene.m_Clear = [](CFrame&, CFrame&) { return false; };
    m_Renderer->CollectShadow(e, View, 7, &scene, false, Blobs);
    EXPECT_EQ(e.m_Tint, 0xFF808080u);
    EXPECT_TRUE(Blobs.IsEmpty()); // the shadow flag is clear
}

TEST_F(CShadowTest, NeitherShadowMapNorDecorSceneLeavesTheTintAndClearsShadowHidden) {
    Open(1);
    CFakeRenderEntity& e = Standing(1.0f);
    e.m_Tinted = true;
    e.m_Tint = 0xFF123456;
    e.m_ShadowHidden = true;
    m_Renderer->CollectShadow(e, View, 7, nullptr, true, Blobs);
    EXPECT_EQ(e.m_Tint, 0xFF123456u);
    EXPECT_FALSE(e.m_ShadowHidden);
    EXPECT_EQ(Blobs.GetCount(), 1);
    // Nothing is collected for an entity that is not visible.
    e.m_VisibleFaces = 0;
    e.m_ShadowHidden = true;
    m_Renderer->CollectShadow(e, View, 7, nullptr, true, Blobs);
    EXPECT_TRUE(e.m_ShadowHidden);
    EXPECT_EQ(Blobs.GetCount(), 1);
}

TEST_F(CShadowTest, ABlobOffTheViewportAddsNoDirtyCell) {
    Open(1);
    CFakeRenderEntity& e = Standing(1.0f);
    m_Panorama->m_ScreenMask.Clear();
    m_Renderer->CollectShadow(e, View, 7, nullptr, true, Blobs);
    EXPECT_TRUE(m_Panorama->m_ScreenMask.m_Dirty);
    m_Panorama->m_ScreenMask.Clear();
    m_Renderer->SetViewport(0, 0, 10, 10);
    m_Renderer->CollectShadow(e, View, 7, nullptr, true, Blobs);
    EXPECT_FALSE(m_Panorama->m_ScreenMask.m_Dirty);
}

TEST_F(CShadowTest, ABlobWithACornerNearerThanTheNearPlaneIsDropped) {
    Open(1);
    CMeshDrawer& drawer = m_Renderer->Drawer;
    drawer.m_pBlobCamera = &View;
    drawer.m_BlobTransform = CTransform{};
    for (float z : {5.0f, 0.5f}) {
        drawer.ClearPass();
        CDeferredFace face;
        face.attributes = 15;
        drawer.m_DeferredFaces.push_back(face);
        drawer.AddBlobCorner({-1.0f, 1.0f, 5.0f});
        drawer.AddBlobCorner({1.0f, 1.0f, z});
        drawer.AddBlobCorner({1.0f, 1.0f, 6.0f});
        drawer.AddBlobCorner({-1.0f, 1.0f, 6.0f});
        drawer.FinishBlobFace();
        if (z == 5.0f) {
            ASSERT_EQ(drawer.m_DeferredFaces.size(), 1u);
            EXPECT_EQ(drawer.m_DeferredFaces[0].count, 4);
            EXPECT_FLOAT_EQ(drawer.m_DeferredFaces[0].depth,
                            (0.2f + 0.2f + 1 / 6.0f + 1 / 6.0f) / 4);
            EXPECT_EQ(drawer.m_DeferredVertices.size(), 4u);
        } else {
            EXPECT_TRUE(drawer.m_DeferredFaces.empty());
            EXPECT_TRUE(drawer.m_DeferredVertices.empty());
        }
    }
}

TEST_F(CShadowTest, AProjectedShadowsGreyIsOneMinusItsStrengthTimes255AtLeast151) {
    Open(2);
    m_Decor.m_HasShadowLight = true;
    m_Decor.m_FramePosition = {0.0f, -20.0f, 5.0f};
    m_Decor.m_FrameOrientation = CQuat::FromAxisAngle({1.0f, 0.0f, 0.0f}, 1.5707964f);
    // A shadow without a footprint is skipped: its colour stays the default.
    const struct {
        float strength;
        uint32_t colour;
        bool footprint;
    } cases[] = {{1.0f, 0x97979797, true},
                 {0.0f, 0xFFFFFFFF, true},
                 {0.3f, 0xB2B2B2B2, true},
                 {0.5f, 0x97979797, true},
                 {0.3f, 0x7F7F7F7F, false}};
    for (const auto& c : cases) {
        CFakeRenderEntity& e = Standing(c.strength);
        e.m_Module = 8; // not drawn by the frame; its shadow is set up by hand
        e.m_pProjShadow = nullptr;
        e.SetupProjectedShadow(m_Renderer->ShadowViewCamera, m_Renderer->ShadowCamera,
                               m_Panorama->m_ShadowMask, &m_Renderer->ShadowSurface,
                               &m_Renderer->ShadowDepth);
        ASSERT_NE(e.m_pProjShadow, nullptr);
        e.m_pProjShadow->m_Footprint.clear();
        if (c.footprint) e.m_pProjShadow->m_Footprint = {{10, 10}, {100, 10}, {50, 90}};
        e.m_Module = 7;
        m_Renderer->DrawEntityShadows(7);
        EXPECT_EQ(e.m_pProjShadow->m_Colour, c.colour) << c.strength;
        e.m_Module = 8;
    }
}

// The shadow surface lies over the whole screen, so the camera that sees the view at 256 x 256
// must put each world point on the pixel that, scaled up to the screen, is where the view camera
// puts it, whatever the view rectangle. A view rectangle of the whole screen keeps the camera as
// it is built from the field of view, also after a smaller one.
TEST_F(CShadowTest, TheShadowViewCameraSeesTheScreenAsTheViewCameraProjectsOntoIt) {
    Open(2);
    m_Decor.m_HasShadowLight = true;
    m_Decor.m_FramePosition = {0.0f, -20.0f, 5.0f};
    m_Camera.m_Camera.m_Frame.SetOrientation(RootFrame(), CQuat::FromAxisAngle({1, 0, 0}, -0.3f));
    const auto project = [](const CCamera& camera, const CVector3& world) {
        CFrame spot, eye = camera.m_Frame;
        spot.SetPosition(RootFrame(), world);
        CTransform toCamera;
        toCamera.SetRelative(eye, spot, CTransform::kAll);
        return ProjectPoint(camera, toCamera.Apply({0, 0, 0}));
    };
    CCamera built;
    built.SetFov(m_Camera.m_Camera.m_Fov, 256, 256, kHeight, kWidth);
    struct CCase {
        int32_t x, y, width, height;
    };
    const CCase cases[] = {{80, 60, 240, 180},
                           {0, 0, 160, 120},
                           {0, 0, kWidth, kHeight},
                           {100, 10, 200, 200},
                           {-40, 20, 400, 100}};
    const CVector3 points[] = {{0.0f, 3.0f, 4.5f}, {-2.0f, 1.0f, 6.0f}, {1.5f, -1.0f, 3.0f}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x << ", " << c.y << ", " << c.width << " x " << c.height);
        m_Renderer->SetViewRect(c.x, c.y, c.width, c.height);
        m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
        const CCamera view = m_Renderer->MakeViewCamera(m_Camera);
        const CCamera& shadowView = m_Renderer->ShadowViewCamera;
        for (const CVector3& point : points) {
            const CVector4 onScreen = project(view, point);
            const CVector4 onShadow = project(shadowView, point);
            EXPECT_NEAR(onShadow.x * kWidth / 256.0f, onScreen.x, 0.01f) << point.x;
            EXPECT_NEAR(onShadow.y * kHeight / 256.0f, onScreen.y, 0.01f) << point.x;
        }
        EXPECT_EQ(shadowView.m_Viewport, CRect(0, 0, 255, 255));
        if (c.width == kWidth && c.height == kHeight) {
            EXPECT_EQ(shadowView.m_CentreX, 128.0f);
            EXPECT_EQ(shadowView.m_CentreY, 128.0f);
            EXPECT_EQ(shadowView.m_FocalX, built.m_FocalX);
            EXPECT_EQ(shadowView.m_FocalY, built.m_FocalY);
        }
    }
}

// The lifted cube's shadow on the floor (as in the golden scene) with two small white glass
// squares lying in it: one an entity, whose translucent faces are drawn before the projected
// shadows darken the frame, the other an effect instance, drawn after them. Against the same
// frame without the shadow, the entity's glass is halved with the floor under it; the effect's
// glass keeps its own light over the halved floor.
TEST_F(CShadowTest, EntityGlassIsShadowedWithTheFloorAndEffectGlassIsDrawnOverTheShadow) {
    Open(2);
    CFakeRenderEntity& caster = AddLiftedCaster(Cube);
    const CVector3 under = HangCaster(caster, 0.0f, 4.5f);

    CRenderTexture white;
    MakeTexture16(white.m_Image, 4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFF; });
    CRenderMaterial glass;
    glass.texture = &white;
    glass.flags = 0x2000000;
    glass.transparency = {0.5f, 0.5f, 0.5f, 0.5f};
    CMesh square;
    constexpr float kSide = 0.3f;
    BuildRenderGrid(square, 1, 1, kSide, &glass, m_Materials);
    std::vector<std::unique_ptr<CFakeRenderEntity>> effects;
    CVector3 spots[2];
    for (int i = 0; i < 2; ++i) {
        spots[i] = {under.x + (i == 0 ? -0.25f : 0.25f), 2.98f, under.z};
        CFakeRenderEntity* e;
        if (i == 0) {
            e = &AddEntity(square, spots[i], kSide / 2);
        } else {
            effects.push_back(std::make_unique<CFakeRenderEntity>());
            e = effects.back().get();
            e->m_Module = 7;
            e->m_pModel = &m_Model;
            m_Objects.m_Effects.push_back(e);
        }
        e->Place(spots[i], {kSide / 2, 0.01f, kSide / 2});
        // The square faces -z: a quarter turn about x lays it face up on the floor.
        e->m_Body.SetPosition(RootFrame(), {spots[i].x - kSide / 2, 2.98f, spots[i].z - kSide / 2});
        e->m_Body.SetOrientation(RootFrame(), CQuat::FromAxisAngle({1, 0, 0}, 1.5707964f));
        e->m_Nodes = {{&e->m_Body, &square, false}};
    }
    CMemoryImage lit;
    ASSERT_TRUE(lit.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
    DrawFrames(m_Target);
    caster.m_HasShadow = false;
    DrawFrames(lit);
    uint32_t ratio[2];
    for (int i = 0; i < 2; ++i) {
        // Red at 5 bits: the white glass and the floor are both strong in red.
        const uint32_t dark = PixelAt(m_Target, spots[i]) >> 11u;
        const uint32_t bright = PixelAt(lit, spots[i]) >> 11u;
        ASSERT_GT(bright, 8u) << i;
        ratio[i] = dark * 100 / bright;
    }
    EXPECT_LE(ratio[0], 50u); // halved with the floor
    EXPECT_GE(ratio[1], 60u); // its own half of white stays
}

// Each frame shows only its own projected shadows: after the lifted cube moves aside, the floor
// where its shadow lay is as lit as in a frame that never had it, and the shadow falls at the new
// place. The cube moves toward the light's side, so that the cells its new shadow may darken
// still hold the old one.
TEST_F(CShadowTest, AProjectedShadowFollowsItsCasterFromFrameToFrame) {
    Open(2);
    CFakeRenderEntity& caster = AddLiftedCaster(Cube);
    CMemoryImage plain;
    ASSERT_TRUE(plain.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
    const auto draw = [&](CImage& image, bool shadow) {
        caster.m_HasShadow = shadow;
        DrawFrames(image);
    };
    const CVector3 before = HangCaster(caster, 0.4f, 4.5f);
    draw(plain, false);
    draw(m_Target, true);
    EXPECT_EQ(PixelAt(m_Target, before), Halved(PixelAt(plain, before)));
    const CVector3 after = HangCaster(caster, -0.4f, 4.5f);
    draw(m_Target, true);
    draw(plain, false);
    EXPECT_EQ(PixelAt(m_Target, before), PixelAt(plain, before));
    EXPECT_EQ(PixelAt(m_Target, after), Halved(PixelAt(plain, after)));
}

} // namespace
