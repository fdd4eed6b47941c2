/*
 * Runs the renderer's mesh pass by itself and checks what it leaves behind: pixels, material calls
 * on the fake model, the drawer's counters and lamp list, and flags on the entities. The fixture
 * prepares a target, a cleared depth image, a camera and two slight lamps; each test then sets an
 * entity's face mask by hand and calls DrawMeshes, often twice with one thing changed between.
 * Counters and the model's call list carry over from pass to pass, so tests compare with an
 * earlier value or clear the list. The last test uses the plain scene fixture and builds its own
 * depth and renderer.
 */
#include "scene_fixture.h"

#include <set>

namespace {

// The mesh pass on its own: entities whose masks the test sets, drawn into a target and depth.
struct CMeshPassTest : CSceneFixture {
    CRenderMaterial Grey;
    CMesh Cube;
    CMemoryImage Depth;
    // A copy taken in SetUp: a test that moves m_Camera later has to make this view again.
    CCamera View;
    CObjectList Blobs;
    CLight SlightA, SlightB, Lamp;

    void SetUp() override {
        CSceneFixture::SetUp();
        Grey.colour = {0.5f, 0.5f, 0.5f, 1.0f};
        BuildRenderCube(Cube, 1.0f, {&Grey}, m_Materials);
        ASSERT_TRUE(
            Depth.Create(kWidth, kHeight, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1));
        // Four bytes for each pixel. Zero is the empty depth, which any drawn face may replace.
        std::memset(Depth.m_pPixels, 0, size_t(kWidth) * kHeight * 4);
        // Shadow mode 0 and no panorama attached, so only the meshes reach the target.
        m_Renderer =
            std::make_unique<CSceneRenderer>(nullptr, &m_Objects, &m_Decor, nullptr, 0, &m_Loader);
        View = m_Renderer->MakeViewCamera(m_Camera);
        SlightA.m_Kind = SlightB.m_Kind = CLight::kPoint;
        Lamp.m_Kind = CLight::kDirectional;
        m_Decor.m_SLights = {&SlightA, &SlightB};
    }
    // 7 is the module that AddEntity gives its entities.
    void Pass() { m_Renderer->DrawMeshes(View, &m_Target, &Depth, 7, false, Blobs); }
};

TEST_F(CMeshPassTest, AnEntityWithAZeroMaskIsLeftAlone) {
    CFakeRenderEntity& entity = AddEntity(Cube, {0.0f, 0.0f, 4.0f}, 0.5f);
    entity.m_VisibleFaces = 0;
    entity.m_DepthTest = 0;
    entity.m_Tinted = true;
    m_Decor.m_HasShadowMap = true;
    m_Renderer->BatchSettings.depthTest = 1;
    // The drawer's count runs on from pass to pass, so only a difference from this value means
    // anything.
    const int32_t meshes = m_Renderer->Drawer.m_Meshes;
    m_Renderer->DrawMeshes(View, &m_Target, &Depth, 7, false, Blobs);
    EXPECT_EQ(m_Renderer->Drawer.m_Meshes, meshes);
    EXPECT_EQ(entity.m_LevelSelections, 0);
    EXPECT_EQ(SlightA.m_ColourB.x, 0.0f);
    EXPECT_TRUE(m_Model.m_Calls.empty());
    // Neither image may stay locked, even when the pass finds nothing to draw.
    EXPECT_FALSE(m_Target.IsLocked());
    EXPECT_FALSE(Depth.IsLocked());
}

TEST_F(CMeshPassTest, SlightLampsTakeTheTintOnlyWithAShadowMapOrADecorSceneAndTheFirstIsAdded) {
    CFakeRenderEntity& entity = AddEntity(Cube, {0.0f, 0.0f, 4.0f}, 0.5f);
    entity.m_VisibleFaces = 1;
    entity.m_Tint = 0xFF336699;
    m_Decor.m_Lamps = {&Lamp};
    Pass();
    EXPECT_EQ(SlightA.m_ColourB.x, 0.0f);
    // With neither a shadow map nor a decor scene, the slight lamps stay untinted and out of the
    // list.
    EXPECT_EQ(m_Renderer->Drawer.m_Lights, std::vector<const CLight*>({&Lamp}));
    CFakeDecorScene scene;
    m_Decor.m_pScene = &scene;
    Pass();
    // Both lamps take the tint, red in x: 0x33 is 51, and 51 / 255 gives 0.2.
    for (CLight* lamp : {&SlightA, &SlightB}) {
        EXPECT_EQ(lamp->m_ColourB.x, float(0x33) * kByteToUnit);
        EXPECT_EQ(lamp->m_ColourB.y, float(0x66) * kByteToUnit);
        EXPECT_EQ(lamp->m_ColourB.z, float(0x99) * kByteToUnit);
        EXPECT_EQ(lamp->m_ColourB.w, 1.0f);
    }
    // The list starts afresh in each pass, so Lamp stands in it once. SlightB was tinted but is
    // not added.
    EXPECT_EQ(m_Renderer->Drawer.m_Lights, std::vector<const CLight*>({&Lamp, &SlightA}));
}

TEST_F(CMeshPassTest, TheMeshIndexCountsNodesWithAMeshVisibleOrNot) {
    CFakeRenderEntity& entity = AddEntity(Cube, {0.0f, 0.0f, 4.0f}, 0.5f);
    entity.m_VisibleFaces = 1;
    CFrame away(RootFrame(), {0.0f, 0.0f, -20.0f}, CQuat(), 1.0f); // behind the camera
    CFrame hidden(RootFrame(), {0.0f, 0.0f, 4.0f}, CQuat(), 1.0f);
    // Indices go to nodes with a mesh: the first gets 0, the second none, the one behind the
    // camera 1 and the last 2. Index 1 is used up without a call, hence "restore 0" and "restore
    // 2".
    entity.m_Nodes = {{&entity.m_Position, &Cube, false},
                      {&hidden, nullptr, false},
                      {&away, &Cube, false},
                      {&hidden, &Cube, false}};
    Pass();
    EXPECT_EQ(m_Model.m_Calls, std::vector<std::string>({"restore 0", "restore 2"}));
    EXPECT_TRUE(entity.m_Nodes[0].visible);
    EXPECT_FALSE(entity.m_Nodes[2].visible);
    // Its own material states: applied by the same index; the position node hidden by the model.
    m_Model.m_Calls.clear();
    // An index of 0 in place of the default makes the pass apply states ("fade") instead of
    // restoring them. The hidden position node still uses up index 0, so the last node keeps 2.
    entity.m_MaterialStateIndex = 0;
    entity.m_MaterialStates.resize(4);
    m_Model.m_HidePositionNode = true;
    Pass();
    EXPECT_EQ(m_Model.m_Calls, std::vector<std::string>({"fade 2"}));
}

TEST_F(CMeshPassTest, EffectInstancesApplyOrRestoreAllTheirMeshesFirst) {
    // Built by hand because AddEntity would put it in the entity list. The effect list holds a
    // bare pointer, so this owner must outlive both passes.
    auto instance = std::make_unique<CFakeRenderEntity>();
    instance->Place({0.0f, 0.0f, 4.0f}, {0.5f, 0.5f, 0.5f});
    instance->m_Module = 7;
    instance->m_pModel = &m_Model;
    instance->m_VisibleFaces = 1;
    instance->m_Nodes = {{&instance->m_Position, &Cube, false}};
    m_Objects.m_Effects.push_back(instance.get());
    m_Model.m_MeshCount = 2;
    m_Model.m_Restored = false;
    Pass();
    // The first two calls cover the model's two meshes; the third comes from drawing the single
    // node, index 0.
    EXPECT_EQ(m_Model.m_Calls, std::vector<std::string>({"restore 0", "restore 1", "restore 0"}));
    EXPECT_EQ(instance->m_LevelSelections, 0); // no texture level for effect instances
    m_Model.m_Calls.clear();
    instance->m_MaterialStateIndex = 0;
    instance->m_MaterialStates.resize(2);
    Pass();
    EXPECT_EQ(m_Model.m_Calls, std::vector<std::string>({"fade 0", "fade 1", "fade 0"}));
}

TEST_F(CMeshPassTest, TheDepthTestFlagOfEachEntityReachesTheBatchSettings) {
    CFakeRenderEntity& entity = AddEntity(Cube, {0.0f, 0.0f, 4.0f}, 0.5f);
    entity.m_VisibleFaces = 1;
    // Both values are tried in turn, so a setting that merely kept its default would fail one of
    // the checks.
    entity.m_DepthTest = 0;
    Pass();
    EXPECT_EQ(m_Renderer->BatchSettings.depthTest, 0);
    entity.m_DepthTest = 1;
    Pass();
    EXPECT_EQ(m_Renderer->BatchSettings.depthTest, 1);
    // One texture level selection in each of the two passes.
    EXPECT_EQ(entity.m_LevelSelections, 2);
}

TEST_F(CMeshPassTest, NearerOpaqueFacesHideFartherOnesWhicheverIsDrawnFirst) {
    CRenderMaterial blue;
    blue.colour = {0.0f, 0.0f, 1.0f, 1.0f};
    CMesh farCube;
    BuildRenderCube(farCube, 3.0f, {&blue}, m_Materials);
    CFakeRenderEntity& nearEntity = AddEntity(Cube, {0.0f, 0.0f, 4.0f}, 0.5f);
    CFakeRenderEntity& farEntity = AddEntity(farCube, {0.0f, 0.0f, 9.0f}, 1.5f);
    nearEntity.m_VisibleFaces = farEntity.m_VisibleFaces = 1;
    // Untextured groups are drawn flat without a depth test: the depth order shows through
    // textured groups.
    CRenderTexture white, navy;
    MakeTexture16(white.m_Image, 8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFF; });
    MakeTexture16(navy.m_Image, 8, 8, [](uint32_t, uint32_t) { return 0xFF0000FF; });
    Grey.texture = &white;
    blue.texture = &navy;
    Pass();
    const uint16_t centre = Pixel(m_Target, 160, 120);
    // Without this, depths left by the first pass would decide the second, and the new order would
    // prove nothing.
    std::memset(Depth.m_pPixels, 0, size_t(kWidth) * kHeight * 4);
    // Swaps only the drawing order; m_Entities still owns both, and the references stay valid.
    std::swap(m_Objects.m_Entities[0], m_Objects.m_Entities[1]);
    Pass();
    EXPECT_EQ(Pixel(m_Target, 160, 120), centre);
    // Guards against a blank target, which would pass the check above. The far cube's front
    // reaches about 1.5 / 7.5 * 205 = 41 pixels from the centre, so a pixel 60 to the right shows
    // neither cube.
    EXPECT_NE(Pixel(m_Target, 160, 120), Pixel(m_Target, 160 + 60, 120));
}

} // namespace

namespace {

using CTextureTransformTest = CSceneFixture;

TEST_F(CTextureTransformTest, OnlyAnEntitysFirstDrawnMeshGetsItsTextureTransform) {
    CRenderMaterial grey;
    CMesh cube;
    BuildRenderCube(cube, 1.0f, {&grey}, m_Materials);
    CRenderTexture checker;
    // Squares of 2 x 2 texels, so a face with ordinary coordinates shows both colours.
    MakeTexture16(checker.m_Image, 16, 16, [](uint32_t x, uint32_t y) {
        return ((x / 2 + y / 2) & 1) ? 0xFFFFFFFF : 0xFF000000;
    });
    grey.texture = &checker;
    CMemoryImage depth;
    ASSERT_TRUE(depth.Create(kWidth, kHeight, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1));
    std::memset(depth.m_pPixels, 0, size_t(kWidth) * kHeight * 4);
    m_Renderer =
        std::make_unique<CSceneRenderer>(nullptr, &m_Objects, &m_Decor, nullptr, 0, &m_Loader);
    m_Renderer->SetMaterialSource(&m_Materials);
    CCamera view = m_Renderer->MakeViewCamera(m_Camera);
    CFakeRenderEntity& e = AddEntity(cube, {0.0f, 0.0f, 3.0f}, 0.5f);
    e.m_VisibleFaces = 1;
    // A scale that shrinks every face onto one texel.
    e.m_MaterialStateIndex = 0;
    e.m_TexScale = {0.001f, 0.001f};
    e.m_TexOffsets = {{0.0f, 0.0f}};
    CFrame left(RootFrame(), {-1.2f, 0.0f, 5.0f}, CQuat(), 1.0f);
    CFrame right(RootFrame(), {1.2f, 0.0f, 5.0f}, CQuat(), 1.0f);
    // Replaces the node made by AddEntity. List order decides which cube counts as first.
    e.m_Nodes = {{&left, &cube, false}, {&right, &cube, false}};
    e.m_MaterialStates.resize(2);
    CObjectList blobs;
    m_Renderer->DrawMeshes(view, &m_Target, &depth, 7, false, blobs);
    // Counts the distinct pixel values in a block that must lie within one cube. The left cube's
    // front, at z = 4.5, spans about columns 83 to 128, so 90 to 120 takes in no background.
    const auto colours = [&](int32_t x0, int32_t x1) {
        std::set<uint16_t> seen;
        for (int32_t y = 100; y <= 130; ++y)
            for (int32_t x = x0; x <= x1; ++x) seen.insert(Pixel(m_Target, x, y));
        return seen.size();
    };
    EXPECT_EQ(colours(90, 120), 1u);  // the first cube: one texel everywhere
    EXPECT_GT(colours(190, 220), 1u); // the second keeps its own coordinates
}

} // namespace
