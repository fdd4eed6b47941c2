/*
 * Drives CCombat over a fake world and fake audio, and checks the recorded calls as well as the
 * combat's own state. Building a combat loads the weapons, Begin places the fighters and starts
 * their states, and each state end fired by the world lowers the number still running. CheckEnd is
 * polled: it answers false once, on the call that finds none left and tidies up, and true
 * otherwise. Destroying the combat unloads the weapons it owns. The last test goes through the
 * engine instead, to check how combat results are restored from a save.
 */
#include "adventure/fight.h"
#include "adventure_test_util.h"
#include "foundation/archive.h"

#include <algorithm>

namespace {

// A combat of the hero (entity 1, standing for the first fighter's own ENTITE 99) against
// entities 30 and 31, over the fake world.
class CombatRecordTest : public ::testing::Test {
protected:
    // Entity 30 starts inactive so that Begin has to activate it, and the hero's module 4 is the
    // one that later appears in the camera and unload calls.
    void SetUp() override {
        SetWarningBoxHook([](const char* text) { AdvWarnings().push_back(text); });
        AdvWarnings().clear();
        m_World.m_Player = 1;
        m_World.AddEntity(1, 0, 10).m_Module = 4;
        m_World.AddEntity(30, 0, 10).m_Active = false;
        m_World.AddEntity(31, 0, 10);
        m_World.m_Target = 1;
    }
    // The hook is set outside the fixture and would outlive it, so it is removed after each test.
    void TearDown() override { SetWarningBoxHook(nullptr); }
    // Entity 30 carries the optional parts (weapons, sound, death at the end) and 31 none, so one
    // combat covers both paths. The 99 must never reach the world, since the first fighter is
    // replaced by the player.
    std::vector<CCombatFighter> Fighters() {
        std::vector<CCombatFighter> fighters(3);
        fighters[0].m_Fighter = 99;
        fighters[0].m_Box = 5;
        fighters[0].m_State = "combat hero";
        fighters[1].m_Fighter = 30;
        fighters[1].m_Box = 6;
        fighters[1].m_LWeapon = 70;
        fighters[1].m_RWeapon = 71;
        fighters[1].m_State = "combat garde";
        fighters[1].m_Dead = true;
        fighters[1].m_Sound = "epee";
        fighters[1].m_Volume = 60;
        fighters[2].m_Fighter = 31;
        fighters[2].m_Box = 7;
        fighters[2].m_State = "combat chef";
        return fighters;
    }
    // 60 is the combat's id, which its state watches carry, and 31 is the entity the tracker
    // follows when a camera is given. The combat keeps using m_World up to its destruction, so it
    // must go before the fixture does.
    std::unique_ptr<CCombat> Make(unsigned camera) {
        return std::make_unique<CCombat>(m_World, &m_Audio, 2, 60, 10, Fighters(), camera, 31,
                                         "S\\");
    }
    // The state names have to match those in Fighters, as a watch is tied to both an entity and a
    // state.
    void FireAll() {
        m_World.FireState(1, "combat hero");
        m_World.FireState(30, "combat garde");
        m_World.FireState(31, "combat chef");
    }
    CFakeWorld m_World;
    CFakeAudio m_Audio;
};

TEST_F(CombatRecordTest, BeginPlacesArmsWatchesAndFixesTheCamera) {
    auto combat = Make(12);
    // Weapons are loaded by the constructor, before Begin, and stay loaded between runs.
    EXPECT_TRUE(m_World.Called("LoadObjet 70 -1 -1"));
    EXPECT_TRUE(m_World.Called("LoadObjet 71 -1 -1"));
    m_World.ClearCalls();
    combat->Begin(50);
    // The order matters: the hero is locked before anyone is moved, each watch is added before its
    // state is set so that the end of the state cannot be missed, and the camera comes after all
    // the fighters are placed. SetActive appears for 30 alone, the one that was inactive.
    const std::vector<std::string> expected = {
        "AttachObject 1 50 1",
        "Lock -1 1",
        "SetCollideEntities 1 0",
        "MoveToBox 1 5 1",
        "AddStateWatch 1 combat hero 60",
        "SetState 1 combat hero",
        "SetCollideEntities 30 0",
        "MoveToBox 30 6 1",
        "AttachObject 30 70 0",
        "AttachObject 30 71 1",
        "SetActive 30 1",
        "AddStateWatch 30 combat garde 60",
        "SetState 30 combat garde",
        "PlaceVoiceAt 30 0",
        "SetCollideEntities 31 0",
        "MoveToBox 31 7 1",
        "AddStateWatch 31 combat chef 60",
        "SetState 31 combat chef",
        "TrackEntity 31",
        "EnableCamera 12 4",
        "ForceCamera 12 4 0",
        "FixCamera",
    };
    // Keeps only the calls named in the list, with their order and repeats. An unlisted call is
    // ignored, but a listed one that is missing, doubled or moved fails the comparison.
    std::vector<std::string> calls;
    for (const std::string& call : m_World.m_Calls) {
        if (std::find(expected.begin(), expected.end(), call) != expected.end())
            calls.push_back(call);
    }
    EXPECT_EQ(calls, expected) << "the first fighter's own ENTITE is replaced by the hero";
    EXPECT_EQ(combat->GetRunningFighters(), 3);
    ASSERT_EQ(m_Audio.m_Banks.size(), 1u);
    ASSERT_EQ(m_Audio.m_Banks[0]->m_Voices.size(), 1u);
    EXPECT_TRUE(m_Audio.m_Banks[0]->m_Voices[0]->m_Playing);
    EXPECT_EQ(m_Audio.m_Banks[0]->m_Voices[0]->m_Volume, 60);
    EXPECT_TRUE(m_World.m_Entities[1].m_Locked);

    // Ends only when every fighter has reached the end of its state; the tidy-up follows.
    EXPECT_TRUE(combat->CheckEnd());
    m_World.FireState(1, "combat hero");
    m_World.FireState(30, "combat garde");
    EXPECT_TRUE(combat->CheckEnd());
    // Cleared before the last state ends, so the calls seen below come from that event and the
    // check that follows it.
    m_World.ClearCalls();
    m_World.FireState(31, "combat chef");
    EXPECT_FALSE(combat->CheckEnd());
    // Undoes Begin: the hero's object and lock first, then each fighter, then the camera, with the
    // tracker back on the hero at the end. Entity 30 is declared dead only here, because its
    // record says so. Weapons are detached but not unloaded.
    const std::vector<std::string> tidy = {
        "DetachObject 1 1",
        "Lock -1 0",
        "SetCollideEntities 1 1",
        "DetachObject 30 0",
        "DetachObject 30 1",
        "SetDead 30",
        "SetCollideEntities 30 1",
        "SetCollideEntities 31 1",
        "UnlockCamera",
        "DisableCamera 12 4",
        "TrackEntity 1",
    };
    std::vector<std::string> seen;
    for (const std::string& call : m_World.m_Calls) {
        if (std::find(tidy.begin(), tidy.end(), call) != tidy.end()) seen.push_back(call);
    }
    EXPECT_EQ(seen, tidy);
    EXPECT_TRUE(m_Audio.m_Banks.empty()) << "the bank goes with the end";
    EXPECT_TRUE(combat->IsDone());
    EXPECT_EQ(combat->GetCount(), 1u);
    EXPECT_FALSE(m_World.m_Entities[1].m_Locked);
    EXPECT_TRUE(combat->CheckEnd()) << "not running any more";

    // It can be begun again.
    combat->Begin(kAdvNone);
    // A new Begin clears the done mark but not the count, which goes from 1 to 2 when this run
    // ends.
    EXPECT_FALSE(combat->IsDone());
    FireAll();
    EXPECT_FALSE(combat->CheckEnd());
    EXPECT_EQ(combat->GetCount(), 2u);

    m_World.ClearCalls();
    combat.reset();
    // The weapons outlast both runs and are released by the destructor, under module 4.
    EXPECT_TRUE(m_World.Called("UnloadEntity 4 70"));
    EXPECT_TRUE(m_World.Called("UnloadEntity 4 71"));
}

// A fighter the world does not have is not waited for: the combat ends once the others are done,
// and at the first check when none is there, rather than holding the hero for good.
TEST_F(CombatRecordTest, AFighterTheWorldDoesNotHaveIsNotWaitedFor) {
    std::vector<CCombatFighter> fighters = Fighters();
    // 32 was never added to the world. Its watch and state are still requested, but it is left out
    // of the running count, which is 2 instead of 3.
    fighters[2].m_Fighter = 32;
    CCombat combat(m_World, &m_Audio, 2, 60, 10, fighters, kAdvNone, 31, "S\\");
    combat.Begin(kAdvNone);
    EXPECT_TRUE(m_World.Called("AddStateWatch 32 combat chef 60"));
    EXPECT_TRUE(m_World.Called("SetState 32 combat chef"));
    EXPECT_EQ(combat.GetRunningFighters(), 2);
    m_World.FireState(1, "combat hero");
    EXPECT_TRUE(combat.CheckEnd());
    m_World.FireState(30, "combat garde");
    EXPECT_FALSE(combat.CheckEnd());
    EXPECT_TRUE(combat.IsDone());
    EXPECT_FALSE(m_World.m_Entities[1].m_Locked);

    // The first stranger is replaced by the player, now 34, which the world does not have either.
    // With 33 also absent the count starts at 0; Begin does not end the combat itself, so the
    // first CheckEnd does, and the run still counts as one.
    std::vector<CCombatFighter> strangers(2);
    strangers[0].m_State = "combat hero";
    strangers[1].m_Fighter = 33;
    strangers[1].m_State = "combat garde";
    m_World.m_Player = 34;
    CCombat unwatched(m_World, &m_Audio, 2, 61, 10, strangers, kAdvNone, 31, "S\\");
    unwatched.Begin(kAdvNone);
    EXPECT_EQ(unwatched.GetRunningFighters(), 0);
    EXPECT_FALSE(unwatched.CheckEnd());
    EXPECT_TRUE(unwatched.IsDone());
    EXPECT_EQ(unwatched.GetCount(), 1u);
}

TEST_F(CombatRecordTest, BeginOnARunningCombatIsIgnored) {
    auto combat = Make(kAdvNone);
    combat->Begin(kAdvNone);
    // The second Begin must leave no trace: no call to the world, no added watch and an unchanged
    // count.
    m_World.ClearCalls();
    combat->Begin(kAdvNone);
    EXPECT_TRUE(m_World.m_Calls.empty());
    EXPECT_EQ(combat->GetRunningFighters(), 3);
    EXPECT_EQ(m_World.m_Watches.size(), 3u);
    FireAll();
    EXPECT_FALSE(combat->CheckEnd()) << "one watcher per fighter: the count reaches 0";
}

TEST_F(CombatRecordTest, KeptAsStated) {
    // Fighters that never reach their state: the combat never ends and the hero stays locked.
    auto combat = Make(kAdvNone);
    combat->Begin(kAdvNone);
    // There is no time limit: the number of checks does not matter, only the fired states do.
    for (int frame = 0; frame < 50; ++frame) EXPECT_TRUE(combat->CheckEnd());
    EXPECT_TRUE(m_World.m_Entities[1].m_Locked);
    EXPECT_FALSE(combat->IsDone());
    // Without a camera the tracker keeps its target.
    EXPECT_TRUE(m_World.Calls("TrackEntity").empty());
    EXPECT_TRUE(m_World.Calls("ForceCamera").empty());
    FireAll();
    EXPECT_FALSE(combat->CheckEnd());
    EXPECT_TRUE(m_World.Calls("TrackEntity").empty());
    EXPECT_TRUE(m_World.Calls("UnlockCamera").empty());
}

TEST_F(CombatRecordTest, RefusedLoadsAndSoundsAndDeadFighters) {
    // 70 loads first and 71 is refused, yet the combat can still be begun and ended.
    m_World.m_RefusedLoads = {71};
    m_Audio.m_Banks.clear();
    auto combat = Make(kAdvNone);
    combat->Begin(kAdvNone);
    FireAll();
    combat->CheckEnd();
    // Death is read from the world, not from the fighter records: 31 is not marked dead in its
    // record but is reported dead.
    m_World.m_Entities[30].m_Dead = true;
    m_World.m_Entities[31].m_Dead = true;
    // Restarts the walk over the dead fighters. Each NextDeadFighter call then moves on by one in
    // fighter order, and once past the end it keeps answering kAdvNone.
    combat->ResetDeadFighters();
    EXPECT_EQ(combat->NextDeadFighter(), 30u);
    EXPECT_EQ(combat->NextDeadFighter(), 31u);
    EXPECT_EQ(combat->NextDeadFighter(), kAdvNone);
    EXPECT_EQ(combat->NextDeadFighter(), kAdvNone);
    EXPECT_TRUE(combat->IsFighterDead(31));
    EXPECT_FALSE(combat->IsFighterDead(1));
    EXPECT_FALSE(combat->IsFighterDead(77)) << "not a fighter";
    m_World.ClearCalls();
    combat.reset();
    EXPECT_TRUE(m_World.Calls("UnloadEntity").empty()) << "the load stopped at 71: nothing owned";
}

TEST_F(EngineTest, CombatsAreSavedAndRestored) {
    StartGame();
    std::vector<CCombatFighter> fighters(1);
    fighters[0].m_State = "combat";
    ASSERT_TRUE(m_pEngine->AddCombat(2, 60, 10, fighters, kAdvNone, kAdvNone));
    ASSERT_TRUE(m_pEngine->AddCombat(2, 61, 10, fighters, kAdvNone, kAdvNone));
    CArchiveReader reader;
    // Empty blocks for what the engine restores ahead of the combats, so that the reader reaches
    // the Combats block in its place.
    const std::string head =
        "TOC_ARC_FILE\r\n[Adv]\r\nArea 10\r\n{\r\nClass \"SrvEvt\"\r\n}\r\n{\r\nClass "
        "\"FloatFX\"\r\n}\r\n{\r\nClass \"PLinker\"\r\n}\r\n{\r\nClass \"DLinker\"\r\n}\r\n"
        "{\r\nClass \"CoLinker\"\r\n}\r\n{\r\nClass \"EZILinker\"\r\n}\r\n{\r\nClass "
        "\"EMoLinker\"\r\n}\r\n{\r\nClass \"ELaLinker\"\r\n}\r\n{\r\nClass \"ETeLinker\"\r\n}\r\n"
        "{\r\nClass \"ODLinker\"\r\n}\r\n{\r\nClass \"SDLinker\"\r\n}\r\n{\r\nClass "
        "\"FXLinker\"\r\n}\r\n";
    // Records are matched by id: 61 takes its result, 99 names no combat and is passed over
    // without failing the restore, and 60 has no record, so it stays not done with a count of 0.
    reader.SetContent(head + "{\r\nClass \"Combats\"\r\n{\r\nClass \"Combat\"\r\nID 61\r\n"
                             "Done true\r\nCount 3\r\n}\r\n{\r\nClass \"Combat\"\r\nID 99\r\n"
                             "Done true\r\nCount 1\r\n}\r\n}\r\n");
    ASSERT_TRUE(m_pEngine->Restore(reader));
    unsigned count = 0;
    EXPECT_TRUE(m_pEngine->GetCombatResult(61, count));
    EXPECT_EQ(count, 3u);
    EXPECT_FALSE(m_pEngine->GetCombatResult(60, count));
    EXPECT_EQ(count, 0u);

    // An older save without the block keeps the combats as they are.
    CArchiveReader older;
    // Another section follows directly where the Combats block would be. The restore still
    // succeeds, and 61 keeps the count of 3 from the first one.
    older.SetContent(head + "[Int]\r\n");
    ASSERT_TRUE(m_pEngine->Restore(older));
    EXPECT_TRUE(m_pEngine->GetCombatResult(61, count));
    EXPECT_EQ(count, 3u);
}

} // namespace
