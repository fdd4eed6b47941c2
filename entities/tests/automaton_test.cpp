/*
 * Checks automaton scripts from their text to the transitions they give, and the event table that
 * numbers the events. The fixture registers events and animations first, because a script refers
 * to both by name; Load then writes a script and reads it back through the resource. Tests look at
 * the states, at FindTransition and at the collected warnings. A bad script makes the load return
 * false with one warning, whereas a bad event table throws.
 */
#include "entities/automaton.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "entities/anim_cache.h"
#include "entities/automaton_events.h"
#include "foundation/object_list.h"
#include "foundation/random.h"
#include "model_data_roots.h"
#include "testing/automaton_writer.h"
#include "testing/bigfile_writer.h"

namespace {

class AutomatonTest : public ModelDataRoots {
protected:
    void SetUp() override {
        ModelDataRoots::SetUp();
        Put("anims\\pause.db", TwoBoneAnimation(10));
        Put("anims\\marche.db", TwoBoneAnimation(20));
        // The id is the count before the insertion, so "default" is 0, "walk" 1, "parle" 5 and
        // "saute" 6; the tests below pass these numbers to FindTransition.
        for (const char* name : {"default", "walk", "x", "turnR", "turnL", "parle", "saute"})
            m_Events.Insert(new CNamedObject(name, m_Events.GetCount(), 0));
    }
    // Writes the automaton and loads it through the resource; the result of the load.
    bool Load(const std::string& text) {
        Put("auto\\perso.aut", text);
        return m_Resource.Load("perso", "auto\\", &m_Events, 1);
    }
    // Usable only after a successful Load, as a failed one leaves m_pAutomaton null.
    CAutomate& Automaton() { return *m_Resource.m_pAutomaton; }

    CObjectList m_Events;
    CAutomateRes m_Resource{"famille", 7, "anims\\", 1};
};

TEST_F(AutomatonTest, StatesFlagsAndTransitions) {
    // The rotation digit is read after one separating character: "rotation?1" gives 1 and
    // "rotationX2" gives 2, while "rotation1" has no separator and "rotation_3" has a digit that
    // is not taken, so both leave 0. The unknown flag "inconnu" is passed over without a warning.
    ASSERT_TRUE(Load(WriteAutomaton({
        {"pause", "pause", {"break", "standby"}, {{"walk", "marche"}, {"PARLE", "parle"}}},
        {"marche",
         "marche",
         {"direct", "nocolli", "static", "volatile", "rotation?1"},
         {{"default", "pause"}}},
        {"parle", "pause", {"rotationX2", "inconnu"}, {}},
        {"tourne", "pause", {"rotation1"}, {}},
        {"tourne bis", "marche", {"rotation_3"}, {}},
    })));
    CAutomate& automaton = Automaton();
    EXPECT_EQ(automaton.m_States.size(), 5u);
    ASSERT_NE(automaton.m_pDefault, nullptr);
    EXPECT_EQ(automaton.m_pDefault, automaton.FindState("pause"));
    // State names are compared with their case, unlike event names: "PARLE" in the script still
    // reaches event 5.
    EXPECT_EQ(automaton.FindState("Pause"), nullptr);
    EXPECT_EQ(automaton.m_pOwner, &m_Resource);
    EXPECT_EQ(automaton.m_CacheId, 7);

    // The last frame is the frame count less one, so 10 frames give 9 and 20 give 19. Note that
    // m_Direct starts at 1 and the "direct" flag clears it, while the other flags set their field.
    struct Expected {
        const char* name;
        int lastFrame, brk, direct, stat, nocolli, rotation, vol, standby;
    } expected[] = {
        {"pause", 9, 1, 1, 0, 0, 0, 0, 1},       {"marche", 19, 0, 0, 1, 1, 1, 1, 0},
        {"parle", 9, 0, 1, 0, 0, 2, 0, 0},       {"tourne", 9, 0, 1, 0, 0, 0, 0, 0},
        {"tourne bis", 19, 0, 1, 0, 0, 0, 0, 0},
    };
    for (const Expected& e : expected) {
        const CAutomateState* state = automaton.FindState(e.name);
        ASSERT_NE(state, nullptr) << e.name;
        EXPECT_EQ(state->m_LastFrame, e.lastFrame) << e.name;
        EXPECT_EQ(state->m_Break, e.brk) << e.name;
        EXPECT_EQ(state->m_Direct, e.direct) << e.name;
        EXPECT_EQ(state->m_Static, e.stat) << e.name;
        EXPECT_EQ(state->m_NoColli, e.nocolli) << e.name;
        EXPECT_EQ(state->m_Rotation, e.rotation) << e.name;
        EXPECT_EQ(state->m_Volatile, e.vol) << e.name;
        EXPECT_EQ(state->m_Standby, e.standby) << e.name;
    }
    const CAutomateState* pause = automaton.FindState("pause");
    EXPECT_EQ(automaton.FindTransition(pause, 1, false), automaton.FindState("marche"));
    EXPECT_EQ(automaton.FindTransition(pause, 5, false), automaton.FindState("parle"));
    // No line of "pause" names event 0, and a missing transition is a null result, not a fall back
    // to the default state.
    EXPECT_EQ(automaton.FindTransition(pause, 0, false), nullptr);
    EXPECT_EQ(automaton.FindTransition(automaton.FindState("marche"), 0, true), pause);
    EXPECT_EQ(automaton.FindTransition(nullptr, 1, false), nullptr);
    EXPECT_TRUE(Warnings().empty());

    // Every state line took its animation from the cache; clearing gives them back.
    CAnimCacheEntry* pauseAnimation = m_Resource.FindAnimation("pause", 7);
    ASSERT_NE(pauseAnimation, nullptr);
    // Three states play the pause file, yet this entry counts a single user.
    EXPECT_EQ(pauseAnimation->m_UseCount, 1);
    EXPECT_EQ(pauseAnimation->m_Skeleton, 1);
    automaton.Clear();
    // The entry is still read after Clear: giving an animation back lowers its count but leaves
    // the entry in the resource.
    EXPECT_EQ(pauseAnimation->m_UseCount, 0);
    EXPECT_TRUE(automaton.m_States.empty());
    EXPECT_EQ(automaton.m_pDefault, nullptr);
}

TEST_F(AutomatonTest, SyntaxErrorsNameTheLine) {
    // Line numbers start at 1 and name the line where reading stopped, which for a text that ends
    // too early is its last line.
    struct Case {
        const char* text;
        unsigned line;
    } cases[] = {
        {"pause pause\n{\n}\n", 3},                     // no "end": the last line read
        {"pause pause\n{\n}\n\n\n", 5},                 // trailing empty lines count
        {"pause\n{\n}\nend\n", 1},                      // no animation token
        {"pause pause\nwalk marche\n}\nend\n", 2},      // no "{"
        {"pause pause\n{\nwalk\n}\nend\n", 3},          // no target
        {"pause pause\n{\nwalk \"marche\n}\nend\n", 3}, // quote never closed
        {"pause pause\n{\nwalk marche\n", 3},           // the text ends inside the block
    };
    for (const Case& c : cases) {
        // Warnings pile up from one load to the next, so they are emptied for the count of exactly
        // one to hold.
        Warnings().clear();
        EXPECT_FALSE(Load(c.text)) << c.text;
        EXPECT_EQ(m_Resource.m_pAutomaton, nullptr);
        ASSERT_EQ(Warnings().size(), 1u) << c.text;
        EXPECT_EQ(Warnings()[0], "Script auto\\perso.aut:\nErreur de syntaxe ligne #" +
                                     std::to_string(c.line) + "...")
            << c.text;
    }
}

TEST_F(AutomatonTest, MissingFileAndMissingAnimationFail) {
    EXPECT_FALSE(m_Resource.Load("absent", "auto\\", &m_Events, 1));
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "auto\\absent.aut:\nFile not found...");

    Warnings().clear();
    // The first state is sound and its animation exists; the second state's missing animation is
    // enough to refuse the whole script. The message names the animation first and the state after
    // it.
    EXPECT_FALSE(Load("pause pause\n{\n}\ncourse sprint\n{\n}\nend\n"));
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "Automate \"perso\":\nproblème sur chargement anim \"sprint\" ( état "
                             "\"course\" )\nfichier DB inexistant ou invalide...");
}

TEST_F(AutomatonTest, UnknownEventsWarnAndPersoPathsLinesAreIgnored) {
    // Lines starting with "perso" or "paths", in whatever case, are skipped both between states
    // and inside a block. An unregistered event costs only its own line and a warning, so of the
    // four lines in the block one transition remains.
    ASSERT_TRUE(Load("perso lh\n"
                     "pause pause\n"
                     "paths 1 2\n"
                     "{\n"
                     "  Perso x\n"
                     "  vole marche\n"
                     "  \"Walk\" marche\n"
                     "  PATHS\n"
                     "}\n"
                     "PERSO\n"
                     "marche marche\n{\ndefault pause\n}\n"
                     "end\n"
                     "anything after the end is not read\n"));
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "Script auto\\perso.aut:\névénement vole pas enregistré...");
    CAutomate& automaton = Automaton();
    EXPECT_EQ(automaton.m_States.size(), 2u);
    const CAutomateState* pause = automaton.FindState("pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->m_Transitions.size(), 1u);
    // The quotes around "Walk" are stripped and its case is ignored, which makes it event 1.
    EXPECT_EQ(automaton.FindTransition(pause, 1, false), automaton.FindState("marche"));
}

TEST_F(AutomatonTest, DuplicatesKeepTheFirstRecordAndAllTargets) {
    // The second "pause" line does not replace the first: last frame, break and volatile stay as
    // first read (9, 1, 0). Its transition is added to the two already there, which makes three
    // targets for event 1.
    ASSERT_TRUE(Load(WriteAutomaton({
        {"pause", "pause", {"break"}, {{"walk", "marche"}, {"walk", "saute"}}},
        {"marche", "marche", {}, {{"default", "pause"}}},
        {"saute", "pause", {}, {{"default", "nulle part"}}},
        {"pause", "marche", {"volatile"}, {{"walk", "pause"}}},
    })));
    CAutomate& automaton = Automaton();
    CAutomateState* pause = automaton.FindState("pause");
    EXPECT_EQ(pause->m_LastFrame, 9);
    EXPECT_EQ(pause->m_Break, 1);
    EXPECT_EQ(pause->m_Volatile, 0);
    EXPECT_EQ(pause->m_Transitions.count(1), 3u);
    // A target that names no state is no transition.
    EXPECT_EQ(automaton.FindTransition(automaton.FindState("saute"), 0, false), nullptr);

    std::set<std::string> plain, random;
    // The fixed seed makes the draws repeat from run to run, and sixty of them leave ample room
    // for each of the three targets to turn up.
    EntityRandom().Seed(12345);
    for (int i = 0; i < 60; ++i) {
        // Without the random choice the first target in script order is taken each time, however
        // many the event has.
        plain.insert(automaton.FindTransition(pause, 1, false)->m_Name.GetText());
        random.insert(automaton.FindTransition(pause, 1, true)->m_Name.GetText());
    }
    EXPECT_EQ(plain, (std::set<std::string>{"marche"}));
    EXPECT_EQ(random, (std::set<std::string>{"marche", "saute", "pause"}));
}

TEST(AutomatonRandom, PickStaysAmongTheChoices) {
    struct Case {
        // The results fit r * n / 32767 rounded down and held at n - 1: 21845 of 3 is 65535 /
        // 32767, so 2, while 21844 falls just short and gives 1. For 32767 of 2 the quotient is 2,
        // which is held at 1.
        int r, n, k;
    } cases[] = {{0, 2, 0},     {16383, 2, 0}, {16384, 2, 1}, {32767, 2, 1}, {32767, 3, 2},
                 {10000, 3, 0}, {21844, 3, 1}, {21845, 3, 2}, {32767, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(RandomPick(c.r, c.n), c.k) << c.r << " of " << c.n;
}

TEST_F(AutomatonTest, EventTableNumbersFromZero) {
    // Mixes both line endings, an empty line and spaces around a name, none of which may change
    // the numbering. Reading stops at "#TAG", so "apres" gets no entry.
    Put("events.txt", "\"#EVENT\"\r\n\"default\"\n\n  \"marche droite\"  \n\"#TAG\"\n\"apres\"\n");
    CObjectList table;
    CAutoEventScript::Load("events.txt", table);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_STREQ(table.GetHead()->GetName(), "default");
    EXPECT_EQ(table.GetHead()->GetId(), 0);
    EXPECT_STREQ(table.GetTail()->GetName(), "marche droite");
    EXPECT_EQ(table.GetTail()->GetId(), 1);

    Put("sans_tag.txt", WriteEventTable({"a", "b", "c"}));
    CAutoEventScript::Load("sans_tag.txt", table);
    // Three and not five: a load replaces what the table held, and the ids start from 0 again.
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.GetTail()->GetId(), 2);
}

// With the data in the archives the table is an archive member, read as a file on disk is.
TEST_F(AutomatonTest, EventTableReadFromTheArchive) {
    CBigFileWriter archive;
    // Stored as "Events.txt" and asked for as "events.txt", so the lookup in the archive has to
    // ignore case. The test writes no such file to disk.
    archive.AddFile("Objets\\Events.txt", WriteEventTable({"a", "b"}));
    ASSERT_TRUE(archive.WriteTo(m_Base + "/data/OVL_DD.BF"));
    SetBigFileMode(true);
    CObjectList table;
    CAutoEventScript::Load("Objets\\events.txt", table);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_STREQ(table.GetTail()->GetName(), "b");
}

TEST_F(AutomatonTest, EventTableFailuresThrow) {
    // The cases are a file that does not exist, an empty one, a header that is nearly right, a
    // name without quotes, a quote left open and a quote standing alone. Only the first has a
    // message of its own.
    struct Case {
        const char* file;
        const char* text; // null: not written
        const char* message;
    } cases[] = {
        {"absent.txt", nullptr, "Script événements automate:\nfichier introuvable..."},
        {"vide.txt", "", "Script événements automate:\nerreur de syntaxe..."},
        {"entete.txt", "\"#EVENTS\"\n\"a\"\n", "Script événements automate:\nerreur de syntaxe..."},
        {"nue.txt", "\"#EVENT\"\nmarche\n", "Script événements automate:\nerreur de syntaxe..."},
        {"moitie.txt", "\"#EVENT\"\n\"marche\n",
         "Script événements automate:\nerreur de syntaxe..."},
        {"guillemet.txt", "\"#EVENT\"\n\"\n", "Script événements automate:\nerreur de syntaxe..."},
    };
    for (const Case& c : cases) {
        if (c.text) Put(c.file, c.text);
        CObjectList table;
        // An entry from before the load, so that the count checked at the end can tell an
        // untouched table from an emptied one.
        table.Insert(new CNamedObject("ancien", 0, 0));
        try {
            CAutoEventScript::Load(c.file, table);
            // Reached only if Load returned without throwing.
            ADD_FAILURE() << c.file;
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), c.message) << c.file;
        }
        // A broken table leaves the previous one.
        EXPECT_EQ(table.GetCount(), 1) << c.file;
    }
}

} // namespace
