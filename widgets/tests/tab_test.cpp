#include "widget_fixture.h"

#include "widgets/widget_bouton.h"
#include "widgets/widget_commutateur.h"
#include "widgets/widget_tab.h"

#include "media/sound_setup.h"
#include "platform/direct_sound.h"
#include "testing/wave_writer.h"

namespace {

// Records, with each event 11, the states of the three tabs at that moment.
class CTabScreen : public CEventScreen {
public:
    using CEventScreen::CEventScreen;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override {
        if (type == 11) {
            auto* group = dynamic_cast<CWidgetGroupeCommutateurs*>(FindWidget(5));
            std::string states;
            for (int i = 0; group && i < 3; ++i)
                states += std::to_string(group->GetSwitch(i)->GetState());
            m_StatesAtPageChange.push_back(states);
        }
        return CEventScreen::OnEvent(sender, type, a, b);
    }
    std::vector<std::string> m_StatesAtPageChange;
};

class TabTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        PutSprite("bouton", 20, 20, 0x0101);
        PutSprite("onglet", 40, 20, 0x0102);
        PutTemplate("page1", {{"MAIN", {"p", "0", "0", "640", "480"}},
                              {"BOUTON",
                               {"pb", "30", "10", "20", "40", "20", "BITMAPS", "bouton", "x", "x",
                                "SOUND", "clic", "100"}}});
        PutTemplate("page3", {{"MAIN", {"p", "0", "0", "640", "480"}},
                              {"STATIQUE", {"ps", "31", "5", "5", "10", "10"}}});
    }
    void TearDown() override {
        m_pScreen.reset();
        WidgetTest::TearDown();
    }
    // A row of `tabs` switches in a group before a 300 x 200 tab widget at (100, 50).
    CWidgetTab* Build(int tabs, const std::string& groupName = "g") {
        std::vector<CTemplateBlock> blocks = {{"MAIN", {"m", "0", "0", "640", "480"}}};
        CTemplateBlock group{
            "GROUPECOMMUTATEURS",
            {"g", "5", "0", "0", "150", "20", "COMMUTATEURS", std::to_string(tabs), "2"}};
        for (int i = 0; i < tabs; ++i) {
            blocks.push_back({"COMMUTATEUR",
                              {"t" + std::to_string(i), std::to_string(10 + i), "0", "0", "40",
                               "20", "BITMAPS", "onglet", "x", "x"}});
            group.m_Words.push_back("t" + std::to_string(i));
        }
        blocks.push_back(group);
        blocks.push_back({"TAB",
                          {"pages", "7", "100", "50", "300", "200", "COMMUTATEURS", groupName,
                           "PAGE", "1", "page1", "PAGE", "3", "page3", "PARAMS", "1"}});
        PutTemplate("onglets", blocks);
        m_pScreen = std::make_unique<CTabScreen>("onglets");
        EXPECT_TRUE(m_pScreen->Begin());
        return dynamic_cast<CWidgetTab*>(m_pScreen->FindWidget(7));
    }
    void Click(int x, int y) {
        m_pScreen->OnMouseMove(x, y, 0);
        m_pScreen->OnLButtonDown(x, y, 0);
        m_pScreen->OnLButtonUp(x, y, 0);
    }
    std::unique_ptr<CTabScreen> m_pScreen;
};

TEST_F(TabTest, PagesMoveIntoTheScreenAndSwitchWithTheirTabs) {
    CWidgetTab* tab = Build(3);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->GetTabCount(), 3);
    CWidgetObjet* button = m_pScreen->FindWidget(30);
    CWidgetObjet* label = m_pScreen->FindWidget(31);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(label, nullptr);
    // Page coordinates are relative to the tab widget; the moved widgets take the screen's root
    // and its bank.
    EXPECT_EQ(button->GetPosition(), (CPoint{110, 70}));
    EXPECT_EQ(button->GetRoot(), m_pScreen->GetRoot());
    EXPECT_EQ(button->GetParentWidget(), m_pScreen->GetRoot());
    EXPECT_EQ(button->GetSoundBank(), m_pScreen->GetSoundBank());
    // Only page 0 shows after creation. (Its event 11 (-1, 0) is sent while the template is
    // read, before the screen links its listener.)
    EXPECT_EQ(tab->GetCurrentPage(), 0);
    EXPECT_TRUE(button->IsVisible());
    EXPECT_FALSE(label->IsVisible());
    // The row of tabs sits above the pages.
    EXPECT_EQ(tab->GetTabGroup()->GetPosition(), (CPoint{100, 30}));

    // Tab 2 (the third switch, left at 100 + 7 + 2 x 47): the row changes before event 11.
    m_pScreen->m_Events.clear();
    Click(210, 40);
    EXPECT_EQ(m_pScreen->Of(11), (std::vector<std::string>{"11 0 2 pages"}));
    EXPECT_EQ(m_pScreen->m_StatesAtPageChange.back(), "112");
    EXPECT_EQ(m_pScreen->Of(8).size(), 1u);
    EXPECT_FALSE(button->IsVisible());
    EXPECT_TRUE(label->IsVisible());
    // A click on the moved page button reaches the screen as a plain click.
    tab->SetPage(0);
    m_pScreen->m_Events.clear();
    Click(115, 75);
    EXPECT_EQ(m_pScreen->Of(1), (std::vector<std::string>{"1 115 75 pb"}));

    // A refusal leaves the widgets but still makes the page current.
    m_pScreen->m_bAnswer = false;
    Click(160, 40);
    EXPECT_EQ(tab->GetCurrentPage(), 1);
    EXPECT_TRUE(button->IsVisible());
    m_pScreen->m_bAnswer = true;

    // No tab 5; a widget attached to another page hides at once.
    tab->SetPage(5);
    EXPECT_EQ(tab->GetCurrentPage(), 1);
    CWidgetObjet* extra = m_pScreen->FindWidget(10);
    tab->AddToPage(2, extra);
    EXPECT_FALSE(extra->IsVisible());
    tab->RemoveFromPage(2, extra);
    EXPECT_TRUE(tab->GetPageWidgets(2).size() == 1u);
}

TEST_F(TabTest, AtMostTenTabsAndAGroupOfTheRightKind) {
    CWidgetTab* tab = Build(11);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetTabCount(), CWidgetTab::kMaxTabs);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("t10"), std::string::npos);
    // The eleventh switch toggles in its group but chooses no page.
    const int page = tab->GetCurrentPage();
    CWidgetObjet* last = tab->GetTabGroup()->GetSwitch(10);
    m_pScreen->m_Events.clear();
    Click(last->GetRect().right - 1, last->GetRect().top + 1);
    EXPECT_EQ(m_pScreen->Of(8).size(), 1u);
    EXPECT_TRUE(m_pScreen->Of(11).empty());
    EXPECT_EQ(tab->GetCurrentPage(), page);

    Warnings().clear();
    tab = Build(2, "t0");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetTabGroup(), nullptr);
    EXPECT_EQ(Warnings().size(), 1u);
    // Without a tab row no page is current and every page widget stays hidden.
    EXPECT_EQ(tab->GetCurrentPage(), -1);
    EXPECT_FALSE(m_pScreen->FindWidget(30)->IsVisible());
}

TEST_F(TabTest, APageButtonSoundsOnTheScreensBankAfterCreation) {
    // Sound on a virtual device: the screen has a bank, which the page screens borrow.
    CVirtualSoundDevice device;
    SetVirtualSoundDevice(&device);
    static int window = 0;
    ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f));
    ASSERT_TRUE(SelectSoundDriver(&window, 0, false));
    ASSERT_TRUE(IsSoundOn());
    std::filesystem::create_directories(m_Root + "/Sounds");
    CWaveWriterFile wave;
    const std::vector<int16_t> samples(2205, 1000);
    wave.data = PcmBytes(samples.data(), samples.size());
    std::ofstream(m_Root + "/Sounds/clic.wav", std::ios::binary) << BuildWave(wave);

    Build(3);
    ASSERT_NE(m_pScreen->GetSoundBank(), nullptr);
    CWidgetObjet* button = m_pScreen->FindWidget(30);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetSoundBank(), m_pScreen->GetSoundBank());
    // The page screen is gone; its button's voice lives in the screen's bank (ASan sees any
    // use of a freed bank or voice).
    m_pScreen->m_Events.clear();
    Click(115, 75);
    EXPECT_EQ(m_pScreen->Of(1), (std::vector<std::string>{"1 115 75 pb"}));
    m_pScreen.reset();
    ShutdownSound();
    SetVirtualSoundDevice(nullptr);
}

} // namespace
