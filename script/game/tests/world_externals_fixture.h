#pragma once

// The world and object externals through the game's binding over a real world: quest 1 of the
// world's demo decor opened by the scripts, the guard (character 100) the player on entry box 1
// of landscape 10 and tracked by the camera.
#include "game_test_util.h"
#include "objman_fixture.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "testing/demo_decor.h"
#include "testing/demo_effects.h"
#include "testing/demo_entities.h"
#include "testing/demo_game.h"
#include "world/area.h"
#include "world/decor_manager.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world.h"
#include "world/world_game_link.h"

namespace world_externals {

inline constexpr int kGuard = 100;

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
inline Call Act(std::function<void(WorldExternalsTest&)> act, double before = 0.0) {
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

    // The calls in order, each after its clock move and its act, checked against its value.
    void RunCalls(const std::vector<Call>& calls) {
        for (size_t i = 0; i < calls.size(); ++i) {
            const Call& c = calls[i];
            m_Clock.m_Now += c.before;
            if (c.act) c.act(*this);
            if (!c.call) continue;
            const uint32_t result = Invoke(c);
            if (c.expect >= 0) {
                EXPECT_EQ(result, static_cast<uint32_t>(c.expect)) << c.call << " #" << i;
            }
        }
    }
    void RunSequences(const std::vector<Sequence>& sequences) {
        for (const Sequence& s : sequences) {
            SCOPED_TRACE(s.name);
            StartGame();
            if (HasFatalFailure()) return;
            RunCalls(s.calls);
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

    // The world opened with the engine, the game's host and an interpreter over it; no decor
    // loaded yet.
    void OpenGame() {
        EndGame();
        CGameWorldSetup setup = DemoWorldSetup();
        setup.m_Objects = "Data\\";
        m_pLink = CreateGameWorld(setup);
        ASSERT_TRUE(m_pLink->Open());
        World().SetPanoramaSelector(&m_Panoramas);
        CWorldServices& services = m_pLink->GetServices();
        auto server = std::make_unique<SrvEvt>(services, m_pEngineAudio, "S\\");
        m_pEngine = std::make_unique<CAEngine>(services, m_pEngineAudio, std::move(server), "D\\",
                                               "C\\", "V\\", "S\\", false, 80);
        m_pHost = std::make_unique<CFileGameHost>(*m_pEngine, services, m_pEngineAudio);
        PutScriptHeaders(m_pHost->m_Files, 10);
        m_pHost->m_Files["S\\Q01C01_C.snr"] = "SCRIPT_CHAPTER\n";
        m_pInterp = std::make_unique<CInterp>(*m_pHost, "S\\", 0);
    }
    // Then quest 1 loaded by the scripts (its start area 10 entered), the guard loaded by the
    // engine as the player and tracked, and one frame stepped so that its module's camera is
    // current.
    void StartGame() {
        OpenGame();
        ASSERT_FALSE(HasFatalFailure());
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
    // The engine's sound: the fake unless a test gives it the sound library's.
    CAudioServices* m_pEngineAudio = &m_Audio;
    std::unique_ptr<CGameWorldLink> m_pLink;
    std::unique_ptr<CAEngine> m_pEngine;
    std::unique_ptr<CFileGameHost> m_pHost;
    std::unique_ptr<CInterp> m_pInterp;
};

inline constexpr uint32_t kPlayer = 4294967295u; // -1, as a script constant passes it
inline constexpr int kCrate = 200;

// Where the placeholders T01 to T03 of the demo decor's modules lie.
inline const CVector3 kT01{6, 2, 0.5f}, kT02{-6, 2, 0.5f}, kT03{6, -2, 0.5f};

// The entry box where the player stands.
inline bool OnEntryBox(WorldExternalsTest& t, int box) {
    const DecBox* entry = t.Decor().FindEntryBox(box, -1);
    if (!entry) return false;
    const CVector3 at = t.Objects().GetPlayer()->m_pPositionFrame->GetPosition(RootFrame());
    const CVector3 goal = const_cast<DecBox*>(entry)->GetFrame().GetPosition(RootFrame());
    return std::abs(at.x - goal.x) < 1e-3f && std::abs(at.y - goal.y) < 1e-3f;
}

// Into ZI 20 through exit 30, and back through its return 40.
inline void Away(WorldExternalsTest& t) {
    t.PlacePlayer(kT01, 1);
    ASSERT_EQ(t.Frame(), 1);
    ASSERT_EQ(t.Area(), 20);
}
inline void Back(WorldExternalsTest& t) {
    t.PlacePlayer(kT01, 1);
    ASSERT_EQ(t.Frame(), 1);
    ASSERT_EQ(t.Area(), 10);
}

} // namespace world_externals
