/*
 * Feeds the template reader small files, both regular and malformed, and checks the widget tree
 * and the warnings that result. Each test writes its file with PutTemplate, opens it through
 * CWidgetInterface and Begin, then looks at the root, its children or the shared warning list. The
 * cases show that a block is built once the next block or END follows it, so a block left open at
 * the end of the file makes nothing.
 */
#include "widget_fixture.h"

#include "widgets/widget_bouton.h"
#include "widgets/widget_interface.h"
#include "widgets/widget_statique.h"

#include <typeinfo>

namespace {

class TemplateParserTest : public WidgetTest {
protected:
    // The children of the root as "name kind", the kind being the class made.
    static std::vector<std::string> Children(const CWidgetInterface& screen) {
        std::vector<std::string> children;
        for (CNamedObject* node : *screen.GetWidgets()) {
            // The list holds plain named objects; the static cast relies on every child of a
            // screen's root being a widget.
            auto* widget = static_cast<CWidgetObjet*>(node);
            // The first cast that succeeds decides the kind, so a class derived from another one
            // listed here has to be tested before its base.
            const char* kind = dynamic_cast<CWidgetBouton*>(widget)     ? "bouton"
                               : dynamic_cast<CWidgetStatique*>(widget) ? "statique"
                                                                        : "base";
            // A widget may have no name, and a std::string cannot be built from a null pointer.
            children.push_back(std::string(widget->GetName() ? widget->GetName() : "") + " " +
                               kind);
        }
        return children;
    }
};

TEST_F(TemplateParserTest, TemplatesToTrees) {
    struct Case {
        const char* name;
        std::string text;
        CRect root;
        std::vector<std::string> children;
        bool isVirtual;
    };
    // Right and bottom edges are inclusive: 10 20 300 200 gives 10 + 300 - 1 = 309 and 20 + 200 -
    // 1 = 219. REM drops the rest of its line, so the BOUTON behind it makes no widget. With two
    // ENDs, VIRTUAL still counts because it shares the first END's line, while the STATIQUE on the
    // next line is ignored.
    const Case cases[] = {
        {"main and end on one line",
         "MAIN fond 10 20 300 200 END\n",
         CRect(10, 20, 309, 219),
         {},
         false},
        {"main without end", "MAIN fond 10 20 300 200\n", CRect(), {}, false},
        {"a comment between two blocks",
         "MAIN m 0 0 100 100\nSTATIQUE a 5 0 0 10 10 REM BOUTON x 9\n 0 0 REM stray\n"
         "STATIQUE b 6 0 0 10 10\nEND\n",
         CRect(0, 0, 99, 99),
         {"a statique", "b statique"},
         false},
        {"underscores as blanks",
         "MAIN m 0 0 100 100 STATIQUE mon_beau_nom 5 0 0 1 1 END",
         CRect(0, 0, 99, 99),
         {"mon beau nom statique"},
         false},
        {"lower-case keyword",
         "main m 0 0 100 100\nbouton ok 3 0 0 10 10\nEnd\n",
         CRect(0, 0, 99, 99),
         {"ok bouton"},
         false},
        {"a last block without end is not built",
         "MAIN m 0 0 100 100\nSTATIQUE a 5 0 0 1 1\n",
         CRect(0, 0, 99, 99),
         {},
         false},
        {"the first of two ends stops at its line",
         "MAIN m 0 0 100 100 END VIRTUAL\nSTATIQUE a 5 0 0 1 1 END\n",
         CRect(0, 0, 99, 99),
         {},
         true},
        {"numbers past 2^24 are held there",
         "MAIN m 99999999999999999999 0 10 10\nBOUTON b 1 2147483647 0 1 1\nEND\n",
         CRect(16777216, 0, 16777225, 9),
         {"b bouton"},
         false},
        {"a second main configures the root again",
         "MAIN m 0 0 100 100\nMAIN n 5 5 10 10\nEND\n",
         CRect(5, 5, 14, 14),
         {},
         false},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same file, and its screen lives for one pass of the loop only.
        PutTemplate("t", c.text);
        CWidgetInterface screen("t");
        ASSERT_TRUE(screen.Begin());
        EXPECT_EQ(screen.GetRect(), c.root) << c.name;
        EXPECT_EQ(Children(screen), c.children) << c.name;
        EXPECT_EQ(screen.IsVirtual(), c.isVirtual) << c.name;
    }
    // None of these inputs warns, not even a missing END or a number held at 2^24.
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(TemplateParserTest, MinusSignsReadAsZeroAndPositionsAreRelativeToTheRoot) {
    PutTemplate("t", {{"MAIN", {"m", "100", "50", "200", "100"}},
                      {"STATIQUE", {"a", "7", "-5", "3", "20", "10"}},
                      {"STATIQUE", {"b", "8", "12", "(4)", "20", "10"}}});
    CWidgetInterface screen("t");
    ASSERT_TRUE(screen.Begin());
    // "-5" and "(4)" both count as 0, so the first widget starts at 100 + 0 and 50 + 3, and the
    // second at 100 + 12 and 50 + 0.
    EXPECT_EQ(screen.FindWidget(7)->GetRect(), CRect(100, 53, 119, 62));
    EXPECT_EQ(screen.FindWidget(8)->GetRect(), CRect(112, 50, 131, 59));
    EXPECT_EQ(screen.FindWidgetByName("b"), screen.FindWidget(8));
}

TEST_F(TemplateParserTest, OverLongLinesWordsAndBlocksAreCutWithAWarning) {
    std::string text = "MAIN m 0 0 100 100\n";
    text += "STATIQUE " + std::string(300, 'n') + " 5 0 0 1 1\n"; // line 2
    // 23 characters and 250 x 2 more make 523, so the line's length is within bounds and its
    // number of words is what goes too far.
    text += "STATIQUE long 6 0 0 1 1";
    for (int i = 0; i < 250; ++i) text += " w";
    text += "\n"; // line 3, under 1023 characters
    // The name, number and rectangle come first, so they survive the cut and the widget is still
    // made.
    text += "STATIQUE cut 9 0 0 1 1 " + std::string(1100, 'z') + "\n"; // line 4
    text += "END\n";
    PutTemplate("long", text);
    CWidgetInterface screen("long");
    ASSERT_TRUE(screen.Begin());
    for (const std::string& warning : Warnings())
        EXPECT_NE(warning.find("Intlong.txt"), std::string::npos) << warning;
    for (const char* line : {"[ligne 2]", "[ligne 3]", "[ligne 4]"}) {
        EXPECT_TRUE(std::any_of(Warnings().begin(), Warnings().end(), [&](const std::string& w) {
            return w.find(line) != std::string::npos;
        })) << line;
    }
    EXPECT_EQ(Children(screen).size(), 3u);
    EXPECT_EQ(std::string(screen.FindWidget(5)->GetName()), std::string(255, 'n'));
    EXPECT_NE(screen.FindWidgetByName("long"), nullptr);
    EXPECT_NE(screen.FindWidgetByName("cut"), nullptr);
}

TEST_F(TemplateParserTest, AMissingTemplateWarnsAndGivesAnEmptyScreen) {
    CWidgetInterface screen("absent");
    // Begin succeeds without a file; the warning is the only sign that it was missing.
    ASSERT_TRUE(screen.Begin());
    ASSERT_EQ(Warnings().size(), 1u);
    // find compares bytes, so the accented letter must have the same encoding in this source as in
    // the warning.
    EXPECT_NE(
        Warnings()[0].find("CWidgetInterface::Parse - Template non trouvé (nom:Intabsent.txt)"),
        std::string::npos);
    EXPECT_EQ(screen.GetWidgets()->GetCount(), 0);
}

TEST_F(TemplateParserTest, AKindWithoutAMakerMakesNothingAndWarnsOnce) {
    // The registry of makers is global and the fixture does not reset it, so the maker is kept
    // here and put back at the end for later tests.
    const CWidgetMaker maker = GetWidgetMaker(kWidgetGroupeCommutateurs);
    ASSERT_NE(maker, nullptr);
    RegisterWidgetKind(kWidgetGroupeCommutateurs, nullptr);
    PutTemplate("k", "MAIN m 0 0 10 10\nGROUPECOMMUTATEURS g 1 0 0 1 1\n"
                     "GROUPECOMMUTATEURS h 2 0 0 1 1\nSTATIQUE s 3 0 0 1 1\nEND\n");
    CWidgetInterface first("k");
    ASSERT_TRUE(first.Begin());
    CWidgetInterface second("k");
    ASSERT_TRUE(second.Begin());
    EXPECT_EQ(Children(first), (std::vector<std::string>{"s statique"}));
    // The two screens meet the kind four times in all, yet one warning is given; the STATIQUE
    // after it is built as usual.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("GROUPECOMMUTATEURS"), std::string::npos);
    RegisterWidgetKind(kWidgetGroupeCommutateurs, maker);
}

} // namespace
