// The externals of the world's own domains (timers, exit triggers, camera, the scripted exits,
// the areas and the control of the player) over a real world.
#include "world_externals_fixture.h"

#include "testing/decor_script_writer.h"
#include "testing/module_builder.h"
#include "world/camera_fixed.h"
#include "world/module.h"

namespace {

namespace world_externals_test {

using namespace world_externals;

const CWorldTimer* Timer(WorldExternalsTest& t, int id) {
    return t.World().GetTimers().FindTimer(id);
}

// The timers of the scripts are the world's: the game's pause holds them as the world's own
// pause, and the game process's timer operations act on the same list.
TEST_F(WorldExternalsTest, Timers) {
    auto pause = [](WorldExternalsTest& t) { t.Game().Pause(); };
    auto resume = [](WorldExternalsTest& t) { t.Game().Resume(); };
    RunSequences({
        {"a timer runs on the world's clock from START",
         {{"#TIM.ADD", {1}},
          {"@TIM.ACTIVE", {1}, 0, 0},
          {"#TIM.START", {1}, 3.0},
          {"@TIM.VALUE", {1}, 1.25, 1250},
          {"@TIM.ACTIVE", {1}, 0, 1}},
         [](WorldExternalsTest& t) {
             const CWorldTimer* timer = Timer(t, 1);
             ASSERT_NE(timer, nullptr);
             EXPECT_EQ(timer->m_Active, 1);
             EXPECT_DOUBLE_EQ(timer->m_Start, 103.0 + 1.0 / 30.0);
             EXPECT_EQ(t.World().GetTimers().GetTimers().GetCount(), 1);
         }},
        {"the game's pause holds a running timer without the scripts' pause",
         {{"#TIM.ADD", {1}},
          {"#TIM.START", {1}},
          Act(pause, 1.0),
          {"@TIM.VALUE", {1}, 5.0, 1000},
          {"@TIM.PAUSE", {1}, 0, 0},
          {"@TIM.ACTIVE", {1}, 0, 1},
          Act(resume),
          {"@TIM.VALUE", {1}, 0.5, 1500}},
         [](WorldExternalsTest& t) { EXPECT_EQ(Timer(t, 1)->m_WorldPause, 0); }},
        {"paused by a script and by the game, a timer waits for the script's CONT",
         {{"#TIM.ADD", {1}},
          {"#TIM.START", {1}},
          {"#TIM.PAUSE", {1}, 1.0},
          Act(pause, 1.0),
          {"@TIM.PAUSE", {1}, 0, 1},
          Act(resume, 1.0),
          {"@TIM.VALUE", {1}, 1.0, 1000},
          {"#TIM.CONT", {1}},
          {"@TIM.VALUE", {1}, 0.5, 1500}}},
        {"CONT during the game's pause leaves the timer held until the game resumes",
         {{"#TIM.ADD", {1}},
          {"#TIM.START", {1}},
          {"#TIM.PAUSE", {1}, 1.0},
          Act(pause),
          {"#TIM.CONT", {1}, 1.0},
          {"@TIM.VALUE", {1}, 1.0, 1000},
          Act(resume),
          {"@TIM.VALUE", {1}, 0.25, 1250}}},
        {"the game process reads and deletes the scripts' timers",
         {{"#TIM.ADD", {4000000000u}},
          {"#TIM.START", {4000000000u}},
          Act(
              [](WorldExternalsTest& t) {
                  const int id = static_cast<int>(4000000000u);
                  EXPECT_TRUE(t.Game().IsTimerActive(id));
                  EXPECT_EQ(t.Game().GetTimerValue(id), 2000);
                  EXPECT_TRUE(t.Game().DeleteTimer(id));
                  EXPECT_FALSE(t.Game().DeleteTimer(id));
              },
              2.0),
          {"@TIM.ACTIVE", {4000000000u}, 0, 0},
          {"@TIM.VALUE", {4000000000u}, 0, 0},
          {"#TIM.ADD", {4000000000u}},
          {"@TIM.VALUE", {4000000000u}, 1.0, 0}}},
        {"a timer the game process added is the scripts' to stop",
         {Act([](WorldExternalsTest& t) {
              EXPECT_TRUE(t.Game().AddTimer(9));
              EXPECT_TRUE(t.Game().StartTimer(9));
          }),
          {"@TIM.ACTIVE", {9}, 0, 1},
          {"#TIM.STOP", {9}, 0.75},
          {"@TIM.VALUE", {9}, 1.0, 750},
          {"#TIM.DEL", {9}}},
         [](WorldExternalsTest& t) {
             EXPECT_EQ(Timer(t, 9), nullptr);
             EXPECT_FALSE(t.Game().StopTimer(9));
         }},
    });
}

// Each kind of exit, switched by its TRG pair: disabled, the player standing in its trigger
// stays; enabled again, the next frame takes it. The land return of ZI 20 is disabled from the
// landscape, before its area is loaded: entering the area applies it.
TEST_F(WorldExternalsTest, ExitTriggers) {
    struct Case {
        const char* name;
        const char* disable;
        const char* enable;
        unsigned trigger, area;
        CVector3 spot;
        int module;
        std::function<bool(DecArea&)> active;
        std::function<bool(WorldExternalsTest&)> taken;
        // Takes the player into the trigger's area after the disabling.
        std::function<void(WorldExternalsTest&)> enter = nullptr;
    };
    const Case cases[] = {
        {"exit to a ZI", "#TRG.DISABLESZ", "#TRG.ENABLESZ", 30, 10, kT01, 1,
         [](DecArea& a) { return a.FindZIExit(30, -1)->m_Active != 0; },
         [](WorldExternalsTest& t) { return t.Area() == 20 && OnEntryBox(t, 1); }},
        {"exit to a module", "#TRG.DISABLESM", "#TRG.ENABLESM", 31, 10, kT02, 1,
         [](DecArea& a) { return a.FindModuleExit(31, -1)->m_Active != 0; },
         // It keeps the player's position.
         [](WorldExternalsTest& t) { return t.Module() == 2 && !OnEntryBox(t, 3); }},
        {"exit of the second module", "#TRG.DISABLESM", "#TRG.ENABLESM", 32, 10, kT01, 2,
         [](DecArea& a) { return a.FindModuleExit(32, 2) && a.FindModuleExit(32, 2)->m_Active; },
         [](WorldExternalsTest& t) { return t.Module() == 1 && OnEntryBox(t, 1); }},
        {"teleport", "#TRG.DISABLEST", "#TRG.ENABLEST", 33, 10, kT03, 1,
         [](DecArea& a) { return a.FindTeleport(33, -1)->m_Active != 0; },
         [](WorldExternalsTest& t) { return t.Game().WasPlayerTeleported() && OnEntryBox(t, 2); }},
        {"return to the landscape", "#TRG.DISABLESL", "#TRG.ENABLESL", 40, 20, kT01, 1,
         [](DecArea& a) { return a.IsLandReturnActive(40); },
         [](WorldExternalsTest& t) { return t.Area() == 10 && OnEntryBox(t, 2); },
         [](WorldExternalsTest& t) {
             t.PlacePlayer(kT01, 1);
             ASSERT_EQ(t.Frame(), 1);
             ASSERT_EQ(t.Area(), 20);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame();
        ASSERT_FALSE(HasFatalFailure());
        Invoke({c.disable, {c.trigger, c.area}});
        if (c.enter) c.enter(*this);
        ASSERT_FALSE(HasFatalFailure());
        DecArea& area = *Decor().GetArea();
        EXPECT_FALSE(c.active(area));
        PlacePlayer(c.spot, c.module);
        Frame();
        EXPECT_FALSE(c.taken(*this));
        EXPECT_EQ(Area(), static_cast<int>(c.area));

        Invoke({c.enable, {c.trigger, c.area}});
        EXPECT_TRUE(c.active(area));
        Frame();
        EXPECT_TRUE(c.taken(*this));
    }
}

// The kinds are kept apart, and a trigger the area lacks changes nothing.
TEST_F(WorldExternalsTest, ExitTriggersOfAnotherKindOrArea) {
    RunSequences({
        {"another kind's command",
         {{"#TRG.DISABLESM", {30, 10}}, {"#TRG.DISABLEST", {30, 10}}, {"#TRG.DISABLESL", {30, 10}}},
         [](WorldExternalsTest& t) {
             EXPECT_TRUE(t.Decor().GetArea()->IsZIExitActive(30));
             t.PlacePlayer(kT01, 1);
             EXPECT_EQ(t.Frame(), 1);
             EXPECT_EQ(t.Area(), 20);
         }},
        {"a trigger of another area, disabled from here",
         {{"#TRG.DISABLESZ", {41, 20}}, {"#TRG.DISABLESZ", {99, 10}}},
         [](WorldExternalsTest& t) {
             EXPECT_TRUE(t.Decor().GetArea()->IsZIExitActive(30));
             t.PlacePlayer(kT01, 1);
             ASSERT_EQ(t.Frame(), 1);
             EXPECT_FALSE(t.Decor().GetArea()->IsZIExitActive(41));
             t.PlacePlayer(kT02, 1);
             EXPECT_EQ(t.Frame(), 0);
             EXPECT_EQ(t.Area(), 20);
         }},
    });
}

// The landscape's second module seen by two cameras, camera 1 over its west half and camera 2
// over its east half, with the entry box and the module exit the decor script names.
void WriteTwoCameraHill(const std::string& root) {
    CModuleBuilder b;
    b.AddGround({0, 0, 0}, 20, 10);
    b.AddPolytope("P001", {1, 0, 0.5f});
    b.AddPolytope("T01", kT01);
    b.AddCamera("C01", {-5, -8, 4});
    b.AddCamera("C02", {5, -8, 4});
    b.AddPolytope("Z01", {-5, 0, 0}, 5.0f);
    b.AddPolytope("Z02", {5, 0, 0}, 5.0f);
    b.WriteFile(root + "/Modules/colline.db");
}

const CVector3 kHillWest{-6, 2, 0.5f}, kHillEast{3, -2, 0.5f};

Tracker& TrackerOf(WorldExternalsTest& t) {
    return *t.World().GetTracker();
}
CCameraSet& HillCameras(WorldExternalsTest& t) {
    return *TrackerOf(t).GetSet(-1);
}
CQuat CameraTurn(WorldExternalsTest& t) {
    return TrackerOf(t).m_pCurrentCamera->m_Camera.m_Frame.GetOrientation(RootFrame());
}
bool SameTurn(const CQuat& a, const CQuat& b, float tolerance = 1e-5f) {
    return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance &&
           std::abs(a.z - b.z) < tolerance && std::abs(a.w - b.w) < tolerance;
}

// The player walked through module exit 31 into the west half of the hill.
void ToHill(WorldExternalsTest& t) {
    t.PlacePlayer(kT02, 1);
    ASSERT_EQ(t.Frame(), 2);
    t.Frame();
    ASSERT_EQ(t.Module(), 2);
}
void Walk(WorldExternalsTest& t, const CVector3& to) {
    t.PlacePlayer(to, 2);
    for (int i = 0; i < 3; ++i) t.Frame();
}

TEST_F(WorldExternalsTest, Camera) {
    WriteTwoCameraHill(m_Root + "/data");
    auto toEast = [](WorldExternalsTest& t) { Walk(t, kHillEast); };
    static CQuat turn;
    RunSequences({
        {"the camera of the player's trigger is current; LOCK keeps it when the player leaves",
         {Act(ToHill),
          {"@CAM.ACTIVE", {1}, 0, 1},
          {"@CAM.TRIGACTIVE", {1}, 0, 1},
          {"@CAM.ACTIVE", {2}, 0, 0},
          {"#CAM.LOCK"},
          {"@CAM.LOCKED", {}, 0, 1},
          {"@CAM.ACTIVE", {1}, 0, 1, toEast},
          {"#CAM.UNLOCK"},
          {"@CAM.LOCKED", {}, 0, 0},
          {"@CAM.ACTIVE", {2}, 0, 1, [](WorldExternalsTest& t) { t.Frame(); }},
          {"@CAM.TRIGACTIVE", {2}, 0, 1}}},
        {"FORCE refuses a disabled camera, which the player's walk does not reach either",
         {Act(ToHill),
          {"#CAM.DISABLE", {2}},
          {"#CAM.FORCE", {2, 1}},
          {"@CAM.ACTIVE", {1}, 0, 1},
          {"@CAM.LOCKED", {}, 0, 0},
          {"@CAM.ACTIVE", {1}, 0, 1, toEast},
          {"#CAM.ENABLE", {2}},
          {"@CAM.ACTIVE", {2}, 0, 1, [](WorldExternalsTest& t) { t.Frame(); }}},
         [](WorldExternalsTest& t) { EXPECT_EQ(HillCameras(t).FindCamera(2)->m_Active, 1); }},
        {"FORCE makes the camera current, locks it and asks for a re-aim",
         {Act(ToHill),
          {"#CAM.FORCE", {2, 1}},
          {"@CAM.ACTIVE", {2}, 0, 1},
          {"@CAM.LOCKED", {}, 0, 1},
          Act([](WorldExternalsTest& t) { EXPECT_EQ(TrackerOf(t).m_RecentrePending, 1); }),
          // Locked, it stays while the player stands in camera 1's trigger.
          {"@CAM.ACTIVE", {2}, 0, 1, [](WorldExternalsTest& t) { Walk(t, kHillWest); }}}},
        {"FIX holds the camera's turn; UNFIX lets it follow the player again",
         {Act(ToHill),
          {"#CAM.FIX"},
          {"@CAM.FIXED", {}, 0, 1},
          Act([](WorldExternalsTest& t) {
              turn = CameraTurn(t);
              Walk(t, {-2, -2, 0.5f});
              EXPECT_TRUE(SameTurn(CameraTurn(t), turn));
          }),
          {"#CAM.UNFIX"},
          {"@CAM.FIXED", {}, 0, 0},
          Act([](WorldExternalsTest& t) {
              Walk(t, {-2, -1, 0.5f});
              EXPECT_FALSE(SameTurn(CameraTurn(t), turn));
          })}},
        {"RETARGET at once turns even a fixed camera to the player; deferred, over the frames",
         {Act(ToHill),
          {"#CAM.FIX"},
          Act([](WorldExternalsTest& t) {
              Walk(t, {-8, -3, 0.5f});
              turn = CameraTurn(t);
          }),
          {"#CAM.RETARGET", {0}},
          Act([](WorldExternalsTest& t) {
              EXPECT_FALSE(SameTurn(CameraTurn(t), turn));
              EXPECT_EQ(TrackerOf(t).m_RecentrePending, 0);
              turn = CameraTurn(t);
              Walk(t, {-2, 3, 0.5f});
          }),
          {"#CAM.UNFIX"},
          {"#CAM.RETARGET", {1}},
          Act([](WorldExternalsTest& t) {
              EXPECT_EQ(TrackerOf(t).m_RecentrePending, 1);
              for (int i = 0; i < 600 && TrackerOf(t).m_RecentrePending; ++i) t.Frame();
              EXPECT_EQ(TrackerOf(t).m_RecentrePending, 0);
              // Aimed as at once: a retarget now turns it no further.
              turn = CameraTurn(t);
          }),
          {"#CAM.RETARGET", {0}}},
         [](WorldExternalsTest& t) { EXPECT_TRUE(SameTurn(CameraTurn(t), turn, 2e-3f)); }},
        {"DISABLETRIG switches the trigger off in the decor and in the tracker",
         {Act(ToHill),
          {"#CAM.DISABLETRIG", {2}},
          Act([](WorldExternalsTest& t) {
              const DecModule* hill = t.Decor().GetArea()->GetModule(2);
              EXPECT_EQ(static_cast<CWorldObject*>(hill->m_CameraTriggers.FindById(2))->m_Active,
                        0);
              EXPECT_EQ(HillCameras(t).FindTrigger(2)->m_Active, 0);
          }),
          {"@CAM.ACTIVE", {1}, 0, 1, toEast},
          {"#CAM.ENABLETRIG", {2}},
          {"#CAM.ENABLETRIG", {9}},
          {"@CAM.ACTIVE", {2}, 0, 1, [](WorldExternalsTest& t) { t.Frame(); }}},
         [](WorldExternalsTest& t) {
             const DecModule* hill = t.Decor().GetArea()->GetModule(2);
             EXPECT_EQ(static_cast<CWorldObject*>(hill->m_CameraTriggers.FindById(2))->m_Active, 1);
         }},
        {"TRACK gives the camera another target; an entity not loaded changes nothing",
         {Act([](WorldExternalsTest& t) { ASSERT_TRUE(t.Objects().LoadObjet(200, 5, 10)); }),
          {"#CAM.TRACK", {999}},
          Act([](WorldExternalsTest& t) { EXPECT_EQ(TrackerOf(t).m_pTarget->GetId(), kGuard); }),
          {"#CAM.TRACK", {200}}},
         [](WorldExternalsTest& t) { EXPECT_EQ(TrackerOf(t).m_pTarget->GetId(), 200); }},
    });
}

bool ExitPending(WorldExternalsTest& t) {
    return t.Services().IsExitPending();
}

// The scripted exits: the request waits for the next frame, which takes the player to the
// entry box of the destination; a ZI's return leads to the landscape its PARENT or a script
// names. Landscape 11 is the hill alone, with entry box 1.
std::string HillLandscape() {
    CDecorScriptWriter hill;
    hill.Section("LAND").Def(1).Item("ID", {11}).Item("NAME", {"Colline"});
    hill.Mod(1).Item("FILE", {"colline"}).Item("IN", {1, 1, 0}).End();
    return hill.Text().substr(hill.Text().find("SECTION"));
}

TEST_F(WorldExternalsTest, ScriptedExitsAndAreas) {
    PutDecorItems("", HillLandscape());
    auto taken = [](int area, int box) {
        return [area, box](WorldExternalsTest& t) {
            EXPECT_TRUE(ExitPending(t));
            EXPECT_EQ(t.Area(), area == 10 ? 20 : 10);
            EXPECT_EQ(t.Frame(), 1);
            EXPECT_FALSE(ExitPending(t));
            EXPECT_EQ(t.Area(), area);
            EXPECT_TRUE(OnEntryBox(t, box));
        };
    };
    auto parent = [](int landscape) {
        return [landscape](WorldExternalsTest& t) { EXPECT_EQ(t.Decor().m_ParentLand, landscape); };
    };
    RunSequences({
        {"GOZI, into a ZI without a PARENT: the return leads to the landscape left",
         {{"#INT.GOZI", {21, 1}},
          {"@DEC.AREA", {}, 0, 21, taken(21, 1)},
          {"@DEC.AREAZI", {}, 0, 1, parent(10)},
          Act(Back)},
         [](WorldExternalsTest& t) { EXPECT_TRUE(OnEntryBox(t, 1)); }},
        {"PUSHPARENT in a ZI names the landscape its return leads to",
         {{"#INT.GOZI", {21, 1}},
          {"#DEC.PUSHPARENT", {11}, 0, -1, taken(21, 1)},
          Act([](WorldExternalsTest& t) {
              EXPECT_EQ(t.Decor().m_ParentLand, 11);
              t.PlacePlayer(kT01, 1);
              ASSERT_EQ(t.Frame(), 1);
          }),
          {"@DEC.AREA", {}, 0, 11},
          {"@DEC.AREAZI", {}, 0, 0}},
         [](WorldExternalsTest& t) { EXPECT_TRUE(OnEntryBox(t, 1)); }},
        {"GOLAND from a ZI to a landscape's entry box",
         {Act(Away), {"#INT.GOLAND", {10, 2}}, {"@DEC.AREA", {}, 0, 10, taken(10, 2)}}},
        {"PUSHPARENT in a landscape changes nothing",
         {{"#DEC.PUSHPARENT", {11}}, {"@DEC.AREAZI", {}, 0, 0}},
         [](WorldExternalsTest& t) { EXPECT_NE(t.Decor().m_ParentLand, 11); }},
    });
}

// A destination chosen among the player's items of the third kind takes the player along the
// landscape's virtual trigger of that id (51, to landscape 11's entry box 1) on the engine's next
// run; only a landscape has them.
TEST_F(WorldExternalsTest, TravelByDestination) {
    std::string script = DemoDecorScript();
    const std::string land = "TOLAND 50 20 1 1\r\n";
    ASSERT_NE(script.find(land), std::string::npos);
    script.insert(script.find(land) + land.size(), "TOLAND 51 11 1 1\r\n");
    Put("Decor\\Q001.sdc", script + HillLandscape());
    auto choose = [](int item, int kind) {
        return Act([item, kind](WorldExternalsTest& t) {
            t.Engine().m_SelectedItem = item;
            t.Engine().m_SelectedKind = kind;
            t.Frame();
            t.Frame();
        });
    };
    auto stays = [](int area) {
        return [area](WorldExternalsTest& t) {
            EXPECT_FALSE(ExitPending(t));
            EXPECT_EQ(t.Area(), area);
        };
    };
    RunSequences({
        {"a destination of the landscape",
         {choose(51, 2)},
         [](WorldExternalsTest& t) {
             EXPECT_EQ(t.Area(), 11);
             EXPECT_TRUE(OnEntryBox(t, 1));
         }},
        {"a destination the landscape lacks", {choose(52, 2)}, stays(10)},
        {"an item of another kind", {choose(51, 1)}, stays(10)},
        {"in a ZI", {Act(Away), choose(51, 2)}, stays(20)},
    });
}

// A dialogue's test takes the player to ZI 112 and back, where the player stood when it began:
// the frame saved on leaving is restored after the return.
TEST_F(WorldExternalsTest, DialogueTestReturnsThePlayerWhereHeStood) {
    CDecorScriptWriter zone;
    zone.Section("ZINTER").Def(1).Item("ID", {112}).Item("NAME", {"Epreuve"});
    zone.Mod(1).Item("FILE", {"salle"}).Item("IN", {3, 1, 0}).End();
    PutDecorItems("", zone.Text().substr(zone.Text().find("SECTION")));
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    const CVector3 stood{-2, -1, 0.5f};
    PlacePlayer(stood, 1);
    Frame();
    const CVector3 saved = Objects().GetPlayer()->m_pPositionFrame->GetPosition(RootFrame());
    Engine().BeginTest(14, 88, 700);
    for (int i = 0; i < 3 && Area() != 112; ++i) Frame();
    ASSERT_EQ(Area(), 112);
    EXPECT_TRUE(OnEntryBox(*this, 3));

    Engine().EndTest(true);
    for (int i = 0; i < 3 && Area() != 10; ++i) Frame();
    ASSERT_EQ(Area(), 10);
    const CVector3 back = Objects().GetPlayer()->m_pPositionFrame->GetPosition(RootFrame());
    EXPECT_NEAR(back.x, saved.x, 1e-3f);
    EXPECT_NEAR(back.y, saved.y, 1e-3f);
    EXPECT_FALSE(OnEntryBox(*this, 1));
}

// The crate made a character of the hill (entry box 3, module 2) with a record of the engine.
void CrateOnTheHill(WorldExternalsTest& t) {
    ASSERT_TRUE(t.Engine().AddPerso(1, kCrate, 3, 10, kNone, kNone, true, true, true));
    ASSERT_EQ(t.Objects().FindEntity(kCrate)->m_Module, 2);
}

// CONTROL hands the player's part to another character: the world's player, the current module
// (its own) and the tracker's camera set follow.
TEST_F(WorldExternalsTest, Control) {
    RunSequences({
        {"another character",
         {Act(CrateOnTheHill), {"#INT.CONTROL", {kCrate}}},
         [](WorldExternalsTest& t) {
             EXPECT_EQ(t.World().GetPlayerID(), kCrate);
             EXPECT_EQ(t.Module(), 2);
             EXPECT_EQ(TrackerOf(t).GetSet(-1)->GetId(), 2);
         }},
        {"a character without a record, or the player already",
         {Act(CrateOnTheHill), {"#INT.CONTROL", {999}}, {"#INT.CONTROL", {kGuard}}},
         [](WorldExternalsTest& t) {
             EXPECT_EQ(t.World().GetPlayerID(), kGuard);
             EXPECT_EQ(t.Module(), 1);
         }},
    });
}

// Before the scripts load the first decor there is no area and no camera: the area answers its
// number for none, the camera externals do nothing, and the timers work all the same.
TEST_F(WorldExternalsTest, BeforeAnyArea) {
    OpenGame();
    ASSERT_FALSE(HasFatalFailure());
    RunCalls({
        {"@DEC.AREA", {}, 0, 88888888},
        {"@DEC.AREAZI", {}, 0, 0},
        {"#DEC.PUSHPARENT", {10}},
        {"#CAM.LOCK"},
        {"@CAM.LOCKED", {}, 0, 0},
        {"#CAM.FORCE", {1, 1}},
        {"@CAM.ACTIVE", {1}, 0, 0},
        {"#CAM.ENABLETRIG", {1}},
        {"@CAM.TRIGACTIVE", {1}, 0, 0},
        {"#TIM.ADD", {1}},
        {"#TIM.START", {1}},
        {"@TIM.VALUE", {1}, 1.5, 1500},
    });
    EXPECT_EQ(World().GetTracker(), nullptr);
    EXPECT_EQ(Decor().m_ParentLand, -1);
}

} // namespace world_externals_test
} // namespace
