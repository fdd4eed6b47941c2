#include "event_test_util.h"

#include "archive_util.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kUseEvent = 40;

// A USE topic (id 9) of the dialog event 70 with character 60: the player (entity 1) uses object
// 77, its hand, effect 500 and the end of the use each timed on an animation state.
class UseTopicTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        m_World.AddEntity(60, 0, 10);
        ASSERT_TRUE(m_pServer->RegisterDialog(Def(70), TriggerDef{}, 60, kAdvNone, 200, 0));
        m_pDialog = static_cast<EvtDial*>(Find(70));
    }
    SubDial& Use(const char* detachState) {
        SubDialDef def;
        def.m_Type = SubDial::kUse;
        def.m_ID = 9;
        def.m_Entries = {{100, 101, {}}};
        def.m_UseEvent = kUseEvent;
        def.m_EndState = "use fin";
        def.m_Object = 77;
        def.m_AttachState = "use prend";
        def.m_DetachState = detachState;
        def.m_FX = 500;
        def.m_FXStartState = "use feu";
        def.m_FXStopState = "use eteint";
        m_pTopic = MakeSubDial(m_World, def);
        return *m_pTopic;
    }
    std::unique_ptr<SubDial> m_pTopic;
    EvtDial* m_pDialog = nullptr;
};

// Each marker the topic registered acts in the step after its state is reached, once.
TEST_F(UseTopicTest, MarkersActInTheNextStep) {
    SubDial& topic = Use("use pose");
    m_World.ClearCalls();
    ASSERT_TRUE(topic.Start(1));
    EXPECT_TRUE(m_World.Called("SendEvent 40 1"));
    EXPECT_TRUE(m_World.Called("LinkFX 500 1 mainD 1")) << "on the player, not the object";
    EXPECT_FALSE(m_World.Called("AttachObject 1 77 1")) << "attached at its state";
    EXPECT_FALSE(m_World.Called("StartFX 500")) << "started at its state";
    struct Case {
        const char* state;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"use prend", {"AttachObject 1 77 1"}},
        {"use feu", {"StartFX 500"}},
        {"use eteint", {"StopFX 500", "UnlinkFX 500"}},
        {"use pose", {"DetachObject 1 1"}},
        {"use fin", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_World.ClearCalls();
        EXPECT_EQ(m_World.FireState(1, c.state), 1);
        EXPECT_TRUE(m_World.m_Calls.empty()) << "nothing before the step";
        EXPECT_TRUE(topic.Step(1, 0.1f, false));
        EXPECT_EQ(m_World.m_Calls, c.calls);
        m_World.ClearCalls();
        EXPECT_TRUE(topic.Step(1, 0.1f, false));
        EXPECT_TRUE(m_World.m_Calls.empty()) << "once";
    }
    // The use is over before the lines: the topic ends with its last line.
    EXPECT_TRUE(topic.Step(1, 0.1f, true));
    EXPECT_FALSE(topic.Step(1, 0.1f, true));
    EXPECT_EQ(topic.m_Status, 5u);
}

// Without a detach state the end of the use puts the object down; lines over first, the topic
// waits for that end.
TEST_F(UseTopicTest, TheEndOfTheUseDetachesWithoutADetachState) {
    SubDial& topic = Use("");
    ASSERT_TRUE(topic.Start(1));
    EXPECT_TRUE(topic.Step(1, 0.1f, true));
    EXPECT_TRUE(topic.Step(1, 0.1f, true));
    EXPECT_EQ(topic.m_Status, 4u);
    EXPECT_TRUE(topic.Step(1, 0.1f, true));
    m_World.ClearCalls();
    m_World.FireState(1, "use fin");
    EXPECT_FALSE(topic.Step(1, 0.1f, true));
    EXPECT_EQ(m_World.m_Calls, std::vector<std::string>{"DetachObject 1 1"});
    EXPECT_EQ(topic.m_Status, 5u);
    EXPECT_FALSE(topic.m_Test) << "USE never raises Test";
}

// ACTION and ACTOBJ topics write their done flag in a block of their own; ACTION reads it back,
// and the topics after them in the save still find their own values.
TEST_F(UseTopicTest, ActionTopicsKeepTheirDoneFlagInTheirOwnBlock) {
    CTempSaveRoot root("use_topic");
    auto add = [&](unsigned type, unsigned id) {
        SubDialDef def;
        def.m_Type = type;
        def.m_ID = id;
        def.m_Entries = {{100, 101, {}}};
        return m_pServer->AddSubDial(2, 70, 10, MakeSubDial(m_World, def).release());
    };
    ASSERT_TRUE(add(SubDial::kAction, 21));
    ASSERT_TRUE(add(SubDial::kActObj, 22));
    ASSERT_TRUE(add(SubDial::kRetAobP, 23));
    auto* action = static_cast<SDAction*>(m_pDialog->FindTopic(SubDial::kAction, 21));
    auto* actObj = static_cast<SDActObj*>(m_pDialog->FindTopic(SubDial::kActObj, 22));
    SubDial* after = m_pDialog->FindTopic(SubDial::kRetAobP, 23);
    ASSERT_TRUE(action && actObj && after);
    ASSERT_TRUE(m_pServer->DialogCommand(1, 10, 70, 21, 1));
    actObj->m_ActDone = true;
    after->Finish();

    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    ASSERT_TRUE(CArchiveWriter::BeginSection("Adv"));
    ASSERT_TRUE(m_pServer->Save());
    ASSERT_TRUE(CArchiveWriter::Close());

    action->m_ActDone = false;
    actObj->m_ActDone = false;
    ASSERT_TRUE(after->Reset());
    after->m_Count = 0;
    ASSERT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
    CArchiveReader& reader = *GetCurrentArchive();
    ASSERT_TRUE(reader.FindSection("Adv"));
    ASSERT_TRUE(EnterBlock(reader, "SrvEvt"));
    ASSERT_TRUE(m_pServer->Restore(reader));
    unsigned count = 0;
    EXPECT_TRUE(m_pServer->TestDialog(70, 15, 21, count)) << "ACTION's flag read back";
    EXPECT_FALSE(actObj->m_ActDone) << "ACTOBJ's block is written only";
    EXPECT_EQ(after->m_Status, 5u);
    EXPECT_EQ(after->m_Count, 1u);
}

} // namespace
