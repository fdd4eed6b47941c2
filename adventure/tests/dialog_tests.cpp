/*
 * Tests conversation topics on two levels. TopicTest drives a single topic by hand through Start,
 * Step and Reset and reads the messages from the topic's own list. DialogTest lets the server
 * choose, start and end topics frame by frame and reads the server's list instead. Messages and
 * recorded world calls pile up until taken or cleared, so tests empty them before a step whose
 * output they compare exactly.
 */
#include "dialog_fixture.h"

#include "adventure/bj_info.h"
#include "archive_util.h"

#include <functional>

namespace {

constexpr uint32_t kP = SubDial::kPlayerColour;
constexpr uint32_t kA = SubDial::kAnswerColour;

// One topic on its own over the fake world; the player is entity 1.
class TopicTest : public EventTest {
protected:
    // Assigning m_pTopic destroys the topic of the previous call, so a reference from an earlier
    // Make must not be used afterwards. The dialog and speaker ids are set by hand because no
    // conversation owns this topic; the snapshot test reads them back.
    SubDial& Make(const SubDialDef& def) {
        m_pTopic = MakeSubDial(m_World, def);
        m_pTopic->m_DialogID = 70;
        m_pTopic->m_Speaker = 60;
        return *m_pTopic;
    }
    Msgs TakeTopic() {
        Msgs out;
        for (CNamedObject* node : m_pTopic->Messages()) {
            auto* message = static_cast<CSrvEvtMsg*>(node);
            out.push_back({static_cast<uint32_t>(message->GetKind()), message->m_Arg[0],
                           message->m_Arg[1], message->m_Arg[2]});
        }
        m_pTopic->Messages().DeleteAll();
        return out;
    }
    std::unique_ptr<SubDial> m_pTopic;
};

TEST_F(TopicTest, OneEntryTopicMessages) {
    SubDial& topic = Make(Topic(SubDial::kStand, 5));
    ASSERT_TRUE(topic.Start(1));
    EXPECT_EQ(TakeTopic(), (Msgs{{5, 100, kP, 0}, {13, 1, 0, 0}}));
    EXPECT_EQ(topic.m_PlayerLine, 100u);
    EXPECT_TRUE(topic.Step(1, 0.1f, false)) << "a line is still being said";
    EXPECT_TRUE(TakeTopic().empty());
    EXPECT_EQ(topic.m_PlayerLine, N);
    EXPECT_TRUE(topic.Step(1, 0.1f, true));
    EXPECT_EQ(TakeTopic(), (Msgs{{5, 101, kA, 0}}));
    EXPECT_EQ(topic.m_AnswerLine, 101u);
    EXPECT_FALSE(topic.Step(1, 0.1f, true));
    EXPECT_EQ(TakeTopic(), (Msgs{{5, N, 0, 0}, {13, 0, 0, 0}}));
    EXPECT_EQ(topic.m_Count, 1u);
    EXPECT_TRUE(topic.IsOnce());
    EXPECT_FALSE(topic.Start(1)) << "a STAND topic waits for a reset";
    EXPECT_TRUE(topic.Reset());
    EXPECT_TRUE(topic.Start(1));

    SubDial& retour = Make(Topic(SubDial::kRetour, 6));
    retour.Start(1);
    retour.Step(1, 0.1f, true);
    EXPECT_FALSE(retour.Step(1, 0.1f, true));
    EXPECT_EQ(retour.m_Status, 0u) << "RETOUR can run again at once";
    EXPECT_TRUE(retour.Start(1));
    EXPECT_FALSE(retour.Reset()) << "only a done topic is reset";
}

TEST_F(TopicTest, ATopicWithoutEntriesEndsAtItsFirstStep) {
    SubDial& topic = Make(Topic(SubDial::kSujet, 4, {}));
    ASSERT_TRUE(topic.Start(1));
    EXPECT_FALSE(topic.Step(1, 0.1f, true));
    EXPECT_EQ(TakeTopic(), (Msgs{{3, 4, 1, 1}, {13, 1, 0, 0}, {5, N, 0, 0}, {13, 0, 0, 0}}));
    EXPECT_EQ(topic.m_Count, 1u);
}

// For a SUJET topic m_FightOption decides about the offer and m_AttackFlag about the attack, each
// on its own. GIVE and USE post both even with both flags false.
TEST_F(TopicTest, FightOfferAndAttackFlags) {
    struct Case {
        unsigned m_Type;
        bool m_Option;
        bool m_Attack;
        bool m_Offer;   // kind 10 posted
        bool m_Started; // kind 11 posted
    };
    const Case cases[] = {
        {SubDial::kSujet, true, true, true, true},   {SubDial::kSujet, false, true, false, true},
        {SubDial::kSujet, true, false, true, false}, {SubDial::kGive, false, false, true, true},
        {SubDial::kUse, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Type * 100 + c.m_Option * 10 + c.m_Attack);
        SubDialDef def = Topic(c.m_Type, 7);
        def.m_Fight = 300;
        def.m_Attack = 301;
        SubDial& topic = Make(def);
        topic.m_FightOption = c.m_Option;
        topic.m_AttackFlag = c.m_Attack;
        topic.Start(1);
        // The loop below ends only when Step returns false, and a GIVE topic waits in status 4 for
        // this state; without the call it would not end.
        if (c.m_Type == SubDial::kGive) m_World.FireState(1, "give 0 - pause");
        while (topic.Step(1, 0.1f, true)) {
        }
        bool offered = false;
        bool started = false;
        for (const auto& message : TakeTopic()) {
            offered |= message[0] == 10 && message[1] == 300 && message[2] == 1;
            started |= message[0] == 11 && message[1] == 301;
        }
        EXPECT_EQ(offered, c.m_Offer);
        EXPECT_EQ(started, c.m_Started);
    }
}

// Two confirmed steps get past both lines, then status 4 holds however often confirm is pressed.
// The hero reaching the state ends it, even without confirm. The 2 in that state's name is the
// m_Height of the definition, and message kind 2 carries the topic id 8.
TEST_F(TopicTest, GiveWaitsInStatusFourForItsAnimation) {
    SubDialDef def = Topic(SubDial::kGive, 8);
    def.m_Height = 2;
    def.m_TestValue = 12;
    SubDial& topic = Make(def);
    ASSERT_TRUE(topic.Start(1));
    EXPECT_EQ(TakeTopic(), (Msgs{{5, 100, kP, 0}, {13, 1, 0, 0}, {2, 8, 0, 0}}));
    EXPECT_TRUE(m_World.Called("SendEvent 19 1"));
    EXPECT_TRUE(topic.Step(1, 0.1f, true));
    EXPECT_TRUE(topic.Step(1, 0.1f, true));
    EXPECT_EQ(topic.m_Status, 4u);
    for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(topic.Step(1, 0.1f, true));
    m_World.FireState(1, "give 2 - pause");
    EXPECT_FALSE(topic.Step(1, 0.1f, false));
    EXPECT_EQ(topic.m_Status, 5u);
    EXPECT_TRUE(topic.m_Test);
}

TEST_F(TopicTest, UseWithoutEndMarkerEndsAfterItsLines) {
    SubDial& topic = Make(Topic(SubDial::kUse, 9));
    topic.Start(1);
    topic.Step(1, 0.1f, true);
    EXPECT_FALSE(topic.Step(1, 0.1f, true));
    EXPECT_EQ(topic.m_Status, 5u);
}

// The snapshot's sub value holds the list in its high half, 3 for SUJET, and the low sixteen bits
// of the topic id below it: 0x12 gives 0x30012, while 0x12345 loses its top digit and gives
// 0x32345.
TEST_F(TopicTest, SnapshotNamesTheListAndTheTopic) {
    for (unsigned id : {0x12u, 0x12345u}) {
        SubDialDef def = Topic(SubDial::kSujet, id);
        def.m_GameEntry = 44;
        SubDial& topic = Make(def);
        topic.Start(1);
        topic.Step(1, 0.1f, true);
        topic.Step(1, 0.1f, true);
        // Points into a message the topic still holds, so the list must not be emptied before the
        // checks below.
        const BJInfo* info = nullptr;
        for (CNamedObject* node : topic.Messages()) {
            auto* message = static_cast<CSrvEvtMsg*>(node);
            if (message->GetKind() == 6) info = message->m_pInfo.get();
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetSub(), (3u << 16) | (id & 0xffffu));
        EXPECT_EQ(info->GetEvent(), 70u);
        EXPECT_EQ(info->m_NPC, 60u);
        EXPECT_STREQ(info->m_NPCState.c_str(), "pause");
    }
}

TEST_F(DialogTest, ATopicsVoiceIsInTheGroupOfItsDialogsScope) {
    SubDialDef talk = Topic(SubDial::kStand, 1);
    talk.m_Sound = "voix";
    Add(talk);
    const CFakeAudio::Bank& bank = *m_Audio.m_Banks.front();
    ASSERT_FALSE(bank.m_Voices.empty());
    EXPECT_EQ(bank.m_Voices.back()->m_Sample, "voix");
    EXPECT_EQ(bank.m_Voices.back()->m_Group, int(m_pDialog->GetScope()));
}

// The action key starts the STAND, two confirms end it, and two more end the FIN. The FIN's
// definition sets no Break, so the final 0 shows that the STAND's flag is remembered across the
// change of topic.
TEST_F(DialogTest, OpensThenStandThenFinWithTheStandsBreak) {
    SubDialDef stand = Topic(SubDial::kStand, 1);
    stand.m_Break = true;
    Add(stand);
    Add(Topic(SubDial::kFin, 2, {{110, 111, {}}}));
    EXPECT_EQ(Run(), Event::kRunning);
    EXPECT_TRUE(m_World.Called("SendEvent 29 60"));
    EXPECT_EQ(Take(), (Msgs{{14, 1, 60, 0}}));
    EXPECT_EQ(Run(true), Event::kRunning);
    EXPECT_EQ(m_pDialog->m_Mode, 0u);
    EXPECT_EQ(m_pDialog->m_Status, 5u);
    EXPECT_TRUE(m_World.m_Entities[1].m_Locked);
    Run(false, {}, true);
    Run(false, {}, true); // the STAND ends, the FIN begins at once
    EXPECT_EQ(m_pDialog->m_Mode, 2u);
    EXPECT_FALSE(m_pDialog->FindTopic(0, 1)->IsActive());
    Run(false, {}, true);
    EXPECT_EQ(Run(false, {}, true), 0) << "the FIN ends with the STAND's Break";
    EXPECT_EQ(m_pDialog->m_Status, 0u);
    EXPECT_TRUE(m_pDialog->m_Gone);
    EXPECT_FALSE(m_World.m_Entities[1].m_Locked);
}

// Walks the closing path through the statuses: 1 open, 3 once the hero is 5.0 away and beyond the
// start range, 4 after the engine's answer, 0 when the character is back in an aauto state, and 1
// again at 1.0.
TEST_F(DialogTest, LeavingClosesAndReopensOnlyAfterTheAcknowledgement) {
    Add(Topic(SubDial::kFin, 2));
    Open();
    m_World.m_Entities[60].m_Distance = 5.0f;
    Run();
    EXPECT_EQ(Take(), (Msgs{{14, 0, 60, 0}, {16, 1, 60, 70}}));
    EXPECT_EQ(m_pDialog->m_Status, 3u);
    Run();
    EXPECT_EQ(Take(), (Msgs{{16, 1, 60, 70}})) << "repeated until the engine answers";
    ASSERT_TRUE(m_pServer->DialogCommandById(39, 70));
    m_World.m_Entities[60].m_State = "parle";
    // Cleared here so that the three calls counted below come from the next two frames alone.
    m_World.ClearCalls();
    Run();
    Run();
    EXPECT_EQ(m_World.Calls("SendEvent 28 60").size(), 3u) << "once to end, then until aauto";
    EXPECT_EQ(m_pDialog->m_Status, 4u);
    m_World.m_Entities[60].m_State = "aauto marche";
    Run();
    EXPECT_EQ(m_pDialog->m_Status, 0u);
    m_World.m_Entities[60].m_Distance = 1.0f;
    Run();
    EXPECT_EQ(m_pDialog->m_Status, 1u) << "back in range: open again";
}

// All these topics compete in each case. A test outcome beats a requested object, and a brought
// object beats a pending task. An object still missing gives FIN while the hero has stayed and
// RETAOBN once he has left, though ACTION 50 could start too. An owned subject likewise gives FIN
// or, after leaving, RETOUR. The last case has nothing pending and gets the new task.
TEST_F(DialogTest, StartTopicPrecedence) {
    Add(Topic(SubDial::kRetour, 1));
    Add(Topic(SubDial::kFin, 2));
    Add(Topic(SubDial::kRetTcP, 30));
    Add(Topic(SubDial::kRetTcN, 30));
    Add(Topic(SubDial::kRetAobP, 40));
    Add(Topic(SubDial::kRetAobN, 40));
    Add(Topic(SubDial::kAction, 50));
    Add(Topic(SubDial::kRetActP, 50));
    Add(Topic(SubDial::kRetActN, 50));
    Add(Topic(SubDial::kActObj, 40));
    Add(Topic(SubDial::kSujet, 80));
    struct Case {
        const char* m_Name;
        std::function<void(EvtDial&)> m_Set;
        unsigned m_Mode;
        unsigned m_Sub;
    };
    const Case cases[] = {
        {"test outcome first",
         [](EvtDial& d) {
             d.m_TestRet = 30;
             d.m_TestRetPositive = true;
             d.m_ActObj = 40;
         },
         SubDial::kRetTcP, 30},
        {"negative outcome", [](EvtDial& d) { d.m_TestRet = 30; }, SubDial::kRetTcN, 30},
        {"object brought",
         [this](EvtDial& d) {
             d.m_ActObj = 40;
             d.m_Action = 50;
             Give(0, 40);
         },
         SubDial::kRetAobP, 40},
        {"object missing after leaving",
         [](EvtDial& d) {
             d.m_ActObj = 40;
             d.m_Gone = true;
         },
         SubDial::kRetAobN, 40},
        {"object missing, still here", [](EvtDial& d) { d.m_ActObj = 40; }, SubDial::kFin, 2},
        {"task done",
         [](EvtDial& d) {
             d.m_Action = 50;
             d.Command(1, 50, 1);
         },
         SubDial::kRetActP, 50},
        {"task not done", [](EvtDial& d) { d.m_Action = 50; }, SubDial::kRetActN, 50},
        {"owned subject", [this](EvtDial&) { Give(1, 80); }, SubDial::kFin, 2},
        {"owned subject after leaving",
         [this](EvtDial& d) {
             Give(1, 80);
             d.m_Gone = true;
         },
         SubDial::kRetour, 1},
        {"a task to give", [](EvtDial&) {}, SubDial::kAction, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // Topics played by an earlier case may be done or switched off, and items given there
        // would still be owned, so both are put back for each case.
        for (unsigned type = 0; type < SubDial::kTypes; ++type) {
            for (CNamedObject* node : m_pDialog->Topics(type)) {
                auto* topic = static_cast<SubDial*>(node);
                topic->m_Status = 0;
                topic->SetActive(true);
            }
        }
        for (CNamedObject* node : m_pPlayer->Inventories())
            static_cast<Inventaire*>(node)->Items().DeleteAll();
        EvtDial& d = *m_pDialog;
        d.m_TestRet = d.m_ActObj = d.m_Action = d.m_Test = kAdvNone;
        d.m_TestRetPositive = false;
        // Takes back the done mark that an earlier case sets on ACTION 50.
        d.Command(1, 50, 0);
        d.m_Once = true;
        d.m_Gone = false;
        // Status 1 skips the opening frame, so the single Run below is the one that chooses the
        // topic.
        d.m_Status = 1;
        c.m_Set(d);
        Take();
        m_World.ClearCalls();
        Run(true);
        EXPECT_EQ(d.m_Mode, c.m_Mode);
        EXPECT_EQ(d.m_Sub, c.m_Sub);
        EXPECT_EQ(d.m_Status, 5u);
        // The brought object is also taken from the hero: kind 2 names item 40, and event 19
        // carries -1 where a GIVE topic sends 1.
        if (c.m_Mode == SubDial::kRetAobP) {
            EXPECT_TRUE(m_World.Called("SendEvent 19 -1"));
            bool taken = false;
            for (const auto& message : Take())
                taken |= message == std::vector<uint32_t>{2, 40, 0, 0};
            EXPECT_TRUE(taken);
        }
        // The chosen topic is left running with the hero locked, so the lock is undone by hand
        // before the next case.
        m_World.m_Entities[1].m_LockCount = 0;
        m_World.m_Entities[1].m_Locked = false;
    }
}

TEST_F(DialogTest, AListWithoutActiveTopicStartsNothing) {
    Add(Topic(SubDial::kFin, 2))->SetActive(false);
    Open();
    m_pDialog->m_Once = true;
    // The action key finds only a switched-off topic; the hero must stay unlocked, as no topic
    // would run to free him.
    Run(true);
    EXPECT_EQ(m_pDialog->m_Status, 1u);
    EXPECT_EQ(m_World.m_Entities[1].m_LockCount, 0);
}

TEST_F(DialogTest, CommandsAndTests) {
    // Codes that switch a topic on and off, with the list they search. The pairs are not always
    // neighbours, since 29 to 32 interleave, and SUJET has two pairs.
    struct Switch {
        int m_On;
        int m_Off;
        unsigned m_Type;
    };
    const Switch switches[] = {
        {2, 3, SubDial::kSujet},     {15, 16, SubDial::kSujet},   {4, 5, SubDial::kRetour},
        {7, 8, SubDial::kActObj},    {9, 10, SubDial::kAction},   {11, 12, SubDial::kStand},
        {13, 14, SubDial::kFin},     {17, 18, SubDial::kUse},     {19, 20, SubDial::kGive},
        {21, 22, SubDial::kRetActN}, {23, 24, SubDial::kRetActP}, {25, 26, SubDial::kRetAobN},
        {27, 28, SubDial::kRetAobP}, {29, 31, SubDial::kRetTcN},  {30, 32, SubDial::kRetTcP},
    };
    int id = 200;
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.m_On);
        // Ids run from 201 in table order. An id need only be unique within its list: USE gets 208
        // here, and ACTION 208 is added later.
        ++id;
        SubDial* topic = Add(Topic(s.m_Type, static_cast<unsigned>(id)));
        EXPECT_TRUE(m_pServer->DialogCommand(s.m_Off, 10, 70, id, 0));
        EXPECT_FALSE(topic->IsActive());
        EXPECT_TRUE(m_pServer->DialogCommand(s.m_On, 10, 70, id, 0));
        EXPECT_TRUE(topic->IsActive());
        EXPECT_FALSE(m_pServer->DialogCommand(s.m_On, 10, 70, 999, 0)) << "no such topic";
    }
    for (int code : {0, 40, 99}) EXPECT_TRUE(m_pServer->DialogCommand(code, 10, 70, 999, 0));
    SubDial* action = Add(Topic(SubDial::kAction, 208));
    unsigned out = 77;
    // Test 15 reads the task's done mark, which command 1 sets with its last argument; a failed
    // test still overwrites the 77 with 0.
    EXPECT_FALSE(m_pServer->TestDialog(70, 15, 208, out));
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(m_pServer->DialogCommand(1, 10, 70, 208, 1));
    EXPECT_TRUE(m_pServer->TestDialog(70, 15, 208, out));
    EXPECT_FALSE(m_pServer->DialogCommand(1, 10, 70, 999, 1));
    action->Finish();
    EXPECT_TRUE(m_pServer->TestDialog(70, 7, 208, out)) << "test 7 reads the ACTION list";
    EXPECT_EQ(out, 1u);
    EXPECT_FALSE(m_pServer->TestDialog(70, 8, 208, out));
    // Test 16 reads the list from out: ACTION holds 208 and passes, FIN holds only 207 and fails.
    out = SubDial::kAction;
    EXPECT_TRUE(m_pServer->TestDialog(70, 16, 208, out));
    out = SubDial::kFin;
    EXPECT_FALSE(m_pServer->TestDialog(70, 16, 208, out));
    EXPECT_FALSE(m_pServer->TestDialog(70, 17, 0, out));
    EXPECT_EQ(out, 60u);
    EXPECT_EQ(m_pServer->GetNamedFighter(70), 60u);
    // OPTC, ATT and the reset name the list in the index and the topic in the value.
    EXPECT_TRUE(m_pServer->DialogCommand(34, 10, 70, SubDial::kAction, 208));
    EXPECT_FALSE(action->m_FightOption);
    EXPECT_TRUE(m_pServer->DialogCommand(36, 10, 70, SubDial::kAction, 208));
    EXPECT_FALSE(action->m_AttackFlag);
    // The reset succeeds because Finish above left the topic done; besides the status it restores
    // the fight option that 34 switched off.
    EXPECT_TRUE(m_pServer->DialogCommand(37, 10, 70, SubDial::kAction, 208));
    EXPECT_EQ(action->m_Status, 0u);
    EXPECT_TRUE(action->m_FightOption);
    EXPECT_FALSE(m_pServer->DialogCommand(35, 10, 70, SubDial::kAction, 999));
    // The test outcome: closed without a message, the character paused.
    m_pDialog->m_Test = 201;
    m_World.ClearCalls();
    // Here the fourth argument is the outcome and not a topic id: 1 makes it positive, and the
    // awaited 201 moves from m_Test to m_TestRet.
    EXPECT_TRUE(m_pServer->DialogCommand(6, 10, 70, 1, 0));
    EXPECT_EQ(m_pDialog->m_TestRet, 201u);
    EXPECT_TRUE(m_pDialog->m_TestRetPositive);
    EXPECT_EQ(m_pDialog->m_Test, kAdvNone);
    EXPECT_EQ(m_World.m_Calls, (std::vector<std::string>{"ClearEvents 60", "SetState 60 pause"}));
    EXPECT_TRUE(Take().empty());
}

// Open has already dropped the opening kind 14, so the one seen here comes from leaving area 10.
// Coming back posts nothing by itself.
TEST_F(DialogTest, AnAreaChangeLeavesTheDialogDisplayOnce) {
    Add(Topic(SubDial::kFin, 2));
    Open();
    Run();
    ASSERT_EQ(m_pServer->GetCurrentEventId(), 70u);
    m_pServer->SetArea(20);
    EXPECT_EQ(Kinds(), std::vector<int>{14});
    m_pServer->SetArea(10);
    EXPECT_TRUE(Take().empty());
}

// Status 5 was saved in mid topic, but the topic cannot resume, so the conversation returns in
// status 2 and opens in the next frame. The FIN goes from 2 back to 0 and keeps its count and once
// flag. Topic 9 matches nothing added and is passed over without failing the restore.
TEST_F(DialogTest, RestoredRunningConversationComesBackTurningToTheHero) {
    Add(Topic(SubDial::kFin, 2));
    CArchiveReader reader;
    reader.SetContent(
        "TOC_ARC_FILE\r\n[Adv]\r\n{\r\nClass \"SrvEvt\"\r\nArea 10\r\n"
        "{\r\nClass \"Event\"\r\nID 70\r\nStatus 5\r\nCount 0\r\nActive true\r\n"
        "{\r\nClass \"EvtDial\"\r\nMode 2\r\nSub 2\r\nTestRet 30 true\r\nOnce true\r\n"
        "{\r\nClass \"SubDial\"\r\nID 2\r\nType 2\r\nStatus 2\r\nOnce true\r\n"
        "Count 3\r\n}\r\n{\r\nClass \"SubDial\"\r\nID 9\r\nType 2\r\n}\r\n}\r\n}\r\n"
        "}\r\n");
    ASSERT_TRUE(reader.FindSection("Adv"));
    ASSERT_TRUE(EnterBlock(reader, "SrvEvt"));
    m_World.ClearCalls();
    ASSERT_TRUE(m_pServer->Restore(reader));
    EXPECT_EQ(m_pDialog->m_Status, 2u);
    EXPECT_EQ(m_pDialog->m_TestRet, 30u);
    EXPECT_TRUE(m_pDialog->m_TestRetPositive);
    EXPECT_TRUE(m_World.Called("SetState 60 pause"));
    SubDial* fin = m_pDialog->FindTopic(SubDial::kFin, 2);
    EXPECT_EQ(fin->m_Status, 0u) << "no entry to go on from";
    EXPECT_EQ(fin->m_Count, 3u);
    EXPECT_TRUE(fin->IsOnce());
    Run();
    EXPECT_EQ(m_pDialog->m_Status, 1u);
}

} // namespace
