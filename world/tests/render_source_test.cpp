#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "engine3d/mesh.h"
#include "entities/model_material.h"
#include "entities/texture_manager.h"
#include "platform/directx.h"
#include "platform/display.h"
#include "renderer/d3d_render_state.h"
#include "renderer/d3d_vertex_buffer.h"
#include "renderer/mesh_drawer.h"
#include "testing/d3d_recording_device.h"
#include "world/render_source_material.h"

namespace {

TEST(ModelMaterialSource, GroupsReadTheModelsMaterialsAsTheyStandAtTheDraw) {
    CModelTexture texture;
    texture.m_Name = "bois.tga";
    texture.m_pSurfaces = std::make_unique<CTextureSurfaces>();
    CMaterial glass;
    glass.m_Name = "verre";
    glass.m_ColourA = {0.1f, 0.2f, 0.3f, 1.0f};
    glass.m_ColourB = {1.0f, 0.5f, 0.0f, 0.5f};
    glass.m_ColourC = {0.0f, 0.0f, 0.25f, 1.0f};
    glass.m_ColourD = {0.0f, 0.0f, 1.0f, 1.0f};
    glass.m_Word5 = std::bit_cast<uint32_t>(2.0f);
    glass.m_Flags = 0x5;
    glass.m_Level = 63;
    glass.m_pTexture = &texture;
    CMaterial plain;
    plain.m_Name = "mat";
    CMesh mesh;
    mesh.m_Materials = {&glass, nullptr, &plain};
    CModelMaterialSource source;

    CRenderMaterial* record = source.GroupMaterial(mesh, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "verre");
    EXPECT_FLOAT_EQ(record->colour.y, 0.5f);
    EXPECT_FLOAT_EQ(record->colour.w, 0.5f);
    EXPECT_FLOAT_EQ(record->transparency.z, 1.0f);
    EXPECT_FLOAT_EQ(record->lighting.diffuse.x, 1.0f);
    EXPECT_FLOAT_EQ(record->lighting.specular.z, 1.0f);
    EXPECT_FLOAT_EQ(record->lighting.ambient.y, 0.2f);
    EXPECT_FLOAT_EQ(record->lighting.emissive.z, 0.25f);
    EXPECT_FLOAT_EQ(record->lighting.specularPower, 2.0f);
    EXPECT_EQ(record->flags, 0x5u);
    EXPECT_EQ(record->level, 63u);
    ASSERT_NE(record->texture, nullptr);
    EXPECT_EQ(record->texture->m_Name, "bois.tga");
    // The software drawer reads the model's own image.
    EXPECT_EQ(record->texture->m_pImage, &texture.m_pSurfaces->image);

    // A fade changes the model's material before the next draw: the record follows, the same one.
    glass.m_Level = 31;
    glass.m_ColourD = {0.5f, 0.5f, 0.5f, 1.0f};
    EXPECT_EQ(source.GroupMaterial(mesh, 0), record);
    EXPECT_EQ(record->level, 31u);
    EXPECT_FLOAT_EQ(record->transparency.x, 0.5f);

    // A group without a material, past the materials, and an untextured one.
    EXPECT_EQ(source.GroupMaterial(mesh, 1), nullptr);
    EXPECT_EQ(source.GroupMaterial(mesh, 3), nullptr);
    ASSERT_NE(source.GroupMaterial(mesh, 2), nullptr);
    EXPECT_EQ(source.GroupMaterial(mesh, 2)->texture, nullptr);
}

TEST(ModelMaterialSource, OnADirect3DDisplayTheRecordBindsTheModelTexturesOwnSurface) {
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
    CModelTexture texture;
    texture.m_Name = "vitrail.tga";
    texture.m_pSurfaces = std::make_unique<CTextureSurfaces>();
    CDirectDrawSurface& surface = texture.m_pSurfaces->surface;
    surface.Initialize(8, 8, CPixelFormat::FromCode(CPixelFormat::CodeA4R4G4B4), kSurfaceTexture);
    ASSERT_NE(surface.GetTexture(), nullptr);
    CMaterial glass;
    glass.m_Flags = 0x2000000; // translucent: drawn by the sorted pass
    glass.m_pTexture = &texture;
    CMesh mesh;
    mesh.m_Materials = {&glass};
    CModelMaterialSource source;

    CRenderMaterial* record = source.GroupMaterial(mesh, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->texture, nullptr);
    EXPECT_EQ(record->texture->m_pDirect3DTexture, surface.GetTexture());

    // The passes bind it, and read its alpha bits from the model's surface: four bits blend the
    // texture's own alpha.
    CRecordingD3DDevice device;
    CScopedD3DDevice installed(&device);
    auto held = std::make_unique<CD3DVertexBuffer>(); // 65,535 vertices: not on the stack
    CD3DVertexBuffer& buffer = *held;
    CD3DRenderState state;
    CMeshDrawer drawer(16, 16, 4);
    drawer.m_pVertexBuffer = &buffer;
    drawer.m_pD3DState = &state;
    drawer.BeginTranslucentDirect3D(buffer, record);
    EXPECT_EQ(device.Texture(0), surface.GetTexture());
    EXPECT_EQ(device.RenderState(D3DRENDERSTATE_SRCBLEND), uint32_t(D3DBLEND_BOTHSRCALPHA));

    // The model loads the texture again (a new surface, 1 alpha bit): the next request follows.
    surface.Initialize(8, 8, CPixelFormat::FromCode(CPixelFormat::CodeA1R5G5B5), kSurfaceTexture);
    EXPECT_EQ(source.GroupMaterial(mesh, 0), record);
    EXPECT_EQ(record->texture->m_pDirect3DTexture, surface.GetTexture());
    drawer.BeginTranslucentDirect3D(buffer, record);
    EXPECT_EQ(device.Texture(0), surface.GetTexture());
    EXPECT_EQ(device.RenderState(D3DRENDERSTATE_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));

    // A software display's texture (a memory image only) gives the device nothing.
    surface.Release();
    EXPECT_EQ(source.GroupMaterial(mesh, 0)->texture->m_pDirect3DTexture, nullptr);
    ReleaseDirectX();
}

// A capture drawn in software on a Direct3D display: the software drawer reads the texels that
// only the texture's surface holds, converted into the screen's format, and follows the surface
// when its texels change.
TEST(ModelMaterialSource, ASoftwareDrawOnADirect3DDisplayReadsTheSurfacesTexels) {
    const CPixelFormat screen = ScreenPixelFormat;
    ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G5B5);
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
    CModelTexture texture;
    texture.m_pSurfaces = std::make_unique<CTextureSurfaces>();
    CDirectDrawSurface& surface = texture.m_pSurfaces->surface;
    surface.Initialize(4, 2, CPixelFormat::FromCode(CPixelFormat::CodeA1R5G5B5), kSurfaceTexture);
    ASSERT_NE(surface.GetSurface(), nullptr);
    const auto paint = [&](uint16_t texel) {
        ASSERT_TRUE(surface.Lock(0));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x)
                reinterpret_cast<uint16_t*>(surface.Row(y))[x] = uint16_t(texel + x);
        surface.Unlock();
    };
    const auto texelOf = [](CMemoryImage* image, int32_t x) {
        return reinterpret_cast<const uint16_t*>(image->Row(1))[x];
    };
    paint(0x8000 | 0x7C00); // opaque red
    CMaterial material;
    material.m_pTexture = &texture;
    CMesh mesh;
    mesh.m_Materials = {&material};
    CModelMaterialSource source;

    // The passes of the device read the surface; the record's image is the model's, empty.
    CRenderTexture* record = source.GroupMaterial(mesh, 0)->texture;
    EXPECT_EQ(record->m_pImage, &texture.m_pSurfaces->image);

    source.SetSoftwareTexels(true);
    source.GroupMaterial(mesh, 0);
    CMemoryImage* copy = record->m_pImage;
    ASSERT_NE(copy, &texture.m_pSurfaces->image);
    EXPECT_EQ(copy->m_Format, ScreenPixelFormat);
    ASSERT_EQ(copy->m_Width, 4u);
    ASSERT_EQ(copy->m_Height, 2u);
    ASSERT_TRUE(copy->Lock(0));
    EXPECT_EQ(texelOf(copy, 0), 0x7C00);
    EXPECT_EQ(texelOf(copy, 3), 0x7C03);
    copy->Unlock();

    // Unchanged, the copy is kept; new texels in the surface are copied again.
    source.GroupMaterial(mesh, 0);
    EXPECT_EQ(record->m_pImage, copy);
    paint(0x8000 | 0x03E0); // opaque green
    source.GroupMaterial(mesh, 0);
    ASSERT_TRUE(record->m_pImage->Lock(0));
    EXPECT_EQ(texelOf(record->m_pImage, 1), 0x03E1);
    record->m_pImage->Unlock();

    // Outside a software draw, and for a texture that has texels of its own, the model's image.
    source.SetSoftwareTexels(false);
    source.GroupMaterial(mesh, 0);
    EXPECT_EQ(record->m_pImage, &texture.m_pSurfaces->image);
    ASSERT_TRUE(texture.m_pSurfaces->image.Create(4, 2, ScreenPixelFormat, 0, 1));
    source.SetSoftwareTexels(true);
    source.GroupMaterial(mesh, 0);
    EXPECT_EQ(record->m_pImage, &texture.m_pSurfaces->image);
    ReleaseDirectX();
    ScreenPixelFormat = screen;
}

} // namespace

#include "entities/entity.h"
#include "entities/model.h"
#include "objman_fixture.h"
#include "world/render_source_objects.h"

namespace {

using ObjManRenderSource = ObjManFixture;

TEST_F(ObjManRenderSource, EntitiesAndModelsAsTheRendererReadsThem) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    ASSERT_TRUE(objects.LoadObjet(200, 2, 1));
    CObjManRenderSource source(objects);
    EXPECT_EQ(source.GetTextureFolder(), "Data\\textures\\");

    CRenderEntity* first = source.FirstEntity(-1, true, true, false);
    ASSERT_NE(first, nullptr);
    CEntite* guard = objects.FindEntity(100);
    EXPECT_EQ(first->m_Id, 100);
    EXPECT_EQ(first->m_pPositionFrame, guard->m_pPositionFrame);
    // The character's part is one node with its mesh; its model is skinned on the bones.
    ASSERT_EQ(first->m_Nodes.size(), 1u);
    EXPECT_NE(first->m_Nodes[0].mesh, nullptr);
    ASSERT_NE(first->m_pModel, nullptr);
    EXPECT_TRUE(first->m_pModel->m_Skinned);
    EXPECT_EQ(first->m_pModel->m_MeshCount, 1);
    ASSERT_EQ(first->m_Skeleton.size(), size_t(guard->m_Skeleton2.GetBoneCount()));
    EXPECT_STREQ(first->m_Skeleton[0].name, "bassin");
    EXPECT_EQ(&first->GetWorldBox(), &guard->GetWorldBox());

    // A fade of a quarter reaches the model's materials (level 95), and the restore undoes it.
    auto& model = static_cast<GModel&>(*guard->m_pModel);
    CMesh* mesh = model.m_PartBones[0]->m_pMesh;
    ASSERT_NE(mesh, nullptr);
    ASSERT_FALSE(mesh->m_Materials.empty());
    first->m_pModel->SetMeshFade(0, 0, CVector4{}, 0.25f);
    EXPECT_EQ(mesh->m_Materials[0]->m_Level, 95);
    EXPECT_FALSE(first->m_pModel->m_Restored);
    first->m_pModel->RestoreMeshFade(0);
    EXPECT_EQ(mesh->m_Materials[0]->m_Level, 127);

    CRenderEntity* second = source.NextEntity(-1, true, true, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Id, 200);
    EXPECT_FALSE(second->m_pModel->m_Skinned);
    EXPECT_EQ(source.NextEntity(-1, true, true, false), nullptr);
    EXPECT_EQ(source.FirstEntity(2, true, true, false)->m_Id, 200);
    EXPECT_EQ(source.FirstFXInstance(-1), nullptr);

    // An entity unloaded between two frames is not handed out again.
    ASSERT_TRUE(objects.UnloadEntity(ObjMan::kCharacters, 100));
    EXPECT_EQ(source.FirstEntity(-1, true, true, false)->m_Id, 200);
}

} // namespace

#include "engine3d/proj_shadow.h"
#include "panorama/dirty_mask.h"

namespace {

TEST_F(ObjManRenderSource, WhileAnEffectPlaysTheEntitysOwnMaterialStatesAreDrawn) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadObjet(200, 2, 1));
    CObjManRenderSource source(objects);
    CEntite* crate = objects.FindEntity(200);
    ASSERT_EQ(crate->m_MatInstances.size(), 1u);
    auto& instance = static_cast<CMatInstance&>(*crate->m_MatInstances[0]);
    instance.m_Flags = 0x1000000;
    instance.m_Colour = {0.25f, 0.5f, 0.75f, 0.5f};
    instance.m_Transparency = 0.5f;

    // No effect: the model keeps its own values.
    CRenderEntity* view = source.FirstEntity(2, true, true, false);
    ASSERT_NE(view, nullptr);
    EXPECT_LT(view->m_MaterialStateIndex, 0);

    crate->m_VFX = 1;
    view = source.FirstEntity(2, true, true, false);
    EXPECT_GE(view->m_MaterialStateIndex, 0);
    ASSERT_EQ(view->m_MaterialStates.size(), 1u);
    EXPECT_EQ(view->m_MaterialStates[0].flags, 0x1000000u);
    EXPECT_FLOAT_EQ(view->m_MaterialStates[0].transparency.y, 0.5f);
    EXPECT_FLOAT_EQ(view->m_MaterialStates[0].transparency.w, 0.5f);
    EXPECT_FLOAT_EQ(view->m_MaterialStates[0].fade, 0.5f);

    // Applied, the record reaches the model's material: half faded is level 63.
    auto& model = static_cast<GModel&>(*crate->m_pModel);
    CMaterial& material = *model.m_PartBones[0]->m_pMesh->m_Materials[0];
    view->ApplyMeshMaterial(0);
    EXPECT_EQ(material.m_Level, 63);
    EXPECT_EQ(material.m_Flags, 0x1000000u);
    EXPECT_FLOAT_EQ(material.m_ColourD.b, 0.75f);
    view->m_pModel->RestoreAllMeshFades();
    EXPECT_EQ(material.m_Level, 127);
}

TEST_F(ObjManRenderSource, ASkinnedCharacterIsSeenWhereItStands) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    CObjManRenderSource source(objects);
    CEntite* guard = objects.FindEntity(100);
    guard->m_pPositionFrame->SetPosition(RootFrame(), {10.0f, 0.0f, 20.0f});
    guard->InvalidateBounds();
    // A camera three units in front of the guard, seeing no further than ten.
    CCamera view;
    view.SetCentre(320.0f, 240.0f);
    view.SetViewport(CRect(0, 0, 639, 479));
    view.SetFov(1.3264503f, 640, 480, 4, 3);
    view.SetNear(1.0f);
    view.SetFar(10.0f);
    view.m_Frame.SetPosition(RootFrame(), {10.0f, 0.0f, 17.0f});

    CRenderEntity* entity = source.FirstEntity(-1, true, true, false);
    ASSERT_NE(entity, nullptr);
    ASSERT_TRUE(entity->m_pModel->m_Skinned);
    ASSERT_NE(entity->m_pModelFrame, nullptr);
    EXPECT_NEAR(entity->GetWorldBox().centre.z, 20.0f, 2.0f);
    EXPECT_EQ(view.ClipBox(*entity->m_pModelFrame, entity->GetWorldBox()) & 0x40, 0u);
}

TEST_F(ObjManRenderSource, TheRenderersTintAndShadowFlagReachTheEntityTheStrengthIsItsLight) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadObjet(200, 2, 1));
    CObjManRenderSource source(objects);
    CEntite* crate = objects.FindEntity(200);
    crate->m_LightFactor = 0.25f;
    crate->m_InShadow = 0;
    crate->m_Tint = 0xFF808080;

    CRenderEntity* view = source.FirstEntity(2, true, true, false);
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->m_ShadowStrength, 0.25f);
    EXPECT_EQ(view->m_Tint, 0xFF808080u);
    EXPECT_FALSE(view->m_ShadowHidden);
    // What the collection pass writes is the entity's once the walk moves on ...
    view->m_Tint = 0xFF676767;
    view->m_ShadowHidden = true;
    EXPECT_EQ(source.NextEntity(-1, true, true, false), nullptr);
    EXPECT_EQ(crate->m_Tint, 0xFF676767u);
    EXPECT_EQ(crate->m_InShadow, 1);
    // ... so the entity's update fades the shadow, and the next walk reads the new strength.
    crate->Update(0.5);
    EXPECT_FLOAT_EQ(crate->m_LightFactor, 0.0f);
    view = source.FirstEntity(2, true, true, false);
    EXPECT_FLOAT_EQ(view->m_ShadowStrength, 0.0f);
    EXPECT_EQ(view->m_Tint, 0xFF676767u);
    EXPECT_TRUE(view->m_ShadowHidden);
}

TEST_F(ObjManRenderSource, TheProjectedShadowIsSetUpByTheEntity) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadObjet(200, 2, 1));
    CObjManRenderSource source(objects);
    CEntite* crate = objects.FindEntity(200);
    crate->m_pPositionFrame->SetPosition(RootFrame(), {0.0f, 0.0f, 5.0f});
    crate->InvalidateBounds();

    // The view looks along +z at the crate; the projector stands above it (y grows downward).
    CCamera view, projector;
    view.SetCentre(128.0f, 128.0f);
    view.SetViewport(CRect(0, 0, 255, 255));
    view.SetFov(1.3264503f, 256, 256, 1, 1);
    projector.SetCentre(64.0f, 64.0f);
    projector.SetViewport(CRect(0, 0, 127, 127));
    projector.SetFov(0.34906584f, 128, 128, 128, 128);
    projector.m_Frame.SetPosition(RootFrame(), {0.5f, -10.0f, 5.0f});
    projector.m_Frame.SetOrientation(RootFrame(),
                                     CQuat::FromAxisAngle({1.0f, 0.0f, 0.0f}, -1.5707964f));
    CDirtyMask mask;
    mask.Resize(256, 256);
    CMemoryImage target, depth;
    ASSERT_TRUE(target.Create(256, 256, CPixelFormat::FromCode(CPixelFormat::CodeA4R4G4B4), 0, 1));

    CRenderEntity* entity = source.FirstEntity(2, true, true, false);
    ASSERT_NE(entity, nullptr);
    entity->SetupProjectedShadow(view, projector, mask, &target, &depth);
    CProjShadow* shadow = crate->m_pProjShadow.get();
    EXPECT_EQ(entity->m_pProjShadow, shadow);
    EXPECT_EQ(shadow->m_pView, &view);
    EXPECT_EQ(shadow->m_pProjector, &projector);
    EXPECT_EQ(shadow->m_pTargetImage, &target);
    EXPECT_EQ(shadow->m_pDepthImage, &depth);
    // Aimed at the crate's box, over the ground plane through its reference height; the
    // footprint on the view is marked in the mask.
    EXPECT_FLOAT_EQ(shadow->m_Box.centre.z, crate->GetWorldBox().centre.z);
    EXPECT_FLOAT_EQ(shadow->m_PlaneOffset, crate->m_pReferenceFrame->GetPosition(RootFrame()).y);
    ASSERT_GE(shadow->m_Footprint.size(), 3u);
    EXPECT_TRUE(mask.m_Dirty);
}

} // namespace

#include "platform/display.h"
#include "renderer/scene_renderer.h"
#include "testing/demo_effects.h"
#include "testing/demo_render.h"
#include "world/world.h"

namespace {

TEST_F(ObjManRenderSource, AnEffectPartKeepsTheMaskTheCollectionPassWroteForTheMeshPass) {
    // The base with the demo's torch as effect 7, burning on position box 1.
    for (const auto& [name, bytes] : BuildDemoEffects()) Put("Data\\effets\\" + name, bytes);
    const std::string base = Base().Build(false);
    m_Script = CEntityScriptWriter();
    m_Script.Section("Path").Text("Mesh", "models\\").Text("Anim", "anims\\");
    m_Script.Text("Auto", "auto\\").Text("Effet", "effets\\");
    m_Script.Raw(base.substr(base.find("[Config]")));
    m_Script.Section("VFX torche").Number("ID", 7).Text("Effet", "torche");
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    ASSERT_TRUE(objects.LoadFXAtBox(7, 1, 1, 0));
    ASSERT_TRUE(objects.StartFX(7));
    CObjManRenderSource source(objects);

    // The collection pass: the entities, then the effect parts.
    for (CRenderEntity* e = source.FirstEntity(-1, true, true, false); e;
         e = source.NextEntity(-1, true, true, false)) {
    }
    CRenderEntity* part = source.FirstFXInstance(-1);
    ASSERT_NE(part, nullptr);
    part->m_VisibleFaces = 0x10;
    while (source.NextFXInstance(-1)) {
    }
    // The mesh pass walks the entities again before the parts: the part's mask is still there.
    source.FirstEntity(-1, true, true, false);
    EXPECT_EQ(source.FirstFXInstance(-1), part);
    EXPECT_EQ(part->m_VisibleFaces, 0x10u);
}

TEST_F(ObjManRenderSource, TheWorldsRendererDrawsTheObjectManagerWithItsBlobPicture) {
    Put("Data\\Entite.cfg", m_Script.Build());
    Put("Data\\textures\\ombre.tga", BuildBlobShadowPicture());
    const bool software = SoftwareDisplayFlag;
    const CPixelFormat screen = ScreenPixelFormat;
    SoftwareDisplayFlag = true;
    ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
    CWorld world("Decor\\", "Modules\\", "Data\\", "Warps\\", "", "Events.txt", 1, false, false,
                 false);
    const bool opened = world.Open();
    SoftwareDisplayFlag = software;
    ScreenPixelFormat = screen;
    ASSERT_TRUE(opened);
    CSceneRenderer& renderer = *world.GetRenderer();
    ASSERT_NE(renderer.Objects, nullptr);
    EXPECT_EQ(renderer.Objects->GetTextureFolder(), "Data\\textures\\");
    // The blob picture read whole: black at the centre, the white key at the corner.
    CMemoryImage& blob = renderer.BlobTexture.m_Image;
    ASSERT_EQ(blob.m_Width, kBlobPictureSize);
    ASSERT_EQ(blob.m_Height, kBlobPictureSize);
    uint16_t centre, corner;
    std::memcpy(&centre, blob.PixelAddress(16, 16), 2);
    std::memcpy(&corner, blob.PixelAddress(0, 0), 2);
    EXPECT_EQ(centre, 0u);
    EXPECT_EQ(corner, 0xFFFFu);
}

} // namespace
