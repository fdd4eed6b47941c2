// The world and object externals through the game's binding over a real world: quest 1 of the
// world's demo decor opened by the scripts, the guard (character 100) the player on entry box 1
// of landscape 10 and tracked by the camera.
#include "game_test_util.h"
#include "objman_fixture.h"

#include <functional>

#include "entities/fx_autonome.h"
#include "entities/fx_effect.h"
#include "entities/fx_manager.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "platform/direct_sound.h"
#include "platform/display.h"
#include "testing/decor_script_writer.h"
#include "testing/demo_decor.h"
#include "testing/demo_effects.h"
#include "testing/demo_entities.h"
#include "testing/demo_game.h"
#include "testing/module_builder.h"
#include "testing/wave_writer.h"
#include "world/area.h"
#include "world/camera_fixed.h"
#include "world/decor_manager.h"
#include "world/door_control.h"
#include "world/module.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world.h"
#include "world/world_game_link.h"

namespace {

constexpr unsigned kNone = 0x08888888u;
constexpr int kGuard = 100;

class CAnyPanorama : public CPanoramaSelector {
public:
    bool SelectPanorama(const char*, CCamera&) override { return true; }
};

class WorldExternalsTest;

// One step of a sequence: a call of "@DOM.NAME" or "#DOM.NAME" with its argument values (a text
// argument takes `text`), after the clock has moved `before` seconds and `act` has run; the value
// it must answer (-1: not checked). A step without a call only moves the clock and acts.
struct Call {
    const char* call;
    std::vector<uint32_t> args = {};
    double before = 0.0;
    int64_t expect = -1;
    std::function<void(WorldExternalsTest&)> act = nullptr;
    const char* text = nullptr;
};

// A sequence of calls on a fresh game; `check` looks at the world after the last.
struct Sequence {
    const char* name;
    std::vector<Call> calls;
    std::function<void(WorldExternalsTest&)> check = nullptr;
};

// A step that only moves the clock and acts.
Call Act(std::function<void(WorldExternalsTest&)> act, double before = 0.0) {
    return {nullptr, {}, before, -1, std::move(act)};
}

class WorldExternalsTest : public ObjManFixture {
public:
    CGameWorld& Game() { return static_cast<CGameWorld&>(*m_pLink); }
    CWorld& World() { return Game().GetWorld(); }
    CWorldServices& Services() { return m_pLink->GetServices(); }
    ObjMan& Objects() { return World().GetObjectManager(); }
    CDecMan& Decor() { return World().GetDecorManager(); }
    CEntite& Guard() { return *Objects().FindEntity(kGuard); }
    CAEngine& Engine() { return *m_pEngine; }
    // One frame of the game: the engine's run, which steps the world; the world's step result.
    int Frame() {
        m_Clock.m_Now += 1.0 / 30.0;
        const int step = m_pEngine->Run();
        EXPECT_GE(step, 0);
        return step;
    }
    // Puts the player there in its module, as if it had walked there.
    void PlacePlayer(const CVector3& position, int module) {
        CEntite& player = *Objects().GetPlayer();
        player.SetModule(module);
        player.m_pPositionFrame->SetPosition(RootFrame(), position);
        player.GetFrame().SetPosition(RootFrame(), position);
    }
    int Area() {
        int area = -1;
        EXPECT_TRUE(Decor().GetAreaID(area));
        return area;
    }
    int Module() {
        int module = -1;
        EXPECT_TRUE(Decor().GetModuleID(module));
        return module;
    }

    // The entity base of the fixture with these lines added at its end and the demo's effects
    // in its effects folder.
    void PutEntityBase(const std::string& more) {
        std::string base = m_Script.Build(false) + more + "[End]\n";
        const size_t sound = base.find('\n', base.find("Sound "));
        base.insert(sound + 1, std::string("Effet \"") + DemoEntities::kEffectFolder + "\\\"\n");
        Put("Data\\Entite.cfg", base);
        for (const auto& [name, bytes] : BuildDemoEffects())
            Put(std::string("Data\\") + DemoEntities::kEffectFolder + "\\" + name, bytes);
    }
    // Quest 1's decor with these items added to the landscape's first module, and these
    // sections after its own.
    void PutDecorItems(const std::string& items, const std::string& sections = "") {
        std::string script = DemoDecorScript();
        const std::string file = "FILE \"plaine\"\r\n";
        script.insert(script.find(file) + file.size(), items);
        Put("Decor\\Q001.sdc", script + sections);
    }

    uint32_t Invoke(const Call& c) {
        const std::string call = c.call;
        const EExternalKind kind = call[0] == '@' ? kExpression : kCommand;
        const std::string domain = call.substr(1, 3);
        int number = -1;
        for (int d = 0; d < kDomainCount; ++d)
            if (domain == kDomainNames[d]) number = d;
        const CExternal* external = m_pInterp->GetRegistry().Find(number, kind, call.substr(5));
        EXPECT_NE(external, nullptr) << call;
        if (!external) return 0;
        std::vector<CExternalArg> args;
        for (uint32_t value : c.args) args.push_back({value, c.text});
        return external->Call(*m_pHost, 2, args);
    }

    void RunSequences(const std::vector<Sequence>& sequences) {
        for (const Sequence& s : sequences) {
            SCOPED_TRACE(s.name);
            StartGame();
            if (HasFatalFailure()) return;
            for (size_t i = 0; i < s.calls.size(); ++i) {
                const Call& c = s.calls[i];
                m_Clock.m_Now += c.before;
                if (c.act) c.act(*this);
                if (!c.call) continue;
                const uint32_t result = Invoke(c);
                if (c.expect >= 0) {
                    EXPECT_EQ(result, static_cast<uint32_t>(c.expect)) << c.call << " #" << i;
                }
            }
            if (s.check) s.check(*this);
            EndGame();
        }
    }

protected:
    void SetUp() override {
        ObjManFixture::SetUp();
        WriteDemoDecor(m_Root + "/data");
        Put("Data\\Entite.cfg", m_Script.Build());
        DisplayWidth = 640;
        DisplayHeight = 480;
        m_ScreenFormat = ScreenPixelFormat;
        ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
    }
    void TearDown() override {
        EndGame();
        ScreenPixelFormat = m_ScreenFormat;
        ObjManFixture::TearDown();
    }

    // The world opened, quest 1 loaded by the scripts (its start area 10 entered), the guard
    // loaded by the engine as the player and tracked, and one frame stepped so that its module's
    // camera is current.
    void StartGame() {
        EndGame();
        CGameWorldSetup setup = DemoWorldSetup();
        setup.m_Objects = "Data\\";
        m_pLink = CreateGameWorld(setup);
        ASSERT_TRUE(m_pLink->Open());
        World().SetPanoramaSelector(&m_Panoramas);
        CWorldServices& services = m_pLink->GetServices();
        auto server = std::make_unique<SrvEvt>(services, &m_Audio, "S\\");
        m_pEngine = std::make_unique<CAEngine>(services, &m_Audio, std::move(server), "D\\", "C\\",
                                               "V\\", "S\\", false, 80);
        m_pHost = std::make_unique<CFileGameHost>(*m_pEngine, services, &m_Audio);
        PutScriptHeaders(m_pHost->m_Files, 10);
        m_pHost->m_Files["S\\Q01C01_C.snr"] = "SCRIPT_CHAPTER\n";
        m_pInterp = std::make_unique<CInterp>(*m_pHost, "S\\", 0);
        ASSERT_EQ(m_pInterp->LoadScripts(kScriptNone, false), 0);
        ASSERT_TRUE(m_pEngine->AddPerso(1, kGuard, 1, 10, kNone, kNone, true, true, true));
        ASSERT_EQ(World().GetPlayerID(), kGuard);
        ASSERT_TRUE(m_pEngine->SetTrackedEntity(kGuard));
        Frame();
        ASSERT_TRUE(World().HasCamera());
    }
    void EndGame() {
        m_pInterp.reset();
        m_pHost.reset();
        m_pEngine.reset();
        m_pLink.reset();
    }

    CPixelFormat m_ScreenFormat;
    CAnyPanorama m_Panoramas;
    CFakeAudio m_Audio;
    std::unique_ptr<CGameWorldLink> m_pLink;
    std::unique_ptr<CAEngine> m_pEngine;
    std::unique_ptr<CFileGameHost> m_pHost;
    std::unique_ptr<CInterp> m_pInterp;
};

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

// Where the placeholders T01 to T03 of the demo decor's modules lie.
const CVector3 kT01{6, 2, 0.5f}, kT02{-6, 2, 0.5f}, kT03{6, -2, 0.5f};

// The entry box where the player stands.
bool OnEntryBox(WorldExternalsTest& t, int box) {
    const DecBox* entry = t.Decor().FindEntryBox(box, -1);
    if (!entry) return false;
    const CVector3 at = t.Objects().GetPlayer()->m_pPositionFrame->GetPosition(RootFrame());
    const CVector3 goal = const_cast<DecBox*>(entry)->GetFrame().GetPosition(RootFrame());
    return std::abs(at.x - goal.x) < 1e-3f && std::abs(at.y - goal.y) < 1e-3f;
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

constexpr uint32_t kPlayer = 4294967295u; // -1, as a script constant passes it
constexpr int kCrate = 200;

// The user lock and the lock of an entity are two counters of the world's entity, -1 the player;
// neither has a floor.
TEST_F(WorldExternalsTest, Locks) {
    RunSequences({
        {"user locks nest and go below zero",
         {{"#OBJ.USRLOCK", {kGuard}},
          {"#OBJ.USRLOCK", {kPlayer}},
          {"#OBJ.USRUNLOCK", {kGuard}},
          {"@OBJ.USRLOCKED", {kGuard}, 0, 1},
          {"@OBJ.LOCKED", {kGuard}, 0, 0},
          {"#OBJ.USRUNLOCK", {kPlayer}},
          {"@OBJ.USRLOCKED", {kPlayer}, 0, 0},
          {"#OBJ.USRUNLOCK", {kGuard}},
          {"@OBJ.USRLOCKED", {kGuard}, 0, 1}},
         [](WorldExternalsTest& t) {
             EXPECT_EQ(t.Guard().m_UserLockCount, -1);
             EXPECT_EQ(t.Guard().m_LockCount, 0);
         }},
        {"locks are the other counter",
         {{"#OBJ.LOCK", {kPlayer}},
          {"#OBJ.LOCK", {kGuard}},
          {"#OBJ.UNLOCK", {kGuard}},
          {"@OBJ.LOCKED", {kPlayer}, 0, 1},
          {"@OBJ.USRLOCKED", {kGuard}, 0, 0}},
         [](WorldExternalsTest& t) {
             EXPECT_EQ(t.Guard().m_LockCount, 1);
             EXPECT_EQ(t.Guard().m_UserLockCount, 0);
         }},
        {"an entity the world lacks",
         {{"#OBJ.USRLOCK", {999}}, {"@OBJ.USRLOCKED", {999}, 0, 0}, {"@OBJ.LOCKED", {999}, 0, 0}},
         [](WorldExternalsTest& t) { EXPECT_EQ(t.Guard().m_UserLockCount, 0); }},
    });
}

CVector3 BoxSpot(DecBox* box) {
    return box ? box->GetFrame().GetPosition(RootFrame()) : CVector3{};
}

// Each walk plans the entity's path over the area's waypoints to its goal, stopping at the
// distance in thousandths of the entity unit (10 here) and facing the goal when the flag is 1.
// A goal or a walker the world lacks plans nothing; the player's id -1 is nobody here.
TEST_F(WorldExternalsTest, Walks) {
    struct Case {
        const char* call;
        std::vector<uint32_t> args;
        // Where the walk must lead; none when nothing may be planned.
        std::function<CVector3(WorldExternalsTest&)> goal = nullptr;
        float stop = 0.0f;
        int face = 0;
    };
    auto entry2 = [](WorldExternalsTest& t) { return BoxSpot(t.Decor().FindEntryBox(2, -1)); };
    auto crate = [](WorldExternalsTest& t) {
        return t.Objects().FindEntity(kCrate)->GetFrame().GetPosition(RootFrame());
    };
    const Case cases[] = {
        {"#OBJ.GOTOIBOX", {kGuard, 2, 1}, entry2, 0.0f, 1},
        {"#OBJ.GOTOIBOXNEAR", {kGuard, 2, 250, 2}, entry2, 2.5f, 0},
        {"#OBJ.GOTOBOX",
         {kGuard, 5, 0},
         [](WorldExternalsTest& t) { return BoxSpot(t.Decor().FindPositionBox(5, -1)); }},
        {"#OBJ.GOTOOBJ", {kGuard, kCrate, 1}, crate, 0.0f, 1},
        {"#OBJ.GOTOOBJNEAR", {kGuard, kCrate, 100, 1}, crate, 1.0f, 1},
        {"#OBJ.GOTOIBOX", {kGuard, 77, 1}},
        {"#OBJ.GOTOBOX", {kGuard, 77, 1}},
        {"#OBJ.GOTOOBJ", {kGuard, 999, 1}},
        {"#OBJ.GOTOOBJ", {kPlayer, kCrate, 1}},
        {"#OBJ.GOTOIBOXNEAR", {kPlayer, 2, 0, 1}},
    };
    StartGame();
    ASSERT_TRUE(Objects().LoadObjet(kCrate, 5, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.args[1]));
        Objects().CancelMove(kGuard);
        CEntite& guard = Guard();
        Invoke({c.call, c.args});
        if (!c.goal) {
            EXPECT_EQ(guard.m_PathActive, 0);
            continue;
        }
        ASSERT_EQ(guard.m_PathActive, 1);
        const CVector3 goal = c.goal(*this), planned = guard.m_TargetFrame.GetPosition(RootFrame());
        EXPECT_NEAR(planned.x, goal.x, 1e-4f);
        EXPECT_NEAR(planned.y, goal.y, 1e-4f);
        EXPECT_FLOAT_EQ(guard.m_StopDistance, c.stop);
        EXPECT_EQ(guard.m_FaceTarget, c.face);
        // From where it stands over the module's two waypoints to the goal.
        std::vector<std::string> path;
        for (CNamedObject* node : guard.m_Path) path.push_back(node->GetName());
        EXPECT_EQ(path, (std::vector<std::string>{"> DEPART <", "pp_02", "pp_01", "> CIBLE <"}));
    }
}

// What the engine's events ask of the world about two entities: the same turn (within a
// distance when one is given) and a contact of their collision.
TEST_F(WorldExternalsTest, OrientationAndContact) {
    StartGame();
    CWorldServices& services = m_pLink->GetServices();
    ASSERT_TRUE(Objects().LoadObjet(kCrate, 5, 10));
    CEntite& crate = *Objects().FindEntity(kCrate);
    // The guard on entry box 1, the crate on box 5 four units away.
    EXPECT_TRUE(services.IsOrientedAs(kGuard, kCrate, 0.0f, 40.0f));
    EXPECT_TRUE(services.IsOrientedAs(kGuard, kCrate, 4.5f, 40.0f));
    EXPECT_FALSE(services.IsOrientedAs(kGuard, kCrate, 3.5f, 40.0f));
    crate.SetActive(false);
    EXPECT_TRUE(services.IsOrientedAs(kGuard, kCrate, 0.0f, 40.0f));
    EXPECT_FALSE(services.IsOrientedAs(kGuard, kCrate, 4.5f, 40.0f));
    crate.SetActive(true);
    crate.SetModule(2);
    EXPECT_FALSE(services.IsOrientedAs(kGuard, kCrate, 0.0f, 40.0f));
    crate.SetModule(1);
    EXPECT_FALSE(services.IsOrientedAs(kGuard, 999, 0.0f, 40.0f));

    // A contact is the guard's: its collision filed the crate.
    EXPECT_FALSE(services.IsInContact(kGuard, kCrate));
    Guard().m_Contacts.Insert(new CCollisionContact(kCrate, 300));
    EXPECT_TRUE(services.IsInContact(kGuard, kCrate));
    EXPECT_FALSE(services.IsInContact(kCrate, kGuard));
    EXPECT_FALSE(services.IsInContact(999, kCrate));
}

// The landscape's fixed decor object 1 is the crate's entity, named in another case.
constexpr const char* kFixedCrate = "OBJF 1 \"entitecaisse\" 5 1\r\n";

bool FixedCrateActive(WorldExternalsTest& t) {
    auto* entity =
        static_cast<CEntite*>(t.Objects().GetList(ObjMan::kFixedDecor).FindByName("EntiteCaisse"));
    EXPECT_NE(entity, nullptr);
    return entity && entity->m_Active;
}

// Into ZI 20 through exit 30, and back through its return 40.
void Away(WorldExternalsTest& t) {
    t.PlacePlayer(kT01, 1);
    ASSERT_EQ(t.Frame(), 1);
    ASSERT_EQ(t.Area(), 20);
}
void Back(WorldExternalsTest& t) {
    t.PlacePlayer(kT01, 1);
    ASSERT_EQ(t.Frame(), 1);
    ASSERT_EQ(t.Area(), 10);
}

// A fixed decor object is switched by its number through the object manager's entity of the
// record's name; a switch of another area's object waits for that area's entry.
TEST_F(WorldExternalsTest, FixedDecorObjects) {
    PutDecorItems(kFixedCrate);
    auto on = [](bool active) {
        return [active](WorldExternalsTest& t) {
            EXPECT_EQ(FixedCrateActive(t), active);
            EXPECT_EQ(t.Services().IsDecorActive(1), active);
        };
    };
    RunSequences({
        {"DISABLEDECF and ENABLEDECF in the current area",
         {Act(on(true)),
          {"#OBJ.DISABLEDECF", {1, 10}},
          Act(on(false)),
          {"#OBJ.ENABLEDECF", {1, 10}}},
         on(true)},
        {"switched from another area, it is switched on entering its own",
         {Act(Away), {"#OBJ.DISABLEDECF", {1, 10}}, Act(Back)},
         on(false)},
        {"another number or another area's object",
         {{"#OBJ.DISABLEDECF", {2, 10}}, {"#OBJ.DISABLEDECF", {1, 20}}},
         [](WorldExternalsTest& t) {
             EXPECT_TRUE(FixedCrateActive(t));
             EXPECT_FALSE(t.Services().IsDecorActive(2));
         }},
    });
}

constexpr uint32_t kTorch = DemoEntities::kTorchFx;

std::vector<CFXAutonome*> TorchParts(WorldExternalsTest& t) {
    CFXEffet* effect = t.Objects().m_pFXMan->FindEffectOfLink(static_cast<int>(kTorch));
    return effect ? effect->GetParts(static_cast<int>(kTorch)) : std::vector<CFXAutonome*>{};
}
// Every part of the torch in the world passes the test; false without parts.
template <typename Test> bool EveryPart(WorldExternalsTest& t, Test test) {
    const std::vector<CFXAutonome*> parts = TorchParts(t);
    if (parts.empty()) return false;
    for (CFXAutonome* part : parts)
        if (!test(*part)) return false;
    return true;
}
std::function<void(WorldExternalsTest&)> Parts(bool (*test)(CFXAutonome&)) {
    return [test](WorldExternalsTest& t) { EXPECT_TRUE(EveryPart(t, test)); };
}
void NotLoaded(WorldExternalsTest& t) {
    EXPECT_FALSE(t.Services().IsFXLoaded(kTorch));
    EXPECT_TRUE(TorchParts(t).empty());
}
int TorchArea(WorldExternalsTest& t) {
    unsigned area = 0;
    return t.Services().GetFXArea(kTorch, area) ? static_cast<int>(area) : -2;
}

// The demo's torch, an effect of free parts: at a box of an area through its effect link, or
// floating and bound to a character's frame.
TEST_F(WorldExternalsTest, Effects) {
    PutEntityBase("[VFXTorche]\nID " + std::to_string(kTorch) + "\nEffet \"torche\"\n");
    const auto paused = Parts([](CFXAutonome& p) { return p.m_Paused; });
    const auto running = Parts([](CFXAutonome& p) { return !p.m_Paused; });
    const auto free = Parts([](CFXAutonome& p) { return !p.m_Attached; });
    RunSequences({
        {"a link of the current area: loaded at its box, started, paused, resumed, unloaded",
         {{"#VFX.LOADBOX", {kTorch, 5, 10, 1}},
          Act([](WorldExternalsTest& t) {
              EXPECT_EQ(TorchArea(t), 10);
              const CVector3 box = BoxSpot(t.Decor().FindPositionBox(5, -1));
              EXPECT_TRUE(EveryPart(t, [&](CFXAutonome& p) {
                  const CVector3 at = p.m_pPositionFrame->GetPosition(RootFrame());
                  return std::abs(at.x - box.x) < 1e-3f && std::abs(at.y - box.y) < 1e-3f;
              }));
          }),
          {"#VFX.START", {kTorch}},
          Act(Parts([](CFXAutonome& p) { return p.m_WasStarted; })),
          {"#VFX.PAUSE", {kTorch}},
          {"@VFX.PAUSED", {kTorch}, 0, 1, paused},
          {"#VFX.RESUME", {kTorch}},
          {"@VFX.PAUSED", {kTorch}, 0, 0, running},
          {"#VFX.UNLOAD", {kTorch}}},
         NotLoaded},
        {"a link of another area waits for it, and leaves with it",
         {{"#VFX.LOADBOX", {kTorch, 2, 20, 1}},
          {"#VFX.START", {kTorch}, 0, -1, NotLoaded},
          {"#VFX.PAUSE", {kTorch}},
          {"@VFX.PAUSED", {kTorch}, 0, 1, NotLoaded},
          {"#VFX.RESUME", {kTorch}},
          Act([](WorldExternalsTest& t) {
              t.PlacePlayer(kT01, 1);
              ASSERT_EQ(t.Frame(), 1);
              EXPECT_EQ(TorchArea(t), 20);
              EXPECT_TRUE(EveryPart(t, [](CFXAutonome& p) { return p.m_WasStarted; }));
              t.PlacePlayer(kT01, 1);
              ASSERT_EQ(t.Frame(), 1);
          })},
         NotLoaded},
        {"a floating effect bound to the guard's head and freed again",
         {{"#VFX.LOADFLOAT", {kTorch}},
          {"#VFX.LINK", {kTorch, kGuard, 0}, 0, -1, free, "tete"},
          Act([](WorldExternalsTest& t) {
              EXPECT_TRUE(EveryPart(
                  t, [&](CFXAutonome& p) { return p.m_Attached && p.m_pParent == &t.Guard(); }));
          }),
          // Without a link the pause is the world's own; the scripts see no paused link.
          {"#VFX.PAUSE", {kTorch}},
          {"@VFX.PAUSED", {kTorch}, 0, 0, paused},
          {"#VFX.RESUME", {kTorch}, 0, -1},
          {"#VFX.UNLINK", {kTorch, kGuard}, 0, -1, running}},
         free},
        {"a started link leaves the world with its area and is started again on the return",
         {{"#VFX.LOADBOX", {kTorch, 5, 10, 1}},
          {"#VFX.START", {kTorch}},
          Act(Away),
          Act(NotLoaded),
          Act(Back)},
         [](WorldExternalsTest& t) {
             EXPECT_EQ(TorchArea(t), 10);
             EXPECT_TRUE(EveryPart(t, [](CFXAutonome& p) { return p.m_WasStarted; }));
         }},
        {"a chapter's effect link leaves the world with the chapter",
         {{"#VFX.LOADBOX", {kTorch, 5, 10, 1}},
          {"#VFX.START", {kTorch}},
          Act([](WorldExternalsTest& t) { t.Engine().CloseChapter(); })},
         NotLoaded},
        {"so does a chapter's floating effect",
         {{"#VFX.LOADFLOAT", {kTorch}},
          Act([](WorldExternalsTest& t) { t.Engine().CloseChapter(); })},
         NotLoaded},
        {"LINK of an effect that does not float, or to a character without a record",
         {{"#VFX.LOADBOX", {kTorch, 5, 10, 1}},
          {"#VFX.LINK", {kTorch, kGuard, 0}, 0, -1, nullptr, "tete"},
          {"#VFX.UNLINK", {kTorch, kGuard}, 0, -1, free},
          {"#VFX.UNLOAD", {kTorch}},
          {"#VFX.LOADFLOAT", {kTorch}},
          {"#VFX.LINK", {kTorch, 999, 0}, 0, -1, nullptr, "tete"}},
         free},
    });
}

// The landscape's first module with sound on: the ambient sound 8, disabled, and the sound 3 on
// box 5, enabled; both permanent.
class WorldSoundExternalsTest : public WorldExternalsTest {
protected:
    void SetUp() override {
        WorldExternalsTest::SetUp();
        SetVirtualSoundDevice(&m_Device);
        static int window = 0;
        ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f) && SelectSoundDriver(&window, 0, true));
        CWaveWriterFile wave;
        const std::vector<int16_t> samples(22050, 1000);
        wave.data = PcmBytes(samples.data(), samples.size());
        for (const char* name : {"vent", "fond"})
            Put(std::string("Modules\\Sound\\") + name + ".wav", BuildWave(wave));
        // The positional sound under both keywords: which one is read depends on whether the
        // sound device emulates 3D.
        PutDecorItems("ASND 8 70 100 0 0 \"fond\"\r\nBSND 3 5 90 100 0 1 \"vent\"\r\n"
                      "BSND_E 3 5 90 100 0 1 \"vent\"\r\n");
    }
    void TearDown() override {
        EndGame();
        ShutdownSound();
        SetVirtualSoundDevice(nullptr);
        WorldExternalsTest::TearDown();
    }

    CVirtualSoundDevice m_Device;
};

CSndVoice* DecorVoice(WorldExternalsTest& t, int id) {
    const DecModule* plain = t.Decor().GetArea()->GetModule(1);
    for (CSndBank* bank : {plain->m_p3DBank.get(), plain->m_p2DBank.get()})
        if (CNamedObject* voice = bank ? bank->m_Voices.FindById(id) : nullptr)
            return static_cast<CSndVoice*>(voice);
    ADD_FAILURE() << "no decor sound " << id;
    return nullptr;
}
std::function<void(WorldExternalsTest&)> Sounding(int id, bool on) {
    return [id, on](WorldExternalsTest& t) {
        t.Frame();
        EXPECT_EQ(t.Services().IsDecorSoundActive(static_cast<unsigned>(id)), on) << id;
        CSndVoice* voice = DecorVoice(t, id);
        EXPECT_TRUE(voice && voice->IsPlaying() == on) << id;
    };
}

// A decor sound is switched by its id in the current area's modules; a permanent one starts
// and stops with it; a switch of another area's sound waits for that area's entry.
TEST_F(WorldSoundExternalsTest, DecorSounds) {
    RunSequences({
        {"ENABLEDEC starts a permanent sound, DISABLEDEC stops it",
         {Act(Sounding(8, false)),
          Act(Sounding(3, true)),
          {"#SND.ENABLEDEC", {8, 10}, 0, -1},
          {"#SND.DISABLEDEC", {3, 10}, 0, -1, Sounding(8, true)}},
         Sounding(3, false)},
        {"switched from another area, it is switched on entering its own",
         {Act(Away), {"#SND.DISABLEDEC", {3, 10}}, {"#SND.ENABLEDEC", {8, 10}}, Act(Back)},
         [](WorldExternalsTest& t) {
             Sounding(3, false)(t);
             Sounding(8, true)(t);
         }},
        {"a sound the area lacks, or another area's",
         {{"#SND.ENABLEDEC", {99, 10}}, {"#SND.DISABLEDEC", {3, 20}}},
         Sounding(3, true)},
    });
}

bool ExitPending(WorldExternalsTest& t) {
    return t.Services().IsExitPending();
}

// The scripted exits: the request waits for the next frame, which takes the player to the
// entry box of the destination; a ZI's return leads to the landscape its PARENT or a script
// names. Landscape 11 is the hill alone, with entry box 1.
TEST_F(WorldExternalsTest, ScriptedExitsAndAreas) {
    CDecorScriptWriter hill;
    hill.Section("LAND").Def(1).Item("ID", {11}).Item("NAME", {"Colline"});
    hill.Mod(1).Item("FILE", {"colline"}).Item("IN", {1, 1, 0}).End();
    PutDecorItems("", hill.Text().substr(hill.Text().find("SECTION")));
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

// The crate in the guard's slot, or nowhere (-1), as the world holds it.
std::function<void(WorldExternalsTest&)> CrateIn(int slot) {
    return [slot](WorldExternalsTest& t) {
        CEntite* crate = t.Objects().FindEntity(kCrate);
        ASSERT_NE(crate, nullptr);
        for (int i = 0; i < CEntite::kSlotCount; ++i)
            EXPECT_EQ(t.Guard().m_pSlots[i] == crate, i == slot) << i;
        EXPECT_EQ(crate->m_pParent == &t.Guard(), slot >= 0);
        EXPECT_EQ(crate->m_Active != 0, slot >= 0);
        if (slot >= 0) EXPECT_EQ(crate->m_Area, 10);
    };
}

// What the guard holds: the object is loaded into the world when it is first held, hangs from
// the slot of the hand or the head, and is let go (and deactivated) when the slot is cleared.
TEST_F(WorldExternalsTest, HeldObjects) {
    RunSequences({
        {"the right hand",
         {{"#OBJ.ENMAIND", {kGuard, kCrate}},
          {"@OBJ.ENMAIND", {kGuard}, 0, 1, CrateIn(1)},
          {"@OBJ.ENMAING", {kGuard}, 0, 0},
          {"@OBJ.ENMAIN", {kCrate}, 0, 1},
          {"#OBJ.SUPMAIND", {kGuard}},
          {"@OBJ.ENMAIND", {kGuard}, 0, 0, CrateIn(-1)},
          {"@OBJ.ENMAIN", {kCrate}, 0, 0}}},
        {"the left hand and the head",
         {{"#OBJ.ENMAING", {kGuard, kCrate}},
          {"@OBJ.ENMAING", {kGuard}, 0, 1, CrateIn(0)},
          {"#OBJ.SUPMAING", {kGuard}},
          {"#OBJ.SURTETE", {kGuard, kCrate}, 0, -1, CrateIn(-1)},
          {"@OBJ.SURTETE", {kGuard}, 0, 1, CrateIn(3)},
          {"#OBJ.SUPTETE", {kGuard}},
          {"@OBJ.SURTETE", {kGuard}, 0, 0, CrateIn(-1)}}},
        {"a character without a record, or an object the world lacks",
         {{"#OBJ.ENMAIND", {999, kCrate}},
          {"#OBJ.ENMAIND", {kGuard, 777}},
          {"@OBJ.ENMAIND", {kGuard}, 0, 0},
          {"@OBJ.ENMAIN", {kCrate}, 0, 0},
          {"@OBJ.ENMAIND", {999}, 0, 0}},
         [](WorldExternalsTest& t) { EXPECT_EQ(t.Objects().FindEntity(kCrate), nullptr); }},
    });
}

// Door 1 of the landscape's first module, on box 5 with game trigger 34 before it, closed and
// unlocked at load.
std::function<void(WorldExternalsTest&)> Door(bool open, bool locked) {
    return [open, locked](WorldExternalsTest& t) {
        auto* door = static_cast<CDoorControl*>(t.Objects().GetDoorControls().FindById(1));
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->m_Open != 0, open);
        EXPECT_EQ(door->m_Locked != 0, locked);
        EXPECT_EQ(door->m_Pending, CDoorControl::kNone);
        EXPECT_EQ(t.Game().IsDoorOpen(1), open);
    };
}

// The doors' links push the scripts' wishes into the world's door controllers, at once in the
// current area and on entry in another; a locked door refuses to move, even on entry.
TEST_F(WorldExternalsTest, Doors) {
    PutDecorItems("DOOR 1 \"EntitePorte\" 5 34 0 0 1\r\n");
    RunSequences({
        {"OPEN, LOCK, a refused CLOSE, UNLOCK and CLOSE",
         {{"#DOO.OPEN", {1, 10, 1}},
          {"#DOO.LOCK", {1, 10}, 0, -1, Door(true, false)},
          {"@DOO.LOCKED", {1, 10}, 0, 1, Door(true, true)},
          {"#DOO.CLOSE", {1, 10, 1}},
          {"#DOO.UNLOCK", {1, 10}, 0, -1, Door(true, true)},
          {"@DOO.LOCKED", {1, 10}, 0, 0},
          {"#DOO.CLOSE", {1, 10, 1}}},
         Door(false, false)},
        {"a door without the animations opens at once even when not asked to",
         {{"#DOO.OPEN", {1, 10, 0}}},
         Door(true, false)},
        {"from another area, applied on entry",
         {Act(Away), {"#DOO.OPEN", {1, 10, 1}}, {"@DOO.LOCKED", {1, 10}, 0, 0}, Act(Back)},
         Door(true, false)},
        {"another area's door, and a door the area lacks",
         {{"#DOO.LOCK", {1, 20}}, {"#DOO.OPEN", {1, 20, 1}}, {"#DOO.OPEN", {2, 10, 1}}},
         Door(false, false)},
        {"locked and opened from another area: locked on entry, the opening refused",
         {Act(Away), {"#DOO.OPEN", {1, 10, 1}}, {"#DOO.LOCK", {1, 10}}, Act(Back)},
         Door(false, true)},
    });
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

} // namespace
