#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "engine3d/mesh.h"
#include "entities/model_material.h"
#include "entities/texture_manager.h"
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
