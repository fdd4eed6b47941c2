// The hero's blob shadow (the options' shadows switch off, the game's default) over a save and a
// return to it. The hero walks from the ford, where he was made, into the hall, where a saved game
// brings him back on the hall's entry box, which faces east; saved there and quit, then Continue
// on the home screen, and after another quit the load screen's slot 1, each bring him back with the
// same round dark patch at his feet, on the software display and on the OpenGL device. The patch
// is seen in the frame: the ground at his feet is darker than in the next frame, drawn without his
// shadow.
#include "chapter_steps.h"
#include "game_player.h"

#include "engine3d/camera.h"
#include "entities/entity.h"
#include "testing/demo_quest.h"
#include "world/tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace shadow_resume_test {

using namespace game_play;

constexpr int kMenuQuit = 100104;
constexpr int kHomeContinue = 100102, kHomeLoad = 100103, kLoadButton = 100102;
// The square around the hero's feet that his patch darkens, by its half side in pixels.
constexpr int kFeet = 12;

int Luminance(uint32_t colour) {
    return int((colour >> 16 & 31) + (colour >> 8 & 31) + (colour & 31));
}

CEntite* Hero() {
    ObjMan* objects = Objects();
    return objects ? objects->FindEntity(CGame::kHero) : nullptr;
}

// The ground at the hero's feet in the frame just shown, row by row; empty when the camera does
// not show it whole.
std::vector<int> FeetPixels(const CHeadlessHost& frames) {
    CGame* game = Game();
    auto* link = game ? dynamic_cast<CGameWorld*>(game->GetWorld()) : nullptr;
    Tracker* tracker = link ? link->GetWorld().GetTracker() : nullptr;
    CEntite* hero = Hero();
    if (!tracker || !tracker->m_pCurrentCamera || !hero) return {};
    CCamera& camera = tracker->m_pCurrentCamera->m_Camera;
    const CVector3 seen = hero->m_pPositionFrame->GetPosition(camera.m_Frame);
    if (seen.z <= camera.m_Near) return {};
    const CScreenPoint point = camera.Project(seen);
    const int width = frames.GetFrameWidth(), height = frames.GetFrameHeight();
    const int cx = int(point.x), cy = int(point.y);
    if (cx - kFeet < 0 || cy - kFeet < 0 || cx + kFeet >= width || cy + kFeet >= height) return {};
    const std::vector<uint16_t>& pixels = frames.GetFrame();
    std::vector<int> feet;
    for (int y = cy - kFeet; y <= cy + kFeet; ++y)
        for (int x = cx - kFeet; x <= cx + kFeet; ++x) {
            const uint16_t pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
            feet.push_back(Luminance(FrameColour(pixel, frames.IsFrameRgb565())));
        }
    return feet;
}

// The hero's patch as one look finds it: its width as the game keeps it, and the pixels at his
// feet at most three quarters as bright with his shadow as in the next frame without it.
struct CPatch {
    bool seen = false;
    float width = 0.0f;
    int darkened = 0;
    std::string state;
};

TEST_P(GamePlayOnDisplayTest, TheHerosBlobShadowComesBackWithContinueAndWithLoad) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
    player.Add(
        "in the hall",
        [&steering] {
            if (Game()->GetEngine()->GetArea() != unsigned(kDemoHall))
                steering.Toward(kDemoFordWayIn.x, kDemoFordWayIn.z, 0.2f, false);
            else
                steering.Release();
            return InTheChapter() && Game()->GetEngine()->GetArea() == unsigned(kDemoHall);
        },
        [] {});

    // The hero standing, looked at two seconds on (his patch at full strength), then once more in
    // the next frame with his shadow off.
    std::vector<int> withShadow;
    const auto look = [&](CPatch& patch, const std::string& name, const std::string& picture) {
        player.Add(
            name, [] { return InTheChapter() && !ModalScreen() && World()->IsStandby(-1); },
            [&, picture] {
                player.Wait(16);
                player.Snapshot(picture);
                player.Later([&] {
                    CEntite* hero = Hero();
                    withShadow = FeetPixels(m_pHost->GetFrames());
                    if (!hero || withShadow.empty()) return;
                    patch.width = hero->m_Footprint[1].x - hero->m_Footprint[0].x;
                    const CVector3 at = Where(*hero);
                    char text[120];
                    std::snprintf(text, sizeof text,
                                  "at (%.2f, %.2f), patch %.3f wide, strength %.2f, shadow %d",
                                  double(at.x), double(at.z), double(patch.width),
                                  double(hero->m_LightFactor), int(hero->m_ProjShadowOn));
                    patch.state = text;
                    hero->m_ProjShadowOn = 0;
                });
                player.Later([&] {
                    CEntite* hero = Hero();
                    const std::vector<int> without = FeetPixels(m_pHost->GetFrames());
                    if (!hero || without.size() != withShadow.size()) return;
                    hero->m_ProjShadowOn = 1;
                    patch.seen = true;
                    for (size_t i = 0; i < without.size(); ++i)
                        patch.darkened += 4 * withShadow[i] < 3 * without[i];
                });
            });
    };
    const auto quit = [&](const std::string& purpose) {
        OpenTheMenu(player, purpose);
        player.Add(
            "the in-game menu for " + purpose, [] { return ScreenIs("MJe26"); },
            [&] { player.ClickWidget(kMenuQuit); });
    };

    CPatch saved, continued, loaded;
    look(saved, "the hero standing before the save", "01-before-the-save");
    const fs::path profile = m_Root / "demo" / "Archive" / "USER01";
    SaveFromTheMenu(player, "the save", profile / "G01C.SAV");
    quit("the quit after the save");
    player.Add(
        "home after the save", [] { return !Game() && ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeContinue); });
    look(continued, "the hero standing in the continued game", "02-continued");
    quit("the quit after Continue");
    player.Add(
        "home after Continue", [] { return !Game() && ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeLoad); });
    player.Add(
        "the load screen", [] { return ScreenIs("Loa28"); },
        [&] { player.ClickWidget(kLoadButton); });
    look(loaded, "the hero standing in the loaded game", "03-loaded");

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    for (const auto& [name, patch] :
         {std::pair{"before the save", &saved}, std::pair{"continued", &continued},
          std::pair{"loaded", &loaded}}) {
        std::printf("%s: %s; %d pixels darkened at his feet\n", name, patch->state.c_str(),
                    patch->darkened);
        ASSERT_TRUE(patch->seen) << name << ": the hero's feet in two frames";
        // The same patch as before the save, as wide and as dark at his feet.
        EXPECT_NEAR(patch->width, saved.width, 0.001f) << name << ": " << patch->state;
        EXPECT_GT(patch->darkened, 25) << name << ": " << patch->state;
    }
}

} // namespace shadow_resume_test
} // namespace
