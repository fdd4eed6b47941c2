// The game's pointer as a player meets it, played in this process by queued input: where it is
// drawn and what lies under it after the display re-opens between the home screen's 800 x 600 and
// the game's 640 x 480, and its tint once the head-up display has gone down under it.
#include "chapter_steps.h"
#include "frame_pictures.h"
#include "game_player.h"

#include "adventure/dial_event.h"
#include "frontend/hud.h"
#include "frontend/info_panel.h"
#include "platform/input.h"
#include "shell/mouse.h"
#include "testing/demo_quest.h"
#include "widgets/widget_bouton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

namespace pointer_play_test {

using namespace game_play;

constexpr int kHomeContinue = 100102, kHomeOptions = 100104;
constexpr int kMenuQuit = 100104;
constexpr int kOptionsClose = 100111;
// The guard's word at the ford: his greeting, then the answer that offers the fight.
constexpr unsigned kGuardParley = 105;
constexpr unsigned kGuardGreeting = 51;
// The demo's arrows, 5 bits a channel: white at rest ("pointoff"), green over a widget that takes
// a click ("pointon"), blue over the display's button in a conversation ("dialogue").
constexpr uint32_t kWhite = 0x1F1F1F, kGreen = 0x081F08, kBlue = 0x0B0B1F;
constexpr int kPlainShape = 103, kActiveShape = 104;
// A step that waits on a click without a move: the answer comes within frames, or never.
constexpr CStepLimits kAnswerLimits{10.0, 120.0};

// The colour inside the arrow drawn with its tip at (x, y) in the frame shown (its outline's left
// column black, its inside of one colour), or 1 when no arrow is drawn there.
uint32_t ArrowColour(const CHeadlessHost& frames, int x, int y) {
    const int width = frames.GetFrameWidth();
    if (x < 0 || y < 0 || x + 3 >= width || y + 13 >= frames.GetFrameHeight()) return 1;
    const auto at = [&](int dx, int dy) {
        return FrameColour(frames.GetFrame()[size_t(y + dy) * size_t(width) + size_t(x + dx)],
                           frames.IsFrameRgb565());
    };
    for (int row = 0; row <= 13; ++row)
        if (at(0, row) != 0) return 1;
    const uint32_t inside = at(1, 3);
    return inside != 0 && at(1, 2) == inside && at(2, 4) == inside && at(3, 4) == inside ? inside
                                                                                         : 1;
}

// What a frame shows of the pointer: where the input has it, where the pointer process draws it,
// with which shape, and the colour of the arrow drawn there.
struct CPointerSeen {
    int inputX = -1, inputY = -1, drawnX = -1, drawnY = -1, shape = 0;
    bool visible = false;
    uint32_t colour = 1;

    static CPointerSeen Read(const CHeadlessHost& frames) {
        CPointerSeen seen;
        seen.inputX = MouseState.x;
        seen.inputY = MouseState.y;
        if (const auto* mouse = dynamic_cast<const CMouse*>(FindProcess("Mouse"))) {
            seen.drawnX = mouse->m_X;
            seen.drawnY = mouse->m_Y;
            seen.shape = mouse->m_Shape;
            seen.visible = mouse->m_bVisible;
        }
        seen.colour = ArrowColour(frames, seen.drawnX, seen.drawnY);
        return seen;
    }
};

CIntJeu* Hud() {
    return Game() ? dynamic_cast<CIntJeu*>(Game()->GetHud()) : nullptr;
}

// A press and a release of a mouse button (0 left, 1 right) where the pointer is, in frames of
// their own, with no move.
void ClickWithoutAMove(CPlayer& player, CPlayHost*& host, int button) {
    for (const bool down : {true, false})
        player.Later([&host, button, down] {
            CHostEvent press = CPlayHost::Event(CHostEventKind::MouseButton);
            press.button = button;
            press.down = down;
            host->Push(press);
        });
}

// The display re-opens on the way into the game (800 x 600 to 640 x 480) and back to the home
// screen: with no move of the mouse since the last click, the first frames of the new screen draw
// the pointer where the input has it, a button there is lit under it and takes the next click, and
// the panel called up by a right click takes its hover from there too.
TEST_F(GamePlayTest, AfterTheDisplayReopensThePointerAndTheHoverAreWhereTheInputIs) {
    CPlayer player(m_Snapshots);
    // Home's "new game" clicked: the display re-opens at 640 x 480.
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
    OpenTheMenu(player, "the quit");
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe26"); },
        [&] { player.ClickWidget(kMenuQuit); });
    // Home again at 800 x 600: where the menu's "quit" was, home has its "options".
    CPointerSeen home;
    bool optionsHovered = false;
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&] {
            player.Wait(3);
            player.Later([&] {
                home = CPointerSeen::Read(m_pHost->GetFrames());
                const CWidgetObjet* options = ModalScreen()->FindWidget(kHomeOptions);
                optionsHovered = options && options->IsHovered();
            });
            player.Snapshot("01-home-after-the-quit");
            ClickWithoutAMove(player, m_pHost, 0);
        });
    player.Add(
        "the options, clicked where the pointer stayed", [] { return ScreenIs("Opt28"); },
        [&] { player.ClickWidget(kOptionsClose); }, kAnswerLimits);
    player.Add(
        "home after the options", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeContinue); });
    // The game continued at 640 x 480: the panel called up where the pointer stayed.
    player.Add(
        "the continued game",
        [] { return InTheChapter() && World()->IsStandby(-1) && ItemBarRows().empty(); },
        [&] { ClickWithoutAMove(player, m_pHost, 1); });
    CPointerSeen game;
    CPoint hudPointer{-1, -1}, panelPointer{-1, -1};
    player.Add("the panel up", PanelUp, [&] {
        player.Wait(2);
        player.Later([&] {
            game = CPointerSeen::Read(m_pHost->GetFrames());
            hudPointer = Hud()->GetRoot()->GetMousePos();
            panelPointer = Hud()->GetInfoPanel()->GetRoot()->GetMousePos();
        });
        player.Snapshot("02-the-panel-in-the-continued-game");
    });

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());

    // The menu's "quit" at 640 x 480 lies inside home's "options" at 800 x 600 (the click aims
    // at the middle within a pixel).
    EXPECT_NEAR(home.inputX, 319, 1);
    EXPECT_NEAR(home.inputY, 294, 1);
    EXPECT_EQ(home.drawnX, home.inputX);
    EXPECT_EQ(home.drawnY, home.inputY);
    EXPECT_TRUE(home.visible);
    EXPECT_TRUE(optionsHovered);
    EXPECT_EQ(home.shape, kActiveShape);
    EXPECT_EQ(home.colour, kGreen) << "no green arrow drawn where the input is";

    // Home's "continue" at 800 x 600 lies inside the 640 x 480 screen.
    EXPECT_NEAR(game.inputX, 399, 1);
    EXPECT_NEAR(game.inputY, 184, 1);
    EXPECT_EQ(game.drawnX, game.inputX);
    EXPECT_EQ(game.drawnY, game.inputY);
    EXPECT_TRUE(game.visible);
    EXPECT_EQ(game.shape, kPlainShape);
    EXPECT_EQ(game.colour, kWhite) << "no white arrow drawn where the input is";
    EXPECT_EQ(hudPointer.x, game.inputX);
    EXPECT_EQ(hudPointer.y, game.inputY);
    EXPECT_EQ(panelPointer.x, game.inputX);
    EXPECT_EQ(panelPointer.y, game.inputY);
}

// At the guard, his offer of the fight refused with Enter while the pointer rests where the
// display's main button lies (hidden beside the display's two choices): the display goes down,
// and the pointer left there is the arrow at rest, not the button's conversation tint.
TEST_F(GamePlayTest, ThePointerOverTheGoneDisplaysButtonIsTheArrowAtRest) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
    // The cross picked up opens the guard's word, whose answer offers the fight for it.
    player.Add(
        "at the cross", [&] { return steering.TowardEntity(kCrossInTheGrass, 1.0f); },
        [&] { player.Key(kSpaceKey); });
    player.Add(
        "the cross picked",
        [] { return Inventory(kObjects).size() == 2 && World()->IsStandby(-1); },
        [&] { player.Wait(3); });
    player.Add(
        "before the guard", [&] { return steering.TowardEntity(kDemoGuard, 1.6f); }, [] {});
    player.Add(
        "the guard's word open",
        [] {
            const auto* parley = dynamic_cast<const EvtDial*>(FindGameEvent(kGuardParley));
            return parley && parley->m_Status == kDialogOpen && Game()->m_bDialogueMode;
        },
        [&] { player.Key(kSpaceKey); });
    player.Add(
        "the greeting said", [] { return Game()->GetEngine()->GetCurrentLine() == kGuardGreeting; },
        [&] {
            player.Wait(3);
            player.Key(kEnterKey);
        });
    CPointerSeen offer;
    player.Add(
        "the choices up",
        [] {
            return Hud()->GetSlideState() == CHeadUpDisplayLink::kShown &&
                   Hud()->GetLayout() == CHeadUpDisplayLink::kTargetLayout;
        },
        [&] {
            const CRect button = Hud()->GetMainButton()->GetRect();
            player.PointAt((button.left + button.right) / 2, (button.top + button.bottom) / 2);
            player.Wait(2);
            player.Later([&] { offer = CPointerSeen::Read(m_pHost->GetFrames()); });
            player.Key(kEnterKey);
        });
    CPointerSeen gone;
    bool buttonHovered = false;
    player.Add(
        "the display gone down",
        [] {
            return !Hud()->IsTargetPresent() &&
                   Hud()->GetSlideState() == CHeadUpDisplayLink::kHidden;
        },
        [&] {
            player.Wait(5);
            player.Later([&] {
                gone = CPointerSeen::Read(m_pHost->GetFrames());
                buttonHovered = Hud()->GetMainButton()->IsHovered();
            });
            player.Snapshot("03-the-display-gone-down");
        });

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());

    // With the choices up the main button is hidden: the pointer over its place is at rest.
    EXPECT_TRUE(offer.visible);
    EXPECT_EQ(offer.shape, kPlainShape);
    EXPECT_EQ(offer.colour, kWhite);
    // The conversation goes on with the pointer shown where it was, over nothing (drawn where
    // the last move told, before its motion of two pixels).
    EXPECT_EQ(gone.inputX, offer.inputX);
    EXPECT_EQ(gone.inputY, offer.inputY);
    EXPECT_NEAR(gone.drawnX, gone.inputX, 2);
    EXPECT_NEAR(gone.drawnY, gone.inputY, 2);
    EXPECT_TRUE(gone.visible);
    EXPECT_FALSE(buttonHovered);
    EXPECT_EQ(gone.shape, kPlainShape);
    EXPECT_EQ(gone.colour, kWhite) << "the arrow drawn is " << std::hex << gone.colour
                                   << (gone.colour == kBlue ? " (the conversation's blue)" : "");
}

} // namespace pointer_play_test
} // namespace
