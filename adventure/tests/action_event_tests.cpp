/*
 * Runs the action events of an event server on a fake world, without an engine. A test registers
 * an event, calls Run() to let the server start it, fires the animation states that the event
 * watches on entity 1, and calls Run() again so that the event reaches its next stage. Results are
 * read from the flags Run() returns, the calls and watches the world records, and the messages
 * fetched with Take(). A state has to be fired after the run that begins watching it. A finished
 * event has status 15; a persistent one goes back to 0.
 */
#include "event_test_util.h"

#include "adventure/bj_info.h"

#include <algorithm>

namespace {

bool Sent(const CFakeWorld& world, const std::string& call) {
    return world.Called(call);
}

class ActionEventTest : public EventTest {
protected:
    // Puts object 40 in area 10 and the player inside trigger 4, so an event registered with
    // Box(4) can start at the first Run() unless another condition stops it.
    void SetUp() override {
        EventTest::SetUp();
        m_World.AddEntity(40, 0, 10);
        m_World.m_Entities[1].m_Triggers = {4};
    }
    // Walks the pending messages without consuming them and returns the snapshot of the first kind
    // 6 message in list order, or null if there is none. The pointer is borrowed from the message,
    // so use it before the list is emptied.
    const BJInfo* LastSnapshot() {
        for (CNamedObject* node : m_pServer->GetMessages()) {
            auto* message = static_cast<CSrvEvtMsg*>(node);
            if (message->GetKind() == 6) return message->m_pInfo.get();
        }
        return nullptr;
    }
};

TEST_F(ActionEventTest, PickWithAndWithoutPersist) {
    // Both passes share one world, so the server is rebuilt and the recorded watches and calls are
    // cleared; otherwise the second pass could succeed on what the first one left.
    for (bool persist : {false, true}) {
        SCOPED_TRACE(persist);
        m_pServer = std::make_unique<SrvEvt>(m_World, &m_Audio, "S\\");
        m_pServer->SetArea(10);
        m_World.m_Watches.clear();
        m_World.ClearCalls();
        EventDef def = Def(30);
        def.m_NeedsAction = true;
        def.m_Persist = persist;
        def.m_Comment = 500;
        def.m_GameBaseEntry = 900;
        def.m_FX = 61;
        // The height text "H1" becomes 2 in the state names, so this event waits for "pause - pick
        // 2" and then "pick 2 - pause".
        ASSERT_TRUE(m_pServer->RegisterPick(def, Box(4), 40, {{70, 0}}, ParseEventHeight("H1")));
        Event* pick = Find(30);
        EXPECT_EQ(Run(false), 0) << "the action key is wanted";
        EXPECT_EQ(Run(true), Event::kRunning);
        EXPECT_EQ(pick->m_Status, 1u);
        EXPECT_EQ(m_World.Watched(1),
                  (std::vector<std::string>{"pause - pick 2", "pick 2 - pause"}));
        EXPECT_TRUE(Sent(m_World, "SendEvent 11 -1"));
        EXPECT_TRUE(Sent(m_World, "LinkFX 61 -1 mainD 1"));
        EXPECT_TRUE(m_World.m_Entities[1].m_Locked);
        EXPECT_EQ(Take(), (Msgs{{5, 500, 0x00FFFFFF, 0}}));
        m_World.FireState(1, "pause - pick 2");
        EXPECT_EQ(Run(), Event::kRunning | Event::kInventoryChanged);
        Msgs expected = {{1, 70, 0, 0}};
        // A pick that is finished for good also sends kind 12 for object 40, ahead of the item. A
        // persistent one sends the item message alone.
        if (!persist) expected.insert(expected.begin(), {12, 40, 0, 0});
        EXPECT_EQ(Take(), expected);
        EXPECT_TRUE(Sent(m_World, "StartFX 61"));
        m_World.FireState(1, "pick 2 - pause");
        Run();
        ASSERT_NE(LastSnapshot(), nullptr);
        EXPECT_EQ(LastSnapshot()->m_NPC, 40u);
        // An event outside a composite is named by its sub id: the event field stays kAdvNone and
        // 30 is in the sub field. ForceEvent() takes its ids in the same form.
        EXPECT_EQ(LastSnapshot()->GetEvent(), kAdvNone);
        EXPECT_EQ(LastSnapshot()->GetSub(), 30u);
        EXPECT_FALSE(m_World.m_Entities[1].m_Locked);
        // Persist decides the final status: 0 lets the event start again, 15 marks it finished.
        // The count reaches 1 in both passes.
        EXPECT_EQ(pick->m_Status, persist ? 0u : 15u);
        EXPECT_EQ(pick->m_Count, 1u);
    }
}

// Tests one refusal at a time: a broken condition is put right before the next is broken, so an
// answer of 0 has a single cause. Owning item 71 in inventory 1 is enough to refuse, although item
// 70 is not owned.
TEST_F(ActionEventTest, PickRefusesWhileTheItemsAreOwnedOrThePlayerIsBusy) {
    ASSERT_TRUE(m_pServer->RegisterPick(Def(30), Box(4), 40, {{70, 0}, {71, 1}}, 2));
    Give(1, 71);
    EXPECT_EQ(Run(), 0);
    m_pPlayer->FindInventory(1)->Remove(71);
    m_World.m_Entities[1].m_Standby = false;
    EXPECT_EQ(Run(), 0);
    m_World.m_Entities[1].m_Standby = true;
    m_World.m_Entities[40].m_Active = false;
    EXPECT_EQ(Run(), 0);
    m_World.m_Entities[40].m_Active = true;
    EXPECT_EQ(Run(), Event::kRunning);
}

TEST_F(ActionEventTest, AWatchedStateThatNeverComesKeepsTheEventRunning) {
    // The automaton lacks the state: the event runs on with the player locked until the script
    // disables it (kept as stated).
    ASSERT_TRUE(m_pServer->RegisterPick(Def(30), Box(4), 40, {}, 0));
    ASSERT_TRUE(m_pServer->RegisterComment(Def(31), Box(4), {}));
    for (int frame = 0; frame < 30; ++frame) EXPECT_EQ(Run(), Event::kRunning);
    // The object manager takes any watch (it answers true whatever the state), so both wait.
    EXPECT_EQ(m_World.Watched(1), (std::vector<std::string>{"pause - pick 0", "pick 0 - pause"}));
    EXPECT_TRUE(m_World.m_Entities[1].m_Locked);
    EXPECT_EQ(Find(31)->m_Status, 0u) << "the other events of the area wait";
    // Disabling event 30 frees the server, and comment event 31 runs to its end in the next Run().
    // It does not unlock the player, as the last check shows.
    ASSERT_TRUE(m_pServer->SetEventActive(30, false));
    Run();
    EXPECT_EQ(Find(31)->m_Status, 15u);
    EXPECT_TRUE(m_World.m_Entities[1].m_Locked);
}

TEST_F(ActionEventTest, PickCadSearchesADeadCorpseInContact) {
    m_World.AddEntity(41, 0, 10).m_Dead = true;
    EventDef def = Def(32);
    def.m_Comment = 501;
    def.m_GameBaseEntry = 901;
    TriggerDef near;
    near.m_Dist = 200;
    near.m_Entity = 41;
    // The distance is set once and then left alone, so the two runs below differ just in the
    // contact flag.
    m_World.m_Entities[41].m_Distance = 1.5f;
    ASSERT_TRUE(m_pServer->RegisterPickCad(def, near, 41, {{72, 0}}));
    EXPECT_EQ(Run(), 0) << "not in contact";
    m_World.m_Entities[41].m_InContact = true;
    EXPECT_EQ(Run(), Event::kRunning);
    EXPECT_EQ(m_World.Watched(1),
              (std::vector<std::string>{"fouille cad", "fouille cad - pick", "pick cad - releve"}));
    EXPECT_TRUE(Sent(m_World, "SendEvent 27 -1"));
    // The first state brings the comment, the second gives the item, and the third ends the event
    // and files the snapshot.
    m_World.FireState(1, "fouille cad");
    Run();
    EXPECT_EQ(Take(), (Msgs{{5, 501, 0x00FFFFFF, 0}}));
    m_World.FireState(1, "fouille cad - pick");
    EXPECT_EQ(Run() & Event::kInventoryChanged, Event::kInventoryChanged);
    EXPECT_EQ(Take(), (Msgs{{1, 72, 0, 0}}));
    m_World.FireState(1, "pick cad - releve");
    Run();
    ASSERT_NE(LastSnapshot(), nullptr);
    EXPECT_TRUE(LastSnapshot()->m_NPCDead);
    EXPECT_EQ(Find(32)->m_Status, 15u);

    // Without ENTITE nothing is made, with a warning.
    EXPECT_FALSE(m_pServer->RegisterPickCad(Def(33), {}, 41, {}));
    ASSERT_EQ(AdvWarnings().size(), 1u);
    EXPECT_NE(AdvWarnings()[0].find("PICK_CAD #33"), std::string::npos);
    EXPECT_EQ(Find(33), nullptr);
}

TEST_F(ActionEventTest, ExploreWithAndWithoutObject) {
    // With no object there is one state to wait for, and the height 2 passed here does not appear
    // in its name. One fired state and one Run() finish the event, and that last answer has no
    // running bit.
    ASSERT_TRUE(m_pServer->RegisterExplore(Def(34), Box(4), kAdvNone, {}, 2));
    EXPECT_EQ(Run(), Event::kRunning);
    EXPECT_EQ(m_World.Watched(1), std::vector<std::string>{"trouve"});
    EXPECT_TRUE(Sent(m_World, "SendEvent 22 -1"));
    m_World.FireState(1, "trouve");
    EXPECT_EQ(Run(), 0) << "no items: no inventory change";
    EXPECT_EQ(Find(34)->m_Status, 15u);

    // With object 40 the height is part of the three watched names. Event 34 is at status 15 by
    // now, so it does not compete for the same trigger.
    ASSERT_TRUE(m_pServer->RegisterExplore(Def(35), Box(4), 40, {}, 0));
    EXPECT_EQ(Run(), Event::kRunning);
    EXPECT_EQ(m_World.Watched(1),
              (std::vector<std::string>{"pause - obs pick 0", "obs pick 0", "obs pick 0 - pause"}));
    EXPECT_TRUE(Sent(m_World, "SendEvent 23 -1"));
    m_World.FireState(1, "pause - obs pick 0");
    Run();
    m_World.FireState(1, "obs pick 0");
    EXPECT_EQ(Run(), Event::kRunning | Event::kInventoryChanged) << "always at the middle stage";
    EXPECT_EQ(Take(), (Msgs{{12, 40, 0, 0}}));
    m_World.FireState(1, "obs pick 0 - pause");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Find(35)->m_Count, 1u);
}

TEST_F(ActionEventTest, SaveSoundAndTheirReplays) {
    EventDef save = Def(36);
    save.m_Persist = true;
    ASSERT_TRUE(m_pServer->RegisterSave(save, Box(4)));
    EXPECT_EQ(Run(), Event::kRunning);
    EXPECT_EQ(Take(), (Msgs{{17, 36, 0, 0}}));
    // The save request, kind 17 with the event's id, went out once at the start. The event then
    // holds on until the player leaves trigger 4; ending earlier would put it back to status 0
    // with the player still inside, free to start again.
    EXPECT_EQ(Run(), Event::kRunning) << "kept while the player stays";
    m_World.m_Entities[1].m_Triggers.clear();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Find(36)->m_Status, 0u);
    EXPECT_EQ(Find(36)->m_Count, 1u);

    EventDef sound = Def(37);
    sound.m_Sound = "cloche";
    // An empty trigger lets this event start although the player now stands in no trigger. The
    // cleared list also keeps persistent event 36, back at status 0, from starting again and
    // occupying the server.
    ASSERT_TRUE(m_pServer->RegisterSound(sound, {}));
    EXPECT_EQ(Run(), Event::kRunning);
    ASSERT_NE(Find(37)->m_pVoice, nullptr);
    EXPECT_TRUE(Find(37)->m_pVoice->IsPlaying());
    // The server's bank has a voice group a scope; the event's voice is in its scope's group.
    const CFakeAudio::Bank& bank = *m_Audio.m_Banks.front();
    EXPECT_EQ(bank.m_Groups,
              (std::map<int, std::string>{{0, "Game"}, {1, "Quest"}, {2, "Chapter"}}));
    EXPECT_EQ(static_cast<CFakeAudio::Voice*>(Find(37)->m_pVoice)->m_Group, int(sound.m_Scope));
    EXPECT_EQ(Run(), Event::kRunning);
    // The voice paces this event, not an animation state: it runs while the voice plays and ends
    // in the first Run() after the stop.
    Find(37)->m_pVoice->Stop();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Find(37)->m_Status, 15u);

    for (unsigned id : {36u, 37u}) {
        Find(id)->m_Status = 0;
        EXPECT_EQ(Find(id)->Replay(m_pPlayer.get(), nullptr, 0.1f, kAdvNone, true),
                  Event::kReplayEnded)
            << id;
    }
    ASSERT_TRUE(m_pServer->RegisterComment(Def(38), {}, {}));
    EXPECT_EQ(Find(38)->Replay(m_pPlayer.get(), nullptr, 0.1f, kAdvNone, true),
              Event::kReplayEnded);
}

// The offered item must match in both parts: {81, 0} fails on the first number and {80, 1} on the
// second. No Give() call is made here, so unlike the use event below, this one starts without the
// item having been put in the inventory.
TEST_F(ActionEventTest, GiveStartsOnlyWithItsOwnItem) {
    EventDef def = Def(39);
    def.m_Comment = 502;
    ASSERT_TRUE(m_pServer->RegisterGive(def, Box(4), {80, 0}, 3));
    EXPECT_EQ(Run(false, {81, 0}), 0);
    EXPECT_EQ(Run(false, {80, 1}), 0);
    // The item is taken in the starting run, so the inventory bit is in the first answer and
    // message 2 precedes the comment. The one state left, named after height 3, ends the event and
    // unlocks the player.
    EXPECT_EQ(Run(false, {80, 0}), Event::kRunning | Event::kInventoryChanged);
    EXPECT_EQ(Take(), (Msgs{{2, 80, 0, 0}, {5, 502, 0x00FFFFFF, 0}}));
    EXPECT_TRUE(Sent(m_World, "SendEvent 20 -1"));
    EXPECT_EQ(m_World.Watched(1), std::vector<std::string>{"give 3 - pause"});
    m_World.FireState(1, "give 3 - pause");
    Run();
    EXPECT_EQ(Find(39)->m_Status, 15u);
    EXPECT_FALSE(m_World.m_Entities[1].m_Locked);
}

// A use event has one state that ends it and two optional markers. The markers act inside
// FireState(): object 90 is attached and the voice started without a Run(). The main state
// "utilise" is followed up by the next Run(), which takes the item, detaches the object and
// finishes the event.
TEST_F(ActionEventTest, UseWithItsMarkersAndWithoutAnimation) {
    m_World.AddEntity(90, 4, 10);
    UseDef use;
    use.m_Item = {85, 0};
    use.m_AnimEvent = 33;
    use.m_State = "utilise";
    use.m_Object = 90;
    use.m_AttachState = "prend";
    use.m_VoiceState = "parle";
    EventDef def = Def(41);
    def.m_Sound = "clef";
    ASSERT_TRUE(m_pServer->RegisterUse(def, Box(4), use));
    EXPECT_EQ(Run(false, {85, 0}), 0) << "the player must own the item";
    Give(0, 85);
    EXPECT_EQ(Run(false, {85, 0}), Event::kRunning);
    EXPECT_EQ(m_World.Watched(1), (std::vector<std::string>{"parle", "utilise", "prend"}));
    EXPECT_TRUE(Sent(m_World, "SendEvent 33 -1"));
    EXPECT_FALSE(Sent(m_World, "AttachObject 1 90 1"));
    m_World.FireState(1, "prend");
    EXPECT_TRUE(Sent(m_World, "AttachObject 1 90 1"));
    m_World.FireState(1, "parle");
    EXPECT_TRUE(Find(41)->m_pVoice->IsPlaying());
    m_World.FireState(1, "utilise");
    EXPECT_EQ(Run(), Event::kRunning | Event::kInventoryChanged);
    EXPECT_EQ(Take(), (Msgs{{2, 85, 0, 0}}));
    EXPECT_TRUE(Sent(m_World, "DetachObject 1 1"));
    EXPECT_EQ(Find(41)->m_Status, 15u);

    EXPECT_EQ(Run(), 0) << "the finished event lets the server go";

    // A state name without an automaton event goes straight to the end, in the same call (the
    // running bit was taken at Status 6).
    UseDef quick;
    quick.m_Item = {86, 0};
    quick.m_State = "utilise";
    ASSERT_TRUE(m_pServer->RegisterUse(Def(42), Box(4), quick));
    Give(0, 86);
    EXPECT_EQ(Run(false, {86, 0}), Event::kRunning | Event::kInventoryChanged);
    EXPECT_EQ(Find(42)->m_Status, 15u);
}

TEST_F(ActionEventTest, CompositesRunTheirFirstStartingChild) {
    ASSERT_TRUE(m_pServer->RegisterGiveM(Def(50), Box(4), 1));
    ASSERT_TRUE(m_pServer->AddGiveToMulti(2, 50, Def(51), {91, 0}));
    ASSERT_TRUE(m_pServer->AddGiveToMulti(2, 50, Def(52), {92, 0}));
    EXPECT_FALSE(m_pServer->AddGiveToMulti(2, 77, Def(53), {93, 0}));
    auto* multi = static_cast<EvtMulti*>(Find(50));
    // The child gets its height from the composite, 1 here, which is why the state fired below is
    // "give 1 - pause".
    EXPECT_EQ(static_cast<EvtGive*>(multi->FindChild(52))->m_Height, 1);
    EXPECT_EQ(multi->FindChild(52)->m_ParentID, 50u);
    // Child 51 wants item 91 and does not start on 92, so child 52 does. When it is done the
    // composite is finished as a whole, without 51 having run.
    EXPECT_EQ(Run(false, {92, 0}), Event::kRunning | Event::kInventoryChanged);
    EXPECT_EQ(Take(), (Msgs{{2, 92, 0, 0}}));
    m_World.FireState(1, "give 1 - pause");
    EXPECT_EQ(Run(), Event::kRunning) << "the child reports its last stage";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(multi->GetSubSel(), 52u);
    EXPECT_EQ(multi->m_Status, 15u);

    // Each child is reached by its own id; a composite without an active child never runs.
    ASSERT_TRUE(m_pServer->RegisterUseM(Def(55), Box(4)));
    UseDef use;
    use.m_Item = {94, 0};
    ASSERT_TRUE(m_pServer->AddUseToMulti(2, 55, Def(56), use));
    // The answer tells whether the child exists: 56 is found, 57 is not. With its one child
    // switched off, the composite does not start even for an item that is owned and offered, and
    // it stays at status 0.
    EXPECT_TRUE(Find(55)->SetSubActive(56, false));
    EXPECT_FALSE(Find(55)->SetSubActive(57, false));
    Give(0, 94);
    EXPECT_EQ(Run(false, {94, 0}), 0);
    EXPECT_EQ(Find(55)->m_Status, 0u);
    // A replay of a child through its composite runs it unforced.
    EXPECT_TRUE(Find(55)->SetSubActive(56, true));
    EXPECT_EQ(Find(55)->Replay(m_pPlayer.get(), nullptr, 0.1f, 56, true),
              Event::kRunning | Event::kInventoryChanged)
        << "never 16";
    EXPECT_FALSE(static_cast<EvtMulti*>(Find(55))->FindChild(56)->m_Forced);
}

// A forced replay through the server: the object a first run took out of play comes back for a
// pick and a corpse search, the player is never locked, the items come again and no database is
// unlocked; the last stage ends the replay.
TEST_F(ActionEventTest, ForcedReplaysOfTheActionsOnTheWorld) {
    m_World.AddEntity(41, 0, 10).m_Dead = true;
    m_World.m_Entities[41].m_InContact = true;
    // A row describes one replay: the states to fire, in order, and the exact messages expected
    // from the whole run. EXPLORE has back set to false: its object 40 is switched off beforehand
    // as well, but stays off.
    struct Row {
        const char* name;
        unsigned id;
        unsigned outOfPlay; // made inactive before the replay, or none
        bool back;          // the replay brings it back
        std::vector<std::string> states;
        Msgs messages;
    };
    const Row rows[] = {
        {"PICK",
         60,
         40,
         true,
         {"pause - pick 2", "pick 2 - pause"},
         {{12, 40, 0, 0}, {1, 70, 0, 0}}},
        {"PICK_CAD",
         61,
         41,
         true,
         {"fouille cad", "fouille cad - pick", "pick cad - releve"},
         {{1, 70, 0, 0}}},
        {"EXPLORE",
         62,
         40,
         false,
         {"pause - obs pick 0", "obs pick 0", "obs pick 0 - pause"},
         {{12, 40, 0, 0}, {1, 70, 0, 0}}},
        {"USE", 63, kAdvNone, false, {"utilise"}, {{2, 85, 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_pServer = std::make_unique<SrvEvt>(m_World, &m_Audio, "S\\");
        m_pServer->SetArea(10);
        m_World.m_Watches.clear();
        // The rows share one world, and a replay may leave its object inactive, as EXPLORE does
        // with 40, so both are switched on again here.
        m_World.m_Entities[40].m_Active = true;
        m_World.m_Entities[41].m_Active = true;
        EventDef def = Def(row.id);
        def.m_GameBaseEntry = 900;
        def.m_DocBaseEntry = 901;
        const std::vector<CItemRef> items = {{70, 0}};
        TriggerDef corpse;
        corpse.m_Dist = 200;
        corpse.m_Entity = 41;
        // Item 85 is not given to the player in this test, yet the replay has to go through: a
        // forced use does not depend on owning the item.
        UseDef use;
        use.m_Item = {85, 0};
        use.m_AnimEvent = 33;
        use.m_State = "utilise";
        // The row's id picks the registration. A new row needs its own branch, because an id not
        // listed here ends up in RegisterUse().
        ASSERT_TRUE(row.id == 60   ? m_pServer->RegisterPick(def, Box(4), 40, items, 2)
                    : row.id == 61 ? m_pServer->RegisterPickCad(def, corpse, 41, items)
                    : row.id == 62 ? m_pServer->RegisterExplore(def, Box(4), 40, items, 0)
                                   : m_pServer->RegisterUse(def, Box(4), use));
        if (row.outOfPlay != kAdvNone)
            m_World.m_Entities[static_cast<int>(row.outOfPlay)].m_Active = false;
        ASSERT_TRUE(m_pServer->ForceEvent(kAdvNone, row.id));
        int result = Run();
        // One Run() starts the replay and one more follows each fired state, so PICK with two
        // states takes three runs and USE takes two. The mask ignores the inventory bit, which may
        // come at a middle stage, and checks that the end bit is absent before the last state.
        for (const std::string& state : row.states) {
            EXPECT_EQ(result & (Event::kRunning | Event::kReplayEnded), Event::kRunning) << state;
            EXPECT_FALSE(m_World.m_Entities[1].m_Locked);
            EXPECT_EQ(m_World.FireState(1, state), 1) << state;
            result = Run();
        }
        EXPECT_EQ(result & Event::kReplayEnded, Event::kReplayEnded);
        EXPECT_EQ(Find(row.id)->m_Status, 15u);
        EXPECT_FALSE(m_World.m_Entities[1].m_Locked);
        EXPECT_EQ(Take(), row.messages);
        if (row.outOfPlay != kAdvNone) {
            EXPECT_EQ(m_World.m_Entities[static_cast<int>(row.outOfPlay)].m_Active, row.back);
        }
    }
}

} // namespace
