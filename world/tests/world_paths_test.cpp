#include <gtest/gtest.h>

#include <memory>

#include "entities/entity.h"
#include "world/decor_manager.h"
#include "world/trigger.h"
#include "world/world_game_link.h"
#include "world/world_services.h"
#include "world_fixture.h"

namespace {

// The adventure engine switches a character's collision with boxes through the world; the
// other two switches stay as they were.
TEST_F(WorldTest, TheEngineSwitchesACharactersBoxCollisionThroughTheWorld) {
    CWorld& world = StartWorld();
    CWorldServiceLink link(world);
    CWorldServices& services = link;
    CEntite& player = Player();
    const uint8_t decor = player.m_ColDec, entities = player.m_ColEnt;
    for (const bool on : {true, false, true}) {
        EXPECT_TRUE(services.SetCollideBoxes(100, on));
        EXPECT_EQ(player.m_ColBox, on ? 1 : 0);
        EXPECT_EQ(player.m_ColDec, decor);
        EXPECT_EQ(player.m_ColEnt, entities);
    }
    EXPECT_FALSE(services.SetCollideBoxes(555, true)) << "no such character";
}

// Whether a character stands in a game trigger is the area's answer: trigger 34 lies in module
// 1 of the landscape, on its fourth corner.
TEST_F(WorldTest, ACharacterIsInAGameTriggerOnlyInsideItInItsModule) {
    CWorld& world = StartWorld();
    CWorldServiceLink link(world);
    CWorldServices& services = link;
    struct Case {
        const char* what;
        CVector3 at;
        int module;
        unsigned trigger;
        bool inside;
    };
    const Case cases[] = {
        {"inside", {-6, -2, 0.5f}, 1, 34, true},
        {"elsewhere in the module", {1, 0, 0.5f}, 1, 34, false},
        {"the same spot in another module", {-6, -2, 0.5f}, 2, 34, false},
        {"no such trigger", {-6, -2, 0.5f}, 1, 99, false},
    };
    for (const Case& c : cases) {
        PlacePlayer(c.at, c.module);
        EXPECT_EQ(services.IsInTrigger(100, c.trigger), c.inside) << c.what;
        EXPECT_EQ(world.GetDecorManager().IsInGameTrigger(Player(), static_cast<int>(c.trigger)),
                  c.inside)
            << c.what;
    }
}

// A character placed on a box the area does not have lands on the area's first position box.
TEST_F(WorldTest, ACharacterOnAMissingBoxLandsOnTheAreasFirstPositionBox) {
    CWorld& world = StartWorld();
    CDecMan& decor = world.GetDecorManager();
    ASSERT_EQ(decor.FindPositionBox(99, -1), nullptr);
    ASSERT_EQ(decor.FindEntryBox(99, -1), nullptr);
    DecBox* box = decor.FirstPositionBox(-1);
    ASSERT_NE(box, nullptr);
    ObjMan& objects = world.GetObjectManager();
    ASSERT_TRUE(objects.LoadPerso(100, 99, 10, 501));
    CEntite& character = *objects.FindEntity(501);
    EXPECT_EQ(character.m_Module, box->m_Module);
    const CVector3 at = Where(character), expected = box->GetFrame().GetPosition(RootFrame());
    EXPECT_NEAR(at.x, expected.x, 1e-3f);
    EXPECT_NEAR(at.y, expected.y, 1e-3f);
}

// In an area whose polytopes all serve as entry boxes there is no position box: the character
// lands on the first entry box.
TEST_F(ObjManFixture, ACharacterOnAMissingBoxLandsOnTheFirstEntryBoxWithoutPositionBoxes) {
    ObjMan& objects = Objects();
    m_Decor.m_PositionBoxes.DeleteAll();
    ASSERT_TRUE(objects.LoadPerso(100, 99, 1, 502));
    CEntite& character = *objects.FindEntity(502);
    EXPECT_EQ(character.m_Module, 1); // entry box 5
    EXPECT_NEAR(Where(character).z, 4.0f, 1e-3f);
    EXPECT_TRUE(Warnings().empty());
}

// The mount sequence brings the horse into the area and module the player has just entered.
TEST_F(WorldTest, TheHorseIsBroughtToThePlayersAreaAndModule) {
    std::unique_ptr<CGameWorldLink> link = MakeGameWorld();
    CWorldServices& services = link->GetServices();
    ASSERT_TRUE(services.LoadDecor(1, true));
    ASSERT_TRUE(services.LoadPerso(100, 3, 10, -1));  // the player, on module 2's entry box
    ASSERT_TRUE(services.LoadPerso(100, 1, 20, 110)); // the horse, left in the hall
    unsigned area = 0, module = 0;
    ASSERT_TRUE(services.GetEntityArea(-1, area));
    ASSERT_TRUE(services.GetEntityModule(-1, module));
    ASSERT_EQ(std::make_pair(area, module), std::make_pair(10u, 2u));

    EXPECT_TRUE(link->SetEntityArea(110, area, module));
    unsigned horseArea = 0, horseModule = 0;
    ASSERT_TRUE(services.GetEntityArea(110, horseArea));
    ASSERT_TRUE(services.GetEntityModule(110, horseModule));
    EXPECT_EQ(std::make_pair(horseArea, horseModule), std::make_pair(10u, 2u));
    EXPECT_FALSE(link->SetEntityArea(555, area, module)) << "no such character";
}

} // namespace
