// The externals of the object domains (locks, walks, pulses, turns and placements, collision
// objects, fixed decor objects, effects, sounds, held objects and doors) over a real world.
#include "world_externals_fixture.h"

#include "adventure/perso.h"
#include "adventure/sound.h"
#include "entities/fx_autonome.h"
#include "entities/fx_effect.h"
#include "entities/fx_manager.h"
#include "media/snd_bank.h"
#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "platform/direct_sound.h"
#include "shell/audio_services_media.h"
#include "testing/qms_writer.h"
#include "testing/wave_writer.h"
#include "world/door_control.h"
#include "world/module.h"

namespace {

namespace object_externals_test {

using namespace world_externals;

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

CVector3 Spot(CEntite* entity) {
    return entity ? entity->m_pPositionFrame->GetPosition(RootFrame()) : CVector3{};
}
bool SameSpot(const CVector3& a, const CVector3& b) {
    return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f &&
           std::abs(a.z - b.z) < 1e-3f;
}
void LoadCrate(WorldExternalsTest& t) {
    ASSERT_TRUE(t.Objects().LoadObjet(kCrate, 5, 10));
}
std::function<void(WorldExternalsTest&)>
GuardOn(std::function<CVector3(WorldExternalsTest&)> spot) {
    return [spot](WorldExternalsTest& t) { EXPECT_TRUE(SameSpot(Spot(&t.Guard()), spot(t))); };
}
CVector3 Box5(WorldExternalsTest& t) {
    return BoxSpot(t.Decor().FindPositionBox(5, -1));
}
CVector3 Entry1(WorldExternalsTest& t) {
    return BoxSpot(t.Decor().FindEntryBox(1, -1));
}

// SENDEVENT posts the automaton event of the pulse name, found whatever its case, to the entity
// or the player; ORIENTE asks the entity to turn toward another; MOVETOBOX and MOVETOOBJ place
// at once. The player's id -1 reaches only the commands that look the player up.
TEST_F(WorldExternalsTest, PulsesTurnsAndPlacements) {
    auto events = [](std::vector<int> expected) {
        return [expected](WorldExternalsTest& t) {
            std::vector<int> ids;
            for (CNamedObject* node : t.Guard().m_Events) ids.push_back(node->GetId());
            EXPECT_EQ(ids, expected);
        };
    };
    auto turning = [](bool pending) {
        return
            [pending](WorldExternalsTest& t) { EXPECT_EQ(t.Objects().IsTurning(kGuard), pending); };
    };
    RunSequences({
        {"SENDEVENT by name to the guard and to the player",
         {{"#OBJ.SENDEVENT", {kGuard, 0}, 0, -1, nullptr, "X"},
          {"#OBJ.SENDEVENT", {kPlayer, 0}, 0, -1, nullptr, "gauche"},
          {"#OBJ.SENDEVENT", {999, 0}, 0, -1, nullptr, "droite"}},
         events({2, 3})},
        // The automaton takes the turn events (3 left, 4 right); until the guard faces the crate
        // the request stays.
        {"ORIENTE asks the guard to turn toward the crate",
         {Act(LoadCrate),
          Act([](WorldExternalsTest& t) {
              EXPECT_FALSE(t.Objects().IsFacing(kGuard, kCrate, 20.0f, true));
          }),
          {"#OBJ.ORIENTE", {kPlayer, kCrate}, 0, -1, turning(false)},
          {"#OBJ.ORIENTE", {kGuard, 999}, 0, -1, turning(false)},
          {"#OBJ.ORIENTE", {kGuard, kCrate}, 0, -1, turning(false)},
          Act(turning(true))},
         [](WorldExternalsTest& t) {
             CEntite& guard = t.Guard();
             const CVector3 crate =
                 t.Objects().FindEntity(kCrate)->GetFrame().GetPosition(RootFrame());
             EXPECT_NEAR(guard.m_TurnPoint.x, crate.x, 1e-4f);
             EXPECT_NEAR(guard.m_TurnPoint.z, crate.z, 1e-4f);
             EXPECT_EQ(guard.m_TurnTolerance, 20);
             ASSERT_EQ(guard.m_Events.GetCount(), 1);
             const int event = guard.m_Events.GetHead()->GetId();
             EXPECT_TRUE(event == 3 || event == 4) << event;
         }},
        {"MOVETOBOX places the character and keeps the box in its record",
         {{"#OBJ.MOVETOBOX", {kGuard, 77}, 0, -1, GuardOn(Entry1)},
          {"#OBJ.MOVETOBOX", {999, 5}, 0, -1, GuardOn(Entry1)},
          {"#OBJ.MOVETOBOX", {kGuard, 5}}},
         [](WorldExternalsTest& t) {
             GuardOn(Box5)(t);
             EXPECT_EQ(t.Engine().FindPerso(kGuard)->m_Box, 5u);
         }},
        {"MOVETOOBJ places the guard on the crate, not the player's id -1",
         {Act(LoadCrate),
          {"#OBJ.MOVETOOBJ", {kPlayer, kCrate}, 0, -1, GuardOn(Entry1)},
          {"#OBJ.MOVETOOBJ", {kGuard, 999}, 0, -1, GuardOn(Entry1)},
          {"#OBJ.MOVETOOBJ", {kGuard, kCrate}}},
         [](WorldExternalsTest& t) {
             EXPECT_TRUE(SameSpot(Spot(&t.Guard()), Spot(t.Objects().FindEntity(kCrate))));
         }},
    });
}

// The ways a link of the landscape's element `id` is switched: in the current area; from another
// area, applied on entering its own; and aimed at another area's element or at an element
// `missing` that the area lacks. `on` checks the element's state.
std::vector<Sequence> SwitchedLink(const char* disable, const char* enable, uint32_t id,
                                   uint32_t missing,
                                   std::function<void(WorldExternalsTest&, bool)> on,
                                   std::function<bool(WorldExternalsTest&)> missingOn) {
    auto state = [on](bool active) {
        return [on, active](WorldExternalsTest& t) { on(t, active); };
    };
    return {
        {"in the current area",
         {Act(state(true)), {disable, {id, 10}}, Act(state(false)), {enable, {id, 10}}},
         state(true)},
        {"switched from another area, it is switched on entering its own",
         {Act(Away), {disable, {id, 10}}, Act(Back)},
         state(false)},
        {"another area's element, or one the area lacks",
         {{disable, {id, 20}}, {disable, {missing, 10}}},
         [on, missingOn](WorldExternalsTest& t) {
             on(t, true);
             EXPECT_FALSE(missingOn(t));
         }},
    };
}

// The collision object 1 of the landscape's first module is switched by its link; ACTIVE answers
// 1 whatever the object's state.
TEST_F(WorldExternalsTest, CollisionObjects) {
    std::vector<Sequence> sequences = SwitchedLink(
        "#COL.DISABLE", "#COL.ENABLE", 1, 2,
        [](WorldExternalsTest& t, bool active) {
            EXPECT_EQ(t.Services().IsColliObjActive(1), active);
        },
        [](WorldExternalsTest& t) { return t.Services().IsColliObjActive(2); });
    sequences.push_back({"ACTIVE whatever the state",
                         {{"#COL.DISABLE", {1, 10}},
                          {"@COL.ACTIVE", {1, 10}, 0, 1},
                          {"@COL.ACTIVE", {99, 20}, 0, 1}}});
    RunSequences(sequences);
}

// The landscape's fixed decor object 1 is the crate's entity, named in another case.
constexpr const char* kFixedCrate = "OBJF 1 \"entitecaisse\" 5 1\r\n";

bool FixedCrateActive(WorldExternalsTest& t) {
    auto* entity =
        static_cast<CEntite*>(t.Objects().GetList(ObjMan::kFixedDecor).FindByName("EntiteCaisse"));
    EXPECT_NE(entity, nullptr);
    return entity && entity->m_Active;
}

// A fixed decor object is switched by its number through the object manager's entity of the
// record's name; a switch of another area's object waits for that area's entry.
TEST_F(WorldExternalsTest, FixedDecorObjects) {
    PutDecorItems(kFixedCrate);
    RunSequences(SwitchedLink(
        "#OBJ.DISABLEDECF", "#OBJ.ENABLEDECF", 1, 2,
        [](WorldExternalsTest& t, bool active) {
            EXPECT_EQ(FixedCrateActive(t), active);
            EXPECT_EQ(t.Services().IsDecorActive(1), active);
        },
        [](WorldExternalsTest& t) { return t.Services().IsDecorActive(2); }));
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
        {"loaded on the guard's head, it goes with the guard; UNLINK lets it float",
         {{"#VFX.LOADLINK", {kTorch, kGuard, 0, 1}, 0, -1, nullptr, "tete"},
          Act([](WorldExternalsTest& t) {
              EXPECT_TRUE(EveryPart(
                  t, [&](CFXAutonome& p) { return p.m_Attached && p.m_pParent == &t.Guard(); }));
              EXPECT_EQ(TorchArea(t), 10);
          }),
          {"#VFX.UNLINK", {kTorch, kGuard}},
          {"#VFX.LINK", {kTorch, kGuard, 0}, 0, -1, free, "tete"}},
         [](WorldExternalsTest& t) {
             EXPECT_TRUE(EveryPart(
                 t, [&](CFXAutonome& p) { return p.m_Attached && p.m_pParent == &t.Guard(); }));
         }},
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

// The same with the engine's own sounds on the sound library: the sample "bell" and the stream
// "theme" in the engine's sound folder.
class EngineSoundExternalsTest : public WorldSoundExternalsTest {
protected:
    void SetUp() override {
        WorldSoundExternalsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_pEngineAudio = &GetMediaAudioServices();
        CWaveWriterFile wave;
        const std::vector<int16_t> samples(22050, 1000);
        wave.data = PcmBytes(samples.data(), samples.size());
        Put("S\\bell.wav", BuildWave(wave));
        std::vector<int16_t> tone(60000);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 64 * 300);
        Put("S\\theme.qms", EncodeQms(tone, kMixRate, false).file);
        ASSERT_TRUE(InitSoundStreams());
    }
    void TearDown() override {
        EndGame();
        CloseSoundStreams();
        SetStreamingEnabled(false);
        WorldSoundExternalsTest::TearDown();
    }
};

CSndVoice* SoundVoice(WorldExternalsTest& t, unsigned id) {
    AdvSound* sound = t.Engine().Find3DSound(id);
    return sound ? GetMediaVoice(sound->GetVoice()) : nullptr;
}
std::function<void(WorldExternalsTest&)> Bell(bool loaded, bool playing = false) {
    return [loaded, playing](WorldExternalsTest& t) {
        CSndVoice* voice = SoundVoice(t, 7);
        ASSERT_EQ(voice != nullptr, loaded);
        if (voice) {
            EXPECT_EQ(voice->IsPlaying(), playing);
        }
    };
}

// A positional sound of the scripts gets its voice at its box when its area is current, else on
// entering the area, and loses it on leaving; PLAY and STOP act on that voice.
TEST_F(EngineSoundExternalsTest, PositionalSounds) {
    RunSequences({
        {"LOAD3D at box 5 of the current area, played, stopped and unloaded",
         {{"#SND.LOAD3D", {0, 7, 5, 10}, 0, -1, nullptr, "bell"},
          Act(Bell(true)),
          Act([](WorldExternalsTest& t) {
              const Source3D* source = static_cast<CSndVoice3D*>(SoundVoice(t, 7))->GetSource();
              ASSERT_NE(source, nullptr);
              const CVector3 box = BoxSpot(t.Decor().FindPositionBox(5, -1));
              // The sound device's Y axis points the other way.
              EXPECT_FLOAT_EQ(source->params.vPosition.x, box.x);
              EXPECT_FLOAT_EQ(source->params.vPosition.y, -box.y);
              EXPECT_FLOAT_EQ(source->params.vPosition.z, box.z);
          }),
          {"#SND.PLAY", {7, 60, 1}},
          Act([](WorldExternalsTest& t) {
              Bell(true, true)(t);
              EXPECT_EQ(SoundVoice(t, 7)->GetVolume(), 60);
          }),
          {"#SND.STOP", {7}, 0, -1, nullptr},
          Act(Bell(true, false)),
          {"#SND.UNLOAD", {7}}},
         Bell(false)},
        {"LOAD3D for another area: voiced there only",
         {{"#SND.LOAD3D", {0, 7, 5, 20}, 0, -1, nullptr, "bell"},
          {"#SND.PLAY", {7, 60, 1}, 0, -1, Bell(false)},
          Act(Away),
          Act(Bell(true)),
          Act(Back)},
         Bell(false)},
        {"a sample the folder lacks, or a sound never loaded",
         {{"#SND.LOAD3D", {0, 8, 5, 10}, 0, -1, nullptr, "nowhere"},
          {"#SND.PLAY", {9, 60, 1}},
          {"#SND.STOP", {9}},
          {"#SND.UNLOAD", {9}}},
         [](WorldExternalsTest& t) { EXPECT_EQ(SoundVoice(t, 8), nullptr); }},
    });
}

// The script's stream: STREAM2D opens and plays it at its volume, SETSTRVOL and RSTSTRVOL change
// and restore the volume, STOPSTR stops it; a file the folder lacks plays nothing.
TEST_F(EngineSoundExternalsTest, ScriptStream) {
    RunSequences({
        {"played, turned down, restored and stopped",
         {{"@SND.STREAMING", {}, 0, 0},
          {"@SND.STRVOL", {}, 0, 0},
          {"#SND.STREAM2D", {0, 80}, 0, -1, nullptr, "theme"},
          {"@SND.STREAMING", {}, 0, 1},
          {"@SND.STRVOL", {}, 0, 80},
          {"#SND.SETSTRVOL", {40, 0}},
          {"@SND.STRVOL", {}, 0, 40},
          {"#SND.RSTSTRVOL", {0}},
          {"@SND.STRVOL", {}, 0, 80},
          {"#SND.STREAM2D", {0, 50}, 0, -1, nullptr, "theme"},
          {"@SND.STRVOL", {}, 0, 50},
          {"#SND.STOPSTR", {0}},
          {"@SND.STREAMING", {}, 0, 0},
          {"@SND.STRVOL", {}, 0, 0}}},
        {"a stream the folder lacks",
         {{"#SND.STREAM2D", {0, 80}, 0, -1, nullptr, "nowhere"},
          {"@SND.STREAMING", {}, 0, 0},
          {"#SND.STOPSTR", {1}},
          {"#SND.SETSTRVOL", {40, 0}},
          {"@SND.STRVOL", {}, 0, 0}}},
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
        if (slot >= 0) {
            EXPECT_EQ(crate->m_Area, 10);
        }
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

// The crate taken as a character of ZI 20, its record at the chapter's scope.
CEntite* Crate(WorldExternalsTest& t) {
    return t.Objects().FindEntity(kCrate);
}
std::function<void(WorldExternalsTest&)> CrateShown(bool loaded, bool active, bool visible) {
    return [=](WorldExternalsTest& t) {
        CEntite* crate = Crate(t);
        ASSERT_EQ(crate != nullptr, loaded);
        if (!crate) return;
        EXPECT_EQ(crate->m_Active != 0, active);
        EXPECT_EQ(crate->m_Visible != 0, visible);
        EXPECT_EQ(crate->m_Area, 20);
    };
}

// A character's record is the engine's; the world holds its entity only while its area is
// current, made from the record on entry, and the record's switches reach it then.
TEST_F(WorldExternalsTest, Characters) {
    RunSequences({
        {"loaded for another area: only the record until the area is entered",
         {{"#OBJ.LOAD", {kCrate, 2, 20, 1, 0, 1}},
          {"@OBJ.ACTIVE", {kCrate}, 0, 1, CrateShown(false, false, false)},
          {"#OBJ.DISABLE", {kCrate}},
          Act(Away)},
         CrateShown(true, false, false)},
        {"switched in its area, and unloaded",
         {Act(Away),
          {"#OBJ.LOAD", {kCrate, 2, 20, 1, 1, 1}},
          {"@OBJ.ACTIVE", {kCrate}, 0, 1, CrateShown(true, true, true)},
          {"#OBJ.HIDE", {kCrate}},
          {"#OBJ.DISABLE", {kCrate}, 0, -1, CrateShown(true, true, false)},
          {"@OBJ.ACTIVE", {kCrate}, 0, 0, CrateShown(true, false, false)},
          {"#OBJ.SHOW", {kCrate}},
          {"#OBJ.ENABLE", {kCrate}},
          {"#OBJ.UNLOAD", {kCrate}, 0, -1, CrateShown(true, true, true)},
          {"@OBJ.ACTIVE", {kCrate}, 0, 0, CrateShown(false, false, false)}}},
        {"left behind when the player leaves its area",
         {Act(Away), {"#OBJ.LOAD", {kCrate, 2, 20, 1, 1, 1}}, Act(Back)},
         CrateShown(false, false, false)},
    });
}

} // namespace object_externals_test
} // namespace
