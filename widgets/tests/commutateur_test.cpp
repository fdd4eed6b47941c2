#include "widget_fixture.h"

#include "gfx2d/sprite.h"
#include "widgets/widget_commutateur.h"
#include "widgets/widget_interface.h"

#include <iterator>
#include <sstream>

namespace {

class CommutateurTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        PutSprite("un", 40, 20, 0x0101);
        PutSprite("unapp", 40, 20, 0x0102);
        PutSprite("deux", 40, 20, 0x0103);
        PutSprite("fond", 100, 100, 0x0104);
        PutSprite("fondgris", 100, 100, 0x0105);
    }
    // Three 40 x 20 switches gathered by a column group of 100 x 100 at (200, 100).
    static std::vector<CTemplateBlock> Column(const std::string& names,
                                              const std::string& enabled = "fond",
                                              const std::string& disabled = "x") {
        std::vector<CTemplateBlock> blocks = {{"MAIN", {"m", "0", "0", "640", "480"}}};
        for (int i = 0; i < 3; ++i) {
            blocks.push_back(
                {"COMMUTATEUR",
                 {"s" + std::to_string(i), std::to_string(10 + i), "0", "0", "40", "20", "TEXTE2",
                  "502", "BITMAPS", "un", "unapp", "x", "BITMAPS2", "deux", "x", "x"}});
        }
        blocks.push_back({"STATIQUE", {"pas_un", "20", "0", "0", "10", "10"}});
        CTemplateBlock group{"GROUPECOMMUTATEURS",
                             {"g", "5", "200", "100", "100", "100", "BITMAPS", enabled, disabled}};
        group.m_Words.push_back("COMMUTATEURS");
        std::istringstream list(names);
        std::vector<std::string> words{std::istream_iterator<std::string>(list), {}};
        group.m_Words.push_back(std::to_string(words.size()));
        group.m_Words.push_back("1");
        group.m_Words.insert(group.m_Words.end(), words.begin(), words.end());
        blocks.push_back(group);
        return blocks;
    }
    void Click(CWidgetInterface& screen, int x, int y) {
        screen.OnMouseMove(x, y, 0);
        screen.OnLButtonDown(x, y, 0);
        screen.OnLButtonUp(x, y, 0);
    }
};

TEST_F(CommutateurTest, AColumnGroupSpacesItsSwitchesAndKeepsOneSelected) {
    PutTemplate("groupe", Column("s0 s1 s2"));
    CEventScreen screen("groupe");
    ASSERT_TRUE(screen.Begin());
    auto* group = dynamic_cast<CWidgetGroupeCommutateurs*>(screen.FindWidget(5));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildren().GetCount(), 3);
    // (100 - 60) / 4 = 10: tops at 10, 40, 70 below the group's top, centred across it.
    for (int i = 0; i < 3; ++i) {
        CWidgetCommutateur* s = group->GetSwitch(i);
        EXPECT_EQ(s->GetRect().top, 100 + 10 + 30 * i) << i;
        EXPECT_EQ(s->GetRect().left, 230) << i;
        EXPECT_EQ(s->GetGroupIndex(), i);
        EXPECT_EQ(s->GetState(), i == 0 ? 2 : 1);
    }
    EXPECT_EQ(group->GetSwitch(3), nullptr);
    // The sprites follow their switch.
    EXPECT_EQ(group->GetSwitch(2)->GetPictureSprite(1, 0)->m_Y, 170);

    // Clicking the selected switch keeps it selected and still reports event 8.
    Click(screen, 240, 115);
    EXPECT_EQ(group->GetSelected(), group->GetSwitch(0));
    EXPECT_EQ(group->GetSwitch(0)->GetState(), 2);
    EXPECT_EQ(screen.m_Events, (std::vector<std::string>{"8 40 15 s0"}));
    // Clicking another moves the selection; the caption of state 2 shows.
    Click(screen, 240, 175);
    EXPECT_EQ(group->GetSelected(), group->GetSwitch(2));
    EXPECT_EQ(group->GetSwitch(0)->GetState(), 1);
    EXPECT_EQ(group->GetSwitch(2)->GetText(), CWString(u"Non"));
    EXPECT_TRUE(group->GetSwitch(2)->GetPictureSprite(2, 0)->IsVisible());
    EXPECT_FALSE(group->GetSwitch(2)->GetPictureSprite(1, 0)->IsVisible());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(CommutateurTest, EnablingAGroupSwapsItsBackgroundsAndReachesItsSwitches) {
    // Each side shows its own background and hides the other one's, whichever exists.
    struct Case {
        const char* enabled;
        const char* disabled;
    };
    const Case cases[] = {{"fond", "fondgris"}, {"fond", "x"}, {"x", "fondgris"}};
    for (const Case& c : cases) {
        PutTemplate("groupe", Column("s0 s1", c.enabled, c.disabled));
        CEventScreen screen("groupe");
        ASSERT_TRUE(screen.Begin());
        auto* group = dynamic_cast<CWidgetGroupeCommutateurs*>(screen.FindWidget(5));
        ASSERT_NE(group, nullptr);
        const CSprite* backgrounds[2] = {group->GetBackgroundSprite(0),
                                         group->GetBackgroundSprite(1)};
        ASSERT_EQ(backgrounds[0] != nullptr, std::string(c.enabled) != "x");
        ASSERT_EQ(backgrounds[1] != nullptr, std::string(c.disabled) != "x");
        for (bool on : {false, true, false}) {
            group->SetEnabled(on);
            const std::string at =
                std::string(c.enabled) + "/" + c.disabled + (on ? " on" : " off");
            if (backgrounds[0]) {
                EXPECT_EQ(backgrounds[0]->IsVisible(), on) << at;
            }
            if (backgrounds[1]) {
                EXPECT_EQ(backgrounds[1]->IsVisible(), !on) << at;
            }
            EXPECT_EQ(group->GetSwitch(0)->IsEnabled(), on) << at;
            EXPECT_EQ(group->GetSwitch(1)->IsEnabled(), on) << at;
        }
        // A disabled group passes no click to its switches.
        Click(screen, 240, 165);
        EXPECT_EQ(group->GetSelected(), group->GetSwitch(0));
        EXPECT_TRUE(screen.m_Events.empty());
    }
}

TEST_F(CommutateurTest, NamesThatAreNotSwitchesAreSkippedWithAWarning) {
    // "pas un" is a static, "absent" is nowhere: both are skipped; the spacing still divides by
    // the count given.
    PutTemplate("groupe", Column("s0 pas_un absent s2"));
    CEventScreen screen("groupe");
    ASSERT_TRUE(screen.Begin());
    auto* group = dynamic_cast<CWidgetGroupeCommutateurs*>(screen.FindWidget(5));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetChildren().GetCount(), 2);
    EXPECT_EQ(group->GetSwitch(1)->GetName(), std::string("s2"));
    EXPECT_EQ(group->GetSwitch(0)->GetRect().top, 100 + 12); // (100 - 40) / 5
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("pas un"), std::string::npos);
    EXPECT_NE(screen.FindWidgetByName("pas un"), nullptr);
}

TEST_F(CommutateurTest, PressDragOffAndStates) {
    PutTemplate("seul", Column("s0"));
    CEventScreen screen("seul");
    ASSERT_TRUE(screen.Begin());
    auto* s = dynamic_cast<CWidgetCommutateur*>(screen.FindWidget(11));
    ASSERT_NE(s, nullptr);
    // s1 stays a direct child of the root, where the template placed it.
    screen.OnMouseMove(10, 10, 0);
    screen.OnLButtonDown(10, 10, 0);
    EXPECT_TRUE(s->IsPressed());
    EXPECT_TRUE(s->GetPictureSprite(1, 1)->IsVisible());
    screen.OnMouseMove(300, 300, 0x40);
    EXPECT_FALSE(s->IsPressed());
    screen.OnLButtonUp(300, 300, 0);
    EXPECT_EQ(s->GetState(), 1);
    EXPECT_TRUE(screen.m_Events.empty());
    // Without a disabled picture the normal one stays; its own Layout shows the enabled look.
    s->SetEnabled(false);
    EXPECT_TRUE(s->GetPictureSprite(1, 0)->IsVisible());
    // The same state changes nothing, not even the sprites.
    s->GetPictureSprite(1, 0)->SetVisible(false);
    s->SetState(1);
    EXPECT_FALSE(s->GetPictureSprite(1, 0)->IsVisible());
    s->Layout();
    EXPECT_TRUE(s->GetPictureSprite(1, 0)->IsVisible());
    // A switch whose state-1 text id is -1 keeps the caption of state 2 when going back.
    s->SetState(2);
    EXPECT_EQ(s->GetText(), CWString(u"Non"));
    s->SetState(1);
    EXPECT_EQ(s->GetText(), CWString(u"Non"));
}

} // namespace
