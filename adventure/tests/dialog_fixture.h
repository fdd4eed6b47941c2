/*
 * Builds topic definitions and gives each test a registered conversation, event 70. A test adds
 * its topics, then Open runs one frame, requires status 1 and drops the messages that frame
 * posted.
 */
#pragma once

#include "event_test_util.h"

#include <memory>
#include <utility>
#include <vector>

inline SubDialDef Topic(unsigned type, unsigned id,
                        std::vector<CSubDialEntry> entries = {{100, 101, {}}}) {
    SubDialDef def;
    def.m_Type = type;
    def.m_ID = id;
    def.m_Entries = std::move(entries);
    return def;
}

// A conversation with character 60, who stands 1.0 away (the start trigger reaches 3.0, the
// talk trigger 2.0).
class DialogTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        m_World.AddEntity(60, 0, 10).m_Distance = 1.0f;
        m_World.m_Entities[60].m_State = "aauto pause";
        TriggerDef start;
        start.m_Dist = 300;
        start.m_Entity = 60;
        ASSERT_TRUE(m_pServer->RegisterDialog(Def(70), start, 60, kAdvNone, 200, 0));
        m_pDialog = static_cast<EvtDial*>(Find(70));
    }
    // Release hands the topic to the server, so the returned pointer is only borrowed; tests use
    // it to read or switch the topic later.
    SubDial* Add(const SubDialDef& def) {
        std::unique_ptr<SubDial> topic = MakeSubDial(m_World, def);
        SubDial* raw = topic.get();
        EXPECT_TRUE(m_pServer->AddSubDial(2, 70, 10, topic.release()));
        return raw;
    }
    void Open() {
        Run();
        ASSERT_EQ(m_pDialog->m_Status, 1u);
        Take();
    }
    EvtDial* m_pDialog = nullptr;
};
