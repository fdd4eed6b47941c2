/*
 * Drives the documentation base and the game base over small indexes, layouts and catalogs that
 * the fixtures write to disk before a base is made. Tests move through fiches with direct calls,
 * or with OnEvent and a bare static that carries a button's id, and then read back the current
 * fiche, the history or the active states. The save tests write an archive, compare its exact text
 * and restore it into a second base. Malformed data is expected to end in a std::domain_error
 * whose message is compared word for word.
 */
#include "adventure/bj_info.h"
#include "db_test_util.h"
#include "frontend/base_doc.h"
#include "frontend/base_jeu.h"
#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "platform/headless_host.h"
#include "shell/process_layer.h"
#include "testing/fake_text_device.h"
#include "testing/qms_writer.h"
#include "testing/template_writer.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique.h"

#include <memory>
#include <stdexcept>

namespace {

// A documentation base (Christian side): contents 1, index 2, theme 10 (main 10, then 11 and
// 12), theme 20 with an inactive main fiche 20 and 21, theme 30 (main 30, 31), every fiche one
// page but 11 with pages 1 and 2.
class DocBaseTest : public DbFixture {
protected:
    void SetUp() override {
        // A theme row carries the number of its main fiche, whose own row follows it: theme 10,
        // then fiche 10. The third value is the active state, so theme 20 starts with both its
        // fiches closed. Several tests depend on that gap between themes 10 and 30.
        DbFixture::SetUp();
        WriteData("DB\\ind2xch.txt", BuildDbIndex({{CDbIndexKind::Sommaire, 1},
                                                   {CDbIndexKind::Index, 2},
                                                   {CDbIndexKind::Theme, 10},
                                                   {CDbIndexKind::Fiche, 10, true, false},
                                                   {CDbIndexKind::Fiche, 11, true, false},
                                                   {CDbIndexKind::Fiche, 12, true, true},
                                                   {CDbIndexKind::Theme, 20},
                                                   {CDbIndexKind::Fiche, 20, false, false},
                                                   {CDbIndexKind::Fiche, 21, false, false},
                                                   {CDbIndexKind::Theme, 30},
                                                   {CDbIndexKind::Fiche, 30, true, false},
                                                   {CDbIndexKind::Fiche, 31, true, false}}));
        // Rows are numbered fiche * 10, so fiche 12 holds row 120. Fiche 11 is left out of the
        // loop because it needs a second row, 111, placed on page 2.
        for (int fiche : {1, 2, 10, 12, 20, 21, 30, 31})
            WriteLayout(fiche, {MakeDbTextRow(fiche * 10)});
        WriteLayout(11, {MakeDbTextRow(110), MakeDbTextRow(111, 2)});
        WriteCatalog("bdoc.cat", {{10, u"Contents"}});
    }
    std::unique_ptr<CIntBaseDoc> MakeBase(bool allOpen = false) {
        return std::make_unique<CIntBaseDoc>("DB\\", 1, "Arial", 18, false, allOpen);
    }
};

TEST_F(DocBaseTest, IndexFichesAndThemes) {
    auto base = MakeBase();
    EXPECT_EQ(base->GetStartFiche(), 1);
    EXPECT_EQ(base->GetIndexFiche(), 2);
    // Seven fiche rows plus contents 1 and index 2 make nine; the three theme rows add no fiche of
    // their own.
    EXPECT_EQ(base->GetFiches().GetCount(), 9);
    ASSERT_EQ(base->GetThemes().GetCount(), 3);
    EXPECT_TRUE(base->IsThemeMainFiche(10));
    EXPECT_FALSE(base->IsThemeMainFiche(11));
    EXPECT_EQ(base->GetCurrentTheme(12), 10);
    EXPECT_FALSE(base->IsFicheActive(21));
    // The index closes 21, but a base made with allOpen reports it active.
    EXPECT_TRUE(MakeBase(true)->IsFicheActive(21));
    EXPECT_STREQ(base->GetMusicName(), "BDChret2");
    EXPECT_THROW(base->GetCurrentTheme(99), std::domain_error);
    // The failed lookup leaves a warning as well as throwing, and the warning must be the latest
    // one.
    EXPECT_EQ(DbWarnings().back(), "CIntBaseDoc::GetCurrentTheme - fiche inexistante : 99");
    // A try block instead of EXPECT_THROW, because the message itself is compared. FAIL() leaves
    // the test if ShowFiche returns normally.
    try {
        base->ShowFiche(99, 1, true);
        FAIL();
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "CIntBD::LoadFiche - fiche inexistante : 99");
    }
}

TEST_F(DocBaseTest, ThemeNavigationAndTheUpChain) {
    auto base = MakeBase();
    base->ShowFiche(10, 1, true);
    // From a main fiche the step goes from theme to theme, not into the theme: 10 leads to 30 and
    // never to 11.
    base->NextPage();
    EXPECT_EQ(base->GetCurrentFiche(), 30); // theme 20's main fiche is inactive: skipped
    base->PrevPage();
    EXPECT_EQ(base->GetCurrentFiche(), 10);
    base->ShowFiche(11, 1, true);
    // Inside a theme the pages of a fiche come first: 11 page 1, 11 page 2, then 12.
    base->NextPage();
    EXPECT_EQ(base->GetCurrentPage(), 2);
    base->NextPage();
    EXPECT_EQ(base->GetCurrentFiche(), 12);
    base->NextPage(); // the last active fiche of the theme runs on into the next fiche
    EXPECT_EQ(base->GetCurrentFiche(), 30);
    base->ShowFiche(31, 1, true);
    base->NextPage(); // nothing after the last active fiche
    EXPECT_EQ(base->GetCurrentFiche(), 31);
    base->PrevPage();
    EXPECT_EQ(base->GetCurrentFiche(), 30);
    base->ShowFiche(12, 1, true);
    base->PrevPage(); // back into 11 at its last page
    EXPECT_EQ(base->GetCurrentFiche(), 11);
    EXPECT_EQ(base->GetCurrentPage(), 2);

    // Going up from 11 leads to its theme's main fiche 10, then to contents 1, where a further
    // step changes nothing. Index 2 belongs to no theme and goes straight to the contents.
    base->GoUp();
    EXPECT_EQ(base->GetCurrentFiche(), 10);
    base->GoUp();
    EXPECT_EQ(base->GetCurrentFiche(), 1);
    base->GoUp();
    EXPECT_EQ(base->GetCurrentFiche(), 1);
    base->ShowFiche(2, 1, true);
    base->GoUp();
    EXPECT_EQ(base->GetCurrentFiche(), 1);
}

TEST_F(DocBaseTest, HistoryKeepsTwentyAndBackWalksNineteen) {
    auto base = MakeBase();
    // Seven places, none followed by itself, even where the list wraps from {1, 1} to {10, 1}.
    // Three rounds give 21 moves, one more than the history holds, so the oldest entry has to go.
    const int pages[][2] = {{10, 1}, {11, 1}, {11, 2}, {12, 1}, {30, 1}, {31, 1}, {1, 1}};
    for (int i = 0; i < 21; ++i) base->ShowFiche(pages[i % 7][0], pages[i % 7][1], true);
    EXPECT_EQ(base->GetHistory().GetCount(), CIntBD::kHistorySize);
    int steps = 0;
    for (;;) {
        // Back leaves the current node unchanged once it stands on the oldest entry, and that ends
        // the loop. Twenty entries allow nineteen steps, from the last one to the head.
        const HistNode* before = base->GetCurrentHistory();
        base->Back();
        if (base->GetCurrentHistory() == before) break;
        ++steps;
    }
    EXPECT_EQ(steps, 19);
    EXPECT_EQ(base->GetCurrentHistory(), base->GetHistory().GetHead());
}

TEST_F(DocBaseTest, LinkAfterBackDropsForwardEntriesAndBackSkipsInactive) {
    auto base = MakeBase();
    base->ShowFiche(10, 1, true);
    base->ShowFiche(11, 1, true);
    base->ShowFiche(12, 1, true);
    base->ShowFiche(30, 1, true);
    // The history is 10, 11, 12, 30 with 30 current. Two steps back reach 11, one forward reaches
    // 12, and one more back returns to 11, leaving 12 and 30 ahead of it.
    base->Back();
    base->Back();
    EXPECT_EQ(base->GetCurrentFiche(), 11);
    base->Forward();
    EXPECT_EQ(base->GetCurrentFiche(), 12);
    base->Back();
    CWidgetStatique link(nullptr);
    // Event 12 follows a link: the first value is the fiche and -1 names no page, which opens page
    // 1. Following it from 11 drops 12 and 30 and appends 31.
    base->OnEvent(&link, 12, 31, -1);
    EXPECT_EQ(base->GetCurrentFiche(), 31);
    EXPECT_EQ(base->GetCurrentPage(), 1);
    ASSERT_EQ(base->GetHistory().GetCount(), 3); // 10, 11, 31
    EXPECT_EQ(static_cast<HistNode*>(base->GetHistory().GetAt(1))->m_Fiche, 11);

    // Entry 11 stays in the history but can no longer be shown, so Back from 31 passes over it to
    // 10.
    base->SetFicheActive(11, false);
    base->Back();
    EXPECT_EQ(base->GetCurrentFiche(), 10);
    base->SetFicheActive(12, false); // main fiche 10 goes with the last active fiche of its theme
    base->Forward();                 // 11 inactive: on to 31
    EXPECT_EQ(base->GetCurrentFiche(), 31);
    base->Back(); // neither 11 nor 10 is active: nothing happens
    EXPECT_EQ(base->GetCurrentFiche(), 31);
}

TEST_F(DocBaseTest, UnlockAllNeedsThreeHistoryEntriesOnTheContents) {
    for (int entries : {2, 3, 4}) {
        auto base = MakeBase();
        base->ShowFiche(1, 1, true);
        const int fiches[] = {10, 11, 12};
        // Contents 1 is the first entry and entries - 1 fiches follow it; the same number of steps
        // back returns to the contents with all the entries still recorded. For 3 that means
        // showing 1, 10, 11 and going back twice.
        for (int i = 0; i + 1 < entries; ++i) base->ShowFiche(fiches[i], 1, true);
        for (int i = 0; i + 1 < entries; ++i) base->Back();
        ASSERT_EQ(base->GetCurrentFiche(), 1);
        ASSERT_EQ(base->GetHistory().GetCount(), entries);
        CWidgetStatique button(nullptr);
        // Place gives the static the id that OnEvent looks at; event 1 is the click.
        button.Place("x", CIntBaseDoc::kUnlockAll, 0, 0, 1, 1);
        base->OnEvent(&button, 1, 0, 0);
        // Fiche 21 is closed in the index, so it shows whether the unlock ran. Two or four entries
        // must leave it closed, which pins the count to exactly three.
        EXPECT_EQ(base->IsFicheActive(21), entries == 3) << entries;
    }
}

TEST_F(DocBaseTest, SaveBlocksAndRoundTrip) {
    auto base = MakeBase();
    // Showing page 2 directly marks that page seen and leaves page 1 unseen, which gives the two
    // Vue values expected in the saved text.
    base->ShowFiche(11, 2, true);
    base->SetFicheActive(21, true);
    base->SetPageSeen(3, 2, true); // fiche 3 is not listed: kept waiting
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    ASSERT_TRUE(base->Save());
    // The archive is closed before its text is read back.
    ASSERT_TRUE(CArchiveWriter::Close());
    const std::string text = SavedText("BDoc");
    // Keys as written, trailing blanks kept; a loaded fiche carries its pages.
    const char* fiche11 = "    {\r\n"
                          "        Class\t\t\"CBDFicheBaseDoc\"\r\n"
                          "        ID    \t\t11\r\n"
                          "        Active\t\ttrue\r\n"
                          "\r\n"
                          "        {\r\n"
                          "            Class\t\t\"CBDPage\"\r\n"
                          "            ID   \t\t1\r\n"
                          "            Vue  \t\tfalse\r\n"
                          "        }\r\n"
                          "\r\n"
                          "        {\r\n"
                          "            Class\t\t\"CBDPage\"\r\n"
                          "            ID   \t\t2\r\n"
                          "            Vue  \t\ttrue\r\n"
                          "        }\r\n"
                          "    }\r\n";
    EXPECT_NE(text.find(fiche11), std::string::npos) << text;
    // A seen page of an unlisted fiche is saved as a block of its own, beside the fiches. Page 2
    // of fiche 3 carries 1502 both as ID and as Type.
    const char* pageInfos = "    {\r\n"
                            "        Class\t\t\"CPageInfos\"\r\n"
                            "        ID   \t\t1502\r\n"
                            "        Fiche\t\t3\r\n"
                            "        Page \t\t2\r\n"
                            "        Type \t\t1502\r\n"
                            "        Vue  \t\ttrue\r\n"
                            "    }\r\n";
    EXPECT_NE(text.find(pageInfos), std::string::npos) << text;
    // Only 21 was unlocked by the test, yet 20 is saved as active too: a theme's main fiche opens
    // with a fiche of its theme.
    EXPECT_NE(text.find("        ID    \t\t20\r\n        Active\t\ttrue\r\n"), std::string::npos);

    // A fresh base starts from the index, where 21 is closed, so an active 21 after Restore can
    // only come from the archive.
    auto back = MakeBase();
    ASSERT_TRUE(OpenSaved());
    ASSERT_TRUE(back->Restore(*GetCurrentArchive()));
    EXPECT_TRUE(back->IsFicheActive(21));
    EXPECT_FALSE(back->IsFicheActive(20) && !back->IsFicheActive(21));
    // Fiche 11 is loaded before its pages are asked for, and the restored seen states must be on
    // them by then.
    back->LoadFiche(11);
    EXPECT_TRUE(back->GetFiche(11)->IsPageSeen(2));
    EXPECT_FALSE(back->GetFiche(11)->IsPageSeen(1));
    // Fiche 3 is not in this index either, so its page state goes on waiting after the restore and
    // would not be lost in the next save.
    ASSERT_EQ(back->GetWaitingPages().GetCount(), 1);
    EXPECT_EQ(back->GetWaitingPages().GetHead()->GetId(), 1502);
}

TEST_F(DocBaseTest, CorruptSavesAreFatal) {
    struct Case {
        const char* section;
        const char* block;
        const char* message;
    };
    // One case for a missing section, one for a fiche the index does not list and one for a fiche
    // block without its Active key. The section name and the block are wrapped into a file, so the
    // second reads [BDoc], an opening brace, the three keys and a closing brace.
    const Case cases[] = {
        {"Other", "", "CIntBaseDoc::Restore(): archive corrompue\n(section 'BDoc' introuvable)"},
        {"BDoc", "Class \"CBDFicheBaseDoc\"\nID 77\nActive 1\n",
         "CIntBaseDoc::Restore(): archive corrompue\n(fiche 77 inexistante)"},
        {"BDoc", "Class \"CBDFicheBaseDoc\"\nID 10\n",
         "CIntBaseDoc::Restore() : échec restauration clé 'Active'... (fiche 10)\n"},
    };
    for (const Case& c : cases) {
        WriteData("bad.sav", std::string("[") + c.section + "]\n{\n" + c.block + "}\n");
        auto base = MakeBase();
        ASSERT_TRUE(OpenArchive("bad.sav"));
        try {
            base->Restore(*GetCurrentArchive());
            ADD_FAILURE() << c.message;
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // The reader is released after the error, before the next case writes bad.sav again and
        // opens it.
        ReleaseSaveReader();
    }
}

TEST_F(DocBaseTest, CloseEndsTheRunOnceWithoutTransitions) {
    auto base = MakeBase();
    base->ShowFiche(1, 1, true);
    // Close only asks for the end: the base is closing and takes no input, and the second call
    // must change nothing. The run is over, with result 1, once OnStep has been called.
    base->Close();
    base->Close();
    EXPECT_TRUE(base->IsClosing());
    EXPECT_TRUE(base->IsDisabled());
    base->OnStep();
    EXPECT_TRUE(base->IsCloseDone());
    EXPECT_TRUE(base->m_bModalDone);
    EXPECT_EQ(base->m_ModalResult, 1);
    EXPECT_FALSE(base->IsDisabled()); // the next opening takes input
}

// The page buttons on the base's own screen, whose template holds them: previous and next stay
// within a theme, and nothing before or after the fiche enables them. The Celtic index starts
// with a fiche before the contents and has a theme of one fiche with three pages.
TEST_F(DocBaseTest, PageButtonsFollowTheFicheAndItsTheme) {
    std::vector<CTemplateBlock> blocks = {{"MAIN", {"bdc", "0", "0", "800", "600"}}};
    // One block per navigation button. The fiche shown decides which of the previous and next
    // buttons is enabled, so the template must hold them under these ids.
    for (int id : {CIntBD::kPrevPage, CIntBD::kNextPage, CIntBD::kUp, CIntBD::kBack,
                   CIntBD::kForward, CIntBD::kClose})
        blocks.push_back({"BOUTON", {"b", std::to_string(id), "0", "0", "20", "20"}});
    ASSERT_TRUE(WriteScreenTemplate(HostPath("Intc8bdc.txt").string(), blocks));
    GetWidgetToolkit().m_InterfaceDir = "";
    GetWidgetToolkit().m_TemplateSuffix = ".txt";
    // Fiche 5 stands before the contents row, which gives a fiche with nothing before it. Fiche 41
    // is the only one under main fiche 40, so its three pages can be tested without a neighbour in
    // the theme.
    WriteData("DB\\ind2xce.txt", BuildDbIndex({{CDbIndexKind::Fiche, 5, true, false},
                                               {CDbIndexKind::Sommaire, 1},
                                               {CDbIndexKind::Theme, 40},
                                               {CDbIndexKind::Fiche, 40, true, false},
                                               {CDbIndexKind::Fiche, 41, true, false}}));
    WriteLayout(5, {MakeDbTextRow(50)});
    WriteLayout(40, {MakeDbTextRow(400)});
    WriteLayout(41, {MakeDbTextRow(410), MakeDbTextRow(411, 2), MakeDbTextRow(412, 3)});

    struct Case {
        int side, fiche, page;
        bool previous, next;
        const char* what;
    };
    // Side 1 reads the Christian index and side 0 the Celtic one. The buttons are stricter than
    // the calls behind them: NextPage on 12 runs on to 30 and PrevPage on 31 reaches 30, yet those
    // buttons are disabled because the step would leave the theme's own run of fiches.
    const Case cases[] = {
        {1, 31, 1, false, false, "the last active fiche: nothing after it"},
        {1, 12, 1, true, false, "the theme's last active fiche: the next one is another theme's"},
        {1, 11, 1, false, true, "the theme's first fiche: before it only its main fiche"},
        {1, 11, 2, true, true, "the last page, with the theme's next fiche after it"},
        {0, 5, 1, false, true, "the first fiche of the index: nothing before it"},
        {0, 41, 2, true, true, "a middle page"},
        {0, 41, 3, true, false, "the last page of the last fiche"},
    };
    CFakeTextDevice text; // the pages' texts
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto base = std::make_unique<CIntBaseDoc>("DB\\", c.side, "Arial", 18, false, false);
        // Begin builds the screen from the template; without it there would be no buttons to ask.
        // Tests that only follow the navigation do without this call.
        ASSERT_TRUE(base->Begin());
        base->ShowFiche(c.fiche, c.page, true);
        // Stops here if another fiche came up, since the button states would then belong to the
        // wrong one.
        ASSERT_EQ(base->GetCurrentFiche(), c.fiche);
        EXPECT_EQ(base->GetButton(CIntBD::kPrevPage)->IsEnabled(), c.previous);
        EXPECT_EQ(base->GetButton(CIntBD::kNextPage)->IsEnabled(), c.next);
    }
}

// The base's own music, with sound on: the program may end while the base is open, and the
// process list then deletes the music before the game lets the base go.
class DocBaseMusicTest : public DocBaseTest {
protected:
    void SetUp() override {
        DocBaseTest::SetUp();
        // The headless host is set before the sound is set up, and SetHost takes it over.
        auto host = std::make_unique<CHeadlessHost>();
        host->SetAudioClock(false);
        SetHost(std::move(host));
        std::vector<int16_t> tone(60000);
        // The remainder is taken first, so the samples climb from 0 to 1999 * 10 = 19990 and start
        // again, within the range of int16_t.
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 2000 * 10);
        // The file name must match GetMusicName() of the Christian side, BDChret2, for OnOpen to
        // find its music.
        WriteData("DB\\Sounds\\BDChret2.QMS", EncodeQms(tone, 22050, false).file);
        ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f));
        ASSERT_TRUE(SelectSoundDriver(&m_Window, 0, false));
        ASSERT_TRUE(InitSoundStreams());
    }
    void TearDown() override {
        // Processes go first, because the music among them plays through the streams closed on the
        // next line. The sound system follows, and the base fixture's own teardown comes last.
        ClearProcessLayer();
        CloseSoundStreams();
        SetStreamingEnabled(false);
        ShutdownSound();
        DocBaseTest::TearDown();
    }
    // Its address alone is used, as the window passed to SelectSoundDriver.
    int m_Window = 0;
};

TEST_F(DocBaseMusicTest, TheMusicTheProcessListDeletedAtTheEndIsNotDeletedAgain) {
    auto base = MakeBase();
    base->OnOpen();
    ASSERT_NE(FindProcess("MusicTask"), nullptr);
    // Deletes the music while the base still exists. The base's destructor must then notice that
    // the process is gone and not delete it a second time.
    ClearProcessLayer();
    base.reset();
    EXPECT_EQ(GetProcessList().GetCount(), 0);
}

// A game base (Christian side): contents 1 linking to 3; fiche 3 holds quest 3's entries 0
// (title) and 7 (bold), locked; fiches 5, 6 and 7 one bold entry each.
class GameBaseTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        WriteIndex("indexch.txt");
        WriteIndex("indexce.txt");
        CDbTextRow contents = MakeDbTextRow(100);
        WriteLayout(1, {contents});
        for (int quest : {3, 5, 6, 7}) {
            for (int side : {0, 1}) {
                // Celtic fiches are numbered ten above the quest. Quest 3 has fiche 3 with rows
                // 300 and 307 on the Christian side, and fiche 13 with rows 1300 and 1307 on the
                // Celtic one.
                const int base = side ? quest * 100 : (quest + 10) * 100;
                CDbTextRow title = MakeDbTextRow(base);
                // Both rows start locked, and the index marks their fiches inactive, so whatever a
                // test finds open was opened by that test or by allOpen.
                title.active = false;
                CDbTextRow entry = MakeDbTextRow(base + 7);
                entry.active = false;
                entry.bold = true;
                WriteLayout(side ? quest : quest + 10, {title, entry});
            }
        }
        WriteCatalog("bjeu2.cat", {{100, u"@3[Quest three]"}, {307, u"Seven"}});
    }
    void WriteIndex(const char* name) {
        std::vector<CDbIndexRow> rows = {{CDbIndexKind::Sommaire, 1}};
        const bool celtic = std::string(name) == "indexce.txt";
        for (int quest : {3, 5, 6, 7})
            rows.push_back({CDbIndexKind::Fiche, celtic ? quest + 10 : quest, false, false});
        WriteData(std::string("DB\\") + name, BuildDbIndex(rows));
    }
    std::unique_ptr<CIntBaseJeu> MakeBase(int side = 1, bool allOpen = false) {
        return std::make_unique<CIntBaseJeu>("DB\\", side, "Arial", 18, false, allOpen);
    }
    // Returns a bare pointer because the base takes the object over when SetBlocTexteActive
    // accepts it. After a refusal it still belongs to the caller.
    static BJInfo* Situation(unsigned event) {
        auto* info = new BJInfo();
        info->SetEvent(event);
        return info;
    }
};

TEST_F(GameBaseTest, EntriesUnlockBlocksBySide) {
    for (int side : {1, 0}) {
        auto base = MakeBase(side);
        // Entry 7 of quest 3 is 3 * 100 + 7 = 307; on the Celtic side it is (3 + 10) * 100 + 7 =
        // 1307.
        const int block = side ? 307 : 1307;
        EXPECT_EQ(base->GetBlockNumber(7, 3), block);
        EXPECT_FALSE(base->IsFicheActive(side ? 3 : 13));
        BJInfo* first = Situation(1);
        EXPECT_TRUE(base->SetBlocTexteActive(7, 3, true, first));
        // Unlocking one block is enough to open the fiche that holds it.
        EXPECT_TRUE(base->IsFicheActive(side ? 3 : 13));
        EXPECT_EQ(base->GetBlocTexteBJInfo(block), first);
        // Already unlocked: refused, and the first situation stays.
        std::unique_ptr<BJInfo> second(Situation(2));
        EXPECT_FALSE(base->SetBlocTexteActive(7, 3, true, second.get()));
        EXPECT_EQ(base->GetBlocTexteBJInfo(block), first);
        // An entry no fiche has waits, and a second unlock of it keeps its first situation.
        EXPECT_TRUE(base->SetBlocTexteActive(9, 40, true, Situation(3)));
        EXPECT_TRUE(base->SetBlocTexteActive(9, 40, true, Situation(4)));
        ASSERT_EQ(base->GetWaitingBlocs().GetCount(), 1);
        const auto* waiting = static_cast<CBlocTexteInfos*>(base->GetWaitingBlocs().GetHead());
        EXPECT_EQ(waiting->GetSituation()->GetEvent(), 3u);
        // Locked again, it takes the new situation in place of the first.
        EXPECT_TRUE(base->SetBlocTexteActive(9, 40, false, Situation(5)));
        // The waiting entry is changed in place, not replaced: the count stays at one and the
        // pointer taken above still reads the new state.
        ASSERT_EQ(base->GetWaitingBlocs().GetCount(), 1);
        EXPECT_FALSE(waiting->m_bActive);
        EXPECT_EQ(waiting->GetSituation()->GetEvent(), 5u);
    }
}

TEST_F(GameBaseTest, QuestFichesEnableOnlyTheCurrentQuestsHands) {
    for (int side : {1, 0}) {
        auto base = MakeBase(side);
        const int offset = side ? 0 : 10;
        // Of fiches 5, 6 and 7 only the selected quest's keeps its hands. Fiche 3 is outside that
        // group and stays enabled whatever is selected.
        base->SelectQuestFiche(6);
        EXPECT_TRUE(base->GetFiche(5 + offset)->m_bHandsDisabled);
        EXPECT_FALSE(base->GetFiche(6 + offset)->m_bHandsDisabled);
        EXPECT_TRUE(base->GetFiche(7 + offset)->m_bHandsDisabled);
        EXPECT_FALSE(base->GetFiche(3 + offset)->m_bHandsDisabled);
        // Quest 2 has no fiche here. It still becomes the current quest, and all three fiches lose
        // their hands.
        base->SelectQuestFiche(2);
        for (int i : {5, 6, 7}) EXPECT_TRUE(base->GetFiche(i + offset)->m_bHandsDisabled);
        EXPECT_EQ(base->GetCurrentQuest(), 2);
    }
}

TEST_F(GameBaseTest, HandClickSelectsTheSituationUntilCleared) {
    auto base = MakeBase();
    BJInfo* situation = Situation(5);
    ASSERT_TRUE(base->SetBlocTexteActive(7, 3, true, situation));
    base->ShowFiche(3, 1, true);
    CWidgetStatique hand(nullptr);
    // A hand's id is 500000 plus its block number, so 500307 stands for block 307.
    hand.Place("Puce_bouton", 500307, 0, 0, 1, 1);
    EXPECT_EQ(base->GetSelectedLink(), nullptr);
    base->OnEvent(&hand, 1, 0, 0);
    EXPECT_EQ(base->GetSelectedLink(), situation);
    // The base takes no input from the click until ClearSelectedLink, so a second hand cannot
    // replace the situation before it has been used.
    EXPECT_TRUE(base->IsDisabled());
    EXPECT_TRUE(base->FindBlocTexte(307)->m_bFlag);
    base->ClearSelectedLink();
    EXPECT_EQ(base->GetSelectedLink(), nullptr);
    EXPECT_FALSE(base->IsDisabled());

    // A block unlocked without a situation is marked read and selects nothing.
    ASSERT_TRUE(base->SetBlocTexteActive(0, 3, true, nullptr));
    CWidgetStatique other(nullptr);
    other.Place("Puce_bouton", 500300, 0, 0, 1, 1);
    base->OnEvent(&other, 1, 0, 0);
    EXPECT_TRUE(base->FindBlocTexte(300)->m_bFlag);
    EXPECT_EQ(base->GetSelectedLink(), nullptr);
    EXPECT_FALSE(base->IsDisabled());
}

TEST_F(GameBaseTest, NavigationSkipsFichesWithoutUnlockedBlocks) {
    auto base = MakeBase();
    // Unlocking opens fiches 3 and 6 and leaves 5 and 7 closed. The walk from the contents is
    // therefore 1, 3, 6; at 6 a further step stays put because only the closed 7 follows.
    base->SetBlocTexteActive(7, 3, true, nullptr);
    base->SetBlocTexteActive(7, 6, true, nullptr);
    base->ShowFiche(1, 1, true);
    base->NextPage();
    EXPECT_EQ(base->GetCurrentFiche(), 3);
    base->NextPage();
    EXPECT_EQ(base->GetCurrentFiche(), 6);
    base->NextPage();
    EXPECT_EQ(base->GetCurrentFiche(), 6);
    base->PrevPage();
    EXPECT_EQ(base->GetCurrentFiche(), 3);
}

TEST_F(GameBaseTest, TheUpButtonShowsTheContentsRecordedUnlessTheyAreShown) {
    auto base = MakeBase();
    base->SetBlocTexteActive(7, 3, true, nullptr);
    base->ShowFiche(3, 1, true);
    CWidgetStatique up(nullptr);
    up.Place("x", CIntBD::kUp, 0, 0, 1, 1);
    // Counted after fiche 3 is shown, so the first click must add exactly one entry, the contents.
    // The second click finds the contents already shown and adds none.
    const int entries = base->GetHistory().GetCount();
    base->OnEvent(&up, 1, 0, 0);
    EXPECT_EQ(base->GetCurrentFiche(), 1);
    EXPECT_EQ(base->GetCurrentPage(), 1);
    EXPECT_EQ(base->GetHistory().GetCount(), entries + 1);
    base->OnEvent(&up, 1, 0, 0);
    EXPECT_EQ(base->GetHistory().GetCount(), entries + 1);
}

TEST_F(GameBaseTest, CloseRequestIsTakenOnce) {
    auto base = MakeBase();
    base->ShowFiche(1, 1, true);
    EXPECT_FALSE(base->TakeCloseRequest());
    CWidgetStatique close(nullptr);
    close.Place("x", CIntBD::kClose, 0, 0, 1, 1);
    base->OnEvent(&close, 1, 0, 0);
    // The click alone is not enough: the request appears after the next OnStep. Taking it clears
    // it and lets the base accept input again.
    EXPECT_FALSE(base->TakeCloseRequest());
    base->OnStep();
    EXPECT_TRUE(base->TakeCloseRequest());
    EXPECT_FALSE(base->TakeCloseRequest());
    EXPECT_FALSE(base->IsDisabled());
}

TEST_F(GameBaseTest, FolderWithoutItsBackslash) {
    CIntBaseJeu base("DB", 1, "Arial", 18, false, false);
    // The contents and the four quest fiches. Finding them shows that the index was read from the
    // folder although its backslash was missing, and the path below has it added.
    EXPECT_EQ(base.GetFiches().GetCount(), 5);
    EXPECT_EQ(base.GetResolPath(), "DB\\800x600\\");
}

TEST_F(GameBaseTest, AllEntriesOpen) {
    auto base = MakeBase(1, true);
    EXPECT_TRUE(base->IsFicheActive(3));
    EXPECT_TRUE(base->FindBlocTexte(307)->m_bActive);
    // The used waiting states went; those of blocks no fiche has stay.
    EXPECT_EQ(base->GetWaitingBlocs().GetCount(), CIntBaseJeu::kAllEntries - 9);
}

TEST_F(GameBaseTest, SaveBlocksAndRoundTrip) {
    auto base = MakeBase();
    BJInfo* situation = Situation(12);
    // Positions are saved as whole thousandths, cut and not rounded: -1.5 becomes -1500, while
    // 0.7f lies just under 0.7 and becomes 699. That is why 0.699 comes back below.
    situation->m_PlayerFrame.m_Position[0] = -1.5f;
    situation->m_PlayerFrame.m_Position[1] = 0.7f;
    ASSERT_TRUE(base->SetBlocTexteActive(7, 3, true, situation));
    // Quest 40 has no fiche, so this entry is saved as a waiting block numbered 40 * 100 + 7 =
    // 4007.
    ASSERT_TRUE(base->SetBlocTexteActive(7, 40, true, Situation(13)));
    base->SetPageSeen(3, 2, true);
    // Showing the fiche marks page 1 seen and loads its blocks, which are then written inside the
    // page: 300 locked, 307 with its situation nested in it.
    base->ShowFiche(3, 1, true);
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    ASSERT_TRUE(base->Save());
    ASSERT_TRUE(CArchiveWriter::Close());
    const std::string text = SavedText("BJeu");
    const char* fiche3 = "        Class \t\t\"CBDFicheBaseJeu\"\r\n"
                         "        ID    \t\t3\r\n"
                         "        Active\t\ttrue\r\n"
                         "\r\n"
                         "        {\r\n"
                         "            Class\t\t\"CBDPageBaseJeu\"\r\n"
                         "            ID \t\t1\r\n"
                         "            Vue\t\ttrue\r\n"
                         "\r\n"
                         "            {\r\n"
                         "                Class \t\t\"CBDBlocTexte\"\r\n"
                         "                ID    \t\t300\r\n"
                         "                Active\t\tfalse\r\n"
                         "            }\r\n"
                         "\r\n"
                         "            {\r\n"
                         "                Class \t\t\"CBDBlocTexte\"\r\n"
                         "                ID    \t\t307\r\n"
                         "                Active\t\ttrue\r\n"
                         "\r\n"
                         "                {\r\n"
                         "                    Class   \t\t\"BJInfo\"\r\n"
                         "                    Event   \t\t12\r\n";
    EXPECT_NE(text.find(fiche3), std::string::npos) << text;
    EXPECT_NE(text.find("PlTrans \t\t-1500 699 0\r\n"), std::string::npos) << text;
    const char* waitingBlock = "    {\r\n"
                               "        Class\t\t\"CBlocTexteInfos\"\r\n"
                               "        ID   \t\t4007\r\n"
                               "        Active\t\ttrue\r\n"
                               "\r\n"
                               "        {\r\n"
                               "            Class   \t\t\"BJInfo\"\r\n"
                               "            Event   \t\t13\r\n";
    EXPECT_NE(text.find(waitingBlock), std::string::npos) << text;
    EXPECT_NE(text.find("        ID   \t\t1502\r\n"), std::string::npos);

    // Block 307 is locked in the layout, so its state and situation here come from the archive.
    // Block 4007 and the page of fiche 3 that does not exist must still be waiting.
    auto back = MakeBase();
    ASSERT_TRUE(OpenSaved());
    ASSERT_TRUE(back->Restore(*GetCurrentArchive()));
    EXPECT_TRUE(back->IsFicheActive(3));
    const BJInfo* restored = back->GetBlocTexteBJInfo(307);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetEvent(), 12u);
    EXPECT_FLOAT_EQ(restored->m_PlayerFrame.m_Position[0], -1.5f);
    EXPECT_FLOAT_EQ(restored->m_PlayerFrame.m_Position[1], 0.699f);
    EXPECT_TRUE(back->GetFiche(3)->IsPageSeen(1));
    ASSERT_EQ(back->GetWaitingBlocs().GetCount(), 1);
    const auto* waiting = static_cast<CBlocTexteInfos*>(back->GetWaitingBlocs().GetHead());
    EXPECT_EQ(waiting->GetId(), 4007);
    ASSERT_NE(waiting->GetSituation(), nullptr);
    EXPECT_EQ(waiting->GetSituation()->GetEvent(), 13u);
    ASSERT_EQ(back->GetWaitingPages().GetCount(), 1);
}

TEST_F(GameBaseTest, RestoreKeepsLayoutStatesAndReadsMissingModuleAsOne) {
    // Block 300 is locked in its layout: a saved Active 0 with a situation changes nothing and
    // the situation goes; a waiting state without "Module" reads it as 1.
    WriteData("j.sav", "[BJeu]\n{\nClass \"CBDFicheBaseJeu\"\nID 3\nActive 0\n{\n"
                       "Class \"CBDPageBaseJeu\"\nID 1\nVue 0\n{\nClass \"CBDBlocTexte\"\nID 300\n"
                       "Active 0\n{\nClass \"BJInfo\"\nEvent 4\n}\n}\n}\n}\n"
                       "{\nClass \"CBlocTexteInfos\"\nID 5000\nActive 1\n{\nClass \"BJInfo\"\n"
                       "Event 6\nPlTrans -1 -2 -3\n}\n}\n"
                       "{\nClass \"Other\"\nID 1\n{\n}\n}\n");
    auto base = MakeBase();
    ASSERT_TRUE(OpenArchive("j.sav"));
    ASSERT_TRUE(base->Restore(*GetCurrentArchive()));
    EXPECT_EQ(base->GetBlocTexteBJInfo(300), nullptr);
    ASSERT_EQ(base->GetWaitingBlocs().GetCount(), 1);
    const BJInfo* waiting =
        static_cast<CBlocTexteInfos*>(base->GetWaitingBlocs().GetHead())->GetSituation();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->m_Module, 1u);
    // The third PlTrans value, -3, is read back as thousandths.
    EXPECT_FLOAT_EQ(waiting->m_PlayerFrame.m_Position[2], -0.003f);

    WriteData("k.sav", "[BJeu]\n{\nClass \"CBDFicheBaseJeu\"\nID 8\n}\n");
    // The reader of j.sav is released before k.sav is opened. Fiche 8 is not in the index, and a
    // fiche block that cannot be placed is an error, unlike a text block, which waits.
    ReleaseSaveReader();
    ASSERT_TRUE(OpenArchive("k.sav"));
    try {
        base->Restore(*GetCurrentArchive());
        FAIL();
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(),
                     "CIntBaseJeu::Restore(): archive corrompue\n(fiche 8 inexistante)");
    }
}

} // namespace
