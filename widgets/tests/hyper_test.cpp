#include "widget_fixture.h"

#include "gfx2d/text_box.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique_multi_hyper.h"

namespace {

class HyperTest : public WidgetTest {
protected:
    void TearDown() override {
        m_pScreen.reset();
        WidgetTest::TearDown();
    }
    // A 200 x 100 hypertext at (0, 0), 16-pixel font, left-aligned, margin 2: with the fake
    // metrics a letter is 6 pixels and a blank 4.
    CWidgetStatiqueMultiHyper* Build(bool withBar = false) {
        PutSprite("barre", 16, 100, 0x0101);
        PutSprite("pouce", 16, 10, 0x0102);
        std::vector<std::string> words = {"h",   "7",   "0",   "0", "200", "100", "TEXTE", "0",
                                          "255", "255", "255", "f", "16",  "0",   "0",     "0",
                                          "0",   "0",   "0",   "1", "0",   "0",   "0",     "2"};
        if (withBar) words.insert(words.end(), {"PARAMS", "1", "0", "ASCENSEUR", "barre"});
        PutTemplate("hyper", {{"MAIN", {"m", "0", "0", "640", "480"}},
                              {"SLIDER",
                               {"barre", "3", "0", "0", "16", "100", "BITMAPS", "barre", "pouce",
                                "PARAMS", "1", "1", "1", "1", "0", "1"}},
                              {"STATIQUEMULTIHYPER", words}});
        m_pScreen = std::make_unique<CEventScreen>("hyper");
        EXPECT_TRUE(m_pScreen->Begin());
        return dynamic_cast<CWidgetStatiqueMultiHyper*>(m_pScreen->FindWidget(7));
    }
    static CHyperLink Link(const char16_t* text, int occurrence, int a = 0, int b = 0,
                           bool active = true) {
        CHyperLink link;
        link.m_bActive = active;
        link.m_Text = CWString(text);
        link.m_Occurrence = occurrence;
        link.m_TargetA = a;
        link.m_TargetB = b;
        return link;
    }
    std::unique_ptr<CEventScreen> m_pScreen;
};

TEST_F(HyperTest, LinksLandOnTheirOccurrences) {
    CWidgetStatiqueMultiHyper* hyper = Build();
    ASSERT_NE(hyper, nullptr);
    // "le chat et " is 12 + 4 + 24 + 4 + 12 + 4 = 60 pixels: the second "le" starts at 2 + 60
    // and "chien" at 2 + 76.
    struct Case {
        std::vector<CHyperLink> links;
        std::vector<int> lefts; // -1: no button
    };
    const Case cases[] = {
        {{Link(u"le", 1)}, {62}},
        {{Link(u"le", 0), Link(u"le", 0)}, {2, 62}},
        {{Link(u"chien", 0), Link(u"le", 0)}, {78, -1}}, // the search goes on after "chien"
        {{Link(u"absent", 0), Link(u"chat", 0)}, {-1, 18}},
        {{Link(u"chat", 0, 0, 0, false), Link(u"chien", 0)}, {78}},
    };
    for (const Case& c : cases) {
        hyper->SetHyperText(u"le chat et le chien", c.links);
        ASSERT_EQ(hyper->GetLinkCount(), static_cast<int>(c.lefts.size()));
        for (size_t i = 0; i < c.lefts.size(); ++i) {
            CWidgetBouton* button = hyper->GetLinkButton(static_cast<int>(i));
            if (c.lefts[i] < 0) {
                EXPECT_EQ(button, nullptr) << i;
                continue;
            }
            ASSERT_NE(button, nullptr) << i;
            EXPECT_EQ(button->GetRect().left, c.lefts[i]) << i;
            EXPECT_EQ(button->GetRect().top, 0) << i;
            EXPECT_EQ(button->GetHeight(), 16 + 1) << i;
        }
    }
}

TEST_F(HyperTest, AClickOnALinkSendsItsTargets) {
    CWidgetStatiqueMultiHyper* hyper = Build();
    // An inactive entry before the active one: the button keeps the list's index.
    hyper->SetHyperText(u"le chat et le chien",
                        {Link(u"le", 0, 1, 1, false), Link(u"chien", 0, 5, 2)});
    CWidgetBouton* button = hyper->GetLinkButton(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), CWidgetStatiqueMultiHyper::kFirstLinkId + 1);
    EXPECT_EQ(hyper->GetLinkTarget(0), std::make_pair(5, 2));
    m_pScreen->m_Events.clear();
    m_pScreen->OnMouseMove(85, 5, 0);
    m_pScreen->OnLButtonDown(85, 5, 0);
    m_pScreen->OnLButtonUp(85, 5, 0);
    EXPECT_EQ(m_pScreen->Of(12), (std::vector<std::string>{"12 5 2 h"}));
    EXPECT_TRUE(m_pScreen->Of(1).empty());
    // A listener replacing the text on the click: the clicked button is freed after the
    // handlers return (ASan sees any use after free).
    struct CReplacer : public CEventHandler {
        bool OnEvent(CWidgetObjet*, int type, int, int) override {
            if (type == 12) m_pHyper->SetHyperText(u"autre chien", {Link(u"chien", 0, 3, 4)});
            return true;
        }
        CWidgetStatiqueMultiHyper* m_pHyper = nullptr;
    } replacer;
    replacer.m_pHyper = hyper;
    m_pScreen->GetRoot()->SetParent(&replacer);
    m_pScreen->OnLButtonDown(85, 5, 0);
    m_pScreen->OnLButtonUp(85, 5, 0);
    ASSERT_NE(hyper->GetLinkButton(0), nullptr);
    EXPECT_NE(hyper->GetLinkButton(0), button);
    EXPECT_EQ(hyper->GetLinkTarget(0), std::make_pair(3, 4));
    m_pScreen->Render(nullptr);
}

TEST_F(HyperTest, ALinkSplitOverTwoLinesGetsNoButton) {
    CWidgetStatiqueMultiHyper* hyper = Build();
    // 29 letters and " fin" fill 192 of the 198 pixels ('i' is 2 wide): "de" goes to the next
    // line.
    std::u16string text(29, u'a');
    text += u" fin de ligne";
    hyper->SetHyperText(text.c_str(), {Link(u"fin de", 0), Link(u"ligne", 0)});
    EXPECT_EQ(hyper->GetLineCount(), 2);
    EXPECT_EQ(hyper->GetLinkButton(0), nullptr);
    EXPECT_NE(hyper->GetLinkButton(1), nullptr);
}

// The databases join a link's words with hard spaces ('#'): the words stay on one line, the line
// shows blanks between them, and the link's text, with its blanks, is found there.
TEST_F(HyperTest, WordsJoinedByHardSpacesWrapTogetherAndShowBlanks) {
    CWidgetStatiqueMultiHyper* hyper = Build();
    // "fin de" measures 30 pixels: after 29 letters and a blank (178 pixels) it no longer fits
    // the 198, and goes to the next line whole.
    std::u16string text(29, u'a');
    text += u" fin#de ligne";
    hyper->SetHyperText(text.c_str(), {Link(u"fin de", 0)});
    ASSERT_EQ(hyper->GetLineCount(), 2);
    auto* box = dynamic_cast<CTextDrawBox*>(hyper->GetTextDraw());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::u16string(box->GetLine(1).View()), u"fin de ligne");
    CWidgetBouton* button = hyper->GetLinkButton(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetRect().left, 2);
    EXPECT_GT(button->GetRect().top, 0);
}

TEST_F(HyperTest, LinkButtonsFollowTheScrollAndMirrorRightToLeft) {
    CWidgetStatiqueMultiHyper* hyper = Build(true);
    ASSERT_NE(hyper, nullptr);
    // Eight lines of 16 pixels, five of them visible; "huit" starts below the widget.
    hyper->SetHyperText(u"un\ndeux\ntrois\nquatre\ncinq\nsix\nsept\nhuit",
                        {Link(u"huit", 0, 8, 8)});
    m_pScreen->Run();
    CWidgetBouton* button = hyper->GetLinkButton(0);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsVisible());
    struct Step {
        int line;
        bool visible;
        int top;
    };
    // Hidden buttons do not move until they come back, then jump by the whole offset.
    const Step steps[] = {{3, true, 112 - 32}, {1, false, 80}, {2, false, 80}, {4, true, 112 - 48}};
    for (const Step& step : steps) {
        hyper->SetScrollLine(step.line);
        EXPECT_EQ(button->IsVisible(), step.visible) << step.line;
        EXPECT_EQ(button->GetRect().top, step.top) << step.line;
    }

    GetWidgetToolkit().m_bRightToLeft = true;
    hyper = Build();
    hyper->SetHyperText(u"le chat et le chien", {Link(u"chat", 0)});
    // Found from 18 to 41 left to right: mirrored to 0 + 199 - 41 + 1.
    ASSERT_NE(hyper->GetLinkButton(0), nullptr);
    EXPECT_EQ(hyper->GetLinkButton(0)->GetRect().left, 159);
}

} // namespace
