/*
 * Tests characters, both as single objects and through the engine's calls by character number,
 * together with inventories, pulses and game-base entries. A character keeps a record of its
 * hands, head, effects and state, and the tests compare the calls it sends to a fake world with
 * what the record holds afterwards. Changes to a character in another area wait in the record
 * until that area is entered. Outgoing messages are compared as rows of the kind followed by three
 * arguments.
 */
#include "adventure/fight.h"
#include "adventure_test_util.h"

namespace {

// Gives each test character 2 in area 10, with its entity already in the fake world. The fixture
// owns this character and the engine does not know it.
class PersoTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartGame();
        m_World.AddEntity(2, 0, 10);
        m_pPerso =
            std::make_unique<Perso>(2, 2, 10, 1, kAdvNone, kAdvNone, true, true, true, m_World);
    }
    void TearDown() override {
        // Destroying the character sends unload calls to the world, so it has to go before the
        // base class tears down its part.
        m_pPerso.reset();
        EngineTest::TearDown();
    }
    std::unique_ptr<Perso> m_pPerso;
};

// One value of the pending bits, with the exact world calls Apply must make, in order, and the
// bits that must be left afterwards.
struct ApplyCase {
    const char* name;
    unsigned flags;
    bool dead;
    std::vector<std::string> calls;
    unsigned flagsAfter;
};

class PersoApplyTest : public PersoTest, public ::testing::WithParamInterface<ApplyCase> {};

// The character is set up so that each bit has something to send: object 40 for the left hand and
// the head, a target, and box collision switched on. The whole call log is compared, so an extra
// call or a changed order fails as well.
TEST_P(PersoApplyTest, AppliesTheBitsSet) {
    const ApplyCase& c = GetParam();
    m_World.m_Entities[2].m_Visible = false;
    m_World.AddEntity(40, 4, 10);
    m_pPerso->m_AccessG = 40;
    m_pPerso->m_AccessT = 40;
    m_pPerso->m_Target = 1;
    m_pPerso->m_ColliB = true;
    m_pPerso->m_Dead = c.dead;
    m_pPerso->m_DeadState = "dead";
    m_pPerso->m_ApplyFlags = c.flags;
    m_World.ClearCalls();
    ASSERT_TRUE(m_pPerso->Apply());
    EXPECT_EQ(m_World.m_Calls, c.calls);
    EXPECT_EQ(m_pPerso->m_ApplyFlags, c.flagsAfter);
}

// Bit 1 sends visibility and collisions, bit 2 the held objects and bit 4 the target. For a dead
// character bit 1 sends the death state in place of box collision, and bit 4 sends nothing and
// stays pending, so 4 remains 4.
INSTANTIATE_TEST_SUITE_P(
    Bits, PersoApplyTest,
    ::testing::Values(ApplyCase{"None", 0, false, {}, 0},
                      ApplyCase{"World",
                                1,
                                false,
                                {"SetVisible 2 1", "SetCollideDecor 2 1", "SetCollideEntities 2 1",
                                 "SetCollideBoxes 2 1"},
                                0},
                      ApplyCase{"WorldDead",
                                1,
                                true,
                                {"SetVisible 2 1", "SetCollideDecor 2 1", "SetCollideEntities 2 1",
                                 "SetState 2 dead", "SetDead 2"},
                                0},
                      // LinkT is false by default: the head object is not attached.
                      ApplyCase{"Held", 2, false, {"AttachObject 2 40 0"}, 0},
                      ApplyCase{"Target", 4, false, {"TargetObj 2 1 1 30", "SendEvent 28 2"}, 0},
                      ApplyCase{"TargetDead", 4, true, {}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// All three bits are set, 1 + 2 + 4 = 7. None may be cleared while the entity is absent, or the
// changes would be lost for a later Apply.
TEST_F(PersoTest, ApplyWithoutAnEntityKeepsItsFlags) {
    m_World.m_Entities.erase(2);
    m_pPerso->m_ApplyFlags = 7;
    EXPECT_FALSE(m_pPerso->Apply());
    EXPECT_EQ(m_pPerso->m_ApplyFlags, 7u);
}

// Clearing takes back the link flag but leaves 40 in m_AccessG. Whether a hand is empty is
// therefore told by the flag and not by the object number, and a second clearing answers false.
TEST_F(PersoTest, HandsClearAndSetAgain) {
    m_World.AddEntity(40, 4, 10);
    EXPECT_FALSE(m_pPerso->ClearLeftHand()) << "empty hand";
    ASSERT_TRUE(m_pPerso->SetLeftHand(40));
    EXPECT_TRUE(m_World.Called("AttachObject 2 40 0"));
    m_World.ClearCalls();
    EXPECT_TRUE(m_pPerso->SetLeftHand(40));
    EXPECT_TRUE(m_World.m_Calls.empty()) << "the same attached object changes nothing";
    EXPECT_TRUE(m_pPerso->ClearLeftHand());
    EXPECT_FALSE(m_pPerso->ClearLeftHand());
    EXPECT_EQ(m_pPerso->m_AccessG, 40u);
    EXPECT_FALSE(m_pPerso->m_LinkG);
}

// The new object is loaded before the old one is detached, so a failed load can leave the hand as
// it was. The last number of the attach and detach calls is the place on the body: 0 for the left
// hand, 1 for the right and 3 for the head.
TEST_F(PersoTest, ReplacingAHeldObjectLoadsTheNewOneAndLetsTheOldOneGo) {
    m_World.AddEntity(40, 4, 10);
    ASSERT_TRUE(m_pPerso->SetRightHand(40));
    m_World.ClearCalls();
    // Object 41 is not in the world yet and has to be loaded, whereas 40 was added beforehand and
    // needed no load.
    ASSERT_TRUE(m_pPerso->SetRightHand(41));
    EXPECT_EQ(m_World.m_Calls, (std::vector<std::string>{"LoadObjet 41 -1 -1", "DetachObject 2 1",
                                                         "AttachObject 2 41 1"}));
    EXPECT_TRUE(m_World.FindEntity(40)) << "the old object stays loaded";
    EXPECT_EQ(m_World.m_Entities[2].m_Attached[1], 41u);
    // A new object that cannot be loaded: false, the hand unchanged.
    m_World.m_RefusedLoads = {42};
    EXPECT_FALSE(m_pPerso->SetRightHand(42));
    EXPECT_EQ(m_pPerso->m_AccessD, 41u);
    // The head as well, never unloading what it held.
    m_World.AddEntity(43, 4, 10);
    ASSERT_TRUE(m_pPerso->SetHead(43));
    m_World.ClearCalls();
    // Object 40 is still in the world from its time in the right hand, so the head can take it
    // without a load.
    ASSERT_TRUE(m_pPerso->SetHead(40));
    EXPECT_EQ(m_World.m_Calls,
              (std::vector<std::string>{"DetachObject 2 3", "AttachObject 2 40 3"}));
}

TEST_F(PersoTest, HeadObjectIsNeitherLoadedNorUnloaded) {
    // With entity 2 gone, Load has to bring the character in again, together with the object its
    // left hand holds.
    m_World.m_Entities.erase(2);
    m_pPerso->m_AccessT = 44;
    m_pPerso->m_AccessG = 45;
    ASSERT_TRUE(m_pPerso->Load(10));
    EXPECT_FALSE(m_World.Called("LoadObjet 44 -1 -1"));
    EXPECT_TRUE(m_World.Called("LoadObjet 45 -1 -1"));
    m_World.AddEntity(44, 4, 10);
    m_World.ClearCalls();
    m_pPerso.reset();
    // The held object goes before the character that holds it. The first number is the entity kind
    // given to AddEntity, 4 for objects and 0 for characters; head object 44 is in the world but
    // gets no unload.
    EXPECT_EQ(m_World.m_Calls, (std::vector<std::string>{"UnloadEntity 4 45", "UnloadEntity 0 2"}));
}

// Effect 900 is set by SetFXP and 901 sits in the list of linked effects. Deactivating must stop
// both and also reset both marks of having been started, or the record would claim effects that no
// longer run.
TEST_F(PersoTest, DeactivatingStopsItsEffects) {
    ASSERT_TRUE(m_pPerso->SetFXP(900));
    ASSERT_TRUE(m_pPerso->StartFX(900, true));
    ASSERT_TRUE(m_pPerso->AddLinkedFX(901, "hand", true));
    ASSERT_TRUE(m_pPerso->StartFX(901, false));
    m_World.ClearCalls();
    m_pPerso->SetActive(false);
    EXPECT_EQ(m_World.m_Calls, (std::vector<std::string>{"StopFX 900", "StopFX 901"}));
    EXPECT_FALSE(m_pPerso->m_FXPStarted);
    EXPECT_EQ(m_pPerso->Effects().GetHead()->m_Flag, 0);
}

// Character 1 has two inventories of kind 0, and calls naming the kind work on one of them.
// Deleting it takes the three items along, and the one left is empty.
TEST_F(EngineTest, InventoryOperations) {
    StartGame();
    ASSERT_TRUE(m_pEngine->AddInventory(1, 0)); // a second kind-0 inventory
    ASSERT_TRUE(m_pEngine->PutInInventory(1, 0, 5));
    ASSERT_TRUE(m_pEngine->PutInInventory(1, 0, 5));
    ASSERT_TRUE(m_pEngine->PutInInventory(1, 0, 6));
    EXPECT_EQ(m_pEngine->GetInventoryCount(1, 0), 3);
    // The call gives the item after position n. With 5, 5, 6 in the inventory, -1 gives the first
    // 5 and 1 gives the 6; after position 2 nothing follows, so the answer is -1. An inventory
    // that does not exist gives 0.
    EXPECT_EQ(m_pEngine->GetInventoryItem(1, 0, -1), 5);
    EXPECT_EQ(m_pEngine->GetInventoryItem(1, 0, 1), 6);
    EXPECT_EQ(m_pEngine->GetInventoryItem(1, 0, 2), -1) << "n = count - 1";
    EXPECT_EQ(m_pEngine->GetInventoryItem(1, 7, 0), 0);
    // Removing an item that is not there counts as success.
    EXPECT_TRUE(m_pEngine->RemoveFromInventory(1, 0, 99));
    ASSERT_TRUE(m_pEngine->DeleteInventory(1, 0));
    EXPECT_TRUE(m_pEngine->HasInventory(1, 0)) << "the second one stays";
    EXPECT_EQ(m_pEngine->GetInventoryCount(1, 0), 0);
    EXPECT_EQ(Messages(m_pEngine->m_InterfaceCommands),
              (std::vector<std::vector<uint32_t>>{{15, 5, 0, 0}}));
    EXPECT_FALSE(m_pEngine->PutInInventory(1, 7, 5));
    EXPECT_FALSE(m_pEngine->OwnsItem(99, 0, 5));
}

// Taking control of character 1 again files its items once more without any interface command. A
// real change, to character 2, sends one, but only after the world has accepted the new player.
TEST_F(EngineTest, TakeControlFilesTheItemsAfterTheWorldAgreed) {
    StartGame();
    m_pEngine->PutInInventory(1, 0, 5);
    m_pEngine->PutInInventory(1, 2, 7);
    // With this trigger on, item 7 also gets a state message below, which item 5 does not.
    m_World.m_VirtTriggers[7] = true;
    // The same character again: no clearing, the items filed again quietly.
    ASSERT_TRUE(m_pEngine->TakeControl(1));
    EXPECT_TRUE(m_pEngine->m_InterfaceCommands.IsEmpty());
    EXPECT_EQ(Messages(m_pEngine->m_ItemsGiven),
              (std::vector<std::vector<uint32_t>>{{1, 5, 0, 1}, {1, 7, 2, 1}}));
    EXPECT_EQ(Messages(m_pEngine->m_ItemStates),
              (std::vector<std::vector<uint32_t>>{{3, 7, 2, 5}}));
    ClearOutgoing();
    ASSERT_TRUE(m_pEngine->AddPerso(0, 2, 1, 10, kAdvNone, kAdvNone, true, true, true));
    // The world now refuses character 2. Had the engine sent its interface command before asking,
    // the panel would have lost the items of a player who is still in control.
    m_World.m_RefusedPlayers = {2};
    EXPECT_FALSE(m_pEngine->TakeControl(2));
    EXPECT_TRUE(m_pEngine->m_InterfaceCommands.IsEmpty()) << "the panel keeps its items";
    m_World.m_RefusedPlayers.clear();
    ASSERT_TRUE(m_pEngine->TakeControl(2));
    EXPECT_EQ(Messages(m_pEngine->m_InterfaceCommands),
              (std::vector<std::vector<uint32_t>>{{15, 6, 0, 0}}));
    EXPECT_FALSE(m_pEngine->TakeControl(99));
}

// Character 2 is filed in area 20 while area 10 is current, so hiding it and turning off its
// collisions succeed without a world call. EnterArea sends both, and from then on ShowPerso acts
// at once. A second AddPerso with a number in use is refused.
TEST_F(EngineTest, CharacterOperationsReachTheWorldOnlyInTheCurrentArea) {
    StartGame();
    ASSERT_TRUE(m_pEngine->AddPerso(0, 2, 1, 20, kAdvNone, kAdvNone, true, true, true));
    EXPECT_FALSE(m_pEngine->AddPerso(0, 2, 1, 20, kAdvNone, kAdvNone, true, true, true));
    m_World.ClearCalls();
    ASSERT_TRUE(m_pEngine->HidePerso(2));
    ASSERT_TRUE(m_pEngine->DisableColliObj(2));
    EXPECT_TRUE(m_World.m_Calls.empty());
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    EXPECT_TRUE(m_World.Called("SetVisible 2 0"));
    EXPECT_TRUE(m_World.Called("SetCollideEntities 2 0"));
    m_World.ClearCalls();
    ASSERT_TRUE(m_pEngine->ShowPerso(2));
    EXPECT_EQ(m_World.m_Calls, std::vector<std::string>{"SetVisible 2 1"});
    EXPECT_FALSE(m_pEngine->ShowPerso(99));
    ASSERT_TRUE(m_pEngine->RemovePerso(2));
    EXPECT_TRUE(m_World.Called("UnloadEntity 0 2"));
    EXPECT_FALSE(m_pEngine->RemovePerso(2));
}

TEST_F(EngineTest, AccessObjectsAndPulses) {
    StartGame();
    m_World.m_Pulses["OPEN"] = 12;
    // Pulse names match in any letter case but only in full: open finds OPEN, while ope gives -1.
    EXPECT_EQ(m_pEngine->FindPulseId("open"), 12);
    EXPECT_EQ(m_pEngine->FindPulseId("ope"), -1);
    m_pEngine->SendPulseByName("Open", 1);
    EXPECT_TRUE(m_World.Called("SendEvent 12 1"));
    EXPECT_TRUE(m_pEngine->UnloadAccess(0, 71));
    EXPECT_TRUE(m_World.Called("UnloadEntity 4 71"));
}

// An entry is a message with a record attached that notes the player and the scenario position at
// the time. In the first form the second argument, 3, is the event itself. In the other it is a
// combat: 60 leads to the fight with event 9, which goes into the record with 60 as its sub
// number.
TEST_F(EngineTest, GameBaseEntryOwnsItsRecord) {
    StartGame();
    m_pEngine->AddGameBaseEntry(40, 3, kAdvNone, false, true);
    ASSERT_EQ(m_pEngine->m_GameBaseEntries.GetCount(), 1);
    auto* message = static_cast<CSrvEvtMsg*>(m_pEngine->m_GameBaseEntries.GetHead());
    ASSERT_NE(message->m_pInfo, nullptr);
    EXPECT_EQ(message->m_Arg[0], 40u);
    EXPECT_EQ(message->m_pInfo->GetEvent(), 3u);
    EXPECT_EQ(message->m_pInfo->m_Player, 1u);
    EXPECT_TRUE(message->m_pInfo->m_CTR);
    EXPECT_EQ(message->m_pInfo->m_Scenario[1], 5u);
    EXPECT_EQ(message->m_pInfo->m_NPC, kAdvNone);
    // The FIGHT form: the first fight of the area with that combat.
    m_pEngine->AddFight(2, 9, 10, std::vector<CEventObjNode>{{50, 60, 61}});
    m_pEngine->AddGameBaseEntry(41, 60, kAdvNone, true, false);
    message = static_cast<CSrvEvtMsg*>(m_pEngine->m_GameBaseEntries.GetTail());
    EXPECT_EQ(message->m_pInfo->GetEvent(), 9u);
    EXPECT_EQ(message->m_pInfo->GetSub(), 60u);
    // The number 61 belongs to the participant but is not its combat, so no entry is added and the
    // count stays at 2.
    m_pEngine->AddGameBaseEntry(42, 61, kAdvNone, true, false);
    EXPECT_EQ(m_pEngine->m_GameBaseEntries.GetCount(), 2) << "no fight with that combat";
}

} // namespace
