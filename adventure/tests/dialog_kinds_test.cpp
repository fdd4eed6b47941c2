#include "dialog_fixture.h"

#include <algorithm>
#include <functional>

namespace {

constexpr uint32_t kObjects = 0;  // the server's first inventory kind
constexpr uint32_t kSubjects = 1; // and its second
constexpr uint32_t kNone = kAdvNone;

class DialogKindsTest : public DialogTest {
protected:
    // The conversation open again, waiting for nothing, the hero free.
    void Reopen() {
        EvtDial& d = *m_pDialog;
        d.m_Status = 1;
        d.m_Mode = SubDial::kFin;
        d.m_Test = d.m_Action = d.m_ActObj = d.m_TestRet = kNone;
        d.m_Once = true;
        d.m_Gone = false;
        m_World.m_Entities[1].m_LockCount = 0;
        m_World.m_Entities[1].m_Locked = false;
        m_World.ClearCalls();
        Take();
        m_Seen.clear();
    }
    void Keep() {
        for (auto& message : Take()) m_Seen.push_back(message);
    }
    bool Posted(const std::vector<uint32_t>& message) const {
        return std::find(m_Seen.begin(), m_Seen.end(), message) != m_Seen.end();
    }
    // Steps the conversation with the confirm key until the running topic ends; a GIVE topic
    // gets the hero's hand-over gesture once it waits for it.
    void RunToTheEnd() {
        for (int frame = 0; frame < 20 && m_pDialog->m_Status == 5; ++frame) {
            SubDial* topic = m_pDialog->FindTopic(m_pDialog->m_Mode, m_pDialog->m_Sub);
            if (topic && topic->m_Status == 4) m_World.FireState(1, "give 2 - pause");
            Run(false, {}, true);
            Keep();
        }
        ASSERT_NE(m_pDialog->m_Status, 5u) << "the topic never ended";
    }
    Msgs m_Seen;
};

// Each kind of topic that an offered object starts or that the character proposes plays once,
// and leaves behind what the conversation then waits for: the test of a given object, the task
// set, the object asked for.
TEST_F(DialogKindsTest, GiveUseActionAndObjectRequestTopics) {
    SubDialDef give = Topic(SubDial::kGive, 40);
    give.m_Height = 2; // the hand-over at mid height
    give.m_TestValue = 12;
    Add(give);
    Add(Topic(SubDial::kUse, 41));
    Add(Topic(SubDial::kAction, 50));
    Add(Topic(SubDial::kActObj, 60));
    Add(Topic(SubDial::kFin, 2));
    Add(Topic(SubDial::kSujet, 80));
    Open();
    struct Case {
        const char* name;
        unsigned type, id;
        std::function<void()> begin;   // in the open conversation
        unsigned action, actObj, test; // awaited afterwards
    };
    // In this order: the task is proposed before the object request, which comes once the task
    // topic has played.
    const Case cases[] = {
        {"an object given", SubDial::kGive, 40,
         [this] {
             Run(false, {40, int(kObjects)});
         },
         kNone, kNone, 40},
        {"an object used", SubDial::kUse, 41,
         [this] {
             Run(false, {41, int(kObjects)});
         },
         kNone, kNone, kNone},
        {"a task set", SubDial::kAction, 50, [this] { Run(true); }, 50, kNone, kNone},
        {"an object asked for", SubDial::kActObj, 60, [this] { Run(true); }, kNone, 60, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        c.begin();
        Keep();
        EXPECT_EQ(m_pDialog->m_Mode, c.type);
        EXPECT_EQ(m_pDialog->m_Sub, c.id);
        ASSERT_EQ(m_pDialog->m_Status, 5u);
        EXPECT_TRUE(m_World.m_Entities[1].m_Locked);
        RunToTheEnd();
        EXPECT_EQ(m_pDialog->m_Status, 1u);
        EXPECT_FALSE(m_pDialog->FindTopic(c.type, c.id)->IsActive()) << "played once";
        EXPECT_FALSE(m_World.m_Entities[1].m_Locked);
        EXPECT_EQ(m_pDialog->m_Action, c.action);
        EXPECT_EQ(m_pDialog->m_ActObj, c.actObj);
        EXPECT_EQ(m_pDialog->m_Test, c.test);
        EXPECT_EQ(Posted({8, 70, c.id, 12}), c.test != kNone);
        // Waiting for something hides the subjects; otherwise the item panel shows the objects.
        const bool awaits = c.action != kNone || c.actObj != kNone || c.test != kNone;
        EXPECT_EQ(Posted({3, 80, kSubjects, 1}), awaits);
        EXPECT_EQ(Posted({15, 1, kObjects, 0}), !awaits);
    }
}

// An offered object starts its GIVE topic before its USE topic, an inactive one not at all; an
// object no topic takes, or an item of a third kind, is refused by the hero.
TEST_F(DialogKindsTest, OfferedItemsChooseTheirTopic) {
    Add(Topic(SubDial::kGive, 40));
    Add(Topic(SubDial::kUse, 40));
    Add(Topic(SubDial::kGive, 41))->SetActive(false);
    Add(Topic(SubDial::kUse, 41));
    Add(Topic(SubDial::kFin, 2));
    Open();
    struct Case {
        const char* name;
        CItemRef offered;
        unsigned status, mode;
        bool refused;
    };
    const Case cases[] = {
        {"give before use", {40, int(kObjects)}, 5, SubDial::kGive, false},
        {"an inactive give", {41, int(kObjects)}, 5, SubDial::kUse, false},
        {"no topic takes it", {42, int(kObjects)}, 1, SubDial::kFin, true},
        {"another kind", {40, 2}, 1, SubDial::kFin, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        Run(false, c.offered);
        EXPECT_EQ(m_pDialog->m_Status, c.status);
        EXPECT_EQ(m_pDialog->m_Mode, c.mode);
        EXPECT_EQ(m_World.Called("SendEvent 21 -1"), c.refused);
    }
}

// A fight asked for from the conversation ends it from any state: an open one and a running
// topic are closed for the display, the hero is freed and the topic stops; the event is off.
TEST_F(DialogKindsTest, AbortEndsTheConversationFromEachState) {
    Add(Topic(SubDial::kFin, 2));
    Add(Topic(SubDial::kSujet, 80));
    struct Case {
        unsigned status;
        Msgs messages;
    };
    const Case cases[] = {
        {0, {}}, {1, {{14, 0, 60, 0}}},
        {2, {}}, {3, {}},
        {4, {}}, {5, {{14, 0, 60, 0}, {3, 80, kSubjects, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        m_pDialog->m_Status = 0;
        m_pDialog->SetActive(true);
        SubDial* topic = nullptr;
        if (c.status == 5) {
            Open();
            Reopen();
            Run(false, {80, int(kSubjects)});
            ASSERT_EQ(m_pDialog->m_Status, 5u);
            topic = m_pDialog->FindTopic(SubDial::kSujet, 80);
            ASSERT_NE(topic->m_Status, 5u);
        } else {
            m_pDialog->m_Status = c.status;
        }
        Take();
        EXPECT_TRUE(m_pServer->DialogCommand(38, 10, 70, 0, 0));
        Run(); // the engine's next frame takes the event's messages
        EXPECT_EQ(Take(), c.messages);
        EXPECT_EQ(m_pDialog->m_Status, 0u);
        EXPECT_FALSE(m_pDialog->IsActive());
        if (topic) {
            EXPECT_EQ(topic->m_Status, 5u) << "the topic is finished";
            EXPECT_FALSE(m_World.m_Entities[1].m_Locked);
            EXPECT_TRUE(m_pDialog->m_Gone);
            EXPECT_EQ(m_pDialog->m_Mode, SubDial::kRetour);
        }
        // Switched off, it no longer opens.
        Run();
        EXPECT_EQ(m_pDialog->m_Status, 0u);
        EXPECT_TRUE(Take().empty());
    }
}

} // namespace
