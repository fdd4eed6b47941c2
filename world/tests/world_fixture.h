/*
 * Prepares a complete world over demo data on disk and hands it to tests at three stages: opened
 * only, started with a tracked player, or wrapped in the link that the game process uses. SetUp
 * writes the data and sets the global display and key state, the Make and Start functions build on
 * it, and TearDown undoes it in reverse. Player and PlacePlayer work on the world held in
 * m_pWorld, so they need StartWorld or a player loaded by hand.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "objman_fixture.h"
#include "platform/display.h"
#include "platform/key_tables.h"
#include "testing/demo_decor.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world.h"
#include "world/world_game_link.h"

// The demo decor and the object fixture's entity base on one data root; the guard (object 100)
// is the player, placed on entry box 1 of the landscape's module 1.
class WorldTest : public ObjManFixture {
protected:
    // The base set-up runs first, because the data root and the entity script used below come from
    // it.
    void SetUp() override {
        ObjManFixture::SetUp();
        WriteDemoDecor(m_Root + "/data");
        std::filesystem::create_directories(m_Root + "/data/Profiles/USER01");
        Put("Data\\Entite.cfg", m_Script.Build());
        KeyTablesInit();
        DisplayWidth = 640;
        DisplayHeight = 480;
        // The screen format is a global, so the old one is kept here for TearDown to put back.
        m_ScreenFormat = ScreenPixelFormat;
        ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
    }
    void TearDown() override {
        // The world goes first, while the data and globals it was built on are still in place.
        m_pWorld.reset();
        ScreenPixelFormat = m_ScreenFormat;
        KeyTablesInit();
        ObjManFixture::TearDown();
    }

    CWorld& MakeWorld() {
        // A new world is constructed before the assignment destroys an old one. Tests that must
        // not have two at once reset m_pWorld beforehand.
        m_pWorld = std::make_unique<CWorld>("Decor\\", "Modules\\", "Data\\", "Warps\\", "",
                                            "Events.txt", 1, false, false, false);
        EXPECT_TRUE(m_pWorld->Open());
        m_pWorld->SetPanoramaSelector(&m_Panoramas);
        return *m_pWorld;
    }
    // The world entered at the start area with the player on entry box 1.
    CWorld& StartWorld() {
        // The order matters: the decor supplies the box that the player is placed on, and the
        // player must be loaded before its id can be tracked.
        CWorld& world = MakeWorld();
        EXPECT_TRUE(world.LoadDecor(1, true));
        EXPECT_TRUE(world.GetObjectManager().LoadPerso(100, 1, 10, -1));
        world.GetDecorManager().SetCurrentModule(1);
        EXPECT_TRUE(world.TrackEntity(world.GetPlayerID()));
        return world;
    }
    // The world as the game process has it, opened over the fixture's data.
    std::unique_ptr<CGameWorldLink> MakeGameWorld() {
        CGameWorldSetup setup;
        setup.m_DecorScripts = "Decor\\";
        setup.m_DecorModules = "Modules\\";
        setup.m_Objects = "Data\\";
        setup.m_Panoramas = "Warps\\";
        setup.m_AutomatonFile = "Events.txt";
        std::unique_ptr<CGameWorldLink> link = CreateGameWorld(setup);
        EXPECT_TRUE(link->Open());
        static_cast<CGameWorld&>(*link).GetWorld().SetPanoramaSelector(&m_Panoramas);
        return link;
    }
    CEntite& Player() { return *m_pWorld->GetObjectManager().GetPlayer(); }
    // Clears the whole key state before setting the given keys, so an empty list releases
    // everything.
    static void Press(const std::vector<uint32_t>& keys) {
        for (uint8_t& state : KeyState) state = 0;
        for (uint32_t key : keys) KeyState[KeyIndexToCode[key]] = 1;
    }
    void PlacePlayer(const CVector3& position, int module) {
        Player().SetModule(module);
        // The position frame and the entity's own frame are set alike, so that both agree on where
        // the player stands.
        Player().m_pPositionFrame->SetPosition(RootFrame(), position);
        Player().GetFrame().SetPosition(RootFrame(), position);
    }

    // Declared before the world that points to it, so it is destroyed after it.
    CAnyPanorama m_Panoramas;
    CPixelFormat m_ScreenFormat;
    std::unique_ptr<CWorld> m_pWorld;
};
