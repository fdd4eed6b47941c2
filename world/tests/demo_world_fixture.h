#pragma once

// The demo installation's entities and quest decor on a fresh data root, read by a real world
// that a hand-moved clock steps at 30 frames a second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "entities/entity.h"
#include "foundation/anim_marker_callback.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "objman_fixture.h"
#include "platform/display.h"
#include "testing/demo_entities.h"
#include "testing/demo_game.h"
#include "testing/demo_quest.h"
#include "world/decor_manager.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world.h"
#include "world/world_game_link.h"

namespace demo_world {

inline std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

class CEveryPanorama : public CPanoramaSelector {
public:
    bool SelectPanorama(const char*, CCamera&) override { return true; }
};

class CCountingWatch : public CAnimMarkerCallback {
public:
    explicit CCountingWatch(int& calls)
        : CAnimMarkerCallback(1, "", 0, nullptr, 0, 0, 0), m_Calls(calls) {}
    void Call(int, const char*, int) override { ++m_Calls; }
    int& m_Calls;
};

inline CVector3 Where(CEntite& entity) {
    return entity.m_pPositionFrame->GetPosition(RootFrame());
}

inline CVector3 SpotOf(int box, std::span<const CDemoSpot> spots = kDemoIntroSpots) {
    for (const CDemoSpot& spot : spots)
        if (spot.box == box) return {spot.x, 0.0f, spot.z};
    ADD_FAILURE() << "no such box " << box;
    return {};
}

// The intro's village as a new game has it: the demo's entity base and quest 20's decor on a
// fresh data root, read by a real world that a hand-moved clock steps at 30 frames a second.
class DemoWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oathvale-intro-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        ASSERT_TRUE(WriteDemoEntities(m_Root));
        WriteDemoQuestDecor(m_Root);
        AddDemoIntroEntities(m_Root);
        GetDataRoots().Add((m_Root + "\\").c_str());
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
        SetDebugSink(+[](const char*) {});
        SetClockSource(&m_Clock);
        m_Format = ScreenPixelFormat;
        ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        DisplayWidth = 640;
        DisplayHeight = 480;
        m_pWorld = std::make_unique<CWorld>("Decor\\", "Modules\\", "Entities\\", "Warps\\", "",
                                            "Events.txt", 1, false, false, false);
        ASSERT_TRUE(m_pWorld->Open());
        m_pWorld->SetPanoramaSelector(&m_Panoramas);
    }
    void TearDown() override {
        m_pLink.reset();
        m_pWorld.reset();
        SetClockSource(nullptr);
        ScreenPixelFormat = m_Format;
        SetWarningBoxHook(nullptr);
        SetDebugSink(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
    }

    ObjMan& Objects() { return m_pWorld->GetObjectManager(); }

    // The intro's village through the game process's link to the world, as a new game has it:
    // quest 20's decor entered and the hero, the first character loaded and so the player, on
    // box 11 and tracked.
    void OpenVillageThroughLink() {
        m_pLink = CreateGameWorld(DemoWorldSetup());
        ASSERT_TRUE(m_pLink->Open());
        LinkedWorld().SetPanoramaSelector(&m_Panoramas);
        CWorldServices& services = m_pLink->GetServices();
        ASSERT_TRUE(services.LoadDecor(20, true));
        ASSERT_TRUE(services.LoadPerso(DemoEntities::kHero, 11, 0, -1));
        ASSERT_TRUE(services.TrackEntity(DemoEntities::kHero));
    }
    CWorld& LinkedWorld() { return static_cast<CGameWorld&>(*m_pLink).GetWorld(); }

    // Opens the quest's decor on the module of its entry box 1.
    void Open(int quest) {
        ASSERT_TRUE(m_pWorld->LoadDecor(quest, true));
        int module = -1;
        ASSERT_TRUE(m_pWorld->GetDecorManager().FindModuleOfEntryBox(1, module));
        m_pWorld->GetDecorManager().SetCurrentModule(module);
    }

    // Steps the world a frame at a time until `done` or `seconds` have gone; the states the
    // entity entered on the way, in order, without repeats.
    template <typename Done>
    std::vector<std::string> Run(CEntite& watched, double seconds, Done done) {
        std::vector<std::string> states;
        for (int frame = 0; frame < seconds * 30 && !done(); ++frame) {
            m_Clock.m_Now += 1.0 / 30.0;
            EXPECT_GE(m_pWorld->Step(), 0);
            const std::string state = watched.m_AnimName.c_str();
            if (states.empty() || states.back() != state) states.push_back(state);
        }
        return states;
    }

    std::string m_Root;
    ObjManClock m_Clock;
    CPixelFormat m_Format;
    CEveryPanorama m_Panoramas;
    std::unique_ptr<CWorld> m_pWorld;
    std::unique_ptr<CGameWorldLink> m_pLink;
};

} // namespace demo_world
