// The saved games' scroll buttons as a player sees them, on the load screen and on the save screen
// at both sizes: beside the list shown, one Up button at its top and one Down button at its bottom,
// none of another list's; Down shows the later slots and Up the first ones again.
#include "chapter_steps.h"
#include "frame_pictures.h"
#include "game_player.h"

#include "widgets/widget_interface.h"
#include "widgets/widget_list_box.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace load_screen_buttons_test {

using namespace game_play;

constexpr int kLoginFirstPlayer = 100101, kHomeLoad = 100103, kHomeNewGame = 100101;
constexpr int kLoadCancel = 100103;

struct CSide {
    const char* name;
    int button, list;
    const char *up, *down;
};
constexpr CSide kCeltic{"Celtic", 100105, 100116, "IDHAUTCE", "IDBASCE"};
constexpr CSide kChristian{"Christian", 100106, 100112, "IDHAUTCH", "IDBASCH"};

// The demo's boxes (buttons, lists, the scroll bar's track) are framed in gold, (200, 170, 90).
constexpr uint32_t kGold = (200 >> 3) << 16 | (170 >> 3) << 8 | (90 >> 3);

bool IsGold(const CHeadlessHost& frames, int x, int y) {
    if (x < 0 || y < 0 || x >= frames.GetFrameWidth() || y >= frames.GetFrameHeight()) return false;
    const uint16_t pixel = frames.GetFrame()[size_t(y) * size_t(frames.GetFrameWidth()) + x];
    return ColoursNear(FrameColour(pixel, frames.IsFrameRgb565()), kGold, 1);
}

// The tops of the buttons drawn across the column x between the rows top and bottom, from the top
// down: a button is a box 30 pixels high, gold along its top and bottom and nowhere between.
std::vector<int> ButtonsAcross(const CHeadlessHost& frames, int x, int top, int bottom) {
    constexpr int kHeight = 30;
    std::vector<int> tops;
    for (int y = top; y + kHeight - 1 <= bottom; ++y) {
        if (!IsGold(frames, x, y) || !IsGold(frames, x, y + kHeight - 1)) continue;
        bool open = true;
        for (int inside = y + 1; inside < y + kHeight - 1 && open; ++inside)
            open = !IsGold(frames, x, inside);
        if (!open) continue;
        tops.push_back(y);
        y += kHeight - 1;
    }
    return tops;
}

// A list as it shows: the tops of the buttons drawn in a column along its right edge, within its
// height; which of the screen's scroll buttons are visible, and the tops of the list's own Up and
// Down.
struct CListSeen {
    bool seen = false;
    int column = 0;
    std::vector<int> buttons;
    std::vector<std::string> visible;
    int upTop = -1, downTop = -1;
};

CListSeen Look(const CHeadlessHost& frames, const CWidgetInterface& screen, int listId,
               const char* upName, const char* downName, std::vector<const char*> scrollButtons) {
    CListSeen seen;
    seen.seen = true;
    const CWidgetObjet* list = screen.FindWidget(listId);
    if (!list || !list->IsVisible()) return seen;
    const CRect& r = list->GetRect();
    seen.column = r.right + 20;
    seen.buttons = ButtonsAcross(frames, seen.column, r.top, r.bottom);
    for (const char* name : scrollButtons) {
        const CWidgetObjet* button = screen.FindWidgetByName(name);
        if (button && button->IsVisible()) seen.visible.push_back(name);
    }
    if (const CWidgetObjet* up = screen.FindWidgetByName(upName)) seen.upTop = up->GetRect().top;
    if (const CWidgetObjet* down = screen.FindWidgetByName(downName))
        seen.downTop = down->GetRect().top;
    return seen;
}

// The first slot a list shows (0 for slot 1), or -1.
int FirstShown(int listId) {
    const CWidgetInterface* screen = ModalScreen();
    const auto* list =
        screen ? dynamic_cast<const CWidgetListBox*>(screen->FindWidget(listId)) : nullptr;
    return list ? list->GetFirstVisible() : -1;
}

// The first slot shown by a list before its buttons were clicked, after its Down (and another
// list's then, under the same place), and after its Up.
struct CScroll {
    int before = -1, afterDown = -1, otherAfterDown = -1, afterUp = -1;
};

// Clicks the lower and then the upper of the two buttons seen beside the list; `other` is the
// list under the same place, or 0.
void ClickDownThenUp(CPlayer& player, const CListSeen& seen, CScroll& scroll, int list, int other,
                     const std::string& picture) {
    scroll.before = FirstShown(list);
    if (seen.buttons.size() != 2) return;
    player.ClickAt(seen.column, seen.buttons[1] + 15);
    player.Wait(3);
    player.Later([&scroll, list, other] {
        scroll.afterDown = FirstShown(list);
        if (other) scroll.otherAfterDown = FirstShown(other);
    });
    player.Snapshot(picture);
    player.ClickAt(seen.column, seen.buttons[0] + 15);
    player.Wait(3);
    player.Later([&scroll, list] { scroll.afterUp = FirstShown(list); });
}

// What a list shows of its scroll buttons: its own Up and Down and no other, one above the other
// beside it; with ten slots in fewer rows, Down shows the next slot at the top and Up the first
// again.
void ExpectScrollButtons(const CListSeen& seen, const CScroll& scroll, const char* up,
                         const char* down, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(seen.seen) << "never looked at";
    EXPECT_EQ(seen.visible, (std::vector<std::string>{up, down}));
    EXPECT_EQ(seen.buttons, (std::vector<int>{seen.upTop, seen.downTop}))
        << "the buttons beside the list are not its Up above its Down";
    EXPECT_EQ(scroll.before, 0);
    EXPECT_EQ(scroll.afterDown, 1);
    EXPECT_EQ(scroll.afterUp, 0);
}

// A side of the load screen as the play meets it.
struct CSidePlay {
    CSide side, other;
    CListSeen seen;
    CScroll scroll;
};

TEST_F(GamePlayTest, TheLoadScreenShowsOneUpAndOneDownBesideTheListShown) {
    // A saved game, so that home offers the load screen; its header does not read, which the
    // screen shows as an empty slot.
    const fs::path profile = m_Root / "demo" / "Archive" / "USER01";
    fs::create_directories(profile);
    std::ofstream(profile / "G01C.SAV").put('\n');

    CPlayer player(m_Snapshots);
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&] { player.ClickWidget(kLoginFirstPlayer); });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeLoad); });
    // Without a readable save the screen opens on the Celtic side, as it is looked at first; the
    // Christian side's button then shows the other.
    std::array<CSidePlay, 2> sides{{{kCeltic, kChristian, {}, {}}, {kChristian, kCeltic, {}, {}}}};
    for (CSidePlay& play : sides) {
        const bool first = &play == &sides[0];
        const std::string name = play.side.name;
        player.Add(
            "the " + name + " side", [] { return ScreenIs("Loa28"); },
            [&, first, name] {
                if (!first) player.ClickWidget(play.side.button);
                player.Wait(3);
                player.Snapshot((first ? "01-" : "03-") + PictureName("the " + name + " side"));
                player.Later([&] {
                    if (const CWidgetInterface* screen = ModalScreen())
                        play.seen =
                            Look(m_pHost->GetFrames(), *screen, play.side.list, play.side.up,
                                 play.side.down, {"IDHAUTCE", "IDBASCE", "IDHAUTCH", "IDBASCH"});
                });
            });
        player.Add(
            "the " + name + " side seen", [&play] { return play.seen.seen; },
            [&, first, name] {
                ClickDownThenUp(player, play.seen, play.scroll, play.side.list, play.other.list,
                                (first ? "02-" : "04-") +
                                    PictureName("the " + name + " side scrolled"));
            });
    }
    player.Add(
        "both lists scrolled", [] { return ScreenIs("Loa28"); },
        [&] { player.ClickWidget(kLoadCancel); });
    // The play ends in a new game, outside any modal screen, as the front end's plays do.
    player.Add(
        "home again", [] { return ScreenIs("Acc28"); }, [&] { player.ClickWidget(kHomeNewGame); });
    player.Add(
        "a new game", [] { return Game() != nullptr; }, [] {});

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    for (const CSidePlay& play : sides) {
        ExpectScrollButtons(play.seen, play.scroll, play.side.up, play.side.down, play.side.name);
        // The other side's list, hidden under the same place, stays where it was.
        EXPECT_EQ(play.scroll.otherAfterDown, 0) << play.side.name;
    }
}

// The save screen at each size the game plays at, opened from the in-game menu of a new game.
struct CSaveSize {
    const char* name;
    bool large;
    const char *menu, *screen;
};

class SaveScreenButtonsTest : public GamePlayTest,
                              public ::testing::WithParamInterface<CSaveSize> {};

constexpr int kHomeOptions = 100104, kLargeSwitch = 100118, kOptionsClose = 100111;
constexpr int kMenuResume = 100101, kMenuSave = 100103, kSaveCancel = 100103, kSaveList = 100112;

TEST_P(SaveScreenButtonsTest, ShowsOneUpAndOneDownBesideItsListThatScrollIt) {
    const CSaveSize& size = GetParam();
    CPlayer player(m_Snapshots);
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&] { player.ClickWidget(kLoginFirstPlayer); });
    if (size.large) {
        player.Add(
            "the home screen", [] { return ScreenIs("Acc28"); },
            [&] { player.ClickWidget(kHomeOptions); });
        player.Add(
            "the options", [] { return ScreenIs("Opt28"); },
            [&] {
                player.ClickWidget(kLargeSwitch);
                player.Wait(2);
                player.ClickWidget(kOptionsClose);
            });
    }
    player.Add(
        "home for a new game", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeNewGame); });
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
    OpenTheMenu(player, "the save screen");
    player.Add(
        "the in-game menu", [&] { return ScreenIs(size.menu); },
        [&] { player.ClickWidget(kMenuSave); });
    CListSeen seen;
    CScroll scroll;
    player.Add(
        "the save screen", [&] { return ScreenIs(size.screen); },
        [&] {
            player.Wait(3);
            player.Snapshot("01-" + PictureName("the save screen"));
            player.Later([&] {
                if (const CWidgetInterface* screen = ModalScreen())
                    seen = Look(m_pHost->GetFrames(), *screen, kSaveList, "IDHAUT", "IDBAS",
                                {"IDHAUT", "IDBAS"});
            });
        });
    player.Add(
        "the save screen seen", [&] { return seen.seen; },
        [&] {
            ClickDownThenUp(player, seen, scroll, kSaveList, 0,
                            "02-" + PictureName("the save screen scrolled"));
        });
    player.Add(
        "the list scrolled", [&] { return ScreenIs(size.screen); },
        [&] { player.ClickWidget(kSaveCancel); });
    player.Add(
        "the in-game menu again", [&] { return ScreenIs(size.menu); },
        [&] { player.ClickWidget(kMenuResume); });
    player.Add(
        "the game resumed", [] { return !ModalScreen() && InTheChapter(); }, [] {});

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    ExpectScrollButtons(seen, scroll, "IDHAUT", "IDBAS", size.name);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaveScreenButtonsTest,
                         ::testing::Values(CSaveSize{"Small", false, "MJe26", "Sav26"},
                                           CSaveSize{"Large", true, "MJe28", "Sav28"}),
                         [](const ::testing::TestParamInfo<CSaveSize>& info) {
                             return std::string(info.param.name);
                         });

} // namespace load_screen_buttons_test
} // namespace
