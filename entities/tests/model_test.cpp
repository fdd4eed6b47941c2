/*
 * Checks how a model is built from its file: how nodes are split between the animated and the
 * parts skeleton, how meshes are bound, and how radius, materials and textures come out. Later
 * tests fade parts and load animations and automata. A test composes a model file in memory,
 * writes it under the temporary data root and then builds a model by that name, so writing has to
 * come before building. The results are read straight from the model's fields, and the base
 * fixture collects the warnings shown on the way.
 */
#include "entities/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim_fixture.h"
#include "engine3d/mesh.h"
#include "entities/anim_cache.h"
#include "entities/automaton.h"
#include "entities/texture_manager.h"
#include "model_data_roots.h"
#include "platform/directx.h"
#include "platform/display.h"
#include "testing/automaton_writer.h"
#include "testing/model_builder.h"
#include "testing/tga_writer.h"

namespace {

class Models : public ModelDataRoots {
protected:
    // A file already written under the same name is replaced, which the tests that loop over cases
    // rely on.
    void PutModel(const char* name, const CModelFileBuilder& builder) {
        const std::vector<uint8_t> bytes = builder.Write();
        Put(std::string("models\\") + name + ".db", std::string(bytes.begin(), bytes.end()));
    }
    // Builds a model of that name from "models\", textures from "textures\".
    static std::unique_ptr<GModel> Build(const char* name, int32_t size = 100, int32_t radius = 0,
                                         bool* built = nullptr) {
        // The model is returned even when Build fails, so a test can look at what a failed build
        // leaves behind. The outcome goes through the optional pointer. A radius of 0 leaves the
        // radius to be taken from the meshes.
        auto model = std::make_unique<GModel>(name, 4, size, nullptr, radius, 0, 1, 0, true, 0);
        const bool result = model->Build("models\\", "textures\\");
        if (built) *built = result;
        return model;
    }
};

// Compares axis by axis with a tolerance, since positions pass through float transforms.
bool Near(const CVector3& a, const CVector3& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f &&
           std::fabs(a.z - b.z) < 1e-4f;
}

TEST_F(Models, AModelWithoutSkeletonNodesHasItsPartsUnderThePartsRoot) {
    CModelFileBuilder b;
    b.AddMaterial("red", "", 0xFFFF0000);
    b.AddPart("body", "", "red", 2.0f, {1.0f, 0.0f, 0.0f});
    b.AddPart("head", "body", "red", 1.0f, {0.0f, 3.0f, 0.0f});
    // A node without a mesh still becomes a bone, so there are three bones here but two parts.
    b.AddNode("empty", "", {0.0f, 0.0f, 5.0f});
    PutModel("crate", b);
    bool built = false;
    auto model = Build("crate", 0, 0, &built);
    ASSERT_TRUE(built);
    EXPECT_EQ(model->m_Loaded, 1);
    // The size of 0 is also stored as 100 percent, not kept as 0.
    EXPECT_EQ(model->m_SizePercent, 100);
    EXPECT_EQ(model->m_AnimatedSkeleton.GetBoneCount(), 0);
    ASSERT_EQ(model->m_PartsSkeleton.GetBoneCount(), 3);
    EXPECT_EQ(model->m_PartsSkeleton.GetBone(0).m_Name, "body");
    EXPECT_EQ(model->m_PartsSkeleton.GetBone(1).m_Name, "head");
    EXPECT_EQ(model->m_PartsSkeleton.GetBone(2).m_Name, "empty");
    EXPECT_EQ(model->m_PartsSkeleton.GetBone(1).m_Frame.GetParent(),
              &model->m_PartsSkeleton.GetBone(0).m_Frame);
    EXPECT_EQ(model->m_PartsSkeleton.GetBone(2).m_Frame.GetParent(),
              &model->m_PartsSkeleton.m_Root);
    // Size 0 builds at scale 1; the first bone sits at the origin.
    EXPECT_FLOAT_EQ(model->m_PartsSkeleton.m_Root.GetScale(RootFrame()), 1.0f);
    // The body was placed at x = 1 in the file, but as the first bone it is moved to the origin.
    // The head keeps its offset from the body and ends at (0, 3, 0); with the body left in place
    // it would be at (1, 3, 0).
    EXPECT_TRUE(Near(model->m_PartsSkeleton.GetBone(0).m_Frame.GetPosition(RootFrame()), {}));
    EXPECT_TRUE(Near(model->m_PartsSkeleton.GetBone(1).m_Frame.GetPosition(RootFrame()),
                     {0.0f, 3.0f, 0.0f}));
    // Two parts carry meshes; the radius is the largest part's.
    EXPECT_EQ(model->m_PartCount, 2u);
    // Part numbers count the bones that carry a mesh, so "empty" has no entry here.
    EXPECT_EQ(model->m_PartBones[1]->m_Name, "head");
    EXPECT_FLOAT_EQ(model->m_Radius, model->m_Meshes.at("bodyMesh")->m_Bounds.radius);
    // The body is a box with edge 2, so its corners lie further than 1 from its centre.
    EXPECT_GT(model->m_Radius, 1.0f);
}

TEST_F(Models, APartUnderASkeletonNodeIsBoundToTheAnimatedSkeleton) {
    CModelFileBuilder b;
    b.AddMaterial("skin");
    b.AddBone("root");
    b.AddBone("spine", "root", {0.0f, 1.0f, 0.0f});
    // The first "spine" is the parent node and the last one the bone that the vertices are bound
    // to.
    b.AddPart("chest", "spine", "skin", 1.0f, {}, "spine");
    b.AddBone("arm", "spine", {1.0f, 0.0f, 0.0f});
    PutModel("hero", b);
    auto model = Build("hero", 50, 1500);
    ASSERT_EQ(model->m_AnimatedSkeleton.GetBoneCount(), 3);
    // The chest was added before the arm but belongs to the other skeleton, so it takes no number
    // here and the arm is bone 2.
    EXPECT_EQ(model->m_AnimatedSkeleton.GetBone(2).m_Name, "arm");
    EXPECT_EQ(model->m_AnimatedSkeleton.GetBone(2).m_Frame.GetParent(),
              &model->m_AnimatedSkeleton.GetBone(1).m_Frame);
    ASSERT_EQ(model->m_PartsSkeleton.GetBoneCount(), 1);
    // The part's parent bone is in the other skeleton: it hangs under the parts root.
    EXPECT_EQ(model->m_PartsSkeleton.GetBone(0).m_Frame.GetParent(),
              &model->m_PartsSkeleton.m_Root);
    const CMesh& mesh = *model->m_Meshes.at("chestMesh");
    // There is one count for each animated bone. The eight corners of the box hang on bone 1, the
    // spine.
    EXPECT_EQ(mesh.m_BoneVertexCounts.size(), 3u);
    EXPECT_EQ(mesh.m_BoneVertexCounts[1], 8u);
    // Size 50 becomes a scale of 0.5 on the animated root, while the parts root stays at 1.
    EXPECT_FLOAT_EQ(model->m_AnimatedSkeleton.m_Root.GetScale(RootFrame()), 0.5f);
    EXPECT_FLOAT_EQ(model->m_PartsSkeleton.m_Root.GetScale(RootFrame()), 1.0f);
    // The radius is given in thousandths, so 1500 becomes 1.5. A given radius also wins over the
    // one measured from the mesh, which is below 1 for a box with edge 1.
    EXPECT_FLOAT_EQ(model->m_Radius, 1.5f);
    EXPECT_EQ(model->m_PartCount, 1u);
}

// A mesh placed at two nodes is bound once: its vertices keep the first binding.
TEST_F(Models, AMeshPlacedTwiceIsBoundOnce) {
    CModelFileBuilder b;
    b.AddMaterial("skin");
    b.AddBone("root", "", {0.0f, 2.0f, 0.0f});
    b.AddPart("left", "root", "skin", 1.0f, {}, "root");
    // This node adds no mesh of its own; it points to the one made for "left".
    b.AddNode("right", "root").meshName = "leftMesh";
    PutModel("twins", b);
    auto model = Build("twins");
    ASSERT_EQ(model->m_PartCount, 2u);
    const CMesh& mesh = *model->m_Meshes.at("leftMesh");
    float lowest = 1e9f;
    for (uint32_t i = 0; i < mesh.m_VertexCount; ++i)
        lowest = std::min(lowest, mesh.m_Vertices[i].y);
    // The lowest corner of the box is at -0.5, and binding to a root at height 2 takes it to -2.5.
    // A second binding would shift it by the bone's offset again.
    EXPECT_NEAR(lowest, -2.5f, 1e-4f);
}

TEST_F(Models, TheBoneScanFindsTheMarkerAndStopsAtThePivot) {
    // The marker is found in any letter case and with text after it, but the pivot only in lower
    // case. The pivot ends the scan: in the first case partC comes after it and gives no radius,
    // and in the second the mesh has been met but _REPERE has not, so the marker stays 0. In the
    // last case _PIVOT does not match, so the scan goes on and reaches the mesh.
    struct Case {
        const char* name;
        std::vector<const char*> bones;
        uint8_t marker, pivot;
        bool radiusFromMesh;
    } cases[] = {
        {"marker, pivot, mesh", {"_Repere", "_pivotA", "partC"}, 1, 1, false},
        {"mesh, then pivot", {"partC", "_pivot", "_REPERE"}, 0, 1, true},
        {"marker only", {"_repere01", "partC"}, 1, 0, true},
        {"case matters", {"_PIVOT", "partC"}, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelFileBuilder b;
        b.AddMaterial("m");
        // A chain, each bone under the one before, so that the walk keeps the listed order.
        const char* parent = "";
        for (const char* bone : c.bones) {
            // Only partC carries a mesh; the other names become plain nodes.
            if (std::string(bone) == "partC")
                b.AddPart(bone, parent, "m", 4.0f);
            else
                b.AddNode(bone, parent);
            parent = bone;
        }
        PutModel("scan", b);
        auto model = Build("scan");
        EXPECT_EQ(model->m_HasFrameMarker, c.marker);
        EXPECT_EQ(model->m_HasPivot, c.pivot);
        // No radius was given to Build, so a value above zero shows that the scan reached the
        // mesh.
        EXPECT_EQ(model->m_Radius > 0.0f, c.radiusFromMesh);
    }
}

TEST_F(Models, MaterialsTakeTheirColoursFlagsAndTextures) {
    CModelFileBuilder b;
    // The reference lets the test set the words that AddMaterial takes no argument for, before the
    // file is written.
    CDbMaterial& glass = b.AddMaterial("glass", "window.tga", 0x80FF8000, 0.5f, 0x70000005);
    glass.colourD = 0xFF0000FF;
    glass.specularPower = 0x40000000;
    glass.factor = 0.25f;
    b.AddMaterial("frame", "window.tga");
    b.AddMaterial("plain");
    b.AddMaterial("lost", "missing.tga");
    b.AddPart("pane", "", "glass");
    // The pane is the last mesh added, so back() is its mesh. Its 12 faces are split into two
    // groups of six, and faces 6 to 11 are moved to the second name to agree with those counts.
    // That name has no material in the file.
    b.db.meshes.back().second.materialNames.push_back(CString("nowhere"));
    b.db.meshes.back().second.groupFaceCounts = {6, 6};
    for (size_t f = 6; f < 12; ++f) b.db.meshes.back().second.faceMaterials[f] = 1;
    PutModel("window", b);
    Put("textures\\window.tga", SolidTgaTexture(8, 4, 0x00FF00));
    bool built = false;
    auto model = Build("window", 100, 0, &built);
    ASSERT_TRUE(built);

    // One texture per file name, shared by the materials; a missing one is the white stand-in.
    ASSERT_EQ(model->m_Textures.size(), 2u);
    const CModelTexture& window = *model->m_Textures.at("window.tga");
    EXPECT_EQ(window.m_pSurfaces->image.m_Width, 8u);
    EXPECT_EQ(model->m_Textures.at("missing.tga")->m_pSurfaces->image.m_Width, 32u);
    const CModelMaterial& material = *model->m_Materials.at("glass");
    EXPECT_EQ(material.m_pTexture, &window);
    EXPECT_EQ(model->m_Materials.at("frame")->m_pTexture, &window);
    EXPECT_EQ(model->m_Materials.at("plain")->m_pTexture, nullptr);

    EXPECT_EQ(material.m_Name, "glass");
    // The file holds 0x70000005; the upper bits are dropped and the 5 stays.
    EXPECT_EQ(material.m_Flags, 0x00000005u);
    // The level runs up to 127 for an opaque material. A transparency of 0.5 leaves 63.5, which is
    // cut to 63.
    EXPECT_EQ(material.m_Level, 63);
    // The specular word is carried over bit for bit.
    EXPECT_EQ(material.m_Word5, 0x40000000u);
    EXPECT_FLOAT_EQ(material.m_Factor, 0.25f);
    // Colours A and B are white once built; D and C come from their words.
    EXPECT_EQ(material.m_ColourA, (CModelColour{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(material.m_ColourB, (CModelColour{1.0f, 1.0f, 1.0f, 1.0f}));
    // Colour words hold alpha, red, green and blue from the highest byte down. 0xFF0000FF is
    // therefore opaque blue, and 0x80FF8000 below gives red 1 with green and alpha at 128/255.
    EXPECT_EQ(material.m_ColourD, (CModelColour{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(material.m_ColourC.r, 1.0f);
    EXPECT_FLOAT_EQ(material.m_ColourC.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(material.m_ColourC.a, 128.0f / 255.0f);

    // A mesh's material name without material gives a null entry, skipped by the part copies.
    const CMesh& mesh = *model->m_Meshes.at("paneMesh");
    ASSERT_EQ(mesh.m_Materials.size(), 2u);
    EXPECT_EQ(mesh.m_Materials[0], model->m_Materials.at("glass").get());
    // The empty slot keeps its place in the list, so the numbers stored for the faces still fit.
    // Code that walks this list has to expect null.
    EXPECT_EQ(mesh.m_Materials[1], nullptr);
    EXPECT_EQ(model->m_PartMaterials[0]->GetCount(), 1);
}

TEST_F(Models, FadingAPartAndRestoringIt) {
    CModelFileBuilder b;
    b.AddMaterial("a", "", 0xFF102030, 0.0f, 0x4);
    b.AddMaterial("b", "", 0xFF405060, 0.0f, 0x8);
    b.AddPart("one", "", "a");
    b.AddPart("two", "", "b");
    PutModel("fade", b);
    auto model = Build("fade");
    ASSERT_EQ(model->m_PartCount, 2u);
    EXPECT_EQ(model->m_MaterialsUnfaded, 1);
    uint32_t flags = 0;
    CModelColour colour;
    // The start value lies outside the valid range, so the 0 read below must have been written by
    // the call.
    float transparency = -1.0f;
    ASSERT_TRUE(model->GetPartFlags(1, flags));
    EXPECT_EQ(flags, 0x8u);
    ASSERT_TRUE(model->GetPartColor(1, colour));
    EXPECT_EQ(colour, CModelColour::FromWord(0xFF405060));
    ASSERT_TRUE(model->GetPartTransparency(1, transparency));
    EXPECT_FLOAT_EQ(transparency, 0.0f);
    // Part numbers start at 0, so with two parts 2 is already past the end and the call reports
    // false.
    EXPECT_FALSE(model->GetPartFlags(2, flags));

    const CModelColour grey{0.5f, 0.5f, 0.5f, 1.0f};
    // The fade replaces the flags and the colour of the part's material and sets its transparency.
    model->SetMeshFade(1, 0x2000000, grey, 0.25f);
    const CModelMaterial& faded = *model->m_Materials.at("b");
    // 127 times 0.75 is 95.25, cut to 95, and the alpha becomes 0.75 to match.
    EXPECT_EQ(faded.m_Level, 95);
    EXPECT_FLOAT_EQ(faded.m_ColourB.a, 0.75f);
    // The new flags take the place of the old ones; the 0x8 is not kept alongside them.
    EXPECT_EQ(faded.m_Flags, 0x2000000u);
    EXPECT_EQ(faded.m_ColourD, grey);
    EXPECT_EQ(model->m_MaterialsUnfaded, 0);
    // The other part uses another material and is not touched.
    EXPECT_EQ(model->m_Materials.at("a")->m_Level, 127);

    model->RestoreMeshFade(1);
    // Restoring brings back what the build had set, including the flags and colour that the fade
    // had overwritten, so a caller need not remember them.
    EXPECT_EQ(faded.m_Level, 127);
    EXPECT_FLOAT_EQ(faded.m_ColourB.a, 1.0f);
    EXPECT_EQ(faded.m_Flags, 0x8u);
    EXPECT_EQ(faded.m_ColourD, CModelColour::FromWord(0xFF405060));
    EXPECT_EQ(model->m_MaterialsUnfaded, 1);

    // A part past the last changes nothing.
    model->SetMeshFade(7, 0, grey, 1.0f);
    model->RestoreMeshFade(7);
    EXPECT_EQ(model->m_MaterialsUnfaded, 1);
}

// A colour-mapped picture of one colour.
std::string MappedTexture(uint16_t width, uint16_t height) {
    CTgaWriterPicture picture;
    // Type 1 is the colour-mapped form of the format: each pixel is an 8-bit index, here 0, into a
    // table with a single 24-bit entry.
    picture.imageType = 1;
    picture.pixelDepth = 8;
    picture.width = width;
    picture.height = height;
    // The cast comes before the product because two 16-bit values would be multiplied as int,
    // which 65535 x 65535 overflows.
    picture.pixels.assign(size_t(width) * height, 0);
    picture.colorMapEntrySize = 24;
    picture.colorMap = {0x808080};
    return BuildTga(picture);
}

// On a Direct3D display a mip-mapped material gives the level count and height of its texture's
// memory image, as the memory path makes it on either texture path (a colour-mapped 64 x 32
// picture: 4 levels; a true-colour one: 1); the later material in key order wins. A software
// display chooses no detail level.
TEST_F(Models, MipMappedMaterialsRecordTheirTextureOnADirect3DDisplay) {
    // In the software row the 1 and 256 are the values a model has before it is built, not the
    // height of big.tga.
    struct Case {
        const char* what;
        bool direct3D;
        uint8_t textureMemory;
        bool mapped;
        uint8_t hasMips;
        int32_t levels, height;
    } cases[] = {
        {"Direct3D, surface path", true, 0, true, 1, 4, 32},
        {"Direct3D, memory path", true, 1, true, 1, 4, 32},
        {"Direct3D, true colour", true, 0, false, 1, 1, 32},
        {"software display", false, 0, true, 0, 1, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CModelFileBuilder b;
        // Both a and b are mip-mapped, and b comes later in key order, so the height recorded is
        // 32 and not 256. Material c lacks the flag, so its 16-pixel texture does not count.
        b.AddMaterial("a", "big.tga", 0xFFFFFFFF, 0.0f, kMaterialMipMapped);
        b.AddMaterial("b", "small.tga", 0xFFFFFFFF, 0.0f, kMaterialMipMapped);
        b.AddMaterial("c", "plain.tga");
        b.AddPart("p", "", "a");
        PutModel("mips", b);
        Put("textures\\big.tga",
            c.mapped ? MappedTexture(256, 256) : SolidTgaTexture(256, 256, 0x808080));
        Put("textures\\small.tga",
            c.mapped ? MappedTexture(64, 32) : SolidTgaTexture(64, 32, 0x808080));
        Put("textures\\plain.tga", SolidTgaTexture(16, 16, 0x808080));
        if (c.direct3D) {
            // Building for Direct3D needs a driver and the software flag switched off. Both are
            // process-wide, so they are set for this case alone and put back after the build.
            CDirectDraw::Driver(*CDirectDraw::DriverBegin());
            SoftwareDisplayFlag = false;
        }
        // The model is made directly, not through the helper, because the helper always passes 0
        // for the texture memory argument.
        GModel model("mips", 4, 100, nullptr, 0, 0, 1, 0, true, c.textureMemory);
        // The result is stored and asserted after the display has been put back. A failing ASSERT
        // leaves the test at once and would otherwise keep the Direct3D setting for the tests that
        // follow.
        const bool built = model.Build("models\\", "textures\\");
        if (c.direct3D) {
            SoftwareDisplayFlag = true;
            ReleaseDirectX();
        }
        ASSERT_TRUE(built);
        EXPECT_EQ(model.m_HasMipMappedTexture, c.hasMips);
        EXPECT_EQ(model.m_MipLevelCount, c.levels);
        EXPECT_EQ(model.m_TextureHeight, c.height);
    }
}

TEST_F(Models, AModelWithoutItsFileStaysEmpty) {
    // Starts as true so that the false below has to come from the build.
    bool built = true;
    auto model = Build("nobody", 100, 2000, &built);
    EXPECT_FALSE(built);
    EXPECT_EQ(model->m_Loaded, 0);
    EXPECT_EQ(model->m_PartCount, 0u);
    // Without a file the radius stays as it was given. The conversion to thousandths seen with the
    // hero model belongs to a successful build.
    EXPECT_FLOAT_EQ(model->m_Radius, 2000.0f);
}

TEST_F(Models, SpritePartsAndTheVirtualAnswers) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    // The part is an ordinary box; its name is what makes the model report a sprite part.
    b.AddPart("x_spr_flame", "", "m");
    PutModel("torch", b);
    auto model = Build("torch");
    EXPECT_EQ(model->m_HasSpritePart, 1);
    EXPECT_TRUE(model->IsGModel());
    EXPECT_FALSE(model->HasNoOwnAnimation());
    EXPECT_EQ(model->GetAnimKey(), -1);
    model->m_TurnRate = 2.0f;
    EXPECT_FLOAT_EQ(model->GetRotation(), 2.0f);

    // This model is constructed but never built, so the values below are what the constructor
    // leaves.
    GObjModel object("torch", 9, 100, nullptr, 0, 0, 1, 0, true, 0);
    EXPECT_FALSE(object.IsGModel());
    EXPECT_TRUE(object.HasNoOwnAnimation());
    // The key is the model's id plus 100, so 9 gives 109.
    EXPECT_EQ(object.GetAnimKey(), 109);
    // The two angles are in radians: a quarter turn, and 30 degrees for the one below.
    EXPECT_FLOAT_EQ(object.GetRotation(), 1.5707964f);
    EXPECT_FLOAT_EQ(object.GetRotationC(), 0.5235988f);
    EXPECT_EQ(object.m_Flags, -1);
    EXPECT_EQ(object.m_MipLevelCount, 1);
    EXPECT_EQ(object.m_TextureHeight, 256);
    EXPECT_EQ(object.m_MaterialsUnfaded, 0);
    EXPECT_EQ(object.m_FrameFlag, 1);
}

// Object models play the cached "pause" animation of their own file under id + 100; a second
// model of the file shares the entry.
TEST_F(Models, ObjectModelsTakeTheirPauseAnimationFromTheCache) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    b.AddBone("bassin");
    b.AddPart("p", "bassin", "m", 1.0f, {}, "bassin");
    // The animation goes into the model's own file, which is where a null animation name makes the
    // loader look.
    b.AddAnimation("bassin", 10);
    PutModel("lamp", b);
    // The resource is declared before the models that are given its address, so it is destroyed
    // after them.
    CAutomateRes resource("lamp", 0, "models\\", 0);
    GObjModel first("lamp", 3, 100, &resource, 0, 0, 1, 0, true, 0);
    ASSERT_TRUE(first.LoadWithDefaultAnimation("models\\", nullptr, nullptr));
    ASSERT_NE(first.m_pDefaultAnimation, nullptr);
    EXPECT_FALSE(first.HasNoOwnAnimation());
    EXPECT_EQ(first.m_pDefaultAnimation->GetKey(), 103);
    GObjModel second("lamp", 4, 100, &resource, 0, 0, 1, 0, true, 0);
    ASSERT_TRUE(second.LoadWithDefaultAnimation("models\\", nullptr, "lamp"));
    // By its own id the second model would ask for key 104, yet it gets the entry with key 103:
    // the match is made by file, and the use count rises to 2.
    EXPECT_EQ(second.m_pDefaultAnimation, first.m_pDefaultAnimation);
    EXPECT_EQ(first.m_pDefaultAnimation->m_UseCount, 2);

    // No animation file: the model loads without an animation of its own.
    GObjModel still("lamp", 5, 100, &resource, 0, 0, 1, 0, true, 0);
    // A missing animation is no failure as long as the model file itself loads. The ghost model
    // below has no file, and there the call returns false.
    EXPECT_TRUE(still.LoadWithDefaultAnimation("models\\", nullptr, "nothing"));
    EXPECT_TRUE(still.HasNoOwnAnimation());
    GObjModel none("ghost", 6, 100, &resource, 0, 0, 1, 0, true, 0);
    EXPECT_FALSE(none.LoadWithDefaultAnimation("models\\", nullptr, nullptr));
}

TEST_F(Models, AModelsOwnAutomatonComesBeforeItsFamilys) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    b.AddBone("bassin");
    b.AddBone("tete", "bassin");
    PutModel("hero", b);
    // The automaton's pause state plays this animation, so both files must be in place before the
    // load.
    Put("anims\\pause.db", TwoBoneAnimation(10));
    Put("auto\\perso.aut", WriteAutomaton({{"pause", "pause", {"break"}, {}}}));
    CObjectList events;
    events.Insert(new CNamedObject("default", 0, 0));
    CAutomateRes resource("hero", 1, "anims\\", 1);

    GModel model("hero", 5, 100, &resource, 0, 0, 1, 0, true, 0);
    ASSERT_TRUE(model.LoadWithAutomate("models\\", nullptr, "auto\\", "perso", &events));
    ASSERT_NE(model.m_pAutomate, nullptr);
    EXPECT_EQ(model.GetAutomate(), model.m_pAutomate);
    // The model's id 5 appears as 1005 in the cache.
    EXPECT_EQ(model.m_pAutomate->m_CacheId, 1005);
    EXPECT_EQ(model.m_pAutomate->m_SkeletonFlag, 1);
    EXPECT_NE(model.m_pAutomate->FindState("pause"), nullptr);

    // An automaton that does not load is not kept: the family's answers.
    GModel broken("hero", 6, 100, &resource, 0, 0, 1, 0, true, 0);
    // The model file is there, but a named automaton that cannot be loaded still makes the whole
    // call return false.
    EXPECT_FALSE(broken.LoadWithAutomate("models\\", nullptr, "auto\\", "absent", &events));
    EXPECT_EQ(broken.m_pAutomate, nullptr);
    EXPECT_EQ(broken.GetAutomate(), nullptr);
    ASSERT_TRUE(resource.Load("perso", "auto\\", &events, 1));
    // The family's automaton is looked up when asked for: the same model answered null a moment
    // ago and finds it now that the resource has loaded one.
    EXPECT_EQ(broken.GetAutomate(), resource.m_pAutomaton);
    EXPECT_FALSE(Warnings().empty());

    GModel plain("hero", 7, 100, &resource, 0, 0, 1, 0, true, 0);
    // A null automaton name asks for none, so the load succeeds without one, unlike the name
    // "absent" above.
    EXPECT_TRUE(plain.LoadWithAutomate("models\\", nullptr, "auto\\", nullptr, &events));
    EXPECT_EQ(plain.m_pAutomate, nullptr);
}

} // namespace
