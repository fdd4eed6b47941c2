/*
 * Runs the renderer's Direct3D passes against a recording device and checks the calls, vertices
 * and states it collected. Each fixture test builds a renderer with Build, places entities,
 * effects, blobs or rectangles, runs a pass, then reads the log through Count and Vertices. Opaque
 * groups reach the device at once, while translucent faces wait in the Direct3DDrawer queue and
 * come out sorted at the flush. Device.Forget separates the phases of a test, so counts cover just
 * the calls made since. The last test needs no device and checks two generated pictures.
 */
#include "scene_fixture.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "gfx2d/primitives.h"
#include "gfx2d/tga.h"
#include "platform/directx.h"
#include "testing/d3d_recording_device.h"
#include "testing/demo_d3d.h"

namespace {

// The Direct3D passes on the fakes: a display that draws meshes by Direct3D, the recording device
// installed before the renderer is built.
struct CD3DPassTest : CSceneFixture {
    CRecordingD3DDevice Device;
    // Holds the address of Device, so it must be declared after it: members are built in this
    // order and destroyed in reverse, which leaves the device alive for as long as it is
    // installed.
    CScopedD3DDevice Installed{&Device};
    CCamera View;
    CObjectList Blobs;
    CFakeD3DTexture TextureA, TextureB;
    CRenderTexture GlassTexture, SmokeTexture;
    CRenderMaterial Glass, Smoke;
    CMesh Cube, Puff;

    // The meshes are built from materials that stay fixture members. A test may therefore change
    // Glass.flags after SetUp, and the next draw follows the new flags.
    void SetUp() override {
        CSceneFixture::SetUp();
        SoftwareDisplayFlag = false;
        GlassTexture.m_pDirect3DTexture = &TextureA;
        SmokeTexture.m_pDirect3DTexture = &TextureB;
        Glass.texture = &GlassTexture;
        Smoke.texture = &SmokeTexture;
        Glass.flags = Smoke.flags = MaterialFlag::Translucent;
        Glass.transparency = Smoke.transparency = {1.0f, 1.0f, 1.0f, 0.5f};
        BuildRenderCube(Cube, 1.0f, {&Glass}, m_Materials);
        BuildRenderCube(Puff, 1.0f, {&Smoke}, m_Materials);
    }
    // Called by the test body rather than SetUp, because the shadow mode differs between tests and
    // some need DirectDraw selected first. Calls recorded while the renderer is constructed are
    // forgotten, so they don't enter the test's counts.
    void Build(int32_t shadowMode) {
        m_Renderer = std::make_unique<CSceneRenderer>(nullptr, &m_Objects, &m_Decor, nullptr,
                                                      shadowMode, &m_Loader);
        m_Renderer->SetMaterialSource(&m_Materials);
        View = m_Renderer->MakeViewCamera(m_Camera);
        Device.Forget();
    }
    // An entity the collection pass found in sight (in panorama face 0).
    CFakeRenderEntity& AddSeen(CMesh& mesh, const CVector3& position, float half) {
        CFakeRenderEntity& entity = AddEntity(mesh, position, half);
        entity.m_VisibleFaces = 1;
        return entity;
    }
    // Copies the recorded bytes into typed vertices, so the draw must hold at least count times
    // sizeof(CD3DVertex) bytes.
    std::vector<CD3DVertex> Vertices(const CRecordingD3DDevice::Call& draw) const {
        std::vector<CD3DVertex> v(draw.count);
        std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(CD3DVertex));
        return v;
    }
    size_t Count(const std::string& text) const {
        const auto texts = Device.Texts();
        return size_t(std::count(texts.begin(), texts.end(), text));
    }
    // Inserts a flat unit square centred on the position, its corners in order round the edge. At
    // z = 4 they lie at z = 3.5 and 4.5.
    CBlobShadow* Blob(const CVector3& position, uint32_t colour) {
        auto* blob = new CBlobShadow;
        blob->m_Corners[0] = {-0.5f, 0.0f, -0.5f};
        blob->m_Corners[1] = {0.5f, 0.0f, -0.5f};
        blob->m_Corners[2] = {0.5f, 0.0f, 0.5f};
        blob->m_Corners[3] = {-0.5f, 0.0f, 0.5f};
        blob->m_Position = position;
        blob->m_Colour = colour;
        Blobs.Insert(blob);
        return blob;
    }
};

TEST_F(CD3DPassTest, AnEmptyModuleStillMakesOneEmptyScene) {
    Build(0);
    // A value other than zero, so the zero checked after the pass proves that the pass resets it.
    m_Renderer->Direct3DBatchSettings.m_GroupColor = 0x123;
    m_Renderer->DrawMeshesDirect3D(View, 7, false, Blobs);
    const auto texts = Device.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "SetViewport 0 0 319 239");
    EXPECT_EQ(Count("BeginScene"), 1u);
    EXPECT_EQ(texts.back(), "EndScene");
    EXPECT_TRUE(Device.Draws().empty());
    EXPECT_EQ(m_Renderer->Direct3DBatchSettings.m_GroupColor, 0u);
    // The pass-opening states.
    EXPECT_EQ(Device.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(Device.StageState(0, D3DTSS_COLOROP), uint32_t(D3DTOP_SELECTARG2));
    EXPECT_EQ(Device.StageState(0, D3DTSS_ALPHAARG1), uint32_t(D3DTA_TEXTURE));
    EXPECT_EQ(Device.StageState(0, D3DTSS_ADDRESSV), uint32_t(D3DTADDRESS_WRAP));
    EXPECT_EQ(Device.RenderState(D3DRENDERSTATE_DESTBLEND), uint32_t(D3DBLEND_ONE));
}

// A blob's scene is opened before its quad is known to be visible, so the dropped second blob
// still counts among the scenes but gives no draw. Hence five scenes against three draws, and 0x40
// is absent from the expected alphas.
TEST_F(CD3DPassTest, EachBlobIsAQuadInAScenOfItsOwnAndOneAcrossTheNearPlaneIsDropped) {
    Build(1);
    Blob({0.0f, -1.0f, 4.0f}, 0x80808080);
    Blob({0.0f, -1.0f, 1.2f}, 0x40404040); // its near corners lie at z = 0.7
    Blob({1.0f, -1.0f, 6.0f}, 0x20202020);
    Blob({-1.0f, -1.0f, 8.0f}, 0xFFFFFFFF);
    // Shadow mode 1 with the third argument true is the pairing that yields blobs here; mode 2
    // with true yields the projected shadow instead.
    m_Renderer->DrawMeshesDirect3D(View, 7, true, Blobs);
    // Four blob scenes and the mesh pass's.
    EXPECT_EQ(Count("BeginScene"), 5u);
    EXPECT_EQ(Count("EndScene"), 5u);
    const auto draws = Device.Draws();
    ASSERT_EQ(draws.size(), 3u);
    const uint32_t alphas[] = {0x80, 0x20, 0xFF};
    for (size_t b = 0; b < draws.size(); ++b) {
        SCOPED_TRACE(b);
        const std::vector<CD3DVertex> v = Vertices(*draws[b]);
        ASSERT_EQ(v.size(), 6u);
        // (A, B, C), (C, A, D) with the corners' coordinates.
        const float u[] = {0, 1, 1, 1, 0, 0}, w[] = {0, 0, 1, 1, 0, 1};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(v[i].tu0, u[i]);
            EXPECT_EQ(v[i].tv0, w[i]);
            // The translucent set-up keeps the white of the corners and takes the blob's alpha.
            EXPECT_EQ(v[i].diffuse, alphas[b] << 24 | 0xFFFFFF);
            EXPECT_EQ(v[i].specular, 0u);
            EXPECT_GT(v[i].rhw, 0.0f);
        }
    }
    // Nothing of the blobs is left for the mesh scene.
    EXPECT_TRUE(m_Renderer->Direct3DDrawer.m_DeferredFaces.empty());
}

TEST_F(CD3DPassTest, DarkenedRectanglesTakeTheirLevelAsAlphaAndAnEmptyListStillOpensAScene) {
    Build(0);
    m_Renderer->DarkenRectsDirect3D();
    EXPECT_EQ(Count("BeginScene"), 1u);
    EXPECT_EQ(Count("EndScene"), 1u);
    EXPECT_TRUE(Device.Draws().empty());

    // The level becomes the alpha byte over a grey of 0x808080. 300 is above a byte's range and is
    // clamped to 0xFF, while 128 gives 0x80. The last four arguments are left, top, right and
    // bottom.
    m_Renderer->DarkRects.Insert(new CDarkRect(1, 300, 10, 20, 110, 70));
    m_Renderer->DarkRects.Insert(new CDarkRect(2, 128, 0, 0, 5, 5));
    // Set so that the false checked at the end shows the pass itself turns depth off.
    m_Renderer->Direct3DBatchSettings.m_Depth = true;
    Device.Forget();
    m_Renderer->DarkenRectsDirect3D();
    const auto draws = Device.Draws();
    // Both rectangles share one draw of 2 x 6 vertices, in the order they were inserted.
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<CD3DVertex> v = Vertices(*draws[0]);
    ASSERT_EQ(v.size(), 12u);
    // (left, top), (left, bottom), (right, bottom) and (right, bottom), (left, top), (right, top).
    const float x[] = {10, 10, 110, 110, 10, 110}, y[] = {20, 70, 70, 70, 20, 20};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, x[i]);
        EXPECT_EQ(v[i].y, y[i]);
        // Written as the same float subtraction because the comparison is exact: the rounded
        // result differs from the literal 0.00001f.
        EXPECT_EQ(v[i].z, 1.0f - 0.99999f);
        EXPECT_EQ(v[i].rhw, 0.99999f);
        EXPECT_EQ(v[i].diffuse, 0xFF808080u);
        EXPECT_EQ(v[6 + i].diffuse, 0x80808080u);
    }
    EXPECT_EQ(v[1].tv0, 1.0f);
    EXPECT_EQ(v[5].tu0, 1.0f);
    EXPECT_TRUE(m_Renderer->Direct3DBatchSettings.m_Modulate);
    EXPECT_FALSE(m_Renderer->Direct3DBatchSettings.m_Depth);
}

TEST_F(CD3DPassTest, ProjectedShadowsMultiplyTheFrameAndLeaveTheSurfaceWhite) {
    // DirectDraw has to be selected before the renderer is built, since the shadow surface needs
    // it to offer the texture interface asserted below.
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
    Build(2);
    const CImage& texture = m_Renderer->ShadowTextureSurface;
    ASSERT_NE(m_Renderer->ShadowTextureSurface.GetTexture(), nullptr);
    // The surface is one colour throughout, so a single pixel can stand for all of it. The pass
    // has to copy it to the texture before wiping it white for the next frame; in the other order
    // the texture would come out white.
    ClearImage(m_Renderer->ShadowSurface, 0xFF000000);
    m_Renderer->DrawMeshesDirect3D(View, 7, true, Blobs);
    // The device sampled the shadows as they were drawn, black here.
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(texture.PixelAddress(17, 200)),
              CPixelFormat::ColorToPixel(texture.m_Format, 0xFF000000));
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(m_Renderer->ShadowSurface.PixelAddress(17, 200)),
              CPixelFormat::ColorToPixel(m_Renderer->ShadowSurface.m_Format, 0xFFFFFFFF));
    const auto draws = Device.Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<CD3DVertex> v = Vertices(*draws[0]);
    ASSERT_EQ(v.size(), 6u);
    // Two triangles over the whole 320 by 240 frame, split as for a blob: (0, 0), (320, 0), (320,
    // 240), then (320, 240), (0, 0), (0, 240).
    const float x[] = {0, 320, 320, 320, 0, 0}, y[] = {0, 0, 240, 240, 0, 240};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, x[i]);
        EXPECT_EQ(v[i].y, y[i]);
        EXPECT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].rhw, 0.5f);
        EXPECT_EQ(v[i].tu0, x[i] / 320.0f);
        EXPECT_EQ(v[i].tv0, y[i] / 240.0f);
    }
    EXPECT_EQ(Device.Texture(0), m_Renderer->ShadowTextureSurface.GetTexture());
    // The renderer goes before the DirectDraw object that its surfaces came from. The reference
    // named texture dangles from here on, but the device belongs to the fixture, so its states can
    // still be read.
    m_Renderer.reset();
    CDirectDraw::ReleaseObject();
    // ZERO and SRCCOLOR give source x 0 + frame x source, a plain multiplication: a white shadow
    // texel leaves the frame as it is and a black one turns it black.
    EXPECT_EQ(Device.RenderState(D3DRENDERSTATE_SRCBLEND), uint32_t(D3DBLEND_ZERO));
    EXPECT_EQ(Device.RenderState(D3DRENDERSTATE_DESTBLEND), uint32_t(D3DBLEND_SRCCOLOR));
    EXPECT_EQ(Device.RenderState(D3DRENDERSTATE_ZENABLE), uint32_t(D3DZB_FALSE));
    EXPECT_EQ(Device.StageState(0, D3DTSS_COLOROP), uint32_t(D3DTOP_SELECTARG1));
}

TEST_F(CD3DPassTest, TranslucentFacesOfEntitiesAndEffectsAreDrawnFarToNear) {
    Build(0);
    // The entity, queued first, stands nearer than the effect instance.
    AddSeen(Cube, {0.0f, 0.0f, 4.0f}, 0.5f);
    // m_Effects receives a bare pointer, and the node points back at the effect's own m_Position.
    // The effect must therefore stay alive and in place until the last draw. Its module, 7,
    // matches the one passed to the pass.
    auto effect = std::make_unique<CFakeRenderEntity>();
    effect->Place({0.0f, 0.0f, 12.0f}, {0.5f, 0.5f, 0.5f});
    effect->m_Module = 7;
    effect->m_pModel = &m_Model;
    effect->m_Nodes = {{&effect->m_Position, &Puff, false}};
    effect->m_VisibleFaces = 1;
    m_Objects.m_Effects.push_back(effect.get());
    m_Renderer->DrawMeshesDirect3D(View, 7, false, Blobs);
    const auto draws = Device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Count("SetTexture 0 texture"), 2u);
    // rhw is one over the depth, so larger means nearer. The first draw's largest value is
    // compared with the second's smallest, which requires the whole first draw to lie behind the
    // second.
    float farthest = 1.0f, nearest = 0.0f;
    for (const CD3DVertex& v : Vertices(*draws[0])) nearest = std::max(nearest, v.rhw);
    for (const CD3DVertex& v : Vertices(*draws[1])) farthest = std::min(farthest, v.rhw);
    EXPECT_LT(nearest, farthest);
    // The effect's faces are nearer 1/12 than 1/4.
    EXPECT_LT(nearest, 0.1f);
}

TEST_F(CD3DPassTest, AnEntityOutOfTheFrustumDrawsAndQueuesNothing) {
    Build(0);
    // Without flags the cube is opaque and would be drawn at once instead of queued, so both the
    // draws and the queue are checked for it.
    Glass.flags = 0;
    AddSeen(Cube, {0.0f, 0.0f, -6.0f}, 0.5f); // behind the camera
    m_Renderer->DrawMeshesDirect3D(View, 7, false, Blobs);
    EXPECT_TRUE(Device.Draws().empty());
    EXPECT_TRUE(m_Renderer->Direct3DDrawer.m_DeferredFaces.empty());
    // The cube behind the camera is still in the list, so the single draw below also shows that it
    // stays culled beside a visible one.
    AddSeen(Cube, {0.0f, 0.0f, 6.0f}, 0.5f);
    Device.Forget();
    m_Renderer->DrawMeshesDirect3D(View, 7, false, Blobs);
    EXPECT_EQ(Device.Draws().size(), 1u); // one group drawn now, one draw
}

// The collection pass found them hidden behind the scenery in every face: they marked no screen
// cell, so the panorama put no depth back under them, and drawn they would show in front of it.
TEST_F(CD3DPassTest, ObjectsTheCollectionPassFoundHiddenAreNotDrawn) {
    Build(0);
    Glass.flags = 0;
    CFakeRenderEntity& entity = AddSeen(Cube, {0.0f, 0.0f, 6.0f}, 0.5f);
    entity.m_VisibleFaces = 0;
    // m_VisibleFaces is left at its default, which has to be zero for the first half of this test
    // to hold.
    auto effect = std::make_unique<CFakeRenderEntity>();
    effect->Place({0.0f, 0.0f, 8.0f}, {0.5f, 0.5f, 0.5f});
    effect->m_Module = 7;
    effect->m_pModel = &m_Model;
    effect->m_Nodes = {{&effect->m_Position, &Puff, false}};
    m_Objects.m_Effects.push_back(effect.get());
    m_Renderer->DrawMeshesDirect3D(View, 7, false, Blobs);
    EXPECT_TRUE(Device.Draws().empty());
    EXPECT_TRUE(m_Renderer->Direct3DDrawer.m_DeferredFaces.empty());
    // Seen in a face, the same two are drawn: the opaque cube now, the puff sorted.
    entity.m_VisibleFaces = 0x10;
    // Bit 4 rather than the bit 0 that AddSeen sets: being seen in some other face is enough to be
    // drawn.
    effect->m_VisibleFaces = 0x10;
    Device.Forget();
    m_Renderer->DrawMeshesDirect3D(View, 7, false, Blobs);
    EXPECT_EQ(Device.Draws().size(), 2u);
}

TEST_F(CD3DPassTest, TheDeferredFlushSetsUpEachRunOfOneMaterial) {
    Build(0);
    CMeshDrawer& drawer = m_Renderer->Direct3DDrawer;
    // Queues one triangle as the collection step would leave it. The first index is read before
    // the vertices are appended, or it would point past them. Depth is stored in x as well, so a
    // drawn vertex tells which face it came from.
    const auto queue = [&](CRenderMaterial* material, float depth, uint32_t attributes) {
        CDeferredFace face;
        face.material = material;
        face.depth = depth;
        face.count = 3;
        face.attributes = attributes;
        face.first = uint32_t(drawer.m_DeferredVertices.size());
        drawer.m_DeferredFaces.push_back(face);
        for (int i = 0; i < 3; ++i) {
            CClipVertex v;
            v.x = depth;
            v.w = depth;
            v.diffuse = 0x11223344;
            v.specular = 0x55667788;
            v.u0 = v.v0 = v.u1 = v.v1 = 0.25f;
            drawer.m_DeferredVertices.push_back(v);
        }
    };
    // Sorted: 0.1 glass, 0.2 smoke, 0.3 glass, 0.3 glass (equal keys keep their order).
    queue(&Glass, 0.3f, 0);
    queue(&Smoke, 0.2f, 0xF);
    queue(&Glass, 0.1f, 0xF);
    queue(&Glass, 0.3f, 0xF);
    drawer.FlushDeferredDirect3D();
    const auto draws = Device.Draws();
    // Sorted by rising depth, the runs are glass, smoke, glass. Glass is set up twice because only
    // neighbouring faces share a draw; the two faces at 0.3 merge into the last one, with 6
    // vertices.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(Count("SetTexture 0 texture"), 3u);
    EXPECT_EQ(draws[2]->count, 6u);
    const std::vector<CD3DVertex> last = Vertices(*draws[2]);
    // The face of mask 0 keeps the slot defaults, but takes the material's alpha.
    EXPECT_EQ(last[0].diffuse, 0x7FFFFFFFu);
    EXPECT_EQ(last[0].specular, 0u);
    EXPECT_EQ(last[0].tu1, 0.0f);
    // The material's alpha of 0.5 gives 127.5, cut to 0x7F, which replaces the 0x11 of the queued
    // colour. Mask 0xF lets the rest of the vertex through.
    EXPECT_EQ(last[3].diffuse, 0x7F223344u);
    EXPECT_EQ(last[3].specular, 0x55667788u);
    EXPECT_EQ(last[3].tu1, 0.25f);
    EXPECT_EQ(Vertices(*draws[0])[0].x, 0.1f);
}

TEST_F(CD3DPassTest, DrawTakesTheDirect3DPassesWhenTheDisplayHasADevice) {
    Open(0);
    // Whatever renderer Open left is dropped, and the panorama is attached to the one Build makes.
    m_Renderer.reset();
    Build(0);
    m_Renderer->AttachPanorama(m_Panorama.get());
    Glass.flags = 0;
    Glass.colour = {1.0f, 1.0f, 1.0f, 1.0f}; // drawn flat in software: its image is empty
    AddSeen(Cube, {0.0f, 0.0f, 6.0f}, 0.5f);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    // Each frame: the mesh scene and the overlay's.
    EXPECT_EQ(Count("BeginScene"), 4u);
    // One cube draw per frame; the overlay's scene adds none.
    EXPECT_EQ(Device.Draws().size(), 2u);
    // Without a device the software path draws the meshes.
    SetDirect3DDevice(nullptr);
    Device.Forget();
    // Cleared, so the white pixel at the centre can only come from the software frames.
    Fill(m_Target, 0);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    m_Renderer->Draw(&m_Camera, &m_Target, nullptr);
    SetDirect3DDevice(&Device);
    EXPECT_TRUE(Device.Texts().empty());
    EXPECT_EQ(Pixel(m_Target, 160, 120), 0xFFFF);
}

} // namespace

namespace {

TEST(CDemoDirect3DPictures, TheBlobAndPlatePicturesCarryEightBitsOfAlpha) {
    for (const auto& [name, bytes] : {std::pair{"blob", BuildDemoBlobPicture(64)},
                                      std::pair{"plate", BuildDemoPlatePicture(32)}}) {
        SCOPED_TRACE(name);
        std::istringstream in(bytes);
        CMemoryImage image;
        std::string error;
        // Stops here on failure, since the pixel reads below need a loaded image.
        ASSERT_TRUE(TgaLoad(in, name, image, nullptr, &error)) << error;
        // Two or more alpha bits: the translucent set-up takes the texture's own alpha.
        EXPECT_EQ(CountMaskBits(image.m_Format.m_Masks[3]), 8u);
        // The alpha is taken from the top byte of a 32-bit pixel. It is full at the centre and
        // lower in the corner, so the picture fades outwards.
        const uint32_t centre = *reinterpret_cast<uint32_t*>(
            image.PixelAddress(int32_t(image.m_Width / 2), int32_t(image.m_Height / 2)));
        const uint32_t corner = *reinterpret_cast<uint32_t*>(image.PixelAddress(0, 0));
        EXPECT_EQ(centre >> 24, 0xFFu);
        EXPECT_LT(corner >> 24, centre >> 24);
    }
}

} // namespace
