/*
 * Saves a running interpreter to disk, restores it into a new one and checks the written text and
 * what carries over. The usual path is Load, Step, SaveAndReopen, Restore and then Step(true) on
 * the restored interpreter. The archive writer and the current save reader live outside the
 * fixture, so a file has to be opened as the current reader before an interpreter can be restored
 * from it. Events and combats belong to the host, and the fixture copies them to the new one.
 */
#include "script_test_util.h"

#include "foundation/archive.h"

namespace {

class SaveTest : public DiskScriptTest {
protected:
    // A failed ASSERT can leave the writer open halfway through a save, so the writer and the
    // reader are let go before the base class tears down.
    void TearDown() override {
        CArchiveWriter::CloseIfOpen();
        ReleaseSaveReader();
        DiskScriptTest::TearDown();
    }
    // Saves the interpreter as slot 3 of player 1 and makes the save the current reader.
    void SaveAndReopen() {
        std::filesystem::create_directories(m_Root / "Profiles" / "USER01");
        ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
        ASSERT_TRUE(m_pInterp->Save());
        // The file has to be closed before its header is read back.
        ASSERT_TRUE(CArchiveWriter::Close());
        ASSERT_TRUE(ReadSaveHeader("Profiles\\", 1, 3, 'C', false));
    }
    // A new host over the same files, and an interpreter restored from the current reader.
    int Restore() {
        // On a second call the old interpreter still refers to the host that the next line
        // replaces, so it goes first.
        m_pInterp.reset();
        m_pRestoredHost = std::make_unique<CRecordingScriptHost>();
        // m_CurrentArea is not copied, so the area found on this host after a restore comes from
        // the save.
        m_pRestoredHost->m_Files = m_Host.m_Files;
        m_pRestoredHost->m_Events = m_Host.m_Events;
        m_pRestoredHost->m_Combats = m_Host.m_Combats;
        m_pInterp = std::make_unique<CInterp>(*m_pRestoredHost, "S\\");
        return m_pInterp->RestoreScripts();
    }
    std::string SavedText() {
        // Player 1 gives USER01, and slot 3 with the letter C gives G03C. Binary mode keeps the
        // line ends exactly as the expected texts spell them.
        std::ifstream file(m_Root / "Profiles" / "USER01" / "G03C.SAV", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // After Restore the script reads this host, so later changes to events go here and not into
    // m_Host.
    std::unique_ptr<CRecordingScriptHost> m_pRestoredHost;
};

TEST_F(SaveTest, WritesTheSectionAsSpecified) {
    SetGame("$g 4\n");
    // No tick runs before the save, yet the dialog handler inside the IF is written, so the blocks
    // come from the loaded script and not from what was executed. The dialog's Sub line holds the
    // number of FIN, 3, and then its argument, 3.
    ASSERT_EQ(Load("SECTION DECLARE\n$c 2\nSECTION END\nSECTION LOOP\nONEVENT 5 PERM\n{\n}\n"
                   "IF $c = 2\n{\nONDIALOG 7 FIN 3\n{\n}\n}\nONFIGHT 8\n{\n}\nSECTION END\n"),
              0);
    m_Host.m_CurrentArea = -5;
    SaveAndReopen();
    std::string text = SavedText();
    std::string expected = "[Int]\r\n\r\n    Side\t\t0\r\n    Quest\t\t1\r\n    Chapt\t\t1\r\n"
                           "    Area\t\t-5\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // Handler blocks hold their keys padded as they were always written.
    const char* blocks[] = {
        "        Class\t\t\"Vars\"\r\n            g\t\t4\r\n",
        ("\r\n            {\r\n"
         "                Class\t\t\"OnEvent\"\r\n                ID   \t\t5\r\n"
         "                Done \t\tfalse\r\n                Count\t\t0\r\n"
         "            }\r\n"),
        ("\r\n            {\r\n"
         "                Class\t\t\"OnDial\"\r\n                ID  \t\t7\r\n"
         "                Sub  \t\t3 3\r\n                Done\t\tfalse\r\n"
         "                Count\t\t0\r\n"
         "            }\r\n"),
        ("\r\n            {\r\n"
         "                Class \t\t\"OnFight\"\r\n                ID    \t\t8\r\n"
         "                Done  \t\tfalse\r\n"
         "            }\r\n"),
    };
    for (const char* block : blocks) EXPECT_NE(text.find(block), std::string::npos) << block;
    // Handler order is depth first: the dialog handler nested in the IF comes before ONFIGHT.
    EXPECT_LT(text.find("\"OnDial\""), text.find("\"OnFight\""));
}

TEST_F(SaveTest, RestoresPositionVariablesAndHandlers) {
    SetGame("$g\n", "SECTION INIT\nSET $g, 1\nSECTION END\n");
    SetQuest(1, "$q\n");
    const char* chapter =
        "SECTION DECLARE\n$c\n$once\n$p1\n$p2\n$fights\nSECTION END\n"
        "SECTION LOOP\nADD $c, 1\nADD $g, 1\nADD $q, 2\nONEVENT 5\n{\nADD $once, 1\n}\n"
        "ONEVENT 6 PERM\n{\nADD $p1, 1\n}\nONEVENT 6 PERM\n{\nADD $p2, 1\n}\n"
        "ONFIGHT 8 PERM\n{\nADD $fights, 1\n}\nSECTION END\n";
    ASSERT_EQ(Load(chapter), 0);
    m_Host.m_Events[5] = {1, false};
    m_Host.m_Events[6] = {1, false};
    m_Host.m_Combats[8] = {true, 1};
    // This tick brings $g from 1 to 2, $q to 2 and the chapter's variables to 1, and uses up the
    // one completion of events 5 and 6.
    Step();
    EXPECT_EQ(Var("once"), 1u);
    EXPECT_EQ(Var("p1"), 1u);
    EXPECT_EQ(Var("p2"), 1u);
    EXPECT_EQ(Var("fights"), 1u);
    m_Host.m_CurrentArea = -5;
    SaveAndReopen();

    ASSERT_EQ(Restore(), 0);
    unsigned side, quest, chapterNumber;
    int32_t area;
    EXPECT_FALSE(m_pInterp->GetRestoredPosition(&side, &quest, &chapterNumber, &area));
    EXPECT_EQ(m_pRestoredHost->m_CurrentArea, -5);
    EXPECT_EQ(Var("c"), 1u);
    EXPECT_EQ(m_pInterp->GetVar(0), 2u); // INIT set 1, the saved value 2 replaces it
    EXPECT_EQ(m_pInterp->GetVar(1), 2u);
    // Nothing new happened: no event handler runs again. A fight handler's Count is not saved:
    // the PERM ONFIGHT whose combat is done runs its block again.
    m_pInterp->Step(true);
    EXPECT_EQ(Var("once"), 1u);
    EXPECT_EQ(Var("p1"), 1u);
    EXPECT_EQ(Var("p2"), 1u);
    EXPECT_EQ(Var("fights"), 2u);
    m_pInterp->Step(true);
    EXPECT_EQ(Var("fights"), 2u);
    // The second PERM handler of event 6 was restored from its own block.
    m_pRestoredHost->m_Events[6] = {2, false};
    // Both handlers had counted one completion, so a count of 2 owes one more run to each.
    m_pInterp->Step(true);
    EXPECT_EQ(Var("p1"), 2u);
    EXPECT_EQ(Var("p2"), 2u);
}

// A fight handler saves Class, ID and Done only; its Count starts at 0 after a restore, even
// from a block that holds one.
TEST_F(SaveTest, FightHandlersRestoreWithoutTheirCount) {
    struct Case {
        const char* what;
        const char* handler;
        bool combatDone;
        const char* edit; // replaces the saved Done line, with the Count of an older save
        uint32_t beforeSave;
        uint32_t afterRestore; // after one more tick
    };
    const Case cases[] = {
        {"perm, combat done", "ONFIGHT 8 PERM", true, nullptr, 1, 2},
        {"perm, saved count ignored", "ONFIGHT 8 PERM", true,
         "Done  \t\tfalse\r\n                Count\t\t1\r\n", 1, 2},
        {"once, combat done", "ONFIGHT 8", true, nullptr, 1, 1},
        {"perm, combat not done", "ONFIGHT 8 PERM", false, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        m_Host.m_Combats.clear();
        ASSERT_EQ(Load(std::string("SECTION DECLARE\n$fights\nSECTION END\nSECTION LOOP\n") +
                       c.handler + "\n{\nADD $fights, 1\n}\nSECTION END\n"),
                  0)
            << c.what;
        m_Host.m_Combats[8] = {c.combatDone, 1};
        Step();
        // The second tick shows that one finished combat gives one run, even with PERM.
        Step();
        EXPECT_EQ(Var("fights"), c.beforeSave) << c.what;
        SaveAndReopen();
        std::string text = SavedText();
        EXPECT_EQ(text.find("Count"), std::string::npos) << c.what;
        if (c.edit) {
            size_t done = text.find("Done  \t\tfalse\r\n");
            ASSERT_NE(done, std::string::npos) << c.what;
            // 15 is the length of the searched text: 6 for the padded key, 2 tabs, 5 for false and
            // 2 for the line end.
            text.replace(done, 15, c.edit);
            WriteFile("Profiles\\USER01\\G03C.SAV", text);
            ASSERT_TRUE(ReadSaveHeader("Profiles\\", 1, 3, 'C', false));
        }
        ASSERT_EQ(Restore(), 0) << c.what;
        m_pInterp->Step(true);
        EXPECT_EQ(Var("fights"), c.afterRestore) << c.what;
    }
}

TEST_F(SaveTest, SameIdHandlersEachReadTheirOwnBlock) {
    const char* chapter = "SECTION DECLARE\n$a\n$b\nSECTION END\nSECTION LOOP\n"
                          "ONEVENT 6 PERM\n{\nADD $a, 1\n}\nONEVENT 6 PERM\n{\nADD $b, 1\n}\n"
                          "SECTION END\n";
    ASSERT_EQ(Load(chapter), 0);
    SaveAndReopen();
    // Hand-edit the counts: 4 in the first block, 9 in the second.
    std::string text = SavedText();
    size_t first = text.find("Count\t\t0");
    ASSERT_NE(first, std::string::npos);
    text.replace(first, 8, "Count\t\t4");
    // The first block now reads 4, so searching on from there finds the second block's count.
    size_t second = text.find("Count\t\t0", first);
    ASSERT_NE(second, std::string::npos);
    text.replace(second, 8, "Count\t\t9");
    WriteFile("Profiles\\USER01\\G03C.SAV", text);
    ASSERT_TRUE(ReadSaveHeader("Profiles\\", 1, 3, 'C', false));
    m_Host.m_Events[6] = {9, false};
    ASSERT_EQ(Restore(), 0);
    // Eight ticks are more than the runs owed: 9 - 4 = 5 for $a and 9 - 9 = 0 for $b. If both
    // handlers read the first block, $b would reach 5 as well.
    for (int i = 0; i < 8; ++i) m_pInterp->Step(true);
    EXPECT_EQ(Var("a"), 5u);
    EXPECT_EQ(Var("b"), 0u);
}

TEST_F(SaveTest, ScriptChangesAndHandlerIdsSeenAfterInit) {
    ASSERT_EQ(Load("SECTION DECLARE\n$gone 7\n$kept\n$id\nSECTION END\nSECTION INIT\n"
                   "SET $id, 5\nSECTION END\nSECTION LOOP\nSET $kept, 3\nONEVENT $id\n{\n}\n"
                   "SECTION END\n"),
              0);
    m_Host.m_Events[5] = {1, false};
    Step();
    SaveAndReopen();
    // The chapter changed since: $gone removed, $added declared; the handler's id is set by INIT.
    SetChapter(1, 1,
               "SECTION DECLARE\n$kept\n$added 6\n$id\n$runs\nSECTION END\n"
               "SECTION INIT\nSET $id, 5\nSECTION END\nSECTION LOOP\nONEVENT $id\n{\n"
               "ADD $runs, 1\n}\nSECTION END\n");
    // Values are matched by name, as $kept moves from second place to first: the saved $gone is
    // dropped and $added keeps its declared 6. $id is 0 until INIT sets it to 5, so handler states
    // have to be matched after INIT. Otherwise the finished handler would not find its block and
    // $runs would become 1.
    ASSERT_EQ(Restore(), 0);
    EXPECT_EQ(Var("kept"), 3u);
    EXPECT_EQ(Var("added"), 6u);
    EXPECT_EQ(m_pInterp->FindVariable(2, "gone"), -1);
    m_pInterp->Step(true);
    EXPECT_EQ(Var("runs"), 0u);
}

TEST_F(SaveTest, SavedDuringASequenceRestartsTheLoop) {
    ASSERT_EQ(Load("SECTION DECLARE\n$top\nSECTION END\nSECTION LOOP\nADD $top, 1\nRUN 1\n"
                   "SECTION END\nSECTION CTR\nCTR\n{\nID 1\nPROG\n{\nSYNCCOMM\n}\n}\n"
                   "SECTION END\n"),
              0);
    Step();
    // The save has to be made while the sequence runs, or the test would prove nothing.
    ASSERT_TRUE(m_pInterp->IsCtrRunning());
    SaveAndReopen();
    ASSERT_EQ(Restore(), 0);
    EXPECT_FALSE(m_pInterp->IsCtrRunning());
    EXPECT_EQ(Var("top"), 1u);
    // The sequence is not resumed and LOOP starts from its top, so $top is raised again instead of
    // going on behind RUN.
    m_pInterp->Step(true);
    EXPECT_EQ(Var("top"), 2u);
}

TEST_F(SaveTest, CorruptPositionIsFatal) {
    struct Case {
        const char* section;
        // Compared to the letter: a line break stands before the bracket for the section, Side and
        // Area, but a blank for Quest and Chapt.
        const char* message;
    } cases[] = {
        {"[Other]\n", "CInterp::CInterp(): archive corrompue\n(section 'Int' introuvable)"},
        {"[Int]\n    Quest\t\t1\n    Chapt\t\t1\n    Area\t\t1\n",
         "CInterp::CInterp(): archive corrompue\n(clé 'Side' introuvable ou valeur invalide)"},
        {"[Int]\n    Side\t\t0\n    Quest\t\tx\n    Chapt\t\t1\n    Area\t\t1\n",
         "CInterp::CInterp(): archive corrompue (clé 'Quest' introuvable ou valeur invalide)"},
        {"[Int]\n    Side\t\t0\n    Quest\t\t1\n    Area\t\t1\n",
         "CInterp::CInterp(): archive corrompue (clé 'Chapt' introuvable ou valeur invalide)"},
        {"[Int]\n    Side\t\t0\n    Quest\t\t1\n    Chapt\t\t1\n    Area\t\tnorth\n",
         "CInterp::CInterp(): archive corrompue\n(clé 'Area' introuvable ou valeur invalide)"},
    };
    for (const Case& c : cases) {
        WriteFile("bad.sav", std::string("TOC_ARC_FILE\n\n[HEAD]\n\n") + c.section);
        // The constructor reads the position from the current reader, so the broken file has to be
        // opened first.
        ASSERT_TRUE(OpenArchive("bad.sav"));
        try {
            CInterp interp(m_Host, "S\\");
            // Reached when the constructor accepts the broken save. The failure is not fatal, so
            // the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
