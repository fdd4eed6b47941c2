#include "adventure/action_events.h"
#include "adventure/dial_topic.h"
#include "game_test_util.h"

namespace {

constexpr int kNonePulse = 0x08888888;

// The pulse an event or a use topic sends its automaton: ANIM's first value, a name read as the
// object manager's pulse of that name. Without ANIM, or with a value that names nothing, the
// pulse is none; a name the object manager does not know gives -1.
TEST_F(GameScriptTest, TheAnimPulseIsNoneWithoutAnim) {
    CScriptGame g;
    g.world.m_Pulses["OUVRE"] = 14;
    ASSERT_EQ(g.Load("SECTION DECLARE\n_E 7\nSECTION END\nSECTION EVENTS\n"
                     "ACTION\n{\nID 1\nAREA 10\n}\n"
                     "ACTION\n{\nID 2\nAREA 10\nANIM \"ouvre\" \"open\"\n}\n"
                     "ACTION\n{\nID 3\nAREA 10\nANIM \"nothing\" \"open\"\n}\n"
                     "ACTION\n{\nID 4\nAREA 10\nANIM _NOPE \"open\"\n}\n"
                     "USE\n{\nID 5\nAREA 10\nITEM (42, 1)\n}\n"
                     "USE\n{\nID 6\nAREA 10\nITEM (42, 1)\nANIM _E \"use\"\n}\n"
                     "DIALOG\n{\nID 700\nAREA 10\nENTITE 7\n"
                     "USE\n{\nID 3\nTALK (1, 2)\n}\n"
                     "USE\n{\nID 4\nANIM \"ouvre\" \"open\"\nTALK (1, 2)\n}\n}\n"
                     "SECTION END\n"),
              0);
    struct Case {
        unsigned event;
        int pulse;
    };
    for (const Case c : {Case{1, kNonePulse}, Case{2, 14}, Case{3, -1}, Case{4, kNonePulse}}) {
        auto* action = dynamic_cast<EvtAction*>(g.server->FindEvent(c.event));
        ASSERT_NE(action, nullptr) << c.event;
        EXPECT_EQ(action->m_AnimEvent, c.pulse) << "action " << c.event;
    }
    for (const Case c : {Case{5, kNonePulse}, Case{6, 7}}) {
        auto* use = dynamic_cast<EvtUse*>(g.server->FindEvent(c.event));
        ASSERT_NE(use, nullptr) << c.event;
        EXPECT_EQ(use->m_AnimEvent, c.pulse) << "use " << c.event;
    }
    for (const Case c : {Case{3, kNonePulse}, Case{4, 14}}) {
        auto* topic = dynamic_cast<SDUse*>(g.Dialog(700)->FindTopic(SubDial::kUse, c.event));
        ASSERT_NE(topic, nullptr) << c.event;
        EXPECT_EQ(topic->m_UseEvent, c.pulse) << "topic " << c.event;
    }
}

} // namespace
