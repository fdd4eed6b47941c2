#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "anim_fixture.h"
#include "entities/anim_cache.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/model.h"
#include "model_data_roots.h"
#include "testing/automaton_writer.h"
#include "testing/entity_world_fake.h"
#include "testing/model_builder.h"

namespace {

class EntitySetup : public ModelDataRoots {
protected:
    void SetUp() override {
        ModelDataRoots::SetUp();
        m_Events.Insert(new CNamedObject("default", 0, 0));
        Put("anims\\pause.db", TwoBoneAnimation(10));
        Put("auto\\perso.aut", WriteAutomaton({{"pause", "pause", {"break"}, {}}}));
        Put("auto\\sanspause.aut", WriteAutomaton({{"marche", "pause", {}, {}}}));
    }
    GModel& Model(const CModelFileBuilder& builder, int32_t flags = -1) {
        const std::vector<uint8_t> bytes = builder.Write();
        Put("models\\m.db", std::string(bytes.begin(), bytes.end()));
        m_pModel = std::make_unique<GModel>("m", 1, 100, &m_Resource, 0, 0, 1, 0, true, 0);
        EXPECT_TRUE(m_pModel->Build("models\\", nullptr));
        m_pModel->m_Flags = flags;
        return *m_pModel;
    }
    CEntite& Entity(int32_t scale = 100, int32_t radius = 0, int32_t shadow = 1) {
        m_pEntity = std::make_unique<CEntite>(&m_Decor, "garde", 5, m_pModel.get(), nullptr, 1, 1,
                                              scale, radius, 90, 30, -1, shadow);
        return *m_pEntity;
    }
    static CModelFileBuilder Character() {
        CModelFileBuilder b;
        b.AddMaterial("m");
        b.AddBone("bassin");
        b.AddBone("_REPERE", "bassin", {0.0f, -1.0f, 0.0f});
        b.AddBone("mainD", "bassin", {1.0f, 0.0f, 0.0f});
        b.AddBone("mainG", "bassin", {-1.0f, 0.0f, 0.0f});
        b.AddBone("torse", "bassin", {0.0f, 1.0f, 0.0f});
        b.AddBone("tete", "torse", {0.0f, 1.0f, 0.0f});
        b.AddPart("corps", "bassin", "m", 1.0f, {}, "bassin");
        return b;
    }

    CFakeDecor m_Decor;
    CObjectList m_Events;
    CAutomateRes m_Resource{"famille", 1, "anims\\", 1};
    std::unique_ptr<GModel> m_pModel;
    std::unique_ptr<CEntite> m_pEntity;
};

TEST_F(EntitySetup, AnOwnAutomatonStartsInPauseWithRandomTransitions) {
    Model(Character());
    CEntite& entity = Entity();
    EXPECT_EQ(entity.m_RndAni, 0);
    ASSERT_TRUE(entity.Setup(nullptr, "perso", "auto\\", &m_Events, nullptr));
    EXPECT_EQ(entity.m_Valid, 1);
    ASSERT_NE(entity.m_pOwnAutomaton, nullptr);
    EXPECT_EQ(entity.m_AnimCacheId, 3005);
    EXPECT_EQ(entity.m_pState, entity.m_pOwnAutomaton->FindState("pause"));
    EXPECT_EQ(entity.m_AnimName, "pause");
    EXPECT_EQ(entity.m_RndAni, 1);
    EXPECT_EQ(entity.m_AnimLoaded, 1);
    // The second skeleton is in use: its bones by name.
    ASSERT_EQ(entity.m_Skeleton2.GetBoneCount(), 6);
    EXPECT_EQ(entity.m_pPositionFrame, &entity.m_Skeleton2.m_Root);
    EXPECT_EQ(entity.m_pReferenceFrame, entity.FindBone("_REPERE"));
    EXPECT_EQ(entity.m_pAnchors[CEntite::kRightHand], entity.FindBone("mainD"));
    EXPECT_EQ(entity.m_pAnchors[CEntite::kLeftHand], entity.FindBone("mainG"));
    EXPECT_EQ(entity.m_pAnchors[CEntite::kTorso], entity.FindBone("torse"));
    EXPECT_EQ(entity.m_pAnchors[CEntite::kHead], entity.FindBone("tete"));
    EXPECT_EQ(entity.m_pAttachBoneFrame, &entity.m_BodyFrame);
    EXPECT_EQ(entity.m_BodyFrame.GetParent(), entity.FindBone("bassin"));
    EXPECT_EQ(entity.m_FootprintEnabled, 1);
    // No flags word: the model's frame marker asks for the sphere against the decor.
    EXPECT_EQ(entity.m_ColBox, 0);
    EXPECT_EQ(entity.m_ColDec, 1);
    EXPECT_EQ(entity.m_SoundBaseId, 10000);
}

// An automaton without "pause" would leave no state: the set-up is refused with a warning.
TEST_F(EntitySetup, AnAutomatonWithoutPauseOrThatDoesNotLoadIsRefused) {
    Model(Character());
    CEntite& entity = Entity();
    EXPECT_FALSE(entity.Setup(nullptr, "sanspause", "auto\\", &m_Events, nullptr));
    EXPECT_EQ(entity.m_Valid, 0);
    EXPECT_EQ(entity.m_pOwnAutomaton, nullptr);
    ASSERT_FALSE(Warnings().empty());
    EXPECT_NE(Warnings().back().find("sanspause"), std::string::npos);
    CEntite& missing = Entity();
    EXPECT_FALSE(missing.Setup(nullptr, "absent", "auto\\", &m_Events, nullptr));
    EXPECT_EQ(missing.m_Valid, 0);
    EXPECT_EQ(missing.m_pOwnAutomaton, nullptr);
}

TEST_F(EntitySetup, ASceneFileEntityPlaysItsPauseUnderIdPlus2000) {
    Model(Character());
    CEntite& entity = Entity();
    ASSERT_TRUE(entity.Setup(nullptr, nullptr, nullptr, nullptr, "pause"));
    EXPECT_EQ(entity.m_AnimCacheId, 2005);
    EXPECT_EQ(entity.m_SceneAnim, 1);
    EXPECT_EQ(entity.m_AnimName, "pause");
    EXPECT_EQ(entity.GetAutomaton(), nullptr);
    EXPECT_EQ(entity.m_AnimLoaded, 1);
    EXPECT_EQ(entity.m_SceneLastFrame, 9);
    CAnimCacheEntry* cached = m_Resource.FindAnimation("pause", 2005);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetKey(), 2005);
}

// Without a reference bone the reference frame is the root and there is no footprint; a scale
// of 0 is 100 percent.
TEST_F(EntitySetup, APlainObjectWithoutReferenceBone) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    b.AddPart("socle", "", "m", 2.0f);
    b.AddPart("lhDmain", "", "m", 1.0f, {1.0f, 0.0f, 0.0f});
    b.AddPart("lampe", "", "m", 1.0f, {0.0f, 2.0f, 0.0f});
    Model(b, 2);
    CEntite& entity = Entity(0, 1500);
    entity.m_Frame.SetPosition(RootFrame(), CVector3(3.0f, 0.0f, 4.0f));
    ASSERT_TRUE(entity.Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(entity.m_Scale, 100);
    EXPECT_FLOAT_EQ(entity.m_pPositionFrame->GetScale(RootFrame()), 1.0f);
    EXPECT_EQ(entity.m_pReferenceFrame, entity.m_pPositionFrame);
    EXPECT_EQ(entity.m_FootprintEnabled, 0);
    EXPECT_EQ(entity.m_AnimLoaded, 0);
    EXPECT_EQ(entity.m_Valid, 1);
    // The construction-time placement carries over.
    const CVector3 at = entity.m_pPositionFrame->GetPosition(RootFrame());
    EXPECT_NEAR(at.x, 3.0f, 1e-5f);
    EXPECT_NEAR(at.z, 4.0f, 1e-5f);
    // First-skeleton names: the hand anchor, the last other bone with a box carries.
    EXPECT_EQ(entity.m_pAnchors[CEntite::kRightHand], entity.FindBone("lhDmain"));
    EXPECT_EQ(entity.m_pAttachBoneFrame, entity.FindBone("socle"));
    // Flag bit 1: sphere against the decor, no box.
    EXPECT_EQ(entity.m_ColBox, 0);
    EXPECT_EQ(entity.m_ColDec, 1);
    EXPECT_FLOAT_EQ(entity.m_Radius, 1.5f);
    EXPECT_EQ(entity.m_MatInstances.size(), 3u);
    EXPECT_EQ(entity.m_MeshOffsets.size(), 6u);
    EXPECT_GT(entity.m_Width, 0.0f);
}

// A figure's width and height (its blob's size) are its own, whichever way the box it is made on
// turns it: a figure of two blocks side by side along its X axis is as wide facing any way as
// facing the world's axes, and keeps the box's turn.
TEST_F(EntitySetup, TheWidthIsTheFiguresOwnWhicheverWayItsBoxTurnsIt) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    b.AddPart("gauche", "", "m", 1.0f, {-1.0f, 0.0f, 0.0f});
    b.AddPart("droite", "", "m", 1.0f, {1.0f, 0.0f, 0.0f});
    Model(b, 2);
    float width = 0.0f, height = 0.0f;
    for (const float degrees : {0.0f, 90.0f, 53.0f, -90.0f, 180.0f}) {
        CEntite& entity = Entity();
        const CQuat turn =
            CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), degrees * 3.14159265f / 180.0f);
        entity.m_Frame.SetOrientation(RootFrame(), turn);
        ASSERT_TRUE(entity.Setup(nullptr, nullptr, nullptr, nullptr, nullptr)) << degrees;
        if (degrees == 0.0f) {
            width = entity.m_Width;
            height = entity.m_Height;
            // Wider than deep: a turned figure measured along the world's X would be narrower.
            EXPECT_GT(width, 1.5f * entity.GetWorldBox().half[2] * 2.0f);
        }
        EXPECT_NEAR(entity.m_Width, width, 1e-4f) << degrees;
        EXPECT_NEAR(entity.m_Height, height, 1e-4f) << degrees;
        const CQuat kept = entity.m_pPositionFrame->GetOrientation(RootFrame());
        EXPECT_NEAR(
            std::fabs(kept.x * turn.x + kept.y * turn.y + kept.z * turn.z + kept.w * turn.w), 1.0f,
            1e-5f)
            << degrees;
    }
}

TEST_F(EntitySetup, TheScaleAppliesToThePositionFrame) {
    Model(Character());
    CEntite& entity = Entity(50);
    ASSERT_TRUE(entity.Setup(nullptr, "perso", "auto\\", &m_Events, nullptr));
    EXPECT_FLOAT_EQ(entity.m_pPositionFrame->GetScale(RootFrame()), 0.5f);
    // A model without frame marker and without flags keeps the box and leaves the decor.
    CModelFileBuilder b;
    b.AddMaterial("m");
    b.AddBone("bassin");
    b.AddPart("corps", "bassin", "m", 1.0f, {}, "bassin");
    m_pEntity.reset();
    Model(b);
    CEntite& boxed = Entity();
    ASSERT_TRUE(boxed.Setup(nullptr, "perso", "auto\\", &m_Events, nullptr));
    EXPECT_EQ(boxed.m_ColBox, 1);
    EXPECT_EQ(boxed.m_ColDec, 0);
}

} // namespace
