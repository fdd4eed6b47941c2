/*
 * Loads short scripts into a fresh CScriptGame and checks the events, dialogs, topics, fights and
 * combats that come out. The path is the same in most tests: the script text goes through Load,
 * which must return 0, and the results are then looked up by id in the event server or the engine
 * and compared with the values written in the text. The last two tests go further: they set the
 * completion marks on filed objects by hand and step the interpreter, so that the script handlers
 * run and their messages can be read back.
 */
#include "adventure/action_events.h"
#include "adventure/dial_topic.h"
#include "adventure/fight.h"
#include "adventure/message.h"
#include "adventure/perso.h"
#include "game_test_util.h"
#include "testing/demo_scripts.h"

#include <optional>
#include <vector>

namespace {

// A chapter whose EVENTS section holds the blocks, with a constant -1 for the TALK ends.
std::string Events(const std::string& blocks) {
    return "SECTION DECLARE\n_M 4294967295\n_E 7\n$v 0\nSECTION END\nSECTION EVENTS\n" + blocks +
           "SECTION END\n";
}

// The items an event gives (kept by the event for itself).
struct ItemsAccess : EvtWithItems {
    using EvtWithItems::m_Items;
};
// The returned reference points into the event, so it holds only while the game that owns the
// event is alive.
const std::vector<CItemRef>& ItemsOf(const EvtWithItems& event) {
    // The using-declaration in ItemsAccess makes the member nameable here, yet the pointer formed
    // from it still has the type of a member of EvtWithItems. It can therefore be applied to an
    // event of any derived kind without casting it to ItemsAccess.
    return event.*(&ItemsAccess::m_Items);
}

// What a PRIMTRIG block should become. The limit is a zone number when byDistance is false and a
// distance when it is true: TRIGGER 9 gives 9 with false, DIST 150 gives 150 with true.
struct ExpectedTrigger {
    unsigned limit;
    bool byDistance;
    // The ENTITE of the PRIMTRIG block, whether a plain 7 or the constant _E, or kNone when the
    // block has none.
    unsigned reference;
    // The number of the ORIENT word: 0 for NONE or no ORIENT, 1 for AS, 2 for TO and 3 for FACE.
    // The lower-case "as" in the second case shows that case does not matter.
    unsigned orient;
};

// Runs one block per case and compares the trigger of event 1. The same PRIMTRIG gives different
// results by kind: TRIGGER 9 with DIST 150 gives zone 9 for EXPLORE but distance 150 for PICK_CAD.
// A missing PRIMTRIG leaves EXPLORE free to start anywhere, while SAVE is not filed at all. GIVE
// and USE without ITEM, and GIVEM and USEM without children, are skipped too.
TEST_F(GameScriptTest, EventsTakeTheirTriggerByTheirKindsRule) {
    struct Case {
        const char* block;
        bool registered;
        std::optional<ExpectedTrigger> trigger; // none: the event starts anywhere
    } cases[] = {
        // Zone first: with both, the zone; the distance only without a zone.
        {"EXPLORE\n{\nID 1\nAREA 10\nPRIMTRIG\n{\nTRIGGER 9\nDIST 150\nENTITE 7\nORIENT "
         "\"FACE\"\n}\n}",
         true, ExpectedTrigger{9, false, 7, 3}},
        {"EXPLORE\n{\nID 1\nAREA 10\nPRIMTRIG\n{\nDIST 150\nENTITE _E\nORIENT \"as\"\n}\n}", true,
         ExpectedTrigger{150, true, 7, 1}},
        {"EXPLORE\n{\nID 1\nAREA 10\n}", true, std::nullopt},
        {"PICK\n{\nID 1\nAREA 10\nPRIMTRIG\n{\nTRIGGER 9\nORIENT \"NONE\"\n}\n}", true,
         ExpectedTrigger{9, false, kNone, 0}},
        // PICK_CAD: the distance, whatever the zone; no trigger entity, no event.
        {"PICK_CAD\n{\nID 1\nAREA 10\nPRIMTRIG\n{\nTRIGGER 9\nDIST 150\nENTITE 7\n}\n}", true,
         ExpectedTrigger{150, true, 7, 0}},
        {"PICK_CAD\n{\nID 1\nAREA 10\nPRIMTRIG\n{\nDIST 150\n}\n}", false, std::nullopt},
        // The use rule and COMMENT: neither zone nor distance, no trigger at all.
        {"USE\n{\nID 1\nAREA 10\nITEM (40, 1)\nPRIMTRIG\n{\nENTITE 7\nORIENT \"TO\"\n}\n}", true,
         std::nullopt},
        {"USE\n{\nID 1\nAREA 10\nITEM (40, 1)\nPRIMTRIG\n{\nDIST 80\nENTITE 7\nORIENT \"TO\"\n}\n}",
         true, ExpectedTrigger{80, true, 7, 2}},
        {"COMMENT\n{\nID 1\nAREA 10\nPRIMTRIG\n{\nENTITE 7\n}\n}", true, std::nullopt},
        {"SOUND\n{\nID 1\nAREA 10\nPRIMTRIG\n{\nTRIGGER 4\n}\n}", true,
         ExpectedTrigger{4, false, kNone, 0}},
        {"ACTION\n{\nID 1\nAREA 10\nPRIMTRIG\n{\nDIST 60\nENTITE 7\n}\n}", true,
         ExpectedTrigger{60, true, 7, 0}},
        // Records skipped.
        {"SAVE\n{\nID 1\nAREA 10\n}", false, std::nullopt},
        {"SAVE\n{\nID 1\nAREA 10\nPRIMTRIG\n{\nDIST 60\nENTITE 7\n}\n}", true,
         ExpectedTrigger{60, true, 7, 0}},
        {"GIVE\n{\nID 1\nAREA 10\n}", false, std::nullopt},
        {"USE\n{\nID 1\nAREA 10\n}", false, std::nullopt},
        {"GIVEM\n{\nID 1\nAREA 10\n}", false, std::nullopt},
        {"USEM\n{\nID 1\nAREA 10\n}", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        // The cases share ID 1, so they need separate games; in a single game the first event
        // would hold the id against the others.
        CScriptGame g;
        ASSERT_EQ(g.Load(Events(std::string(c.block) + "\n")), 0);
        Event* event = g.server->FindEvent(1);
        // A skipped record still lets Load return 0, so its absence shows only in this lookup. For
        // such a case the expected trigger is not read.
        ASSERT_EQ(event != nullptr, c.registered);
        if (!event) continue;
        // The loaded chapter is scope 2, the same scope in which its variables are looked up
        // further down.
        EXPECT_EQ(event->GetScope(), 2u);
        const EventTrigger* trigger = event->GetTrigger();
        // Both sides must agree on whether a trigger exists before its values are read, since
        // dereferencing an empty optional is undefined.
        ASSERT_EQ(trigger != nullptr, c.trigger.has_value());
        if (!trigger) continue;
        EXPECT_EQ(trigger->m_Limit, c.trigger->limit);
        EXPECT_EQ(trigger->m_ByDistance, c.trigger->byDistance);
        EXPECT_EQ(trigger->m_Reference, c.trigger->reference);
        EXPECT_EQ(trigger->m_Orient, c.trigger->orient);
    }
}

TEST_F(GameScriptTest, EventValuesReachTheEventServer) {
    CScriptGame g;
    g.world.m_Pulses["OUVRE"] = 14;
    // Event 1 sets nearly all the common keywords, while event 2 has only ID and AREA and so shows
    // the defaults. Events 3 and 4 differ in whether the pulse name is known, and event 5 carries
    // the keywords of USE. The pulse is registered as OUVRE before loading, because the name is
    // resolved to 14 while the records are built.
    ASSERT_EQ(
        g.Load(Events(
            "EXPLORE\n{\nID 1\nAREA 10\nCAMERA 4\nACTION 1\nSTATUS 0\nCOMMENT 12\n"
            "SOUND \"snd\" 80 \"v\"\nBASEJEU 5\nBASEDOC 6\nPERSIST 1\nDELAY 3\nHEIGHT \"H0\"\n"
            "ENTITE 7\nITEM (40, 1) (41, 2)\n}\n"
            "PICK\n{\nID 2\nAREA 10\n}\n"
            "ACTION\n{\nID 3\nAREA 10\nANIM \"ouvre\" \"open\"\nPAUSE 1\n}\n"
            "ACTION\n{\nID 4\nAREA 10\nANIM \"nothing\" \"open\"\n}\n"
            "USE\n{\nID 5\nAREA 10\nITEM (42, 1) (43, 1)\nANIM 14 \"use\"\nENTITE 6\n"
            "SYNC \"take\" \"drop\"\nSOUND \"s\" 70 \"say\"\nFX 30 ACCESS\nFXSYNC \"a\" \"b\"\n"
            "COMMENT 4 PRE\n}\n")),
        0);
    auto* explore = dynamic_cast<EvtExplore*>(g.server->FindEvent(1));
    ASSERT_NE(explore, nullptr);
    EXPECT_EQ(explore->m_Camera, 4u);
    EXPECT_TRUE(explore->m_NeedsAction);
    EXPECT_FALSE(explore->IsActive());
    EXPECT_EQ(explore->m_Comment, 12u);
    EXPECT_EQ(explore->m_Volume, 80);
    EXPECT_EQ(explore->m_GameBaseEntry, 5u);
    EXPECT_EQ(explore->m_DocBaseEntry, 6u);
    EXPECT_TRUE(explore->m_Persist);
    EXPECT_EQ(explore->m_Delay, 3);
    // Heights are stored as small numbers, not as their labels: H0 is 1 here, the default H1 is 2
    // in the PICK below, and HS is 0 in the topic test.
    EXPECT_EQ(explore->m_Height, 1);
    EXPECT_EQ(explore->m_Object, 7u);
    EXPECT_EQ(ItemsOf(*explore), (std::vector<CItemRef>{{40, 1}, {41, 2}}));
    // Absent keywords: STATUS on, the sound at 100, no entity, height H1.
    auto* pick = dynamic_cast<EvtPick*>(g.server->FindEvent(2));
    ASSERT_NE(pick, nullptr);
    EXPECT_TRUE(pick->IsActive());
    EXPECT_FALSE(pick->m_NeedsAction);
    EXPECT_EQ(pick->m_Volume, 100);
    EXPECT_EQ(pick->m_Camera, kNone);
    EXPECT_EQ(pick->m_Object, kNone);
    EXPECT_EQ(pick->m_Height, 2);
    EXPECT_TRUE(ItemsOf(*pick).empty());
    auto* action = dynamic_cast<EvtAction*>(g.server->FindEvent(3));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->m_AnimEvent, 14);
    EXPECT_TRUE(action->m_State == "open");
    EXPECT_TRUE(action->m_Pause);
    // A pulse name the object manager does not know.
    EXPECT_EQ(dynamic_cast<EvtAction*>(g.server->FindEvent(4))->m_AnimEvent, -1);
    auto* use = dynamic_cast<EvtUse*>(g.server->FindEvent(5));
    ASSERT_NE(use, nullptr);
    // A USE event keeps one item, the first tuple: of (42, 1) (43, 1) only the first is seen here,
    // where EXPLORE above kept its two tuples as a list.
    EXPECT_EQ(use->m_Item, (CItemRef{42, 1}));
    // ANIM also accepts a number, which is taken as the pulse itself without a lookup by name.
    EXPECT_EQ(use->m_AnimEvent, 14);
    EXPECT_TRUE(use->m_State == "use");
    EXPECT_EQ(use->m_Object, 6u);
    EXPECT_TRUE(use->m_AttachState == "take");
    EXPECT_TRUE(use->m_DetachState == "drop");
    EXPECT_TRUE(use->m_VoiceState == "say");
    // Set by the word ACCESS after the FX number. In a topic, ACCESS is a keyword of its own with
    // an entity as its value.
    EXPECT_TRUE(use->m_OnObject);
    EXPECT_TRUE(use->m_FXStartState == "a");
    EXPECT_TRUE(use->m_FXStopState == "b");
    // Set by the word PRE after the comment number.
    EXPECT_TRUE(use->m_CommentFirst);
    EXPECT_EQ(use->m_FX, 30u);
}

// Children are reached through FindChild on their multi event. GIVE 22 has no ITEM and is dropped
// without taking its parent or its sibling with it, so GIVEM 20 ends with one child and USEM 30
// with two.
TEST_F(GameScriptTest, MultiEventsFileTheirChildren) {
    CScriptGame g;
    ASSERT_EQ(
        g.Load(Events("GIVEM\n{\nID 20\nAREA 10\nHEIGHT \"H2\"\nGIVE\n{\nID 21\nITEM (40, 1)\n}\n"
                      "GIVE\n{\nID 22\n}\n}\n"
                      "USEM\n{\nID 30\nAREA 10\nUSE\n{\nID 31\nITEM (41, 2)\n}\n"
                      "USE\n{\nID 32\nITEM (42, 2)\n}\n}\n")),
        0);
    auto* give = dynamic_cast<EvtGiveM*>(g.server->FindEvent(20));
    ASSERT_NE(give, nullptr);
    EXPECT_EQ(give->Children().GetCount(), 1) << "a GIVE without ITEM is skipped";
    auto* first = dynamic_cast<EvtGive*>(give->FindChild(21));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Item, (CItemRef{40, 1}));
    auto* use = dynamic_cast<EvtUseM*>(g.server->FindEvent(30));
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->Children().GetCount(), 2);
    auto* child = dynamic_cast<EvtUse*>(use->FindChild(32));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_Item, (CItemRef{42, 2}));
    // The child block has no AREA line, so this 10 comes from the USEM around it.
    EXPECT_EQ(child->GetArea(), 10u);
}

// Each topic keyword: its type and the values it is made with.
TEST_F(GameScriptTest, TopicsTakeTheirTypeAndValues) {
    // One row per topic keyword. The flags tell which values of a common block survive: RETOUR and
    // FIN lose the database entries and the break, only SUJET and GIVE keep TEST, and ACTION and
    // ACTOBJ lose ATTACK. A value that is not kept must read as kNone, or as false for the break.
    struct Case {
        const char* keyword;
        unsigned type;
        bool keepsDatabases; // BASEDOC and BASEJEU
        bool keepsBreak;
        bool keepsTest;
        bool keepsAttack;
    } cases[] = {
        {"STAND", 0, true, true, false, true},      {"RETOUR", 1, false, false, false, true},
        {"FIN", 2, false, false, false, true},      {"SUJET", 3, true, true, true, true},
        {"GIVE", 4, true, true, true, true},        {"USE", 5, true, true, false, true},
        {"RET_TC_P", 6, true, true, false, true},   {"RET_TC_N", 7, true, true, false, true},
        {"ACTION", 8, true, true, false, false},    {"RET_ACT_P", 9, true, true, false, true},
        {"RET_ACT_N", 10, true, true, false, true}, {"ACTOBJ", 11, true, true, false, false},
        {"RET_AOB_P", 12, true, true, false, true}, {"RET_AOB_N", 13, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        CScriptGame g;
        // The topic block is the same for the fourteen keywords, so a difference in the result can
        // come only from the topic's type. Keywords that a type does not use are still accepted,
        // as Load returns 0.
        ASSERT_EQ(g.Load(Events(std::string("DIALOG\n{\nID 700\nAREA 10\nENTITE 7\n") + c.keyword +
                                "\n{\nID 3\nATTACK 8\nFIGHT 9\nTEST 11\nBASEDOC 5\nBASEJEU 6\n"
                                "BREAK 1\nSTATUS 0\nSOUND \"s\" 70 \"v\"\nFX 30\nACCESS 6\n"
                                "HEIGHT \"HS\"\nTALK (1, 2)\n}\n}\n")),
                  0);
        SubDial* topic = g.Dialog(700)->FindTopic(c.type, 3);
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(topic->GetType(), c.type);
        // The topic has no ENTITE of its own; the speaker is that of the enclosing dialog.
        EXPECT_EQ(topic->m_Speaker, 7u);
        EXPECT_FALSE(topic->IsActive());
        EXPECT_EQ(topic->m_Fight, 9u);
        EXPECT_EQ(topic->m_Attack, c.keepsAttack ? 8u : kNone);
        EXPECT_EQ(topic->m_DocEntry, c.keepsDatabases ? 5u : kNone);
        EXPECT_EQ(topic->m_GameEntry, c.keepsDatabases ? 6u : kNone);
        EXPECT_EQ(topic->m_Break, c.keepsBreak);
        EXPECT_EQ(topic->m_TestValue, c.keepsTest ? 11u : kNone);
        // FX and the sound volume are kept by GIVE and USE topics alone. In the other types the
        // volume is 0, not the 100 that an event has without SOUND.
        bool objectTopic = c.type == SubDial::kGive || c.type == SubDial::kUse;
        EXPECT_EQ(topic->m_FX, objectTopic ? 30u : kNone);
        EXPECT_EQ(topic->m_Volume, objectTopic ? 70u : 0u);
        if (c.type == SubDial::kGive) {
            EXPECT_EQ(static_cast<SDGive*>(topic)->m_Height, 0);
        }
        if (c.type == SubDial::kUse) {
            EXPECT_EQ(static_cast<SDUse*>(topic)->m_Object, 6u);
        }
    }
}

// A TALK tuple is the player's line, the answer's line, then pairs of item and count. In (3, 4,
// 40, 1, 41) the pair (40, 1) is kept and 41 has no partner, so it is dropped. In (5, 6, 40, 1,
// _M, _M, 42, 2) the pair (-1, -1) ends the list, so (42, 2) is not read.
TEST_F(GameScriptTest, TalkLinesBecomeEntries) {
    CScriptGame g;
    ASSERT_EQ(g.Load(Events("DIALOG\n{\nID 700\nAREA 10\nENTITE 7\nSUJET\n{\nID 3\n"
                            "TALK (1, 2) (3, 4, 40, 1, 41) (5, 6, 40, 1, _M, _M, 42, 2)\n}\n}\n")),
              0);
    SubDial* topic = g.Dialog(700)->FindTopic(SubDial::kSujet, 3);
    ASSERT_NE(topic, nullptr);
    ASSERT_EQ(topic->m_Entries.size(), 3u);
    EXPECT_EQ(topic->m_Entries[0].m_PlayerLine, 1u);
    EXPECT_EQ(topic->m_Entries[0].m_AnswerLine, 2u);
    EXPECT_TRUE(topic->m_Entries[0].m_Items.empty());
    EXPECT_EQ(topic->m_Entries[1].m_Items, (std::vector<CItemRef>{{40, 1}})) << "odd value dropped";
    EXPECT_EQ(topic->m_Entries[2].m_Items, (std::vector<CItemRef>{{40, 1}})) << "(-1, -1) ends";
}

// The keyword FIGHT has two meanings by section: in EVENTS it makes an AdvFight whose LIST tuples
// are fighter, object and combat, and in COMBATS it makes a CCombat with one fighter per OPPONENT
// block. The third value of a tuple, 77 here, is the id that links the two.
TEST_F(GameScriptTest, FightsAndCombatsReachTheEngine) {
    CScriptGame g;
    ASSERT_EQ(g.Load("SECTION EVENTS\nFIGHT\n{\nID 60\nAREA 10\nLIST (5, 6, 77) (7, 8, 78)\n}\n"
                     "SECTION END\nSECTION COMBATS\nFIGHT\n{\nID 77\nAREA 10\nCAMERA 3\nTARGET 5\n"
                     "OPPONENT\n{\nENTITE 5\nANIM \"x\" \"combat\"\nBOX 2\nLWEAPON 11\nRWEAPON 12\n"
                     "DEAD 1\nSOUND \"cri\" 40\n}\nOPPONENT\n{\nENTITE 7\nANIM \"x\" \"garde\"\n"
                     "BOX 3\nDEAD 2\n}\n}\nSECTION END\n"),
              0);
    AdvFight* fight = g.engine->FindFight(60);
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(fight->GetScope(), 2u);
    ASSERT_EQ(fight->GetParticipants().size(), 2u);
    EXPECT_EQ(fight->GetParticipants()[1].m_ID, 7u);
    EXPECT_EQ(fight->GetParticipants()[1].m_Object, 8u);
    // No combat 78 is declared in this script, yet the fight is filed with that number: building
    // does not check that the combat exists.
    EXPECT_EQ(fight->GetParticipants()[1].m_Combat, 78u);
    CCombat* combat = g.engine->FindCombat(77);
    ASSERT_NE(combat, nullptr);
    const auto& fighters = combat->GetFighters();
    ASSERT_EQ(fighters.size(), 2u);
    EXPECT_EQ(fighters[0].m_Fighter, 5u);
    EXPECT_EQ(fighters[0].m_Box, 2u);
    EXPECT_EQ(fighters[0].m_LWeapon, 11u);
    EXPECT_EQ(fighters[0].m_RWeapon, 12u);
    EXPECT_TRUE(fighters[0].m_State == "combat");
    EXPECT_TRUE(fighters[0].m_Dead);
    EXPECT_TRUE(fighters[0].m_Sound == "cri");
    EXPECT_EQ(fighters[0].m_Volume, 40);
    // The second opponent also shows the defaults: volume 100 without SOUND and kNone without
    // LWEAPON.
    EXPECT_FALSE(fighters[1].m_Dead) << "DEAD counts only at 1";
    EXPECT_EQ(fighters[1].m_Volume, 100);
    EXPECT_EQ(fighters[1].m_LWeapon, kNone);
}

// A variable gives its number; an undeclared constant stops nothing: a field reads as absent,
// an ITEM or TALK value as -1, a LIST value as the tuple before it (none before the first).
TEST_F(GameScriptTest, RecordsTakeVariablesAndPassOverUnknownNames) {
    CScriptGame g;
    ASSERT_EQ(g.Load(Events("DIALOG\n{\nID 700\nAREA 10\nENTITE $v\nCAMERA _NOPE\nSUJET\n{\n"
                            "ID 3\nTEST _NOPE\nTALK (1, $v) (_NOPE, 2, _NOPE, 1, 40, $v)\n}\n}\n"
                            "EXPLORE\n{\nID $v\nAREA 10\nCOMMENT _NOPE\n"
                            "ITEM (40, 1) (_NOPE, $v)\n}\n"
                            "EXPLORE\n{\nID _NOPE\nAREA 10\n}\n"
                            "ACTION\n{\nID 2\nAREA 10\nANIM _NOPE \"open\"\nRANDOM _NOPE\n"
                            "ACTION _NOPE\nPAUSE _NOPE\nSTATUS _NOPE\n}\n"
                            "FIGHT\n{\nID 60\nAREA 10\nLIST (5, 6, _NOPE) (_NOPE, 8, $v)\n}\n")),
              0);
    // A script error would name the script, so a warning containing .snr means that an unknown
    // name was reported instead of being passed over.
    for (const std::string& warning : Warnings())
        EXPECT_EQ(warning.find(".snr"), std::string::npos) << "no script error: " << warning;
    // The expected number is asked of the interpreter instead of being written out, so the test
    // does not depend on how variables are numbered. A negative result means that the variable was
    // not found, which is why it is checked before the conversion to unsigned.
    int number = g.interp->FindVariable(2, "v");
    ASSERT_GE(number, 0);
    unsigned v = static_cast<unsigned>(number);
    EvtDial* dialog = g.Dialog(700);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_Speaker, v);
    EXPECT_EQ(dialog->m_Camera, kNone);
    SubDial* topic = dialog->FindTopic(SubDial::kSujet, 3);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->m_TestValue, kNone);
    ASSERT_EQ(topic->m_Entries.size(), 2u);
    EXPECT_EQ(topic->m_Entries[0].m_AnswerLine, v);
    EXPECT_EQ(topic->m_Entries[1].m_PlayerLine, 0xFFFFFFFFu);
    EXPECT_EQ(topic->m_Entries[1].m_AnswerLine, 2u);
    // The unknown name gives the pair (-1, 1), and the list goes on to (40, v). Only a pair with
    // -1 in both places ends it, so a single unresolved value does not cut off the items after it.
    EXPECT_EQ(topic->m_Entries[1].m_Items,
              (std::vector<CItemRef>{{-1, 1}, {40, static_cast<int>(v)}}));
    auto* explore = dynamic_cast<EvtExplore*>(g.server->FindEvent(v));
    ASSERT_NE(explore, nullptr);
    EXPECT_EQ(explore->m_Comment, kNone);
    EXPECT_EQ(ItemsOf(*explore), (std::vector<CItemRef>{{40, 1}, {-1, static_cast<int>(v)}}));
    EXPECT_NE(g.server->FindEvent(kNone), nullptr) << "an unknown ID files the event as none";
    auto* action = dynamic_cast<EvtAction*>(g.server->FindEvent(2));
    ASSERT_NE(action, nullptr);
    // An undeclared constant leaves the pulse at none. This differs from a quoted name that the
    // object manager does not know, which gives -1.
    EXPECT_EQ(action->m_AnimEvent, static_cast<int>(kNone));
    EXPECT_EQ(action->m_Random, 100) << "RANDOM's default";
    EXPECT_FALSE(action->m_NeedsAction);
    EXPECT_FALSE(action->m_Pause);
    EXPECT_TRUE(action->IsActive()) << "STATUS on, as when absent";
    AdvFight* fight = g.engine->FindFight(60);
    ASSERT_NE(fight, nullptr);
    const auto& participants = fight->GetParticipants();
    ASSERT_EQ(participants.size(), 2u);
    // The first tuple has no predecessor, so its unknown combat is none.
    EXPECT_EQ(participants[0].m_Combat, kNone);
    // The second tuple is (_NOPE, 8, $v): the fighter is taken from the tuple before it, which had
    // 5, while the object 8 and the combat v are its own.
    EXPECT_EQ(participants[1].m_ID, 5u);
    EXPECT_EQ(participants[1].m_Object, 8u);
    EXPECT_EQ(participants[1].m_Combat, v);
}

TEST_F(GameScriptTest, TopicsThatCannotBeFiledAreDropped) {
    // Without a TALK line the topic could never start: a warning names it, nothing is filed.
    CScriptGame g;
    // The TALK keyword is present but has no tuple, which counts as no TALK line. The STAND topic
    // after it is complete and must still be filed, so one bad topic does not cost the dialog its
    // others.
    ASSERT_EQ(g.Load(Events("DIALOG\n{\nID 700\nAREA 10\nENTITE 7\nSUJET\n{\nID 3\nTALK\n}\n"
                            "STAND\n{\nID 4\nTALK (1, 2)\n}\n}\n")),
              0);
    EXPECT_EQ(g.Dialog(700)->FindTopic(SubDial::kSujet, 3), nullptr);
    EXPECT_NE(g.Dialog(700)->FindTopic(SubDial::kStand, 4), nullptr);
    ASSERT_FALSE(Warnings().empty());
    EXPECT_EQ(Warnings().back(),
              LineError("S\\Q01C01_C.snr", 13, "sujet #3 sans réplique (TALK), ignoré."));
    // A dialog whose id another event holds is refused, and so are its topics: the builder
    // deletes them (the leak check would see them otherwise).
    CScriptGame other;
    // Order decides who keeps the id: EXPLORE is built first and holds 700, so the dialog that
    // follows is the one refused. Load still returns 0.
    ASSERT_EQ(other.Load(Events("EXPLORE\n{\nID 700\nAREA 10\n}\n"
                                "DIALOG\n{\nID 700\nAREA 10\nENTITE 7\nSUJET\n{\nID 3\n"
                                "TALK (1, 2)\n}\n}\n")),
              0);
    EXPECT_EQ(other.Dialog(700), nullptr);
}

// A chapter written here loads its event, dialog and fight, and its ONEVENT runs once the
// event has completed.
TEST_F(GameScriptTest, AChapterRunsItsHandlerWhenTheEventCompletes) {
    CScriptGame g;
    ASSERT_EQ(
        g.Load("SECTION DECLARE\n$seen 0\nSECTION END\n"
               "SECTION EVENTS\nEXPLORE\n{\nID 50\nAREA 10\nENTITE 6\nITEM (40, 1)\n}\n"
               "DIALOG\n{\nID 700\nAREA 10\nENTITE 7\nFIN\n{\nID 1\nTALK (3, 4)\n}\n}\n"
               "FIGHT\n{\nID 60\nAREA 10\nLIST (7, 8, 77)\n}\nSECTION END\n"
               "SECTION LOOP\nONEVENT 50\n{\nADD $seen, 1\n#NAR.COMMENT(12)\n}\nSECTION END\n"),
        0);
    ASSERT_NE(g.server->FindEvent(50), nullptr);
    ASSERT_NE(g.Dialog(700), nullptr);
    ASSERT_NE(g.engine->FindFight(60), nullptr);
    // A step before the event has completed must leave the handler alone, so the variable stays at
    // 0.
    g.interp->Step(true);
    EXPECT_EQ(g.Var("seen"), 0u);
    // Stands in for the player completing the event; a count above zero is what the ONEVENT
    // handler waits for.
    g.server->FindEvent(50)->m_Count = 1;
    g.interp->Step(true);
    // The second step is there to catch a repeat: a handler that ran on both steps would leave
    // seen at 2.
    g.interp->Step(true);
    EXPECT_EQ(g.Var("seen"), 1u);
    bool posted = false;
    // The comment call arrives as a message of id 5 whose first argument is the comment number,
    // 12. The whole queue is searched, so other messages may come before it.
    for (CNamedObject* node : g.server->GetMessages())
        posted = posted || (node->GetId() == 5 && static_cast<CSrvEvtMsg*>(node)->m_Arg[0] == 12);
    EXPECT_TRUE(posted);
}

} // namespace

namespace {

// The demo's scripts act through the real externals, as a new game loads them after the intro
// (quest flag set): quest 5 prepares area 112 of the dialogue tests, the hero comes in with
// control and his lantern, the sage and the cross are placed, the three events are filed; the
// stones are answered by the narration, and the cross shown to the sage comes back with his key
// and the game-base entry.
TEST_F(GameScriptTest, TheDemoScriptsPlay) {
    for (unsigned side : {0u, 1u}) {
        SCOPED_TRACE(side);
        CScriptGame g;
        g.world.m_KnownAreas = {10, 112};
        for (const auto& [name, text] : BuildDemoScripts()) g.host->m_Files["S\\" + name] = text;
        // Replaces the interpreter of the fixture so that the side under test reaches the scripts.
        // The files are already in the host at this point, and loading comes after.
        g.interp = std::make_unique<CInterp>(*g.host, "S\\", side);
        ASSERT_EQ(g.interp->LoadScripts(kScriptNone, true), 0);
        EXPECT_EQ(g.engine->GetQuest(), kDemoQuest);
        EXPECT_EQ(g.engine->GetArea(), 10u);
        // The figure present depends on the side: 463 for side 1 and 437 for side 0. The checks
        // that follow are the same for both.
        EXPECT_NE(g.engine->FindPerso(side ? 463 : 437), nullptr);
        EXPECT_EQ(g.world.m_Player, 425);
        EXPECT_EQ(g.engine->FindPerso(425)->m_Box, 1u);
        EXPECT_EQ(g.engine->FindPerso(424)->m_Box, 2u);
        // The cross stands in the grass as its own figure; picked up, it is object 145.
        ASSERT_NE(g.engine->FindPerso(430), nullptr);
        EXPECT_EQ(g.engine->FindPerso(430)->m_Box, 3u);
        EXPECT_TRUE(g.engine->OwnsItem(425, 0, 0));
        ASSERT_NE(dynamic_cast<EvtExplore*>(g.server->FindEvent(kDemoLookEvent)), nullptr);
        ASSERT_NE(dynamic_cast<EvtPick*>(g.server->FindEvent(kDemoPickEvent)), nullptr);
        EvtDial* dialog = g.Dialog(kDemoTalkEvent);
        ASSERT_NE(dialog, nullptr);
        for (unsigned type : {SubDial::kStand, SubDial::kSujet, SubDial::kFin, SubDial::kGive})
            EXPECT_EQ(dialog->Topics(type).GetCount(), 1) << type;
        // The GIVE topic has the number of the object shown as its id, so the cross, object 145,
        // is found directly.
        SubDial* give = dialog->FindTopic(SubDial::kGive, 145);
        ASSERT_NE(give, nullptr);
        // Empties the list of gifts after the load, so that the exact contents checked below come
        // from the handlers alone.
        g.engine->m_ItemsGiven.DeleteAll();
        // Nothing has been completed yet, so this step must post nothing. The first message found
        // after the next step then belongs to the look event.
        g.interp->Step(true);
        EXPECT_TRUE(g.server->GetMessages().IsEmpty());
        g.server->FindEvent(kDemoLookEvent)->m_Count = 1;
        g.interp->Step(true);
        ASSERT_FALSE(g.server->GetMessages().IsEmpty());
        EXPECT_EQ(static_cast<CSrvEvtMsg*>(*g.server->GetMessages().begin())->m_Arg[0], 6u);
        // Looking at the stones only posts a comment; the gifts and the game-base entry must wait
        // for the cross.
        EXPECT_TRUE(g.engine->m_ItemsGiven.IsEmpty());
        EXPECT_TRUE(g.engine->m_GameBaseEntries.IsEmpty());
        give->m_Once = true; // the cross has been shown: the sage gives it back with his key
        g.interp->Step(true);
        EXPECT_TRUE(g.engine->OwnsItem(425, 0, kDemoKeyItem));
        std::vector<unsigned> given;
        for (CNamedObject* node : g.engine->m_ItemsGiven)
            given.push_back(static_cast<CSrvEvtMsg*>(node)->m_Arg[0]);
        // The comparison covers the order as well: the cross comes back first, then the key.
        EXPECT_EQ(given, (std::vector<unsigned>{145u, kDemoKeyItem}));
        ASSERT_EQ(g.engine->m_GameBaseEntries.GetCount(), 1);
        EXPECT_EQ(static_cast<CSrvEvtMsg*>(*g.engine->m_GameBaseEntries.begin())->m_Arg[0],
                  kDemoGameBaseEntry);
        // The topic is still marked as done, so a handler that fired on the state alone would give
        // both objects again and the count would be 4.
        g.interp->Step(true);
        EXPECT_EQ(g.engine->m_ItemsGiven.GetCount(), 2) << "the handler runs once";
    }
}

} // namespace
