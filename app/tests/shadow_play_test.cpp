// The two states of the options' shadows switch seen in play: the ford with three people standing
// in the camera's sight (the hero whom it follows on his box, the sage on the cross's box and the
// guard on his own), drawn without shadows, with the blobs the game draws while the switch is off
// and with the silhouettes it projects from the module's shadow light while it is on, on the
// software display and through the OpenGL device. Each frame is kept as a golden picture; the
// ground at the figures' feet is darker with either kind of shadow than without, and the three
// frames are laid side by side in the snapshot folder for a look. The hall, with the hero at its
// entry and the sage by its west wall, shows both kinds of shadow likewise.
#include "demo_display_fixture.h"

#include "engine3d/camera.h"
#include "entities/entity.h"
#include "platform/window.h"
#include "renderer/scene_renderer.h"
#include "world/tracker.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CShadowMode {
    int mode;
    const char* name;
};
// Without shadows first: the frame the others are measured against.
constexpr CShadowMode kModes[] = {
    {kShadowNone, "none"}, {kShadowBlob, "blob"}, {kShadowProjected, "projected"}};

// The people and their boxes. A blob is as wide as its figure, whichever way the figure's box
// turned it: the guard, who stands turned east, has one as wide as the others'.
struct CFigure {
    int id, box;
};
// A place of the demo quest (its area entered when it is not the landscape the quest opens on)
// and its people; a place kept as golden pictures names them.
struct CShadowPlace {
    const char* golden;
    int area;
    std::vector<CFigure> figures;
};
const CShadowPlace kFord{
    "ford_shadows_",
    10,
    {{kDemoHero, kDemoHeroBox}, {kDemoSage, kDemoCrossBox}, {kDemoGuard, kDemoFordGuardSpot.box}}};
// The hero enters the hall facing east, into it.
const CShadowPlace kHall{nullptr, kDemoHall, {{kDemoHero, 1}, {kDemoSage, kDemoHallMarkBox}}};

int Luminance(uint32_t colour) {
    return int((colour >> 16 & 31) + (colour >> 8 & 31) + (colour & 31));
}

struct CDrawn {
    std::vector<uint32_t> frame;
    // Where each figure's feet fall on the screen.
    std::vector<std::pair<int, int>> feet;
};

class ShadowPlayTest : public CDemoDisplayTest {
protected:
    // The place in a world of that shadow mode, its people brought in, the world stepped once
    // and drawn twice (the first draw shows the new panorama).
    CDrawn Draw(uint32_t kind, const CShadowPlace& place, int mode) {
        CDrawn drawn;
        bool device = false;
        std::unique_ptr<CGameWorldLink> link =
            OpenDemoWorld(kind, kWidth, kHeight, 5, device, mode);
        if (!link) return drawn;
        EXPECT_EQ(device, kind != kDisplay2D);
        CWorld& world = static_cast<CGameWorld&>(*link).GetWorld();
        if (place.area != 10) {
            EXPECT_TRUE(world.EnterArea(place.area, false, false));
        }
        ObjMan& objects = world.GetObjectManager();
        for (const CFigure& figure : place.figures)
            EXPECT_TRUE(objects.LoadPerso(figure.id, figure.box, place.area, -1)) << figure.id;
        EXPECT_TRUE(world.TrackEntity(kDemoHero));
        world.Step();
        const CWorldViewport screen{0, 0, kWidth, kHeight};
        link->SetViewport(screen);
        link->SetViewRect(screen);
        for (int draw = 0; draw < 2; ++draw) link->Draw(ScreenSurface);
        drawn.frame = FiveBitColours(ScreenSurface, kWidth, kHeight);
        Tracker* tracker = world.GetTracker();
        if (tracker == nullptr || tracker->m_pCurrentCamera == nullptr) {
            ADD_FAILURE() << "no camera";
            return drawn;
        }
        CCamera& camera = tracker->m_pCurrentCamera->m_Camera;
        for (const CFigure& one : place.figures) {
            CEntite* figure = objects.FindEntity(one.id);
            if (figure == nullptr) {
                ADD_FAILURE() << "no figure " << one.id;
                return drawn;
            }
            EXPECT_TRUE(figure->m_ProjShadowOn) << one.id;
            const auto [x, y] =
                ScreenPoint(camera, figure->m_pPositionFrame->GetPosition(RootFrame()));
            drawn.feet.push_back({int(x), int(y)});
        }
        return drawn;
    }

    // The pixels of a square of half side `r` around (x, y) that a shadow darkens: at most three
    // quarters as bright as without shadows.
    static int Darkened(const CDrawn& with, const CDrawn& without, std::pair<int, int> at, int r) {
        int count = 0;
        for (int y = std::max(0, at.second - r); y <= std::min(kHeight - 1, at.second + r); ++y)
            for (int x = std::max(0, at.first - r); x <= std::min(kWidth - 1, at.first + r); ++x) {
                const size_t i = size_t(y) * kWidth + size_t(x);
                count += 4 * Luminance(with.frame[i]) < 3 * Luminance(without.frame[i]);
            }
        return count;
    }

    void DrawTheModes(uint32_t kind, const CShadowPlace& place, const std::string& display,
                      CGoldenTolerance tolerance) {
        std::vector<CDrawn> drawn;
        for (const CShadowMode& mode : kModes) {
            drawn.push_back(Draw(kind, place, mode.mode));
            ASSERT_EQ(drawn.back().frame.size(), size_t(kWidth) * kHeight) << mode.name;
            ASSERT_EQ(drawn.back().feet.size(), place.figures.size()) << mode.name;
            if (place.golden)
                ExpectGolden(drawn.back().frame, kWidth, kHeight,
                             place.golden + std::string(mode.name) + "_" + display, tolerance);
        }
        // Side by side, for a look.
        std::vector<uint32_t> row;
        for (int y = 0; y < kHeight; ++y)
            for (const CDrawn& frame : drawn)
                row.insert(row.end(), frame.frame.begin() + ptrdiff_t(y) * kWidth,
                           frame.frame.begin() + ptrdiff_t(y + 1) * kWidth);
        const std::string name = std::to_string(place.area) + "-shadows-" + display + ".tga";
        EXPECT_TRUE(
            WritePicture(m_Snapshots / name, row, kWidth * int(std::size(kModes)), kHeight));
        for (size_t m = 1; m < drawn.size(); ++m)
            for (size_t f = 0; f < place.figures.size(); ++f) {
                const CFigure& figure = place.figures[f];
                const int darkened = Darkened(drawn[m], drawn[0], drawn[0].feet[f], 12);
                std::printf("area %d, %s %s: %d pixels darkened at the feet of %d\n", place.area,
                            display.c_str(), kModes[m].name, darkened, figure.id);
                EXPECT_GT(darkened, 25) << kModes[m].name << " " << figure.id;
            }
        EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    }

    std::filesystem::path m_Snapshots = NewSnapshotFolder();
};

TEST_F(ShadowPlayTest, EachShadowModeDarkensTheGroundUnderThePeopleOnTheSoftwareDisplay) {
    auto host = std::make_unique<CHeadlessHost>();
    host->SetFrameLimit(0);
    SetHost(std::move(host));
    for (const CShadowPlace* place : {&kFord, &kHall})
        DrawTheModes(kDisplay2D, *place, "software", {1, 4});
}

TEST_F(ShadowPlayTest, EachShadowModeDarkensTheGroundUnderThePeopleThroughTheOpenGLDevice) {
    std::string why;
    if (!UseHeadlessHost(why)) GTEST_SKIP() << why;
    for (const CShadowPlace* place : {&kFord, &kHall})
        DrawTheModes(kDisplayDirect3D, *place, "device", {2, 4});
}

} // namespace
