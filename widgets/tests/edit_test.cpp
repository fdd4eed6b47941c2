/*
 * Drives an edit field through a real screen: keys, focus, code page, number limits, redraw flags
 * and caret blinking. Build writes a template, opens it as a screen and clicks the field, so a
 * test starts with the focus held and an empty event list. Type then sends characters to the
 * screen, which passes them to the focused field, and the tests read back the text, the caret, and
 * the events by type. The sprites have to be in place before Build, and the screen has to go
 * before the base fixture is torn down.
 */
#include "widget_fixture.h"

#include "gfx2d/memory_image.h"
#include "widgets/widget_edit.h"
#include "widgets/widget_slider.h"

namespace {

constexpr int kEscape = 1, kBackspace = 14, kEnter = 28, kHome = 108, kLeft = 111, kEnd = 113,
              kDelete = 117, kKeyA = 30;

class EditTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        PutSprite("spin", 16, 16, 0x0101);
        PutSprite("pouce", 4, 4, 0x0102);
    }
    void TearDown() override {
        m_pScreen.reset();
        WidgetTest::TearDown();
    }
    // A 100 x 20 field at (10, 10); "params" and "extra" are sections of its block.
    CWidgetEdit* Build(const std::string& extra) {
        std::vector<std::string> words = {"e",   "7",   "10",  "10", "100", "20", "TEXTE", "0",
                                          "255", "255", "255", "f",  "10",  "0",  "0",     "0",
                                          "0",   "0",   "0",   "1",  "0",   "0",  "0"};
        std::istringstream in(extra);
        // Blanks separate the words: "PARAMS 0 4" adds three to the block, and an empty string
        // adds none.
        for (std::string w; in >> w;) words.push_back(w);
        PutTemplate("edit", {{"MAIN", {"m", "0", "0", "640", "480"}},
                             {"SLIDER",
                              {"spin", "3", "0", "0", "16", "16", "BITMAPS", "spin", "pouce",
                               "PARAMS", "1", "50", "5", "1", "0", "1"}},
                             {"STATIQUE", {"texte", "4", "0", "0", "10", "10"}},
                             {"EDIT", words}});
        // A second Build replaces the screen, so only the pointer from the latest call may be
        // used.
        m_pScreen = std::make_unique<CEventScreen>("edit");
        EXPECT_TRUE(m_pScreen->Begin());
        auto* edit = dynamic_cast<CWidgetEdit*>(m_pScreen->FindWidget(7));
        if (edit) {
            // The point (20, 20) lies inside the field, and the release there gives it the focus.
            // Without it the typed keys would not reach the field.
            m_pScreen->OnMouseMove(20, 20, 0);
            m_pScreen->OnLButtonUp(20, 20, 0);
        }
        m_pScreen->m_Events.clear();
        return edit;
    }
    void Type(const std::string& keys) {
        // The key code is the same for every character, so the character argument alone decides
        // what is typed. The cast keeps codes above 127 from turning negative where char is
        // signed.
        for (char c : keys) m_pScreen->OnKeyDown(kKeyA, static_cast<unsigned char>(c), 0);
    }
    std::string Text(CWidgetEdit* edit) {
        std::string out;
        for (int i = 0; i < edit->GetText().GetLength(); ++i)
            out.push_back(static_cast<char>(edit->GetText()[i]));
        return out;
    }
    std::unique_ptr<CEventScreen> m_pScreen;
};

TEST_F(EditTest, KeysEditAtTheCaret) {
    CWidgetEdit* edit = Build("");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->HasFocus());
    Type("abcdefghijk");
    EXPECT_EQ(Text(edit), "abcdefghij"); // the eleventh refused
    EXPECT_EQ(m_pScreen->Of(5).size(), 10u);
    struct Case {
        int key;
        std::string text;
        int caret;
        bool changed;
    };
    // The rows run in order on one field, each starting from the text and caret left by the row
    // before. Left puts the caret at 8, between 'i' and 'j'; Backspace removes the 'i' and leaves
    // it at 7; keypad 0, recognised by its key code since the character is 0, goes in there and
    // moves it to 8.
    const Case cases[] = {
        {kHome, "abcdefghij", 0, false},   {kBackspace, "abcdefghij", 0, false},
        {kDelete, "bcdefghij", 0, true},   {kEnd, "bcdefghij", 9, false},
        {kDelete, "bcdefghij", 9, false},  {kLeft, "bcdefghij", 8, false},
        {kBackspace, "bcdefghj", 7, true}, {82, "bcdefgh0j", 8, true}, // keypad 0
    };
    for (const Case& c : cases) {
        m_pScreen->m_Events.clear();
        EXPECT_FALSE(m_pScreen->OnKeyDown(c.key, 0, 0));
        EXPECT_EQ(Text(edit), c.text) << c.key;
        EXPECT_EQ(edit->GetCaret(), c.caret) << c.key;
        EXPECT_EQ(m_pScreen->Of(5).size(), c.changed ? 1u : 0u) << c.key;
    }
    // Escape: event 6, no event 5, and the field gives up the focus.
    m_pScreen->m_Events.clear();
    m_pScreen->OnKeyDown(kEscape, 0, 0);
    EXPECT_EQ(m_pScreen->m_Events, (std::vector<std::string>{"6 0 0 e"}));
    EXPECT_FALSE(edit->HasFocus());
    Type("z");
    EXPECT_EQ(Text(edit), "bcdefgh0j");
}

TEST_F(EditTest, DigitsOnlyAndTheCodePage) {
    CWidgetEdit* edit = Build("PARAMS 0 4");
    ASSERT_NE(edit, nullptr);
    // Both are refused, the letter and a zero with no digit before it; in "10x2" the zero follows
    // a 1 and stays.
    Type("a0");
    EXPECT_EQ(Text(edit), "");
    Type("10x2");
    EXPECT_EQ(Text(edit), "102");
    m_pScreen->OnKeyDown(kEnter, 0, 0);
    EXPECT_EQ(m_pScreen->Of(7).size(), 1u);

    CWidgetEdit* free = Build("");
    // 0xE9 of the code page is e acute, not its raw code as a character of another table.
    m_pScreen->OnKeyDown(kKeyA, 0xE9, 0);
    // 0xE9 has the same number in Unicode, so it is this code, 0x80 becoming 0x20AC, that shows a
    // conversion took place.
    m_pScreen->OnKeyDown(kKeyA, 0x80, 0);
    ASSERT_EQ(free->GetText().GetLength(), 2);
    EXPECT_EQ(free->GetText()[0], u'\u00e9');
    EXPECT_EQ(free->GetText()[1], u'\u20ac'); // the euro sign of code page 1252
}

TEST_F(EditTest, ASpinFollowsTheNumberTyped) {
    CWidgetEdit* edit = Build("SPIN spin");
    ASSERT_NE(edit, nullptr);
    CWidgetSlider* spin = edit->GetSpin();
    ASSERT_NE(spin, nullptr);
    EXPECT_FALSE(edit->IsFreeText());
    EXPECT_EQ(edit->GetMaxLength(), 2);
    EXPECT_EQ(spin->GetRect().left, 110); // touching the field's right edge
    EXPECT_EQ(Text(edit), "5");
    // The 9 makes 59, past the slider's top of 50, so both the text and the slider are brought
    // back to 50.
    Type("9");
    EXPECT_EQ(Text(edit), "50");
    EXPECT_EQ(spin->GetValue(), 50);
    Type("1");
    EXPECT_EQ(Text(edit), "50");
    // A caption replaced from outside keeps the caret inside it.
    edit->CaretToEnd();
    edit->SetText(u"");
    EXPECT_EQ(edit->GetCaret(), 0);
    Type("7");
    EXPECT_EQ(Text(edit), "7");
}

TEST_F(EditTest, TheScreenRedrawsTheFieldEveryFrameOnlyWhileItHoldsTheFocus) {
    CWidgetEdit* edit = Build("CURSOR 255 0 0 8");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->HasFocus());
    for (bool focused : {true, false}) {
        if (!focused) m_pScreen->OnKeyDown(kEnter, 0, 0);
        for (int frame = 0; frame < 2; ++frame) {
            // Render clears the dirty flags, so a flag found after Run was set by that Run. The
            // second frame shows that this repeats.
            m_pScreen->Render(nullptr);
            ASSERT_FALSE(edit->IsDirty(CWidgetObjet::kImagePass));
            m_pScreen->Run();
            EXPECT_EQ(edit->IsDirty(CWidgetObjet::kImagePass), focused) << frame;
            EXPECT_EQ(edit->IsDirty(CWidgetObjet::kTextPass), focused) << frame;
        }
    }
}

TEST_F(EditTest, DisablingTheFieldStopsTheEntryAndReachesTheSpin) {
    CWidgetEdit* edit = Build("SPIN spin");
    ASSERT_NE(edit, nullptr);
    CWidgetSlider* spin = edit->GetSpin();
    ASSERT_NE(spin, nullptr);
    edit->SetText(u"");
    // Clears the flags first, so the dirty image pass below can only come from SetEnabled.
    m_pScreen->Render(nullptr);
    edit->SetEnabled(false);
    EXPECT_FALSE(spin->IsEnabled());
    EXPECT_TRUE(edit->IsDirty(CWidgetObjet::kImagePass));
    Type("3");
    EXPECT_EQ(Text(edit), "");
    EXPECT_TRUE(m_pScreen->Of(5).empty());
    edit->SetEnabled(true);
    EXPECT_TRUE(spin->IsEnabled());
    // No new click is needed: typing works again as soon as the field is enabled.
    Type("3");
    EXPECT_EQ(Text(edit), "3");
    EXPECT_EQ(spin->GetValue(), 3);
}

TEST_F(EditTest, TheCaretBlinksOnlyWithCursor) {
    for (bool cursor : {true, false}) {
        CWidgetEdit* edit = Build(cursor ? "CURSOR 255 0 0 8" : "");
        ASSERT_NE(edit, nullptr);
        Type("ab");
        CMemoryImage image;
        ASSERT_TRUE(image.Create(640, 480, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
        CImageLock lock(image, kImageLockWrite);
        auto caretPixels = [&] {
            // Clears the image in one go, 2 bytes a pixel, which relies on the rows following each
            // other without padding. Any non-zero pixel counted afterwards was drawn by
            // DrawContent.
            std::memset(image.Row(0), 0, 640 * 480 * 2);
            edit->DrawContent(&image, nullptr, CWidgetObjet::kImagePass);
            int count = 0;
            for (int y = 0; y < 480; ++y) {
                const auto* row = reinterpret_cast<const uint16_t*>(image.Row(y));
                for (int x = 0; x < 640; ++x) count += row[x] != 0;
            }
            return count;
        };
        m_Clock.m_Now = 1000.0;
        edit->CaretBlinkOn(); // starts a cycle
        // The draw at 1001.5 is itself what restarts the cycle, so it cannot be dropped. The next
        // two fall 0.25 and 0.75 seconds into the new cycle, one with the caret lit and one with
        // it dark.
        m_Clock.m_Now += 1.5;
        EXPECT_EQ(caretPixels(), 0); // past a second: the cycle restarts, nothing this frame
        m_Clock.m_Now += 0.25;
        EXPECT_EQ(caretPixels(), cursor ? 9 : 0);
        m_Clock.m_Now += 0.5;
        EXPECT_EQ(caretPixels(), 0);
    }
}

} // namespace
