/*
 * Checks buttons and static labels by sending mouse and key input to a root widget and reading
 * what reaches its parent. The parent is a listener that logs each event as its type, two numbers
 * and the sender's name, so "1 20 20 b" is a click on button b at (20, 20). Other tests look at
 * which sprite is visible or which colour the text drawer holds. Time moves only when a test
 * advances the clock.
 */
#include "widget_fixture.h"

#include "gfx2d/sprite.h"
#include "gfx2d/sprite_list.h"
#include "gfx2d/text_draw.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_interface.h"
#include "widgets/widget_statique.h"

#include <memory>

namespace {

// A root listening for events, with one button at (10,10)-(69,29).
class BoutonTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        PutSprite("normal", 60, 20, 0x0101);
        PutSprite("enfonce", 60, 20, 0x0102);
        PutSprite("inactif", 60, 20, 0x0103);
        PutSprite("icone", 8, 8, 0x0104);
        m_pRoot = std::make_unique<CWidgetObjet>(nullptr);
        m_pRoot->Place("root", 0, 0, 0, 200, 100);
        m_pRoot->SetParent(&m_Listener);
    }
    void TearDown() override {
        // The root goes first, while the fixture and the listener still exist. Left to the
        // destructor, members would be destroyed in reverse order, the listener before the root
        // that points to it.
        m_pRoot.reset();
        WidgetTest::TearDown();
    }
    // The name "x" means no picture, so by default the button has no disabled look.
    CWidgetBouton* AddButton(bool autoRepeat, const char* disabled = "x") {
        auto* button = new CWidgetBouton(nullptr);
        m_pRoot->AddChild(button);
        button->Place("b", 3, 10, 10, 60, 20);
        button->Setup(false, nullptr, 0, 0, 0, 0, "", 10, false, false, false, false, false, false,
                      true, false, false, 1, "normal", "enfonce", disabled, "icone", "x",
                      autoRepeat, false, 2);
        return button;
    }
    std::unique_ptr<CWidgetObjet> m_pRoot;
    CLogListener m_Listener;
};

TEST_F(BoutonTest, AReleaseOverThePressedButtonClicksAndDraggingOffCancels) {
    CWidgetBouton* button = AddButton(false);
    m_pRoot->OnMouseMove(20, 20, 0);
    m_pRoot->OnLButtonDown(20, 20, 0);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(button->GetBitmapSprite(1)->IsVisible());
    EXPECT_FALSE(button->GetBitmapSprite(0)->IsVisible());
    m_pRoot->OnLButtonUp(20, 20, 0);
    EXPECT_EQ(m_Listener.m_Events, (std::vector<std::string>{"1 20 20 b"}));
    EXPECT_FALSE(button->IsPressed());
    // Press, drag off, back over, release: no click, no second press.
    m_Listener.m_Events.clear();
    m_pRoot->OnLButtonDown(20, 20, 0);
    m_pRoot->OnMouseMove(150, 80, 0x40);
    EXPECT_FALSE(button->IsPressed());
    m_pRoot->OnMouseMove(20, 20, 0x40);
    EXPECT_FALSE(button->IsPressed());
    m_pRoot->OnLButtonUp(20, 20, 0);
    EXPECT_TRUE(m_Listener.m_Events.empty());
}

// One click comes on the press itself. The ten frames then cover 0.5 s, which holds two full waits
// of 0.2 s, so three events are logged. The release adds none.
TEST_F(BoutonTest, AnAutoRepeatButtonClicksOnThePressAndEveryFifthOfASecond) {
    AddButton(true);
    m_pRoot->OnMouseMove(20, 20, 0);
    m_pRoot->OnLButtonDown(20, 20, 0);
    for (int frame = 1; frame <= 10; ++frame) {
        m_Clock.m_Now += 0.05;
        m_pRoot->Update();
    }
    m_pRoot->OnLButtonUp(20, 20, 0);
    EXPECT_EQ(m_Listener.m_Events.size(), 3u);
}

// An auto-repeat button sends its click from inside OnLButtonDown, so the listener deletes the
// sender while the sender's own code is still running. The deletion has to wait until the press
// has been handled. Afterwards the button pointer is no longer valid, so the test looks the widget
// up by id.
TEST_F(BoutonTest, AListenerDeletingTheButtonOnItsRepeatClickFreesItAfterThePress) {
    CWidgetBouton* button = AddButton(true);
    struct CDeleter : public CEventHandler {
        bool OnEvent(CWidgetObjet* sender, int type, int, int) override {
            if (type == 1) m_pRoot->DeleteChild(sender);
            return true;
        }
        CWidgetObjet* m_pRoot = nullptr;
    } deleter;
    deleter.m_pRoot = m_pRoot.get();
    m_pRoot->SetParent(&deleter);
    m_pRoot->OnMouseMove(20, 20, 0);
    EXPECT_TRUE(m_pRoot->OnLButtonDown(20, 20, 0));
    EXPECT_EQ(m_pRoot->FindById(3), nullptr);
    EXPECT_EQ(m_pRoot->GetChildren().GetCount(), 0);
    (void)button;
    // The root outlives this local listener, so it must not keep pointing to it.
    m_pRoot->SetParent(&m_Listener);
}

TEST_F(BoutonTest, EscapeAndEnterReachAFocusedButtonOnReleaseAndPassOn) {
    CWidgetBouton* button = AddButton(false);
    std::vector<std::string> log;
    auto* other = new CLogWidget(log, "other", CRect(100, 10, 120, 30));
    m_pRoot->AddChild(other);
    struct Case {
        int key;
        bool up;
        const char* event;
    };
    // Key 1 gives event 2, while 28 and 102 both give event 3. Only the release counts, so 28
    // going down sends nothing, and 57 is a key the button ignores. In no case is the key reported
    // as handled, which lets the other widget see it too.
    const Case cases[] = {{1, true, "2 0 0 b"},
                          {28, true, "3 0 0 b"},
                          {102, true, "3 0 0 b"},
                          {28, false, nullptr},
                          {57, true, nullptr}};
    button->ForceFocus();
    for (const Case& c : cases) {
        m_Listener.m_Events.clear();
        log.clear();
        const bool handled = c.up ? m_pRoot->OnKeyUp(c.key, 0, 0) : m_pRoot->OnKeyDown(c.key, 0, 0);
        EXPECT_FALSE(handled) << c.key;
        if (c.event) {
            EXPECT_EQ(m_Listener.m_Events, (std::vector<std::string>{c.event})) << c.key;
        } else {
            EXPECT_TRUE(m_Listener.m_Events.empty()) << c.key;
        }
        if (c.up) {
            EXPECT_EQ(log, (std::vector<std::string>{"key other"})) << c.key;
        }
    }
    // Without the focus the same key 1 sends no event.
    button->ReleaseFocus();
    m_Listener.m_Events.clear();
    m_pRoot->OnKeyUp(1, 0, 0);
    EXPECT_TRUE(m_Listener.m_Events.empty());
}

// Sprites 0, 1 and 2 are the normal, pressed and disabled pictures. With no disabled picture the
// normal one must stay visible, or the button would vanish when disabled.
TEST_F(BoutonTest, ADisabledButtonShowsItsDisabledPictureOnlyWhenItHasOne) {
    CWidgetBouton* plain = AddButton(false);
    plain->SetEnabled(false);
    EXPECT_TRUE(plain->GetBitmapSprite(0)->IsVisible());
    CWidgetBouton* full = AddButton(false, "inactif");
    full->SetEnabled(false);
    EXPECT_TRUE(full->GetBitmapSprite(2)->IsVisible());
    EXPECT_FALSE(full->GetBitmapSprite(0)->IsVisible());
    full->SetEnabled(true);
    EXPECT_TRUE(full->GetBitmapSprite(0)->IsVisible());
    EXPECT_FALSE(full->GetBitmapSprite(2)->IsVisible());
    // Which 1 names no icon.
    CSprite* icon = full->GetIconSprite(0);
    full->SetIcon(1, "normal");
    EXPECT_EQ(full->GetIconSprite(0), icon);
}

TEST_F(BoutonTest, ThePressedColourShowsWhilePressed) {
    CWidgetBouton* button = AddButton(false);
    button->SetTextParams(0, 10, 20, 30, "", 10, false, false, false, false, false, false, true,
                          false, false, 1, false, 2);
    button->SetText(u"OK");
    button->SetPressedColor(0xFFFF0000);
    button->Press();
    EXPECT_EQ(button->GetTextDraw()->m_TextColor, 0xFFFF0000u);
    button->Release();
    // The release restores the colour given to SetTextParams: 10, 20, 30 is 0A, 14, 1E, with full
    // alpha in front.
    EXPECT_EQ(button->GetTextDraw()->m_TextColor, 0xFF0A141Eu);
}

TEST_F(BoutonTest, AStaticsPictureChangesOnlyForANewName) {
    PutSprite("autre", 10, 10, 0x0105);
    auto* label = new CWidgetStatique(nullptr);
    m_pRoot->AddChild(label);
    label->Place("s", 4, 0, 0, 30, 30);
    label->Setup(false, nullptr, 0, 0, 0, 0, "", 10, false, false, false, false, false, false, true,
                 false, false, 1, "normal", "icone", 7, false, 2);
    CSprite* picture = label->GetPictureSprite();
    // Names are compared without regard to case, so this is the picture already shown and the
    // sprite must not be rebuilt.
    label->SetBitmap("NORMAL");
    EXPECT_EQ(label->GetPictureSprite(), picture);
    label->SetBitmap("autre");
    // The new sprite is checked by its id and not against the old pointer, since a new object may
    // reuse a freed address.
    EXPECT_NE(label->GetPictureSprite(), nullptr);
    EXPECT_EQ(label->GetPictureSprite()->GetId(), 1);
    // The icon keeps an id apart from the picture's.
    label->SetIcon("inactif");
    EXPECT_EQ(label->GetIconSprite()->GetId(), 4);
    // Both the picture and the icon have been replaced once; a count of 2 shows that the old
    // sprites were removed.
    EXPECT_EQ(label->GetSprites().GetSprites().GetCount(), 2);
}

} // namespace
