/*
 * Builds message boxes from a small template and plain sprites, then checks their icon, buttons,
 * tooltips, layout and answers. SetUp writes the sprites and the template before each test. Tests
 * about appearance call Begin and read the box's widgets. Tests about answers set
 * m_System.m_OnPump, which runs inside RunModal and injects mouse or key input until the box ends.
 * Hooks that capture the box or a counter by reference are cleared after the run, before those
 * locals go away.
 */
#include "widget_fixture.h"

#include "gfx2d/sprite.h"
#include "shell/mouse.h"
#include "widgets/message_box.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique.h"

namespace {

// Returns 22 words to append to a BOUTON line: the keyword, the text id, then twenty values of
// which the one at index 12 is "1". GetBulleTextId later reads the id back, so 510 and 511 mark a
// button whose tooltip the flags left alone.
std::vector<std::string> Bulle(int textId) {
    std::vector<std::string> words = {"BULLE", std::to_string(textId)};
    for (int i = 0; i < 20; ++i) words.push_back(i == 12 ? "1" : "0");
    return words;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class MessageBoxTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        for (int i = 0; i < 9; ++i)
            PutSprite("cadre" + std::to_string(i), 16, 16, static_cast<uint16_t>(0x0100 + i));
        // The icon names match the ones the flag table expects, and each sprite has its own colour
        // value.
        PutSprite("defaut", 32, 32, 0x0200);
        PutSprite("informat", 32, 32, 0x0201);
        PutSprite("question", 32, 32, 0x0202);
        PutSprite("error", 32, 32, 0x0203);
        PutSprite("warning", 32, 32, 0x0204);
        PutSprite("touche", 60, 20, 0x0300);
        PutSprite("touchep", 60, 20, 0x0301);
        std::vector<std::string> main = {"msb", "0", "0", "10", "10", "PATTERNS"};
        for (int i = 0; i < 9; ++i) main.push_back("cadre" + std::to_string(i));
        // Both buttons sit at 0, 0 here. The box moves them itself when it is built, which the
        // layout test relies on when it finds them side by side.
        PutTemplate(
            "c8msb",
            {{"MAIN", main},
             {"STATIQUE", {"icone", "1", "0", "0", "32", "32", "ICONES", "defaut"}},
             {"STATIQUE", {"texte", "2",   "0",     "0",  "200", "12", "TEXTE", "0", "255",
                           "255",   "255", "Arial", "12", "0",   "0",  "0",     "0", "0",
                           "0",     "1",   "0",     "0",  "0",   "1",  "2"}},
             {"BOUTON",
              Concat({"oui", "3", "0", "0", "60", "20", "BITMAPS", "touche", "touchep", "x"},
                     Bulle(510))},
             {"BOUTON",
              Concat({"non", "4", "0", "0", "60", "20", "BITMAPS", "touche", "touchep", "x"},
                     Bulle(511))}});
        InstallWidgetToolkit();
        m_pMouse = new CMouse;
        // A fatal failure in SetUp keeps the test body from running, so m_pMouse can be read later
        // without a check. The fixture does not delete the mouse.
        ASSERT_TRUE(AddProcess(m_pMouse, true, false, true));
    }
    CMouse* m_pMouse = nullptr;
};

TEST_F(MessageBoxTest, FlagsChooseTheIconTheButtonsAndTheirTooltips) {
    struct Case {
        int flags;
        const char* icon;
        bool two;
        int first, second;
    };
    // The low digit picks the icon and the higher bits pick the buttons. 0x42 and 0x82 share the 2
    // and both show "question", while their tooltips differ. Flags 0 change nothing, so the
    // template's "defaut", 510 and 511 remain. With 0x10 the second button is hidden and keeps its
    // 511.
    const Case cases[] = {
        {0x42, "question", true, 503, 504}, {0x82, "question", true, 501, 502},
        {0x10, "defaut", false, 501, 511},  {0x20, "defaut", false, 502, 511},
        {0x100, "defaut", true, 503, 502},  {0, "defaut", true, 510, 511},
        {0x0C, "error", true, 510, 511},    {0x09, "informat", true, 510, 511},
    };
    for (const Case& c : cases) {
        CWidgetMessageBox box("c8msb", CWString(u"Bonjour"), c.flags);
        ASSERT_TRUE(box.Begin());
        // The streamed flags print in decimal, so a failure of 0x42 is reported as 66.
        EXPECT_EQ(std::string(box.GetIcon()->GetIconName().c_str()), c.icon) << c.flags;
        EXPECT_EQ(box.HasTwoButtons(), c.two) << c.flags;
        EXPECT_EQ(box.GetButton(1)->IsVisible(), c.two) << c.flags;
        EXPECT_EQ(box.GetButton(0)->GetBulleTextId(), c.first) << c.flags;
        EXPECT_EQ(box.GetButton(1)->GetBulleTextId(), c.second) << c.flags;
        EXPECT_TRUE(box.GetButton(0)->HasFocus());
        EXPECT_EQ(box.GetButton(0)->GetPointerShape(), 104);
    }
}

TEST_F(MessageBoxTest, EscapeAndEnterAnswerWhateverThePointerDoes) {
    struct Case {
        int key;
        unsigned char result;
    };
    const Case cases[] = {{1, 0}, {28, 1}, {102, 1}};
    for (const Case& c : cases) {
        CWidgetMessageBox box("c8msb", CWString(u"Encore ?"), 0x82);
        int pumps = 0;
        m_System.m_OnPump = [&] {
            // Input goes in on the first pump only. Pumps 2 to 5 do nothing and give the box time
            // to end; a later one counts as a failure and sends key 28, so that RunModal can
            // return.
            if (++pumps == 1) {
                // The pointer over the second button, then far away.
                const CPoint over = box.GetButton(1)->GetCentre();
                DispatchMouse(kMouseMove, 0, over.x, over.y, 0);
                DispatchMouse(kMouseMove, 0, 2, 2, 0);
                DispatchKey(kInputPressed, c.key, 0, 0);
                DispatchKey(kInputReleased, c.key, 0, 0);
            } else if (pumps > 5) {
                box.GetRoot(); // never reached when the key ended the box
                ADD_FAILURE() << "the box did not end";
                m_System.m_OnPump = nullptr;
                DispatchKey(kInputReleased, 28, 0, 0);
            }
        };
        EXPECT_EQ(box.RunModal(), c.result) << c.key;
        // The hook refers to this pass's box and counter, so it is dropped before they are
        // destroyed.
        m_System.m_OnPump = nullptr;
    }
    // Closing leaves the plain pointer.
    EXPECT_EQ(m_pMouse->m_Shape, 103);
}

TEST_F(MessageBoxTest, AClickOnAButtonEndsTheBox) {
    for (int button = 0; button < 2; ++button) {
        CWidgetMessageBox box("c8msb", CWString(u"Encore ?"), 0x42);
        // There is no counter here: the move, press and release are repeated on every pump until
        // the box ends. The move comes first so that the press lands on the button.
        m_System.m_OnPump = [&] {
            const CPoint at = box.GetButton(button)->GetCentre();
            DispatchMouse(kMouseMove, 0, at.x, at.y, 0);
            DispatchMouse(kMouseLeft, kInputPressed, at.x, at.y, 0);
            DispatchMouse(kMouseLeft, kInputReleased, at.x, at.y, 0);
        };
        EXPECT_EQ(box.RunModal(), button == 0 ? 1 : 0);
        m_System.m_OnPump = nullptr;
    }
}

TEST_F(MessageBoxTest, TheBoxFitsItsTextAndButtonsAndIsCentred) {
    CWidgetMessageBox box("c8msb", CWString(u"Oui"), 0x82);
    ASSERT_TRUE(box.Begin());
    const int t = box.GetTileSize();
    ASSERT_EQ(t, 16);
    const CRect r = box.GetRect();
    // Takes one frame tile off each side. The distances below are measured from this inner area,
    // not from the box's outer edge.
    const CRect inner(r.left + t, r.top + t, r.right - t, r.bottom - t);
    // A short text still leaves room for both buttons: at least 2 x 60 + 30 inside.
    EXPECT_GE(inner.Width(), 150);
    const CRect first = box.GetButton(0)->GetRect();
    const CRect second = box.GetButton(1)->GetRect();
    // The extra 1 treats right as the last column of the button: if the first covers columns 0 to
    // 59, the second starts at 70, and 70 - 59 - 1 = 10.
    EXPECT_EQ(second.left - first.right - 1, 10);
    EXPECT_EQ(inner.bottom - first.bottom, 10);
    EXPECT_EQ(inner.bottom - second.bottom, 10);
    // Centred between them on the inner area.
    EXPECT_EQ((first.left + second.right + 1) / 2, inner.left + inner.Width() / 2);
    EXPECT_EQ(box.GetIcon()->GetPosition().x, inner.left + 10);
    // The text starts 57 pixels in: the icon begins at 10 and is 32 wide, which leaves 15 between
    // them.
    EXPECT_EQ(box.GetTextWidget()->GetPosition().x, inner.left + 32 + 25);
    // The whole box in the middle of the 640 x 480 screen.
    EXPECT_EQ(r.left + r.Width() / 2, 320);
    EXPECT_EQ(r.top + r.Height() / 2, 240);
}

TEST_F(MessageBoxTest, ALongTextWidensTheBoxAroundItsWidestLine) {
    CWidgetMessageBox box("c8msb", CWString(u"Un texte bien plus long que les deux boutons"), 0x10);
    ASSERT_TRUE(box.Begin());
    const CPoint size = box.GetTextWidget()->GetTextSize();
    const int t = box.GetTileSize();
    // 32 is the icon's width and 30 the space around icon and text. Both frame tiles are taken off
    // first.
    EXPECT_GE(box.GetRect().Width() - 2 * t, box.GetTextWidget()->GetWidth() + 32 + 30);
    EXPECT_GT(size.x, 0);
    EXPECT_FALSE(box.GetButton(1)->IsVisible());
}

TEST_F(MessageBoxTest, AMissingTextIdIsFatalAfterItsWarning) {
    EXPECT_THROW(CWidgetMessageBox("c8msb", 9999, 0x82), std::exception);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "CWidgetMessageBox::CWidgetMessageBox - Id inconnu 9999 !");
    EXPECT_STREQ(GetMessageBuffer(), "CWidgetMessageBox::CWidgetMessageBox - Id inconnu 9999 !");
    // The throwing constructor must leave no half-built screen registered. The box built next
    // shows that the toolkit still works after the error.
    EXPECT_EQ(GetWidgetToolkit().m_Interfaces.GetCount(), 0);
    CWidgetMessageBox known("c8msb", 500, 0x82);
    EXPECT_TRUE(known.Begin());
}

TEST_F(MessageBoxTest, TheShellAsksThroughTheToolkitLink) {
    // A release of key 1 without any press is enough to end the box with false.
    m_System.m_OnPump = [] { DispatchKey(kInputReleased, 1, 0, 0); };
    // Fatal, because the next line calls through this pointer.
    ASSERT_NE(GetToolkitLink().RunMessageBox, nullptr);
    EXPECT_FALSE(GetToolkitLink().RunMessageBox("c8msb", CWString(u"Disque ?"), 0x82));
    m_System.m_OnPump = nullptr;
    EXPECT_EQ(GetShellServices().CloseBulleBox, &CloseBulleBox);
}

} // namespace
