/*
 * Checks the state a scene renderer holds: its viewport and view rectangle, the resources its
 * shadow mode makes, and the view camera built from the rectangle. Tests construct renderers over
 * the fixture's objects and decor, passing the shadow mode as the fifth argument and the texture
 * loader as the sixth. The panorama joins later through AttachPanorama, so some checks compare the
 * state before and after that call. Rectangles store inclusive edges: a width w starting at x ends
 * at x + w - 1.
 */
#include "scene_fixture.h"

#include <bit>

namespace {

using CSceneRendererTest = CSceneFixture;

TEST_F(CSceneRendererTest, ANullRectangleGivesTheWholeScreenAGivenOneOnlyTheViewport) {
    CSceneRenderer whole(nullptr, &m_Objects, &m_Decor, nullptr, 0, &m_Loader);
    EXPECT_EQ(whole.Viewport, CRect(0, 0, kWidth - 1, kHeight - 1));
    int32_t x, y, w, h;
    whole.GetViewRect(x, y, w, h);
    EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({0, 0, kWidth, kHeight}));
    const CRect given(5, 6, 50, 60);
    CSceneRenderer part(nullptr, &m_Objects, &m_Decor, &given, 0, &m_Loader);
    EXPECT_EQ(part.Viewport, given);
    part.GetViewRect(x, y, w, h);
    EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({0, 0, kWidth, kHeight}));
    EXPECT_EQ(whole.BatchSettings.gouraud, 1);
    EXPECT_EQ(whole.BatchSettings.depthTest, 1);
    // The drawer must point at the rasterizer inside the same renderer.
    EXPECT_EQ(whole.Drawer.m_pRasterizer, &whole.Rasterizer);
    EXPECT_EQ(whole.DepthFormat.GetCode(), CPixelFormat::CodeZ32);
}

TEST_F(CSceneRendererTest, SetViewportStoresTheRectangleAsGivenAndReadsItBack) {
    CSceneRenderer renderer(nullptr, &m_Objects, &m_Decor, nullptr, 0, &m_Loader);
    struct CCase {
        int32_t x, y, w, h;
        CRect stored;
    };
    // The second case starts off the screen and exceeds it, yet is not clipped: -30 + 1000 - 1 =
    // 969. The empty third one stores right 4 below left 5, and reading back gives 4 - 5 + 1 = 0,
    // so a zero size survives the round trip.
    const CCase cases[] = {{10, 20, 100, 50, CRect(10, 20, 109, 69)},
                           {-30, -10, 1000, 900, CRect(-30, -10, 969, 889)},
                           {5, 5, 0, 0, CRect(5, 5, 4, 4)}};
    for (const CCase& c : cases) {
        renderer.SetViewport(c.x, c.y, c.w, c.h);
        EXPECT_EQ(renderer.Viewport, c.stored);
        int32_t x, y, w, h;
        renderer.GetViewport(x, y, w, h);
        EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({c.x, c.y, c.w, c.h}));
    }
    // {top, bottom, right, left} as stored.
    renderer.SetViewport(10, 20, 100, 50);
    EXPECT_EQ(renderer.Viewport.top, 20);
    EXPECT_EQ(renderer.Viewport.bottom, 69);
    EXPECT_EQ(renderer.Viewport.right, 109);
    EXPECT_EQ(renderer.Viewport.left, 10);
}

TEST_F(CSceneRendererTest, SetViewportBeforeThePanoramaChangesOnlyTheViewport) {
    Open(0);
    CSceneRenderer renderer(nullptr, &m_Objects, &m_Decor, nullptr, 0, &m_Loader);
    renderer.SetViewport(10, 20, 100, 50);
    EXPECT_EQ(m_Panorama->m_Viewport, CRect(0, 0, kWidth - 1, kHeight - 1));
    renderer.AttachPanorama(m_Panorama.get());
    // Once attached, the panorama follows the renderer's viewport, with the same inclusive edges:
    // 2 + 40 - 1 = 41 at the bottom.
    renderer.SetViewport(1, 2, 30, 40);
    EXPECT_EQ(m_Panorama->m_Viewport, CRect(1, 2, 30, 41));
}

TEST_F(CSceneRendererTest, EachShadowModeMakesOnlyItsOwnResources) {
    // Only modes 1 and 2 own shadow resources; other values, negative ones included, act like 0. A
    // fresh loader per pass keeps the list of loaded files to that renderer.
    for (int32_t mode : {0, 3, -1}) {
        CFakeTextureLoader loader;
        CSceneRenderer renderer(nullptr, &m_Objects, &m_Decor, nullptr, mode, &loader);
        Open(0);
        renderer.AttachPanorama(m_Panorama.get());
        EXPECT_TRUE(loader.m_Loaded.empty());
        EXPECT_EQ(renderer.ShadowSurface.m_Width, 0u);
        EXPECT_EQ(renderer.ShadowDepth.m_Width, 0u);
        EXPECT_EQ(renderer.BlobMaterial.texture, nullptr);
    }
    {
        CFakeTextureLoader loader;
        CSceneRenderer renderer(nullptr, &m_Objects, &m_Decor, nullptr, 1, &loader);
        EXPECT_EQ(loader.m_Loaded, std::vector<std::string>({"textures\\ombre.tga"}));
        EXPECT_EQ(renderer.BlobMaterial.texture, &renderer.BlobTexture);
        EXPECT_EQ(renderer.BlobMaterial.flags, 0x3000001u);
        // Compared by its bits, so w must be exactly this float product; a value merely close to
        // 0.50196 fails here, while x below is given the usual float tolerance.
        EXPECT_EQ(std::bit_cast<uint32_t>(renderer.BlobMaterial.transparency.w),
                  std::bit_cast<uint32_t>(128.0f * 0.003921569f));
        EXPECT_FLOAT_EQ(renderer.BlobMaterial.transparency.x, 0.5019608f);
        EXPECT_EQ(renderer.BlobMaterial.colour.x, 0.0f);
        EXPECT_EQ(renderer.ShadowSurface.m_Width, 0u);
    }
    {
        // The constructor picks its textures by this global, so it is changed first. It is set
        // back below because later tests share it; a failed EXPECT does not leave the block, so
        // the reset is still reached.
        SoftwareDisplayFlag = false;
        CFakeTextureLoader loader;
        CSceneRenderer renderer(nullptr, &m_Objects, &m_Decor, nullptr, 1, &loader);
        EXPECT_EQ(loader.m_Loaded,
                  std::vector<std::string>({"textures\\ombreH.tga", "textures\\Plak_ST.tga"}));
        EXPECT_EQ(renderer.PlateMaterial.texture, &renderer.PlateTexture);
        SoftwareDisplayFlag = true;
    }
    {
        CFakeTextureLoader loader;
        CSceneRenderer renderer(nullptr, &m_Objects, &m_Decor, nullptr, 2, &loader);
        EXPECT_TRUE(loader.m_Loaded.empty());
        EXPECT_EQ(renderer.ShadowSurface.m_Width, 256u);
        EXPECT_EQ(renderer.ShadowSurface.m_Format.GetCode(), CPixelFormat::CodeA4R4G4B4);
        // Samples one pixel to see that the new surface starts out opaque white, read as 16 bits
        // because A4R4G4B4 takes two bytes a pixel.
        EXPECT_EQ(*reinterpret_cast<uint16_t*>(renderer.ShadowSurface.PixelAddress(200, 100)),
                  CPixelFormat::ColorToPixel(renderer.ShadowSurface.m_Format, 0xFFFFFFFF));
        EXPECT_STREQ(renderer.ShadowCamera.m_Name.c_str(), "camShadows");
        EXPECT_EQ(renderer.ShadowCamera.m_Viewport, CRect(0, 0, 127, 127));
        EXPECT_EQ(renderer.ShadowCamera.m_Far, 1000.0f);
        EXPECT_STREQ(renderer.ShadowViewCamera.m_Name.c_str(), "Default");
        EXPECT_EQ(renderer.ShadowViewCamera.m_CentreX, 128.0f);
        EXPECT_EQ(renderer.ShadowViewCamera.m_Near, 1.5f);
        // The depth surface does not exist after construction; attaching the panorama makes it.
        EXPECT_EQ(renderer.ShadowDepth.m_Width, 0u);
        Open(0);
        renderer.AttachPanorama(m_Panorama.get());
        EXPECT_EQ(renderer.ShadowDepth.m_Width, 256u);
        EXPECT_EQ(renderer.ShadowDepth.m_Format.GetCode(), CPixelFormat::CodeZ32);
        EXPECT_EQ(m_Panorama->m_ShadowMask.Height(), 256);
    }
}

TEST_F(CSceneRendererTest, TheViewCameraTakesTheViewRectangleAtTheNextDraw) {
    CSceneRenderer renderer(nullptr, &m_Objects, &m_Decor, nullptr, 0, &m_Loader);
    struct CCase {
        int32_t x, y, w, h;
        float cx, cy;
        CRect viewport;
    };
    // The centre is x + w / 2 in whole numbers, so odd sizes round down: 641 / 2 gives 320, and 10
    // + 101 / 2 gives 60. The viewport still ends at the inclusive edge, 10 + 101 - 1 = 110.
    const CCase cases[] = {{0, 0, 640, 480, 320.0f, 240.0f, CRect(0, 0, 639, 479)},
                           {0, 0, 641, 481, 320.0f, 240.0f, CRect(0, 0, 640, 480)},
                           {10, 20, 101, 51, 60.0f, 45.0f, CRect(10, 20, 110, 70)}};
    for (const CCase& c : cases) {
        renderer.SetViewRect(c.x, c.y, c.w, c.h);
        const CCamera view = renderer.MakeViewCamera(m_Camera);
        EXPECT_EQ(view.m_CentreX, c.cx);
        EXPECT_EQ(view.m_CentreY, c.cy);
        EXPECT_EQ(view.m_Viewport, c.viewport);
        EXPECT_EQ(view.m_Width, c.w);
        EXPECT_EQ(view.m_Fov, m_Camera.m_Camera.m_Fov);
    }
}

} // namespace
