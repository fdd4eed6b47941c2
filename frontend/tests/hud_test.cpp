/*
 * Checks how the head-up display and its information panel slide, change layout, list items and
 * pass on the player's requests. The fixture writes small templates and one-colour pictures, then
 * builds a real CIntJeu over a fake world. Tests call the display, send events straight to its
 * handlers and move time with Step, which runs the display and then the panel. What a click asked
 * for is read back through the display's Take calls, which hand a request over once, or from flags
 * on the engine.
 */
#include "adventure/engine.h"
#include "frontend/hud.h"
#include "frontend/info_bar.h"
#include "frontend/info_panel.h"
#include "frontend_fixture.h"
#include "testing/adventure_fakes.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_slider.h"

#include <memory>
#include <stdexcept>

namespace {

// Like the fixture's Button, but with a size of the caller's choice and no text section.
inline CTemplateBlock Bouton(const std::string& name, int id, int x, int y, int w = 40,
                             int h = 40) {
    return {"BOUTON",
            {name, std::to_string(id), std::to_string(x), std::to_string(y), std::to_string(w),
             std::to_string(h)}};
}

// The Celtic side at 800 x 600: a display 100 high, a panel 120 high with its tab switches and
// two buttons.
class HudTest : public FrontEndTest {
protected:
    // Templates and pictures have to be on disk before the display is built and shown, as both are
    // read from the data root. The engine comes before the display, which is given a plain pointer
    // to it.
    void SetUp() override {
        FrontEndTest::SetUp();
        PutTemplate("c8jeu", {{"MAIN", {"jeu", "0", "0", "800", "100"}},
                              Bouton("principal", CIntJeu::kMainButton, 10, 10),
                              Bouton("choix1", CIntJeu::kChoice1, 100, 10),
                              Bouton("choix2", CIntJeu::kChoice2, 200, 10)});
        // The panel's own template. Tests look its widgets up by these ids, such as 10102 for the
        // slider and 10001 for the game-base button, and by the names of some.
        PutTemplate("c8je2", {{"MAIN", {"je2", "0", "0", "800", "120"}},
                              Bouton("IDCOMMUTATEUROBJ", 10103, 600, 5, 20, 20),
                              Bouton("IDCOMMUTATEURINDIC", 10203, 630, 5, 20, 20),
                              Bouton("IDCOMMUTATEURDEST", 10303, 660, 5, 20, 20),
                              Bouton("IDBOUTONJEU", 10001, 700, 60, 30, 30),
                              Bouton("IDBOUTONMENU", 10002, 740, 60, 30, 30),
                              {"SLIDER",
                               {"defil0", "10102", "60", "90", "300", "16", "BITMAPS", "piste",
                                "curseur", "PARAMS", "0", "1", "0", "1", "1", "1"}}});
        for (const char* name :
             {"Cviewpor", "Cfightfd", "Cinvent", "Ccombat", "cbasejm", "cbasejn", "cbasejl",
              "cmenun",   "cmenum",   "guerbu",  "guerco",  "lieug",   "lieun",   "ItemsObj",
              "ItemsDia", "ItemsDst", "Fleche",  "Support", "piste",   "curseur"})
            PutSprite(name);
        // Items are added under the bare name, such as "obj0"; the pictures carry a further
        // letter, n or g. The bar's sprite in the last test is "obj0n".
        for (int i = 0; i < 8; ++i) {
            PutSprite("obj" + std::to_string(i) + "n");
            PutSprite("obj" + std::to_string(i) + "g");
        }
        m_World.m_KnownAreas = {10};
        m_pEngine =
            std::make_unique<CAEngine>(m_World, nullptr, std::make_unique<CFakeEventServer>(),
                                       "D\\", "C\\", "V\\", "S\\", false, 80);
        // The last argument chooses the side; false is the Celtic one, which goes with the "c" at
        // the front of the template names.
        m_pHud = std::make_unique<CIntJeu>("c8jeu", m_pEngine.get(), false);
        // Empty folders leave the resolution folder alone, "800X600\\", which is where PutSprite
        // has put the pictures.
        m_pHud->SetSpriteDirs("", "");
        m_pHud->SetIconDirs("", "");
        m_pHud->SetBackdropNames("x", "guer");
        m_pHud->Show();
        m_pPanel = m_pHud->GetInfoPanel();
        ASSERT_NE(m_pPanel, nullptr);
    }
    // The display goes before the engine it points to, and both go before the base TearDown, which
    // resets the shell and expects no sprite file to be living.
    void TearDown() override {
        if (m_pHud) m_pHud->Hide();
        m_pHud.reset();
        m_pEngine.reset();
        FrontEndTest::TearDown();
    }
    // The clock moves first, so both handlers see the new time. They are called directly and once
    // each, however long the step: the process loop is not involved, so a suspended display or
    // panel is stepped as well.
    void Step(double seconds) {
        m_Clock.m_Now += seconds;
        m_pHud->OnStep();
        m_pPanel->OnStep();
    }
    // How far below its shown place the display is drawn: 0 when fully shown, 100, its own height,
    // when hidden.
    int Offset() const { return m_pHud->GetSlideOffset(); }
    // Ids of the page's visible buttons in list order, which is also their order from left to
    // right. Buttons scrolled out of view or on a page not selected are left out.
    std::vector<int> InView(int page) {
        std::vector<int> ids;
        for (CNamedObject* node : m_pPanel->GetPage(page)->GetButtons()) {
            auto* button = static_cast<CInfoPage::CButtonNode*>(node);
            if (button->m_pWidget->IsVisible()) ids.push_back(button->GetId());
        }
        return ids;
    }
    // Hides the fixture's Click, which takes a widget and goes through the mouse. This one hands
    // the panel event code 1 itself, so neither the widget's position nor the slide matters. A
    // failed ASSERT leaves this helper only, not the test that called it.
    void Click(int id) {
        CWidgetObjet* widget = m_pPanel->FindWidget(id);
        ASSERT_NE(widget, nullptr);
        m_pPanel->OnEvent(widget, 1, 0, 0);
    }

    CFakeWorld m_World;
    std::unique_ptr<CAEngine> m_pEngine;
    std::unique_ptr<CIntJeu> m_pHud;
    // Borrowed from the display and not to be used after m_pHud is reset.
    CInfoPanel* m_pPanel = nullptr;
};

TEST_F(HudTest, CreationPlacesBothBelowTheScreen) {
    EXPECT_EQ(m_pHud->GetSlideState(), CHeadUpDisplayLink::kHidden);
    // The rectangle keeps the shown place and the offset does the hiding: 500 + 100 = 600 puts the
    // display just under an 800 x 600 screen, as 480 + 120 = 600 does the panel.
    EXPECT_EQ(m_pHud->GetRoot()->GetRect().top, 500);
    EXPECT_EQ(Offset(), 100);
    EXPECT_EQ(m_pPanel->GetRoot()->GetRect().top, 480);
    EXPECT_EQ(m_pPanel->GetSlideOffset(), 120);
    EXPECT_TRUE(m_pPanel->m_bSuspended);
    EXPECT_EQ(m_pHud->GetSpriteDir(0), "800X600\\"); // no folder: the resolution folder alone
    EXPECT_NE(FindProcess("InfoBar"), nullptr);
    // The display starts in layout 1, where the choices are off and the main button stays off
    // until SetMainButtonActive(true).
    EXPECT_FALSE(m_pHud->GetChoice(1)->IsEnabled());
    EXPECT_FALSE(m_pHud->GetMainButton()->IsEnabled());
}

// Each folder is the given one followed by the resolution folder; none gives the resolution
// folder alone, as the game's missing second folder does.
TEST_F(HudTest, SpriteAndIconFoldersFollowTheScreenWidth) {
    struct Case {
        int width;
        const char* first;
        const char* second;
        const char* folder1;
        const char* folder2;
    };
    const Case cases[] = {
        {640, "Objets\\Sprites\\", nullptr, "Objets\\Sprites\\640X480\\", "640X480\\"},
        {800, "Objets\\Sprites\\", nullptr, "Objets\\Sprites\\800X600\\", "800X600\\"},
        {1024, "A\\", "B\\", "A\\800X600\\", "B\\800X600\\"},
        {640, "", "", "640X480\\", "640X480\\"},
    };
    for (const Case& c : cases) {
        // The width is set directly on the toolkit, as the folder is worked out from it at each
        // call. There is no folder for 1024, so that width shares the 800X600 one.
        GetWidgetToolkit().m_Width = c.width;
        m_pHud->SetSpriteDirs(c.first, c.second);
        m_pHud->SetIconDirs(c.first, c.second);
        EXPECT_EQ(m_pHud->GetSpriteDir(0), c.folder1) << c.width << " " << c.first;
        EXPECT_EQ(m_pHud->GetIconDir(0), c.folder1) << c.width << " " << c.first;
        EXPECT_EQ(m_pHud->GetSpriteDir(1), c.folder2) << c.width << " " << c.first;
        EXPECT_EQ(m_pHud->GetIconDir(1), c.folder2) << c.width << " " << c.first;
    }
    GetWidgetToolkit().m_Width = 1280;
    // The width is checked even when no folders are given. ADD_FAILURE is reached only if nothing
    // is thrown; another type of exception would not be caught here and would fail the test by
    // itself.
    try {
        m_pHud->SetSpriteDirs(nullptr, nullptr);
        ADD_FAILURE() << "no error for an unknown width";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Résolution inconnue !");
    }
    // Put back to a known width before TearDown hides and destroys the display.
    GetWidgetToolkit().m_Width = 800;
}

TEST_F(HudTest, SlidesOnAFakeClockAndWaitsOnReversal) {
    // The argument is a layout, and 0 keeps the present one. A full slide of 100 pixels takes 0.2
    // s, so 0.1 s gives an offset of 50.
    m_pHud->SlideIn(0);
    EXPECT_EQ(m_pHud->GetSlideState(), CHeadUpDisplayLink::kShowing);
    Step(0.1);
    EXPECT_EQ(Offset(), 50);
    // Reversed half-way: the hiding line starts at 0 and the display waits at 50 until it
    // passes, then goes on down.
    m_pHud->SlideOut(0);
    // After 0.05 s the hiding line is only at 25, short of the display's 50, so the display does
    // not move yet.
    Step(0.05);
    EXPECT_EQ(Offset(), 50);
    Step(0.06);
    EXPECT_NEAR(Offset(), 55, 1); // the hiding line at 0.11 s, truncated
    // 0.31 s since the reversal would give 155; the offset stops at 100, and the display is then
    // hidden and suspended.
    Step(0.2);
    EXPECT_EQ(Offset(), 100);
    EXPECT_EQ(m_pHud->GetSlideState(), CHeadUpDisplayLink::kHidden);
    EXPECT_TRUE(m_pHud->m_bSuspended);
    m_pHud->SlideIn(0);
    EXPECT_FALSE(m_pHud->m_bSuspended);
    // Longer than the 0.2 s the slide needs, so the offset ends at exactly 0 and not at a rounded
    // value near it.
    Step(0.25);
    EXPECT_EQ(Offset(), 0);
    EXPECT_EQ(m_pHud->GetSlideState(), CHeadUpDisplayLink::kShown);
}

TEST_F(HudTest, SlideOutOnAHiddenDisplayAppliesTheLayoutAtOnce) {
    // With no slide to wait for, the layout is taken at once and the offset stays at 100.
    m_pHud->SlideOut(2);
    EXPECT_EQ(m_pHud->GetLayout(), 2);
    EXPECT_EQ(m_pHud->GetSlideState(), CHeadUpDisplayLink::kHidden);
    EXPECT_EQ(Offset(), 100);
    // On a shown display the layout waits for the end of the slide.
    m_pHud->SlideIn(1);
    Step(0.3);
    // Layout 4 has another background, so the picture's name tells when the layout changes: the
    // old frame stays while the display goes down and the new one comes once it is hidden.
    m_pHud->SlideOut(4);
    EXPECT_EQ(m_pHud->GetBackgroundName(), "Cviewpor");
    Step(0.3);
    EXPECT_EQ(m_pHud->GetBackgroundName(), "Cfightfd");
}

TEST_F(HudTest, LayoutTable) {
    struct Case {
        int layout;
        bool mainVisible;
        bool mainEnabled;
        int mainTooltip;
        bool choicesEnabled;
        int choice1Tooltip;
        const char* background;
    };
    // Without this the layout 1 row would find the main button disabled.
    m_pHud->SetMainButtonActive(true);
    // The order matters. An unforced change to the current layout does nothing, so the table does
    // not begin with layout 1, in which the display starts. Layout 5 is last because the checks
    // after the loop read what it did to the panel. A tooltip of -1 means none.
    const Case cases[] = {
        {2, true, true, 4, false, -1, "Cviewpor"},   {3, true, true, 4, false, -1, "Cviewpor"},
        {4, false, false, -1, true, 5, "Cfightfd"},  {1, true, true, 700, false, -1, "Cviewpor"},
        {5, true, false, -1, false, -1, "Cviewpor"},
    };
    for (const Case& c : cases) {
        m_pHud->SetMode(c.layout, false);
        EXPECT_EQ(m_pHud->GetLayout(), c.layout);
        CWidgetBouton* main = m_pHud->GetMainButton();
        EXPECT_EQ(main->IsVisible(), c.mainVisible) << c.layout;
        EXPECT_EQ(main->IsEnabled(), c.mainEnabled) << c.layout;
        EXPECT_EQ(main->GetBulleTextId(), c.mainTooltip) << c.layout;
        EXPECT_EQ(m_pHud->GetChoice(1)->IsEnabled(), c.choicesEnabled) << c.layout;
        EXPECT_EQ(m_pHud->GetChoice(2)->IsEnabled(), c.choicesEnabled) << c.layout;
        EXPECT_EQ(m_pHud->GetChoice(1)->GetBulleTextId(), c.choice1Tooltip) << c.layout;
        EXPECT_EQ(m_pHud->GetBackgroundName(), c.background) << c.layout;
    }
    // Layout 5 turned the panel to combat and opened it; 4 gave the choices their pointers.
    EXPECT_FALSE(m_pPanel->IsInventoryMode());
    EXPECT_TRUE(m_pHud->IsInfoPanelOpen());
    m_pHud->SetMode(4, false);
    EXPECT_EQ(m_pHud->GetChoice(2)->GetPointerShape(), 107);
    EXPECT_TRUE(m_pHud->GetChoice(2)->HasRollover());
    EXPECT_EQ(m_pHud->GetChoice(2)->GetBulleTextId(), 6);
    // The alternate main button in dialogue.
    m_pHud->SetMainButtonAlternate();
    // The alternate was set in layout 4, where the main button is hidden, and shows on the next
    // change to a dialogue layout: tooltip 5 in place of 4.
    m_pHud->SetMode(2, false);
    EXPECT_EQ(m_pHud->GetMainButton()->GetBulleTextId(), 5);
    EXPECT_EQ(m_pHud->GetMainButton()->GetPointerShape(), 105);
    // Layout 0, and the current layout unforced, change nothing.
    m_pHud->SetMode(0, true);
    EXPECT_EQ(m_pHud->GetLayout(), 2);
}

// Follows clicks through the layouts. In layout 1 the main button leaves a request to be taken; in
// layout 2 it raises a flag on the engine. Having a target turns 2 into 4, where the first choice
// confirms and the second starts combat, layout 5.
TEST_F(HudTest, TargetCombatAndOneShots) {
    CWidgetObjet* main = m_pHud->GetMainButton();
    CWidgetObjet* choice1 = m_pHud->GetChoice(1);
    CWidgetObjet* choice2 = m_pHud->GetChoice(2);
    // Choices do nothing outside layout 4; the main button in layout 1 only while active.
    m_pHud->OnEvent(choice2, 1, 0, 0);
    EXPECT_FALSE(m_pHud->TakeCombatRequest());
    m_pHud->OnEvent(main, 1, 0, 0);
    EXPECT_FALSE(m_pHud->TakeMainButtonClick());
    m_pHud->SetMainButtonActive(true);
    m_pHud->OnEvent(main, 1, 0, 0);
    EXPECT_TRUE(m_pHud->TakeMainButtonClick());
    // The second call returns false because taking a request also clears it. The other Take calls
    // are checked in the same way.
    EXPECT_FALSE(m_pHud->TakeMainButtonClick());

    m_pHud->SetMode(2, false);
    m_pHud->OnEvent(main, 1, 0, 0);
    EXPECT_TRUE(m_pEngine->m_ActionFlag);
    EXPECT_FALSE(m_pEngine->m_ConfirmFlag);
    // Gaining a target moves the display from layout 2 to 4 by itself; no SetMode call is needed.
    m_pHud->SetTargetMode(true);
    EXPECT_EQ(m_pHud->GetLayout(), 4);
    m_pHud->OnEvent(main, 1, 0, 0); // nothing in layout 4
    m_pHud->OnEvent(choice1, 1, 0, 0);
    EXPECT_TRUE(m_pEngine->m_ConfirmFlag);
    m_pHud->OnEvent(choice2, 1, 0, 0);
    EXPECT_EQ(m_pHud->GetLayout(), 5);
    EXPECT_TRUE(m_pHud->TakeCombatRequest());
    EXPECT_FALSE(m_pHud->TakeCombatRequest());
    m_pHud->SetTargetMode(false); // combat stays when the target goes
    EXPECT_EQ(m_pHud->GetLayout(), 5);
    m_pHud->SetMode(4, false);
    // The layout is 4 already, so this only notes the target. Losing it afterwards leads back to
    // layout 2, which combat above did not do.
    m_pHud->SetTargetMode(true);
    m_pHud->SetTargetMode(false);
    EXPECT_EQ(m_pHud->GetLayout(), 2);
    m_pHud->OnEvent(choice2, 1, 0, 0); // no target: no combat
    EXPECT_FALSE(m_pHud->TakeCombatRequest());
}

TEST_F(HudTest, PanelRequestsAreOneShots) {
    // The click goes to the panel, while the request is read from the display that owns it.
    Click(CInfoPanel::kMenuClick);
    EXPECT_TRUE(m_pHud->TakeMenuRequest());
    EXPECT_FALSE(m_pHud->TakeMenuRequest());
    Click(CInfoPanel::kBaseJeuClick);
    EXPECT_TRUE(m_pHud->TakeBaseJeuRequest());
    EXPECT_FALSE(m_pHud->TakeBaseJeuRequest());
    // Once disabled, the menu button's event leaves no request, even though the click reaches the
    // panel as before.
    m_pHud->EnableMenuButton(false);
    Click(CInfoPanel::kMenuClick);
    EXPECT_FALSE(m_pHud->TakeMenuRequest());
    // Starts at 0 so that the -1 below can only come from the call: with nothing selected it
    // returns false and still writes the page.
    int page = 0;
    int id = 0;
    EXPECT_FALSE(m_pHud->TakeItemSelection(page, id));
    EXPECT_EQ(page, -1);
}

TEST_F(HudTest, SixObjectsNewestLeftmost) {
    // Ids 100 to 105 are added in that order and each goes to the front, so 105 ends up first.
    // Five fit in view, which leaves 100 out.
    for (int i = 0; i < 6; ++i)
        m_pHud->AddItem(0, ("obj" + std::to_string(i)).c_str(), 100 + i, 1, CWString());
    const CInfoPage* page = m_pPanel->GetPage(0);
    EXPECT_EQ(page->GetCount(), 6);
    EXPECT_EQ(page->GetFirstInView(), 105);
    EXPECT_EQ(InView(0), (std::vector<int>{105, 104, 103, 102, 101}));
    // Buttons start at 64 and stand 65 apart, so the second one is at 129.
    EXPECT_EQ(m_pPanel->FindWidget(105)->GetRect().left, 64);
    EXPECT_EQ(m_pPanel->FindWidget(104)->GetRect().left, 64 + 65);
    // The slider counts first positions from 1: with six buttons and five places there are 6 - 5 +
    // 1 = 2 of them.
    EXPECT_EQ(m_pPanel->GetSliderMax(0), 2);
    auto* slider = dynamic_cast<CWidgetSlider*>(m_pPanel->FindWidget(10102));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMax(), 2);
    EXPECT_FALSE(m_pPanel->CanScrollUp(0));
    EXPECT_TRUE(m_pPanel->CanScrollDown(0));
    // Objects are never disabled: state 1 became 3 and a later 1 is ignored.
    m_pHud->SetItemState(0, 103, 1);
    EXPECT_TRUE(m_pPanel->FindWidget(103)->IsEnabled());
    // Scrolling: to 2 and back; below 1 or beyond the buttons nothing moves.
    m_pPanel->ScrollPage(0, 2);
    EXPECT_EQ(InView(0), (std::vector<int>{104, 103, 102, 101, 100}));
    EXPECT_TRUE(m_pPanel->CanScrollUp(0));
    // 0 and -3 lie below the first position and 7 beyond the six buttons. The view stays where the
    // scroll to 2 left it, with 104 first.
    for (int n : {0, -3, 7}) {
        m_pPanel->ScrollPage(0, n);
        EXPECT_EQ(page->GetFirstInView(), 104) << n;
    }
    // An unknown id only warns. The text is compared whole, so it pins the id and the page it
    // reports.
    m_pHud->RemoveItem(0, 99);
    EXPECT_EQ(Warnings().back(), "Tentative de destruction d'un bouton inexistant (id:99;page:0)");
}

TEST_F(HudTest, TopicSetAsideClosesUpAndComesBackInPlace) {
    for (int i = 0; i < 4; ++i)
        m_pHud->AddItem(1, ("obj" + std::to_string(i)).c_str(), 200 + i, 0, CWString(u"sujet"));
    // Buttons are visible only on the selected page, so InView(1) would be empty without this.
    m_pHud->SelectPage(1, false);
    EXPECT_EQ(InView(1), (std::vector<int>{203, 202, 201, 200}));
    const CInfoPage* page = m_pPanel->GetPage(1);
    // IndexOf counts from 0, unlike the scroll positions, which count from 1.
    EXPECT_EQ(page->IndexOf(203), 0);
    EXPECT_EQ(page->IndexOf(200), 3);
    // State 6 sets a button aside: it leaves the page's list for the hidden one, and 201 moves up
    // into the second place at 129.
    m_pHud->SetItemState(1, 202, 6);
    EXPECT_EQ(InView(1), (std::vector<int>{203, 201, 200}));
    EXPECT_EQ(m_pPanel->FindWidget(201)->GetRect().left, 64 + 65);
    // A button set aside has no place in the page until it is back.
    EXPECT_EQ(page->IndexOf(201), 1);
    EXPECT_EQ(page->IndexOf(202), -1);
    EXPECT_EQ(Warnings().back(), "Recherche de l'index d'un bouton inexistant (202)");
    // Any place but its old one would show here: 202 returns between 203 and 201 and not at the
    // front, where a new item goes. State 1 brings it back disabled, as a topic, unlike an object,
    // can be.
    m_pHud->SetItemState(1, 202, 1);
    EXPECT_EQ(InView(1), (std::vector<int>{203, 202, 201, 200}));
    EXPECT_EQ(page->IndexOf(202), 1);
    EXPECT_FALSE(m_pPanel->FindWidget(202)->IsEnabled());
    // A button set aside cannot be removed: it warns and stays aside.
    m_pHud->SetItemState(1, 203, 6);
    m_pHud->RemoveItem(1, 203);
    // The refused removal leaves 203 in the hidden list, so 202 is now the first in view.
    EXPECT_EQ(m_pPanel->GetPage(1)->GetHiddenButtons().GetCount(), 1);
    EXPECT_EQ(m_pPanel->GetPage(1)->GetFirstInView(), 202);
    // -1 stands for no single page. The buttons set aside are cleared along with those in view.
    m_pHud->ClearPage(-1);
    EXPECT_EQ(m_pPanel->GetPage(1)->GetCount(), 0);
    EXPECT_EQ(m_pPanel->GetPage(1)->GetHiddenButtons().GetCount(), 0);
}

// Item numbers are kept per page, so one number can stand on every page, and 0 and 10001 are
// also the template's root and game-base button: removing one page's item takes that page's
// button and no other widget of the number.
TEST_F(HudTest, RemovingAnItemTakesOnlyThatPagesButton) {
    struct Case {
        int page;
        int id;
    };
    const Case cases[] = {{1, 7}, {0, 7}, {2, 7}, {2, 0}, {0, 0}, {1, 10001}, {0, 10001}};
    CWidgetObjet* root = m_pPanel->GetRoot();
    // Removal only marks a widget; it leaves the tree when its place is drawn again. Running and
    // drawing the panel gives it that chance, which is why two frames follow the removal.
    const auto frame = [&] {
        m_pPanel->Run();
        m_pPanel->Draw();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << ", item " << c.id);
        // The same number goes on every page, so a search by number alone over the whole panel
        // could hit another page's button, or for 10001 the template's own.
        for (int page = 0; page < CInfoPanel::kPages; ++page)
            m_pHud->AddItem(page, "obj0", c.id, 0, CWString());
        frame();
        m_pHud->RemoveItem(c.page, c.id);
        frame();
        frame();
        EXPECT_FALSE(m_pPanel->GetPage(c.page)->Contains(c.id));
        for (int page = 0; page < CInfoPanel::kPages; ++page) {
            if (page == c.page) continue;
            // Shown again, the page lays its button out.
            m_pPanel->SelectPage(page);
            m_pPanel->RefreshPage();
            const auto* node = static_cast<const CInfoPage::CButtonNode*>(
                m_pPanel->GetPage(page)->GetButtons().FindById(c.id));
            ASSERT_NE(node, nullptr) << page;
            // A button taken by mistake would have lost its parent or be marked for deletion,
            // though its page might still list it.
            EXPECT_EQ(node->m_pWidget->GetParentWidget(), root) << page;
            EXPECT_FALSE(node->m_pWidget->IsPendingDeletion()) << page;
            EXPECT_TRUE(node->m_pWidget->IsVisible()) << page;
        }
        frame();
        // The tree keeps the two other pages' buttons of the number, and the template's own; the
        // removed button goes at a redraw of its place, or is on its way.
        int holders = 0;
        for (CNamedObject* child : root->GetChildren())
            holders +=
                child->GetId() == c.id && !static_cast<CWidgetObjet*>(child)->IsPendingDeletion();
        // Item 7 leaves the buttons of two pages, so 2. For 10001 the template's button has the
        // number too, so 3. For 0 it is 2 again, because the root is not one of its own children.
        EXPECT_EQ(holders, c.id == CInfoPanel::kBaseJeuClick ? 3 : 2);
        EXPECT_FALSE(root->IsPendingDeletion());
        ASSERT_NE(m_pPanel->FindWidgetByName("IDBOUTONJEU"), nullptr);
        // Empties the pages so that the next case can add its number again and count from nothing.
        m_pHud->ClearPage(-1);
        frame();
    }
}

TEST_F(HudTest, CombatClickReturnsToInventoryAndHidesBoth) {
    // State 5 serves in combat and state 3 does not, so the two items tell the panel's modes
    // apart.
    m_pHud->AddItem(0, "obj0", 300, 5, CWString());
    m_pHud->AddItem(0, "obj1", 301, 3, CWString());
    m_pHud->SlideIn(4);
    // StartCombat needs a target, which is why this comes first.
    m_pHud->SetTargetMode(true);
    m_pHud->StartCombat();
    Step(0.3);
    EXPECT_EQ(m_pHud->GetLayout(), 5);
    EXPECT_TRUE(m_pHud->IsInfoPanelOpen());
    EXPECT_EQ(InView(0), (std::vector<int>{300})); // only what serves in combat
    // One click in combat does several things: it records the selection, turns the panel back to
    // inventory, so 301 is listed again, and starts both slides down. The display's own layout
    // changes to 1 only when its slide ends.
    Click(300);
    int page = -1;
    int id = -1;
    EXPECT_TRUE(m_pHud->TakeItemSelection(page, id));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(id, 300);
    EXPECT_TRUE(m_pPanel->IsInventoryMode());
    EXPECT_EQ(InView(0), (std::vector<int>{301, 300}));
    EXPECT_EQ(m_pHud->GetSlideState(), CHeadUpDisplayLink::kHiding);
    EXPECT_EQ(m_pPanel->GetSlideState(), CHeadUpDisplayLink::kHiding);
    EXPECT_EQ(m_pHud->GetBackgroundName(), "Cviewpor"); // still the combat layout's frame
    Step(0.3);
    EXPECT_EQ(m_pHud->GetLayout(), 1);
    EXPECT_EQ(m_pHud->GetSlideState(), CHeadUpDisplayLink::kHidden);
    EXPECT_TRUE(m_pPanel->m_bSuspended);
    // In inventory mode a click only records the selection.
    m_pHud->ToggleInfoPanel();
    Step(0.3);
    Click(301);
    EXPECT_TRUE(m_pHud->TakeItemSelection(page, id));
    EXPECT_EQ(m_pHud->GetSlideState(), CHeadUpDisplayLink::kShown);
}

TEST_F(HudTest, FlashStopsAfterTenSecondsOrOnEntering) {
    m_pHud->FlashBaseJeuButton();
    EXPECT_TRUE(m_pPanel->IsFlashing());
    // 9.9 s and then 10.1 s lie on either side of the ten-second limit, so rounding at the limit
    // itself cannot decide the result.
    Step(9.9);
    EXPECT_TRUE(m_pPanel->IsFlashing());
    Step(0.2);
    EXPECT_FALSE(m_pPanel->IsFlashing());
    m_pHud->FlashBaseJeuButton();
    // Event 6 on the game-base button is the pointer entering it. The flash ends at once, with no
    // step of the clock.
    m_pPanel->OnEvent(m_pPanel->FindWidget(10001), 0, 6, 1);
    EXPECT_FALSE(m_pPanel->IsFlashing());
}

TEST_F(HudTest, NewItemAnnouncedOnTheBar) {
    m_pHud->AddNewItem(0, "obj0", 400, 3, CWString());
    // Kinds are page numbers and there are three, 0 to 2, so 7 adds no entry to the bar.
    m_pHud->AddNewItem(7, "obj1", 401, 3, CWString()); // no such kind: not announced
    ASSERT_EQ(m_pHud->GetInfoBar()->GetEntries().GetCount(), 1);
    // The entry shows the item's picture with the letter n, found from the bare name "obj0" given
    // above.
    EXPECT_NE(m_pHud->GetInfoBar()->FindSpriteByName("obj0n"), nullptr);
}

} // namespace
