// The two databases as a person reads them, played by queued input in this process on the
// Celtic side of the chapter, in the demo's English: the documentation base opened from the
// in-game menu shows its contents and, from its index button, an index page that lists its
// fiches, whose weapons' entry leads to its fiche, from which Next and Previous turn the theme's
// pages; then, the stones asked about, the journal's contents name the side's quest once. Each
// page is read by what the screen draws: its texts, its links and the ink of its letters, and
// each button's caption.
#include "chapter_steps.h"
#include "database_pages.h"

#include "widgets/widget_bouton.h"

#include <gtest/gtest.h>

namespace {

namespace database_pages_test {

using namespace game_play;

// The button of a link to that fiche among a screen's text blocks, or null.
const CWidgetObjet* LinkOnPage(const CIntBD& base, int fiche) {
    for (CNamedObject* node : base.GetRoot()->GetChildren())
        if (auto* hyper = dynamic_cast<CWidgetStatiqueMultiHyper*>(node))
            for (int i = 0; i < hyper->GetLinkCount(); ++i)
                if (hyper->GetLinkTarget(i).first == fiche && hyper->GetLinkButton(i))
                    return hyper->GetLinkButton(i);
    return nullptr;
}

// The documentation base's name over its pages, a button.
constexpr int kDocumentationTitle = 100111;

CIntBD* DocumentationBase() {
    auto* base = dynamic_cast<CIntBD*>(ModalScreen());
    return base && base->GetTemplateName() == "c6bdc" ? base : nullptr;
}

// Whether the documentation base's Previous and Next can be clicked now.
std::pair<bool, bool> PageTurns() {
    const CWidgetObjet* previous = DocumentationBase()->FindWidget(CIntBD::kPrevPage);
    const CWidgetObjet* next = DocumentationBase()->FindWidget(CIntBD::kNextPage);
    return {previous && previous->IsEnabled(), next && next->IsEnabled()};
}

TEST_F(GamePlayTest, TheBasesReadInEnglishWithTheirIndexAndOneQuestTitle) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);

    // The documentation base from the in-game menu's "Documents", read once its cross-fade is
    // over: its contents, then the page its index button shows.
    CPageSeen contents, index, weapons, journal;
    // Whether Previous and Next can be clicked on the theme's pages.
    std::pair<bool, bool> weaponsTurns, shieldsTurns, bowsTurns;
    // The base's name over its pages: its caption, and how much of it is drawn.
    std::pair<std::string, int> title;
    OpenTheMenu(player, "the documentation");
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe26"); },
        [&player] { player.ClickWidget(100102); });
    player.Add(
        "the documentation base",
        [] { return DocumentationBase() && DocumentationBase()->IsTransitionDone(); },
        [&] {
            player.Wait(4);
            player.Later([&] {
                contents =
                    SeePage(*DocumentationBase(), m_pHost->GetFrames(), kDocumentationButtons);
                if (const CWidgetObjet* name = DocumentationBase()->FindWidget(kDocumentationTitle))
                    title = {Ascii(name->GetText()), DrawnOnPaper(m_pHost->GetFrames(), *name)};
            });
            player.Snapshot("40-the-documentation-contents");
            player.Later([&player] { player.ClickWidget(kIndexButton); });
        });
    player.Add(
        "the documentation's index",
        [] { return DocumentationBase() && DocumentationBase()->GetCurrentFiche() == 2; },
        [&] {
            player.Wait(4);
            player.Later([&] {
                index = SeePage(*DocumentationBase(), m_pHost->GetFrames(), kDocumentationButtons);
            });
            player.Snapshot("41-the-documentation-index");
            // The weapons' entry followed to its fiche.
            player.Later([&player] {
                const CWidgetObjet* link = LinkOnPage(*DocumentationBase(), 11);
                if (!link) player.Fail("no link to the weapons");
                const CRect& r = link->GetRect();
                player.ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            });
        });
    player.Add(
        "the weapons' fiche",
        [] { return DocumentationBase() && DocumentationBase()->GetCurrentFiche() == 11; },
        [&] {
            player.Wait(4);
            player.Later([&] {
                weapons = SeePage(*DocumentationBase(), m_pHost->GetFrames(), {});
                weaponsTurns = PageTurns();
            });
            player.Snapshot("42-the-weapons");
            player.Later([&player] { player.ClickWidget(CIntBD::kNextPage); });
        });
    // Next turns the theme's pages: the shields, then the bows, its last; Previous back.
    player.Add(
        "the shields' fiche",
        [] { return DocumentationBase() && DocumentationBase()->GetCurrentFiche() == 13; },
        [&] {
            player.Wait(4);
            player.Later([&] { shieldsTurns = PageTurns(); });
            player.Later([&player] { player.ClickWidget(CIntBD::kNextPage); });
        });
    player.Add(
        "the bows' fiche",
        [] { return DocumentationBase() && DocumentationBase()->GetCurrentFiche() == 14; },
        [&] {
            player.Wait(4);
            player.Later([&] { bowsTurns = PageTurns(); });
            player.Later([&player] { player.ClickWidget(CIntBD::kPrevPage); });
        });
    player.Add(
        "the shields' fiche again",
        [] { return DocumentationBase() && DocumentationBase()->GetCurrentFiche() == 13; },
        [&] { player.Later([&player] { player.ClickWidget(CIntBD::kClose); }); });
    player.Add(
        "the game after the documentation",
        [] { return !ModalScreen() && InTheChapter() && World()->IsStandby(-1); }, [] {});

    // The stones looked at and asked about: the sage's answer unlocks the journal's entry of the
    // stones; the conversation then left by walking away.
    player.Add(
        "by the stones", [&] { return steering.Toward(kStones.x, kStones.z, 1.2f); },
        [&] { player.Key(kSpaceKey); });
    player.Add(
        "the stones a subject", [] { return !Inventory(kClues).empty() && World()->IsStandby(-1); },
        [] {});
    GreetTheSage(player, steering);
    player.Add("the greeting's end", Talked(player), [] {});
    Offer(player, "the stones", "IDCOMMUTATEURINDIC", kStonesSubject);
    player.Add("the answer about the stones", Talked(player), [] {});
    player.Add(
        "away from the sage",
        [&] {
            return steering.Toward(kStones.x, kStones.z, 1.2f) && DialogStatus() == kDialogClosed;
        },
        [] {});

    // The journal from the panel's button: its contents, then closed.
    RaisePanel(player, "the panel for the journal", [] {
        return World()->IsStandby(-1) && !Game()->m_bPanelLocked && ItemBarRows().empty();
    });
    player.Add("the journal's button", PanelUp,
               [&player] { player.ClickNamedWidget("IDBOUTONJEU"); });
    player.Add(
        "the journal",
        [] { return Game()->GetState() == CGame::kGameBase && GameJournal()->IsTransitionDone(); },
        [&] {
            player.Wait(4);
            player.Later(
                [&] { journal = SeePage(*GameJournal(), m_pHost->GetFrames(), kJournalButtons); });
            player.Snapshot("43-the-journal-contents");
            player.Later([&player] {
                int x = 0, y = 0;
                if (!WidgetCentre(*GameJournal(), CIntBD::kClose, x, y))
                    player.Fail("no close button in the journal");
                player.ClickAt(x, y);
            });
        });
    player.Add(
        "back in the game", [] { return Game()->GetState() == CGame::kPlay; }, [] {});

    EXPECT_EQ(Play(player), 0) << player.GetFailure();
    ExpectNoError();
    ASSERT_EQ(player.GetReached().size(), player.GetStepCount()) << player.GetFailure();

    // The contents: in English, its links to the kingdom and to the index.
    EXPECT_EQ(contents.fiche, 1);
    EXPECT_EQ(contents.Count("Contents"), 1);
    EXPECT_EQ(contents.Count("The kingdom"), 1);
    EXPECT_EQ(contents.links, (std::vector<int>{10, 2}));
    EXPECT_GT(contents.inked, 100);
    EXPECT_EQ(title.first, "Documentation");
    EXPECT_GT(title.second, 100);
    // The index page is not blank: it lists the kingdom and the weapons, both leading there.
    EXPECT_EQ(index.fiche, 2);
    EXPECT_EQ(index.Count("Index"), 1);
    EXPECT_EQ(index.Count("The kingdom"), 1);
    EXPECT_EQ(index.Count("Weapons"), 1);
    EXPECT_EQ(index.links, (std::vector<int>{14, 13, 10, 11}));
    EXPECT_GT(index.inked, 100);
    // The weapons' fiche, reached from the index: its text, and its link back to the kingdom.
    EXPECT_EQ(weapons.Count("Swords and shields."), 1);
    EXPECT_EQ(weapons.links, (std::vector<int>{10}));
    EXPECT_GT(weapons.inked, 100);
    // The theme's first page after its main one turns on only; its last only back.
    EXPECT_EQ(weaponsTurns, std::make_pair(false, true));
    EXPECT_EQ(shieldsTurns, std::make_pair(true, true));
    EXPECT_EQ(bowsTurns, std::make_pair(true, false));
    for (const CPageSeen* page : {&contents, &index})
        ExpectCaptions(*page, {"Previous", "Next", "Up", "Back", "Forward", "Index", "Close"},
                       "the documentation base's buttons");

    // The Celtic journal's contents: its title, and its quest's title once, as the link to the
    // side's quest fiche 15.
    EXPECT_EQ(journal.fiche, 11);
    EXPECT_EQ(journal.Count("Journal"), 1);
    EXPECT_EQ(journal.Count("The quest of the ford"), 1);
    EXPECT_EQ(journal.links, (std::vector<int>{15}));
    EXPECT_GT(journal.inked, 100);
    ExpectCaptions(journal, kJournalCaptions, "the journal's buttons");
}

} // namespace database_pages_test
} // namespace
