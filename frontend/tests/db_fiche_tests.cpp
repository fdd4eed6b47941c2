/*
 * Tests how database fiches load and how their pages are shown. Layout rows on disk become pages
 * and blocks, waiting states are applied while they load, and a page is then played into a
 * recording canvas. Layouts and catalogs are written under the fixture's temporary root, so they
 * have to be in place before LoadLayout or Load reads them. The expected numbers follow from the
 * row values, the font size 18 and the canvas's fixed text origin.
 */
#include "adventure/bj_info.h"
#include "db_test_util.h"
#include "frontend/base_jeu.h"

#include <stdexcept>

namespace {

class FicheTest : public DbFixture {
protected:
    CObjectList m_PageStates;
    CObjectList m_BlocStates;
    CCatalog m_Catalog;
};

TEST_F(FicheTest, LayoutPagesSizesAndWaitingStates) {
    CDbTextRow big = MakeDbTextRow(301, 1);
    big.size = 150;
    big.left = 10;
    big.top = 20;
    big.width = 100;
    big.height = 30;
    CDbTextRow locked = MakeDbTextRow(302, 2);
    // Locked in the layout, so its later activity can come only from the waiting state.
    locked.active = false;
    CDbTextRow far = MakeDbTextRow(303, 7);
    // Row 302 and the picture share page 2, so four rows make the three pages 1, 2 and 7. The last
    // page is a page number, not a count.
    WriteLayout(3, {big, locked, far, CDbPictureRow{9, 2, CString("Carte"), 1, 2, false, 0, 0}});
    // A waiting block state unlocks 302 with its situation; a waiting page state marks page 7.
    auto* situation = new BJInfo();
    situation->SetEvent(77);
    m_BlocStates.Insert(new CBlocTexteInfos(302, true, situation));
    // No row has number 999, so this state has to stay unused, while the one for 302 is marked
    // used once its block has taken it over.
    m_BlocStates.Insert(new CBlocTexteInfos(999, true, nullptr));
    m_PageStates.Insert(new CPageInfos(3, 7, true));
    // Belongs to fiche 4: page 1 of fiche 3 must stay unseen although the page numbers agree.
    m_PageStates.Insert(new CPageInfos(4, 1, true));

    CBDFicheBaseJeu fiche(3, &m_Catalog, "DB\\800x600\\", "Arial", 18, true, false);
    EXPECT_EQ(fiche.GetLayoutFileName(3), "DB\\800x600\\fic_3.txt");
    fiche.LoadLayout(m_PageStates, m_BlocStates);
    EXPECT_TRUE(fiche.m_bLoaded);
    EXPECT_EQ(fiche.GetPages().GetCount(), 3);
    EXPECT_EQ(fiche.GetLastPage(), 7);

    const CBDBlocTexte* block = fiche.FindBlocTexte(301);
    ASSERT_NE(block, nullptr);
    // The row's size is a percentage of the font size: 18 × 150 / 100 = 27. Right and bottom are
    // inclusive, so 10 + 100 − 1 = 109 and 20 + 30 − 1 = 49.
    EXPECT_EQ(block->m_Size, 27);
    EXPECT_EQ(block->m_Right, 109);
    EXPECT_EQ(block->m_Bottom, 49);
    const CBDBlocTexte* unlocked = fiche.FindBlocTexte(302);
    ASSERT_NE(unlocked, nullptr);
    EXPECT_TRUE(unlocked->m_bActive);
    ASSERT_NE(unlocked->GetSituation(), nullptr);
    EXPECT_EQ(unlocked->GetSituation()->GetEvent(), 77u);
    EXPECT_TRUE(static_cast<CBlocTexteInfos*>(m_BlocStates.FindById(302))->m_bUsed);
    EXPECT_FALSE(static_cast<CBlocTexteInfos*>(m_BlocStates.FindById(999))->m_bUsed);
    EXPECT_TRUE(fiche.IsPageSeen(7));
    EXPECT_FALSE(fiche.IsPageSeen(1));
    // The layout has no page 5; asking about it answers false rather than failing.
    EXPECT_FALSE(fiche.IsPageSeen(5));
    EXPECT_FALSE(static_cast<CPageInfos*>(m_PageStates.GetAt(1))->m_bUsed);

    // Pages 1, 2 and 7: next from 2 is 7, previous from 7 is 2.
    fiche.m_CurrentPage = 2;
    EXPECT_EQ(fiche.NextPageId(), 7);
    fiche.m_CurrentPage = 7;
    EXPECT_EQ(fiche.PrevPageId(), 2);
    EXPECT_EQ(fiche.NextPageId(), -1);
    fiche.m_CurrentPage = 1;
    EXPECT_EQ(fiche.PrevPageId(), -1);
}

TEST_F(FicheTest, MissingLayoutAndHugeSizes) {
    // No layout was written for fiche 8. Loading still marks it as loaded, but with no pages it is
    // inactive and ShowPage returns false.
    CBDFicheBaseJeu missing(8, &m_Catalog, "DB\\800x600\\", "Arial", 18, true, false);
    missing.LoadLayout(m_PageStates, m_BlocStates);
    EXPECT_TRUE(missing.m_bLoaded);
    EXPECT_EQ(missing.GetPages().GetCount(), 0);
    EXPECT_FALSE(missing.IsActive());
    CRecordingCanvas canvas;
    EXPECT_FALSE(missing.ShowPage(1, canvas, m_PageStates, 1));

    // A size far beyond reason stays in range rather than overflowing.
    CDbTextRow row = MakeDbTextRow(1, 1);
    row.size = 2147483647;
    row.width = 2147483647;
    // The product 18 × 2147483647 = 38654705646 does not fit in a 32-bit int; the division by 100
    // brings it back in range, with the fraction dropped.
    CBDFicheBaseJeu fiche(9, &m_Catalog, "DB\\800x600\\", "Arial", 18, true, false);
    fiche.AddTextRow(row, m_BlocStates);
    EXPECT_EQ(fiche.FindBlocTexte(1)->m_Size, 386547056); // 18 × (2^31 − 1) / 100
}

TEST_F(FicheTest, BlockFlagsOfUnknownBlocksAreFatal) {
    CBDPageBaseJeu page(1, false, &m_Catalog, "Arial", 18, "");
    page.AddBlocTexte(new CBDBlocTexte(4));
    page.SetBlocTexteFlag(4, true);
    EXPECT_TRUE(page.GetBlocTexteFlag(4));
    try {
        page.SetBlocTexteFlag(5, true);
        FAIL();
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "CBDPage::SetBlocTexteFlag - bloctexte : 5 inexistant !");
    }
    EXPECT_THROW(page.GetBlocTexteFlag(6), std::domain_error);
    // Each of the two failing calls gives one warning besides its exception. The count is exact
    // because SetUp empties the list.
    ASSERT_EQ(DbWarnings().size(), 2u);
    EXPECT_EQ(DbWarnings()[1], "CBDPage::GetBlocTexteFlag - bloctexte : 6 inexistant !");
}

TEST_F(FicheTest, GamePageTitleHandsDotsAndBlankLines) {
    WriteCatalog("t.cat", {{10, u"Title"}, {11, u"B one"}, {12, u"C|C|C"}, {13, u"D"}});
    ASSERT_TRUE(m_Catalog.Load((std::string(GetLocaleDir().c_str()) + "Catalogs\\t.cat").c_str()));
    CBDPageBaseJeu page(1, false, &m_Catalog, "Arial", 18, "");
    const struct {
        int number;
        bool active;
        bool bold;
    } blocks[] = {{10, false, true}, {11, true, true}, {12, false, true}, {13, true, false}};
    for (const auto& b : blocks) {
        auto* block = new CBDBlocTexte(b.number);
        block->m_bActive = b.active;
        block->m_bBold = b.bold;
        page.AddBlocTexte(block);
    }
    CObjectList fiches;
    // The same page is loaded twice, so the second pass also shows that an earlier load does not
    // make a hand read: that takes the block's own flag, set after the loop.
    for (bool handsDisabled : {false, true}) {
        CRecordingCanvas canvas;
        page.Load(canvas, fiches, 1, handsDisabled);
        EXPECT_TRUE(canvas.m_bTextShown);
        EXPECT_EQ(canvas.m_Title, CWString(u"Title"));
        // A bar separates lines within an entry, so the locked block 12 becomes three rows of ten
        // dots. A blank line separates one block from the next, and the title block is left out.
        EXPECT_EQ(canvas.m_Text, CWString(u"B one\n\n..........\n..........\n..........\n\nD"));
        // Only B: A is the title, C is locked and D is not bold. B sits at the text's top.
        ASSERT_EQ(canvas.m_Hands.size(), 1u);
        // The hand's id is the block number plus 500000.
        EXPECT_EQ(canvas.m_Hands[0].id, 500011);
        EXPECT_EQ(canvas.m_Hands[0].y, 100);
        EXPECT_EQ(canvas.m_Hands[0].enabled, !handsDisabled);
        EXPECT_FALSE(canvas.m_Hands[0].read);
    }
    EXPECT_TRUE(page.m_bSeen);
    page.SetBlocTexteFlag(11, true);
    CRecordingCanvas canvas;
    page.Load(canvas, fiches, 1, false);
    EXPECT_TRUE(canvas.m_Hands[0].read);
}

TEST_F(FicheTest, DeadLinksHideBlocksOnMainFichesOnly) {
    WriteCatalog("d.cat", {{1, u"To @20[the tower] now"}, {2, u"Plain"}, {3, u"@21,2[ok]"}});
    ASSERT_TRUE(m_Catalog.Load((std::string(GetLocaleDir().c_str()) + "Catalogs\\d.cat").c_str()));
    CObjectList fiches;
    auto* inactive = new CBDFicheBaseDoc(20, 5, false, &m_Catalog, "", "Arial", 18, false, false);
    auto* active = new CBDFicheBaseDoc(21, 5, false, &m_Catalog, "", "Arial", 18, true, false);
    fiches.Insert(inactive);
    fiches.Insert(active);
    active->AddPage(active->NewPage(2));
    // Block 3 links to page 2 of fiche 21, so this flag is what the link's seen value reports.
    active->GetPage(2)->m_bSeen = true;
    CBDPage page(1, true, &m_Catalog, "Arial", 18, "DB\\800x600\\");
    for (int number : {1, 2, 3}) {
        auto* block = new CBDBlocTexte(number);
        block->m_bActive = true;
        block->m_Picture = "Null";
        page.AddBlocTexte(block);
    }
    page.AddBlocImage(new CBDBlocImage("Carte", 4));
    // With 0, a block whose link leads to an inactive fiche is handed over hidden; with 1 it is
    // visible. Either way it reaches the canvas, so the count stays at three and the link still
    // reports an inactive target.
    for (int keepDead : {0, 1}) {
        CRecordingCanvas canvas;
        page.Load(canvas, fiches, keepDead, false);
        ASSERT_EQ(canvas.m_Blocks.size(), 3u);
        EXPECT_EQ(canvas.m_Blocks[0].visible, keepDead == 1);
        EXPECT_EQ(canvas.m_Blocks[0].text, CWString(u"To the#tower now"));
        ASSERT_EQ(canvas.m_Blocks[0].links.size(), 1u);
        EXPECT_FALSE(canvas.m_Blocks[0].links[0].targetActive);
        EXPECT_TRUE(canvas.m_Blocks[1].visible);
        EXPECT_TRUE(canvas.m_Blocks[2].visible);
        EXPECT_TRUE(canvas.m_Blocks[2].links[0].targetActive);
        EXPECT_TRUE(canvas.m_Blocks[2].links[0].seen);
        EXPECT_TRUE(canvas.m_Blocks[2].underlineLinks);
        // The picture name "Null" reaches the canvas as an empty string.
        EXPECT_TRUE(canvas.m_Blocks[2].picture.IsEmpty());
        ASSERT_EQ(canvas.m_Pictures.size(), 1u);
        EXPECT_EQ(canvas.m_Pictures[0], "Carte@DB\\800x600\\Sprites\\");
    }
}

TEST_F(FicheTest, MainFicheActivityFollowsItsTheme) {
    CObjectList fiches;
    auto add = [&](int number, int theme, bool main, bool active) {
        auto* fiche =
            new CBDFicheBaseDoc(number, theme, main, &m_Catalog, "", "Arial", 18, active, false);
        fiches.Insert(fiche);
        return fiche;
    };
    // Main fiches take their activity from the fiches whose theme is their number, not from their
    // own flag, which is off for both 30 and 40.
    CBDFicheBaseDoc* lone = add(30, 0, true, false);
    CBDFicheBaseDoc* main = add(40, 40, true, false);
    add(41, 40, false, false);
    CBDFicheBaseDoc* second = add(42, 40, false, false);
    // Active, but of theme 7, so it must not make fiche 40 active.
    add(50, 7, false, true);
    EXPECT_TRUE(lone->IsActive()); // no fiche follows with theme 30
    EXPECT_FALSE(main->IsActive());
    // One active fiche of the theme is enough, even behind the inactive 41, and the answer changes
    // without anything being reloaded.
    second->m_bActive = true;
    EXPECT_TRUE(main->IsActive());
}

} // namespace
