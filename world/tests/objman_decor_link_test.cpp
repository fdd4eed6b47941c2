/*
 * Runs the object manager against the real decor manager rather than the fake decor. Set-up writes
 * the demo decor, loads its script and makes module 1 current, then builds an ObjMan that reaches
 * the decor through CObjManDecorLink. The test sends a player through a requested exit, then
 * unloads it while it is registered for collision.
 */
#include "objman_fixture.h"
#include "testing/demo_decor.h"
#include "world/area.h"
#include "world/collision_scene.h"
#include "world/decor_manager.h"
#include "world/module.h"
#include "world/objman_decor_link.h"

namespace {

// The object manager on the real decor manager, over the demo decor.
class ObjManOnDecor : public ObjManFixture {
protected:
    void SetUp() override {
        ObjManFixture::SetUp();
        WriteDemoDecor(m_Root + "/data");
        SetDebugSink(+[](const char*) {});
        ASSERT_TRUE(m_DecMan.LoadScript(1, true));
        m_DecMan.SetCurrentModule(1);
        Put("Data\\Entite.cfg", m_Script.Build());
        m_pLinked = std::make_unique<ObjMan>("Data\\", &m_Link, "Events.txt");
        ASSERT_TRUE(m_pLinked->LoadEntityBase());
    }
    void TearDown() override {
        // Goes before the base TearDown, which unsets the clock and deletes the data folder.
        m_pLinked.reset();
        SetDebugSink(nullptr);
        ObjManFixture::TearDown();
    }
    CDecMan m_DecMan{"Decor\\", "Modules\\"};
    CObjManDecorLink m_Link{m_DecMan};
    std::unique_ptr<ObjMan> m_pLinked;
};

TEST_F(ObjManOnDecor, ThePlayerTakesAnExitAndDiesWithoutLeavingItsShape) {
    ObjMan& objects = *m_pLinked;
    ASSERT_TRUE(objects.LoadPerso(100, 5, 10, -1));
    CEntite* player = objects.GetPlayer();
    EXPECT_EQ(player->m_Module, 1);
    EXPECT_EQ(objects.Update(player), 0);

    // The request waits for the next Update, which makes the exit and returns 1; the one after
    // returns 0 again.
    objects.RequestExitToZI(20, 1, false);
    EXPECT_EQ(objects.Update(player), 1);
    int area = 0;
    ASSERT_TRUE(m_DecMan.GetAreaID(area));
    EXPECT_EQ(area, 20);
    EXPECT_EQ(player->m_Area, 20);
    EXPECT_EQ(m_Link.GetAreaKind(), 3);
    // The ZI's PARENT is the landscape to go back to.
    EXPECT_EQ(m_DecMan.m_ParentLand, 10);
    EXPECT_EQ(objects.Update(player), 0);

    CCollisionScene* scene = m_DecMan.GetCollisionMesh(-1);
    ASSERT_NE(scene, nullptr);
    // Set before registering, so that a cylinder is in the scene for the unload to withdraw.
    player->m_ColEnt = 1;
    player->RegisterCollision();
    ASSERT_FALSE(scene->GetEntityCylinders().empty());
    EXPECT_TRUE(objects.UnloadEntity(ObjMan::kCharacters, 100));
    EXPECT_TRUE(scene->GetEntityCylinders().empty());
}

} // namespace
