/*
 * Checks how a CWidgetStatiqueMulti wraps its text, counts the whole lines in view and keeps its
 * scroll position in step with a slider used as its bar. Words makes the text and BuildWithBar the
 * screen; the tests with a bar call Run after each SetText, before they read the bar. With the
 * fake text device a full line takes four words, so 48 words are 12 lines.
 */
#include "widget_fixture.h"

#include "widgets/widget_interface.h"
#include "widgets/widget_slider.h"
#include "widgets/widget_statique_multi.h"

#include "gfx2d/text_box.h"

namespace {

class StatiqueMultiTest : public WidgetTest {};

// BuildWithBar is a free function and cannot reach the fixture's protected helpers, so this class
// passes them on as public methods.
class CWidgetTest : public WidgetTest {
public:
    void PutSpritePublic(const std::string& name, uint16_t w, uint16_t h, uint16_t colour) {
        PutSprite(name, w, h, colour);
    }
    void PutTemplatePublic(const std::string& name, const std::vector<CTemplateBlock>& blocks) {
        PutTemplate(name, blocks);
    }
};

TEST_F(StatiqueMultiTest, WholeLinesThatFitAndWrappedLines) {
    // Fake metrics: 16-pixel cells, "mot " is 6 + 6 + 6 + 4 = 22 pixels.
    std::string text = "MAIN m 0 0 200 200\nSTATIQUEMULTI t 7 0 0 100 100 TEXTE 0 255 255 255 "
                       "f 16 0 0 0 0 0 0 1 0 0 0 2 PARAMS 1 0 ASCENSEUR rien\nEND\n";
    PutTemplate("multi", text);
    CWidgetInterface screen("multi");
    ASSERT_TRUE(screen.Begin());
    auto* multi = dynamic_cast<CWidgetStatiqueMulti*>(screen.FindWidget(7));
    ASSERT_NE(multi, nullptr);
    EXPECT_FALSE(multi->HidesBarWhenAllFit());
    // No widget of this template is called "rien", so there is no bar; the check at the end shows
    // that this raises no warning.
    EXPECT_FALSE(multi->HasScrollBar());
    multi->SetText(u"mot mot mot mot mot mot mot mot mot mot mot mot");
    EXPECT_EQ(multi->GetLineSize().y, 16);
    EXPECT_EQ(multi->GetVisibleLines(), 5); // (100 - 6) / 16
    // Four words of 22 pixels fit the 98 pixels of the box (margin 2): three lines.
    EXPECT_EQ(multi->GetLineCount(), 3);
    EXPECT_TRUE(Warnings().empty());
}

// A 100-pixel text of 16-pixel lines at (50, 40) with a vertical bar; hide flag as given.
CWidgetStatiqueMulti* BuildWithBar(CWidgetTest& test, std::unique_ptr<CWidgetInterface>& screen,
                                   const char* hide) {
    test.PutSpritePublic("barre", 16, 100, 0x0101);
    test.PutSpritePublic("pouce", 16, 10, 0x0102);
    test.PutTemplatePublic(
        "multi", {{"MAIN", {"m", "0", "0", "640", "480"}},
                  {"SLIDER",
                   {"barre", "3", "0", "0", "16", "100", "BITMAPS", "barre", "pouce", "PARAMS", "1",
                    "1", "1", "1", "0", "1"}},
                  {"STATIQUEMULTI",
                   {"t",   "7", "50", "40", "100",    "100", "TEXTE", "0",         "255",  "255",
                    "255", "f", "16", "0",  "0",      "0",   "0",     "0",         "0",    "1",
                    "0",   "0", "0",  "2",  "PARAMS", "1",   hide,    "ASCENSEUR", "barre"}}});
    // The screen is handed to the caller because it owns the widget returned here, which must not
    // be used after the screen is gone.
    screen = std::make_unique<CWidgetInterface>("multi");
    EXPECT_TRUE(screen->Begin());
    return dynamic_cast<CWidgetStatiqueMulti*>(screen->FindWidget(7));
}

std::u16string Words(int count) {
    std::u16string text;
    // The blank goes before every word but the first, so the text never ends in one; a count of 0
    // gives an empty text.
    for (int i = 0; i < count; ++i) text += i ? u" mot" : u"mot";
    return text;
}

TEST_F(CWidgetTest, TheBarScrollsWholeLines) {
    std::unique_ptr<CWidgetInterface> screen;
    CWidgetStatiqueMulti* multi = BuildWithBar(*this, screen, "1");
    ASSERT_NE(multi, nullptr);
    CWidgetSlider* bar = multi->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // The template places the bar at 0; the text widget has moved it to its own right edge, 50 +
    // 100.
    EXPECT_EQ(bar->GetRect().left, 150);
    multi->SetText(Words(48).c_str());
    screen->Run();
    EXPECT_EQ(multi->GetLineCount(), 12);
    // With 5 of 12 lines in view there are 12 - 5 + 1 = 8 possible top lines. The track step is 5
    // - 1 = 4, which keeps one line of the previous view in sight.
    EXPECT_EQ(bar->GetPositionCount(), 8);
    EXPECT_EQ(bar->GetTrackStep(), 4);
    EXPECT_TRUE(bar->IsVisible());
    multi->SetScrollLine(3);
    auto* box = dynamic_cast<CTextDrawBox*>(multi->GetTextDraw());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_Box.top, 40 - 32);
    // Rebuilt while scrolled: the same top line once the bar is configured again, and the clip
    // stays on the widget's five lines.
    multi->SetText(Words(44).c_str());
    screen->Run();
    // The box is fetched again after the rebuild; the pointer taken before SetText is not relied
    // on.
    box = dynamic_cast<CTextDrawBox*>(multi->GetTextDraw());
    EXPECT_EQ(bar->GetValue(), 3);
    EXPECT_EQ(box->m_Box.top, 40 - 32);
    EXPECT_EQ(box->m_Clip.top, 40);
    EXPECT_EQ(box->m_Clip.bottom, 40 + 80);
    // Five lines fit: the bar hides.
    multi->SetText(Words(20).c_str());
    screen->Run();
    EXPECT_FALSE(bar->IsVisible());
}

TEST_F(CWidgetTest, WithTheHideFlagClearTheBarStaysWithOnePosition) {
    std::unique_ptr<CWidgetInterface> screen;
    CWidgetStatiqueMulti* multi = BuildWithBar(*this, screen, "0");
    // Eight words make two lines, so nothing needs scrolling.
    multi->SetText(Words(8).c_str());
    screen->Run();
    EXPECT_TRUE(multi->GetScrollBar()->IsVisible());
    EXPECT_EQ(multi->GetScrollBar()->GetPositionCount(), 1);
}

} // namespace
