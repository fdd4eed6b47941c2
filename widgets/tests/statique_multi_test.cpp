#include "widget_fixture.h"

#include "widgets/widget_interface.h"
#include "widgets/widget_statique_multi.h"

namespace {

class StatiqueMultiTest : public WidgetTest {};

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
    EXPECT_FALSE(multi->HasScrollBar());
    multi->SetText(u"mot mot mot mot mot mot mot mot mot mot mot mot");
    EXPECT_EQ(multi->GetLineSize().y, 16);
    EXPECT_EQ(multi->GetVisibleLines(), 5); // (100 - 6) / 16
    // Four words of 22 pixels fit the 98 pixels of the box (margin 2): three lines.
    EXPECT_EQ(multi->GetLineCount(), 3);
    EXPECT_TRUE(Warnings().empty());
}

} // namespace
