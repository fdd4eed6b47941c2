#include "demo_world_fixture.h"
#include "script_headers.h"

#include <fstream>
#include <map>
#include <sstream>

#include "adventure/engine.h"
#include "adventure/srv_evt.h"
#include "entities/fx_effect.h"
#include "entities/fx_manager.h"
#include "script/interp.h"
#include "script_game/game_host.h"
#include "testing/adventure_fakes.h"
#include "testing/demo_effects.h"
#include "world/module.h"

namespace demo_script_waits_test {

using namespace demo_world;

namespace {

// The game's script host over chapter files kept in memory; the quest is the village the test
// opened, so opening it, its chapter and its area leave the world and the engine as they are.
class CVillageHost : public CGameScriptHost {
public:
    using CGameScriptHost::CGameScriptHost;
    bool ReadScriptFile(const std::string& path, std::string& text) override {
        auto found = m_Files.find(path);
        if (found == m_Files.end()) return false;
        text = found->second;
        return true;
    }
    bool OpenQuest(unsigned, bool, bool) override { return true; }
    void EnterArea(uint32_t) override {}
    void OpenChapter(unsigned) override {}
    std::map<std::string, std::string> m_Files;
};

constexpr int kGlow = 7; // the effect link of the demo's "PERSO" glow

// The village of the intro with the demo's effects under an effect link, the flag waving on the
// active layer, and a chapter run by the interpreter through the game's script host on the
// world's own services.
class DemoScriptWaitsTest : public DemoWorldTest {
protected:
    void SetUp() override {
        DemoWorldTest::SetUp();
        const std::filesystem::path base = std::filesystem::path(m_Root) / "Entities";
        for (const auto& [name, bytes] : BuildDemoEffects()) {
            const std::filesystem::path file = base / "Effets" / name;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
        }
        std::ifstream in(base / "Entite.cfg", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string config = text.str();
        const size_t icons = config.find('\n', config.find("Icon "));
        const size_t end = config.rfind("[End]");
        ASSERT_TRUE(icons != std::string::npos && end != std::string::npos);
        config.insert(end, "[VFX lueur]\nID " + std::to_string(kGlow) + "\nEffet \"lueur\"\n");
        config.insert(icons + 1, "Effet \"Effets\\\\\"\n");
        std::ofstream(base / "Entite.cfg", std::ios::binary) << config;
    }
    void TearDown() override {
        m_pInterp.reset();
        m_pHost.reset();
        m_pEngine.reset();
        DemoWorldTest::TearDown();
    }

    // The village, the flag on box 20 with its program, and the chapter loaded.
    void Start(const std::string& chapter) {
        OpenVillageThroughLink();
        CObjectList layer;
        layer.Insert(new CActiveLayerRecord(DemoEntities::kFlagName, 1, 20, 100,
                                            DemoEntities::kFlagProgram));
        LinkedWorld().GetObjectManager().LoadActiveLayer(layer, 0);
        ASSERT_NE(LinkedWorld().GetObjectManager().FindEntity(DemoEntities::kFlag), nullptr);
        CWorldServices& services = m_pLink->GetServices();
        auto server = std::make_unique<SrvEvt>(services, &m_Audio, "S\\");
        m_pEngine = std::make_unique<CAEngine>(services, &m_Audio, std::move(server), "D\\", "C\\",
                                               "V\\", "S\\", false, 80);
        m_pHost = std::make_unique<CVillageHost>(*m_pEngine, services, &m_Audio);
        PutScriptHeaders(m_pHost->m_Files, 0);
        m_pHost->m_Files["S\\Q01C01_C.snr"] = "SCRIPT_CHAPTER\n" + chapter;
        m_pInterp = std::make_unique<CInterp>(*m_pHost, "S\\", 0);
        ASSERT_EQ(m_pInterp->LoadScripts(kScriptNone, false), 0);
    }
    uint32_t Var(const char* name) {
        const int number = m_pInterp->FindVariable(2, name);
        EXPECT_GE(number, 0) << name;
        return number < 0 ? 0 : m_pInterp->GetVar(static_cast<uint32_t>(number));
    }
    // One frame of the game: the world, then the scripts.
    void Frame() {
        m_Clock.m_Now += 1.0 / 30.0;
        EXPECT_GE(m_pLink->GetServices().Step(), 0);
        m_pInterp->Step(true);
    }

    CFakeAudio m_Audio;
    std::unique_ptr<CAEngine> m_pEngine;
    std::unique_ptr<CVillageHost> m_pHost;
    std::unique_ptr<CInterp> m_pInterp;
};

// A sequence that waits for the hero's walk to box 13, then for the flag's pulse, then for the
// end of the glow on the hero: each wait ends when the world's thing happens, not before.
TEST_F(DemoScriptWaitsTest, GotoPulseAndEffectWaitsEndInTheWorld) {
    Start("SECTION DECLARE\n$step\nSECTION END\nSECTION CTR\nCTR\n{\nID 1\nPROG\n{\n"
          "SYNCGOTO 425\nSET $step, 1\nSYNCPULSE 800\nSET $step, 2\nSYNCFX 7, 0\nSET $step, 3\n"
          "}\n}\nSECTION END\n");
    CWorldServices& services = m_pLink->GetServices();
    ObjMan& objects = LinkedWorld().GetObjectManager();
    CEntite& hero = *objects.FindEntity(DemoEntities::kHero);
    CEntite& flag = *objects.FindEntity(DemoEntities::kFlag);
    ASSERT_TRUE(m_pInterp->RequestCtr(1, false));
    ASSERT_TRUE(services.GotoBox(DemoEntities::kHero, 13, 0, true));
    ASSERT_TRUE(services.LoadFXOnEntity(kGlow, DemoEntities::kHero, 0));

    // The walk: the wait holds while the hero walks and ends once it stands on box 13.
    int frames = 0;
    for (; frames < 30 * 20 && Var("step") < 1; ++frames) {
        Frame();
        // Filed at the sequence's first poll, the frame after its start.
        if (frames > 0 && Var("step") < 1) {
            ASSERT_EQ(hero.m_GotoWatches.GetCount(), 1) << frames;
        }
    }
    ASSERT_EQ(Var("step"), 1u);
    EXPECT_GT(frames, 30);
    EXPECT_TRUE(hero.IsStandby());
    const CVector3 at = Where(hero), goal = SpotOf(13);
    EXPECT_LT(std::hypot(at.x - goal.x, at.z - goal.z), 1.6f);
    EXPECT_EQ(hero.m_GotoWatches.GetCount(), 0);

    // The flag's pulse: its program raises it every two seconds.
    for (frames = 0; frames < 30 * 6 && Var("step") < 2; ++frames) Frame();
    ASSERT_EQ(Var("step"), 2u);
    EXPECT_NE(flag.m_Pulse, 0);
    EXPECT_EQ(flag.m_PulseWatches.GetCount(), 0);

    // The glow's end: it loops three times and then is done.
    ASSERT_TRUE(services.StartFX(kGlow));
    for (frames = 0; frames < 30 * 10 && Var("step") < 3; ++frames) {
        Frame();
        if (Var("step") < 3) {
            ASSERT_FALSE(services.IsFXDone(kGlow)) << frames;
        }
    }
    ASSERT_EQ(Var("step"), 3u);
    EXPECT_TRUE(services.IsFXDone(kGlow));
    EXPECT_GT(frames, 30);
    EXPECT_TRUE(demo_world::Warnings().empty()) << demo_world::Warnings().front();
}

// A chapter that stops while its waits are filed takes them back from the entity and the effect.
TEST_F(DemoScriptWaitsTest, WaitsOfAStoppedChapterLeaveTheWorld) {
    Start("SECTION CTR\nCTR\n{\nID 1\nPROG\n{\nSYNCGOTO 425\n}\nPROG\n{\nSYNCPULSE 800\n}\n"
          "PROG\n{\nSYNCFX 7, 0\n}\nPROG\n{\nSYNCSTATE 425, \"pause\"\n}\n}\nSECTION END\n");
    CWorldServices& services = m_pLink->GetServices();
    ObjMan& objects = LinkedWorld().GetObjectManager();
    CEntite& hero = *objects.FindEntity(DemoEntities::kHero);
    CEntite& flag = *objects.FindEntity(DemoEntities::kFlag);
    ASSERT_TRUE(services.LoadFXOnEntity(kGlow, DemoEntities::kHero, 0));
    ASSERT_TRUE(m_pInterp->RequestCtr(1, false));
    Frame();
    Frame();
    EXPECT_EQ(hero.m_GotoWatches.GetCount(), 1);
    EXPECT_EQ(flag.m_PulseWatches.GetCount(), 1);
    EXPECT_EQ(hero.m_EndWatches.GetCount() + hero.m_EnterWatches.GetCount(), 1);
    CFXEffet* glow = objects.m_pFXMan->FindEffectOfLink(kGlow);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetCallbacks().GetCount(), 1);
    m_pInterp.reset();
    EXPECT_EQ(hero.m_GotoWatches.GetCount(), 0);
    EXPECT_EQ(flag.m_PulseWatches.GetCount(), 0);
    EXPECT_EQ(hero.m_EndWatches.GetCount() + hero.m_EnterWatches.GetCount(), 0);
    EXPECT_EQ(glow->GetCallbacks().GetCount(), 0);
    // The world goes on without them.
    ASSERT_TRUE(services.StartFX(kGlow));
    for (int frame = 0; frame < 30 * 5; ++frame) {
        m_Clock.m_Now += 1.0 / 30.0;
        EXPECT_GE(services.Step(), 0);
    }
}

} // namespace

namespace {

// A character effect running on the sage when a script's command unloads the sage: the effect
// stops and lets the character go, the frames after it touch nothing of the sage, and the
// effect unloads as any other.
TEST_F(DemoScriptWaitsTest, ACharacterEffectOutlivesItsUnloadedCharacterHarmlessly) {
    Start("SECTION INIT\n#OBJ.LOAD(424, 16, 0, 1, 1, 1)\nSECTION END\nSECTION CTR\nCTR\n{\nID 1\n"
          "PROG\n{\n#OBJ.UNLOAD(424)\n}\n}\nSECTION END\n");
    CWorldServices& services = m_pLink->GetServices();
    ObjMan& objects = LinkedWorld().GetObjectManager();
    ASSERT_NE(objects.FindEntity(DemoEntities::kSage), nullptr);
    ASSERT_TRUE(services.LoadFXOnEntity(kGlow, DemoEntities::kSage, 0));
    ASSERT_TRUE(services.StartFX(kGlow));
    CFXEffet* glow = objects.m_pFXMan->FindEffectOfLink(kGlow);
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(glow->GetPerso(kGlow), nullptr);
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_EQ(objects.FindEntity(DemoEntities::kSage)->m_VFX, 1);
    EXPECT_FALSE(services.IsFXDone(kGlow));

    ASSERT_TRUE(m_pInterp->RequestCtr(1, false));
    for (int frame = 0; frame < 3; ++frame) Frame();
    ASSERT_EQ(objects.FindEntity(DemoEntities::kSage), nullptr);
    // Stopped and released; the instance stays, done, until the effect is unloaded.
    EXPECT_EQ(glow->GetPerso(kGlow), nullptr);
    EXPECT_TRUE(services.IsFXLoaded(kGlow));
    EXPECT_TRUE(services.IsFXDone(kGlow));
    for (int frame = 0; frame < 90; ++frame) Frame();
    services.UnloadFX(kGlow);
    EXPECT_FALSE(services.IsFXLoaded(kGlow));
    for (int frame = 0; frame < 10; ++frame) Frame();
}

} // namespace

namespace {

// Pulses are named by the automaton event table: a script's OBJ.SENDEVENT posts the event of that
// name (any case, whole name) to the entity.
TEST_F(DemoScriptWaitsTest, PulseNamesAreTheAutomatonEventTable) {
    Start("SECTION INIT\n#OBJ.LOAD(424, 16, 0, 1, 1, 1)\n#OBJ.SENDEVENT(424, \"Accueil\")\n"
          "SECTION END\n");
    CWorldServices& services = m_pLink->GetServices();
    for (const auto& [name, id] : {std::pair{"marche", DemoEntities::kEventWalk},
                                   std::pair{"PARLE", DemoEntities::kEventTalk},
                                   std::pair{"parl", -1}, std::pair{"inconnu", -1}})
        EXPECT_EQ(services.FindPulseId(name), id) << name;
    const CEntite* sage = LinkedWorld().GetObjectManager().FindEntity(DemoEntities::kSage);
    ASSERT_NE(sage, nullptr);
    EXPECT_NE(sage->m_Events.FindById(DemoEntities::kEventGreet), nullptr);
}

} // namespace

} // namespace demo_script_waits_test
