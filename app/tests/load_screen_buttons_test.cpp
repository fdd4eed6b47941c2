// The load screen's scroll buttons as a player sees them: beside the list shown, one Up button at
// its top and one Down button at its bottom, none of the other side's; Down shows the later slots
// and Up the first ones again.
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

// One side of the load screen as it shows: the tops of the buttons drawn in a column along the
// right edge of its list, within the list's height; which of the four scroll buttons are
// visible, and the tops of the side's own Up and Down.
struct CSideSeen {
    bool seen = false;
    int column = 0;
    std::vector<int> buttons;
    std::vector<std::string> visible;
    int upTop = -1, downTop = -1;
};

CSideSeen Look(const CHeadlessHost& frames, const CWidgetInterface& screen, const CSide& side) {
    CSideSeen seen;
    seen.seen = true;
    const CWidgetObjet* list = screen.FindWidget(side.list);
    if (!list || !list->IsVisible()) return seen;
    const CRect& r = list->GetRect();
    seen.column = r.right + 20;
    seen.buttons = ButtonsAcross(frames, seen.column, r.top, r.bottom);
    for (const char* name : {"IDHAUTCE", "IDBASCE", "IDHAUTCH", "IDBASCH"}) {
        const CWidgetObjet* button = screen.FindWidgetByName(name);
        if (button && button->IsVisible()) seen.visible.push_back(name);
    }
    if (const CWidgetObjet* up = screen.FindWidgetByName(side.up)) seen.upTop = up->GetRect().top;
    if (const CWidgetObjet* down = screen.FindWidgetByName(side.down))
        seen.downTop = down->GetRect().top;
    return seen;
}

// The first slot a side's list shows (0 for slot 1), or -1.
int FirstShown(const CSide& side) {
    const CWidgetInterface* screen = ModalScreen();
    const auto* list =
        screen ? dynamic_cast<const CWidgetListBox*>(screen->FindWidget(side.list)) : nullptr;
    return list ? list->GetFirstVisible() : -1;
}

// The first slot shown by a side's list before its buttons were clicked, after its Down (and the
// other side's list then, under the same place), and after its Up.
struct CScroll {
    int before = -1, afterDown = -1, otherAfterDown = -1, afterUp = -1;
};

// A side as the play meets it.
struct CSidePlay {
    CSide side, other;
    CSideSeen seen;
    CScroll scroll;
};

// Clicks the lower and then the upper of the two buttons seen beside the side's list.
void ClickDownThenUp(CPlayer& player, CSidePlay& play, const std::string& picture) {
    play.scroll.before = FirstShown(play.side);
    if (play.seen.buttons.size() != 2) return;
    player.ClickAt(play.seen.column, play.seen.buttons[1] + 15);
    player.Wait(3);
    player.Later([&play] {
        play.scroll.afterDown = FirstShown(play.side);
        play.scroll.otherAfterDown = FirstShown(play.other);
    });
    player.Snapshot(picture);
    player.ClickAt(play.seen.column, play.seen.buttons[0] + 15);
    player.Wait(3);
    player.Later([&play] { play.scroll.afterUp = FirstShown(play.side); });
}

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
                        play.seen = Look(m_pHost->GetFrames(), *screen, play.side);
                });
            });
        player.Add(
            "the " + name + " side seen", [&play] { return play.seen.seen; },
            [&, first, name] {
                ClickDownThenUp(player, play,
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
        const CSide& side = play.side;
        const CSideSeen& seen = play.seen;
        ASSERT_TRUE(seen.seen) << "the " << side.name << " side was never looked at";
        EXPECT_EQ(seen.visible, (std::vector<std::string>{side.up, side.down})) << side.name;
        EXPECT_EQ(seen.buttons, (std::vector<int>{seen.upTop, seen.downTop}))
            << side.name << ": the buttons beside the list are not its Up above its Down";
        // Ten slots and fewer rows: Down shows the next slot at the top, Up the first again; the
        // other side's list, hidden under the same place, stays where it was.
        EXPECT_EQ(play.scroll.before, 0) << side.name;
        EXPECT_EQ(play.scroll.afterDown, 1) << side.name;
        EXPECT_EQ(play.scroll.otherAfterDown, 0) << side.name;
        EXPECT_EQ(play.scroll.afterUp, 0) << side.name;
    }
}

} // namespace load_screen_buttons_test
} // namespace
