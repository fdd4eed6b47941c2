// The front end's screens as a player meets them, played in this process by queued input: each
// screen and dialog is kept as a picture, which shows the game's own pointer where the pointer is.
#include "frame_pictures.h"
#include "game_player.h"

#include "platform/input.h"
#include "shell/mouse.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "widgets/widget_interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace front_screens_test {

using namespace game_play;

// The demo's pointer, its top-left pixel at the pointer: an arrow whose black outline holds white
// at rest ("pointoff") and green over a widget that takes a click ("pointon"), or, off a modal
// box, the hourglass, whose top is a black bar over gold.
bool ShowsPointer(const CHeadlessHost& frames, int x, int y) {
    const std::vector<uint16_t>& frame = frames.GetFrame();
    const int width = frames.GetFrameWidth();
    if (x < 0 || y < 0 || x + 9 >= width || y + 5 >= frames.GetFrameHeight()) return false;
    const auto at = [&](int dx, int dy) { return frame[size_t(y + dy) * size_t(width) + x + dx]; };
    const auto green = [&](uint16_t pixel) {
        return frames.IsFrameRgb565() ? pixel >> 5 & 0x3F : (pixel >> 5 & 0x1F) << 1;
    };
    const bool arrow = at(0, 0) == 0 && at(0, 4) == 0 && green(at(1, 3)) >= 56;
    const bool hourglass = at(0, 0) == 0 && at(8, 0) == 0 && at(4, 0) == 0 && green(at(4, 1)) >= 40;
    return arrow || hourglass;
}

// Whether the pointer drawn there is the arrow at rest, white inside its black outline.
bool ShowsArrowAtRest(const CHeadlessHost& frames, int x, int y) {
    if (!ShowsPointer(frames, x, y)) return false;
    const uint16_t pixel =
        frames.GetFrame()[size_t(y + 3) * size_t(frames.GetFrameWidth()) + x + 1];
    const bool rgb565 = frames.IsFrameRgb565();
    return (pixel >> (rgb565 ? 11 : 10) & 31) == 31 && (pixel & 31) == 31;
}

// Whether the pointer drawn there is the hourglass with both its bulbs showing, sand or glass,
// whichever of its pictures is up: on a dark screen its black outline does not show.
bool ShowsWholeHourglass(const CHeadlessHost& frames, int x, int y) {
    if (!ShowsPointer(frames, x, y)) return false;
    const auto at = [&](int dx, int dy) {
        return frames.GetFrame()[size_t(y + dy) * size_t(frames.GetFrameWidth()) + x + dx];
    };
    const bool rgb565 = frames.IsFrameRgb565();
    const auto bright = [&](uint16_t pixel) {
        return (pixel >> (rgb565 ? 11 : 10) & 31) >= 16 && (pixel >> 5 & 31) >= 8;
    };
    return at(0, 0) == 0 && at(8, 9) == 0 && bright(at(4, 2)) && bright(at(4, 7));
}

// The frame shown as the golden pictures keep it: 5 bits a channel.
std::vector<uint32_t> FrameColours(const CHeadlessHost& frames) {
    std::vector<uint32_t> colours;
    const bool rgb565 = frames.IsFrameRgb565();
    for (const uint16_t pixel : frames.GetFrame()) colours.push_back(FrameColour(pixel, rgb565));
    return colours;
}

// The options' switches that do not show their setting as the registry holds it (the settings
// the home screen reads and stores): a switch on is lit, its fill left of its caption bright.
std::vector<std::string> SwitchesOtherThanTheRegistry(const CHeadlessHost& frames) {
    const bool large = GetSettingInt("Options", "display size", 0, true) == 1;
    const struct {
        int id;
        const char* setting;
        bool on;
    } switches[] = {
        {100106, "display accel", GetSettingInt("Options", "display accel", 1, true) == 1},
        {100108, "sound invert", GetSettingInt("Options", "sound invert", 0, true) == 1},
        {100110, "display shadow", GetSettingInt("Options", "display shadow", 0, true) == 1},
        {100113, "warp cache", GetSettingInt("Options", "warp cache", 1, true) == 1},
        {100116, "display size 0", !large},
        {100118, "display size 1", large},
    };
    const std::vector<uint32_t> colours = FrameColours(frames);
    const CWidgetInterface* screen = ModalScreen();
    std::vector<std::string> wrong;
    for (const auto& option : switches) {
        const CWidgetObjet* widget = screen ? screen->FindWidget(option.id) : nullptr;
        if (!widget) {
            wrong.push_back(std::string(option.setting) + ": no switch");
            continue;
        }
        const CRect& r = widget->GetRect();
        const uint32_t fill =
            colours[size_t((r.top + r.bottom) / 2) * size_t(frames.GetFrameWidth()) + r.left + 4];
        const bool lit = (fill >> 16 & 31) >= 12;
        if (lit != option.on)
            wrong.push_back(std::string(option.setting) + (option.on ? " on, dark" : " off, lit"));
    }
    return wrong;
}

TEST_F(GamePlayTest, EveryFrontEndScreenShowsItsWordsAndThePointer) {
    CPlayer player(m_Snapshots);
    std::vector<std::string> withoutPointer;
    // Keeps the frame now shown, and notes when the game's pointer is not drawn at the pointer.
    // Each screen as its golden picture shows it: a label lost, a smear or a pointer missing
    // differs in more pixels than the few a font's rendering may move.
    const auto keep = [&](const std::string& name) {
        player.Wait(3);
        player.Snapshot(name);
        player.Later([&, name] {
            const CHeadlessHost& frames = m_pHost->GetFrames();
            ExpectGolden(FrameColours(frames), frames.GetFrameWidth(), frames.GetFrameHeight(),
                         "front-" + name, {1, 40});
        });
        // The pointer process draws at the position the last move told it, the one before
        // that move's motion: the sprite may trail the pointer by the last step.
        player.Later([&, name] {
            const auto* mouse = dynamic_cast<const CMouse*>(FindProcess("Mouse"));
            if (!mouse || std::abs(mouse->m_X - MouseState.x) > 2 ||
                std::abs(mouse->m_Y - MouseState.y) > 2 ||
                !ShowsPointer(m_pHost->GetFrames(), mouse->m_X, mouse->m_Y))
                withoutPointer.push_back(name);
        });
    };
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&] {
            player.ClickAt(40, 40);
            keep("01-login");
            player.ClickWidget(100101);
        });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&] {
            keep("02-home");
            player.ClickWidget(100105);
        });
    player.Add(
        "the quit question", [] { return ScreenIs("c8msb"); },
        [&] {
            keep("03-quit-question");
            // Off the box, the pointer is the hourglass, which shows whole on the dark screen.
            const auto pointer = [&](bool (*shows)(const CHeadlessHost&, int, int), bool busy) {
                player.Later([&, shows, busy] {
                    const auto* mouse = dynamic_cast<const CMouse*>(FindProcess("Mouse"));
                    ASSERT_NE(mouse, nullptr);
                    EXPECT_EQ(mouse->m_bBusy, busy);
                    EXPECT_EQ(mouse->m_Shape, busy ? 100 : 103);
                    EXPECT_TRUE(shows(m_pHost->GetFrames(), mouse->m_X, mouse->m_Y));
                });
            };
            pointer(ShowsWholeHourglass, true);
            // Inside the box, off its buttons, it is the arrow at rest, also where it leaves a
            // button.
            const CRect box = ModalScreen()->GetRect();
            int x = 0, y = 0;
            ASSERT_TRUE(WidgetCentre(*ModalScreen(), 4, x, y));
            player.PointAt(x, y);
            player.Wait(2);
            player.PointAt(box.right - 30, box.top + 30);
            keep("03-quit-question-pointer");
            pointer(ShowsArrowAtRest, false);
            player.ClickWidget(4);
        });
    player.Add(
        "the home screen again", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(100104); });
    player.Add(
        "the options", [] { return ScreenIs("Opt28"); },
        [&] {
            keep("04-options");
            player.Later([&] {
                EXPECT_EQ(SwitchesOtherThanTheRegistry(m_pHost->GetFrames()),
                          std::vector<std::string>());
            });
            player.ClickWidget(100102);
        });
    player.Add(
        "the graphics card", [] { return ScreenIs("GCr28"); },
        [&] {
            keep("05-graphics-card");
            player.ClickWidget(100106);
        });
    player.Add(
        "the options after the graphics card", [] { return ScreenIs("Opt28"); },
        [&] { player.ClickWidget(100104); });
    player.Add(
        "the sound card", [] { return ScreenIs("SCr28"); },
        [&] {
            keep("06-sound-card");
            player.ClickWidget(100106);
        });
    player.Add(
        "the options after the sound card", [] { return ScreenIs("Opt28"); },
        [&] { player.ClickWidget(100127); });
    player.Add(
        "the voices volume", [] { return ScreenIs("SndV8"); },
        [&] {
            keep("07-voices-volume");
            player.ClickWidget(100123);
            player.Wait(2);
            keep("08-voices-volume-lowered");
            player.ClickWidget(100106);
        });
    player.Add(
        "the options after the volume", [] { return ScreenIs("Opt28"); },
        [&] {
            keep("09-options-after-the-volume");
            player.ClickWidget(100111);
        });
    player.Add(
        "the home screen before the credits", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(100108); });
    player.Add(
        "the credits", [] { return ScreenIs("Cred2"); },
        [&] {
            // Thirty empty lines lead the text in from below, a pixel a frame.
            player.Wait(380);
            keep("10-credits");
            player.Wait(60);
            keep("11-credits-later");
            player.ClickWidget(100102);
        });
    player.Add(
        "the home screen after the credits", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(100105); });
    player.Add(
        "the quit question again", [] { return ScreenIs("c8msb"); },
        [&] { player.ClickWidget(4); });
    // The play ends in a new game, outside any modal screen.
    player.Add(
        "the home screen at last", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(100101); });
    // The options are written when the home screen hands over to the game.
    int savedLevel = -1;
    player.Add(
        "a new game", [] { return Game() != nullptr; },
        [&] { savedLevel = GetSettingInt("Options", "voices level", -1, true); });
    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    EXPECT_EQ(withoutPointer, std::vector<std::string>());
    // The voices volume's step button lowered the level by its step, and the level was saved.
    EXPECT_EQ(savedLevel, 90);
}

} // namespace front_screens_test
} // namespace
