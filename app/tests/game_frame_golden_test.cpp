// Fixed frames of the demo's game kept as golden pictures: the intro's village and the chapter's
// ford with their people, seen by the camera the tracker gives the hero standing on his box, drawn
// by the game's own draw call on the software display and through the OpenGL device, at 640 x 480
// and 800 x 600. A torn mesh, a smear or a missing object changes more pixels than the tolerance
// lets through; each scene's frame with one of its objects hidden is shown to fail it.
#include "demo_display_fixture.h"

#include "platform/window.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The software display draws the same pixels in every build (the checking build, the
// sanitizers', the optimised one): a channel may be a step off, and no more than 4 pixels beyond
// that. The smallest thing in sight, a marker far off in the village, covers 6 pixels at
// 640 x 480, the ford's cross some 80, the hero over 2000.
constexpr CGoldenTolerance kSoftware{1, 4};
// The device (Mesa's llvmpipe where there is no card) draws the same every run, checked below;
// it is given a step more for another build of the rasteriser.
constexpr CGoldenTolerance kDevice{2, 4};

struct CSize {
    int width, height;
};
constexpr CSize kSizes[] = {{640, 480}, {800, 600}};

class GameFrameGoldenTest : public CDemoDisplayTest {
protected:
    // The scene on a display of that kind and size: its decor in a new world, its people brought
    // in (the one of id `hidden` hidden), the world stepped once and drawn twice (the first draw
    // shows the new panorama). The ids of the people brought in go to `ids`.
    std::vector<uint32_t> Draw(uint32_t kind, CSize size, const CGoldenScene& scene, int hidden,
                               std::vector<int>& ids) {
        bool device = false;
        std::unique_ptr<CGameWorldLink> link =
            OpenDemoWorld(kind, uint32_t(size.width), uint32_t(size.height), scene.quest, device);
        if (!link) return {};
        EXPECT_EQ(device, kind != kDisplay2D);
        CWorld& world = static_cast<CGameWorld&>(*link).GetWorld();
        ids = scene.bring(world);
        if (hidden) world.GetObjectManager().SetVisible(hidden, false);
        world.Step();
        const CWorldViewport screen{0, 0, size.width, size.height};
        link->SetViewport(screen);
        link->SetViewRect(screen);
        for (int draw = 0; draw < 2; ++draw) link->Draw(ScreenSurface);
        link.reset();
        return FiveBitColours(ScreenSurface, size.width, size.height);
    }

    // Each scene at each size against its golden picture, and drawn again the same. At the first
    // size, each object hidden in turn: where it is in sight, its absence fails the comparison;
    // the hero is always in sight.
    void CompareScenes(uint32_t kind, const std::string& display, CGoldenTolerance tolerance) {
        for (const CGoldenScene& scene : kGoldenScenes)
            for (const CSize& size : kSizes) {
                const std::string name = std::string(scene.name) + "_" + display + "_" +
                                         std::to_string(size.width) + "x" +
                                         std::to_string(size.height);
                SCOPED_TRACE(name);
                std::vector<int> ids;
                const std::vector<uint32_t> frame = Draw(kind, size, scene, 0, ids);
                ASSERT_EQ(frame.size(), size_t(size.width) * size_t(size.height));
                ExpectGolden(frame, size.width, size.height, name, tolerance);
                EXPECT_EQ(Draw(kind, size, scene, 0, ids), frame) << "drawn otherwise again";
                if (&size != &kSizes[0]) continue;
                for (int id : ids) {
                    std::vector<int> again;
                    const size_t off = PixelsOff(Draw(kind, size, scene, id, again), frame,
                                                 tolerance.channelSteps);
                    std::printf("%s without %d: %zu pixels off\n", name.c_str(), id, off);
                    if (off > 0 || id == kDemoHero) {
                        EXPECT_GT(off, tolerance.pixelsOff) << id;
                    }
                }
            }
        EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    }
};

TEST_F(GameFrameGoldenTest, TheVillageAndTheFordOnTheSoftwareDisplayKeepTheirPictures) {
    auto host = std::make_unique<CHeadlessHost>();
    host->SetFrameLimit(0);
    SetHost(std::move(host));
    CompareScenes(kDisplay2D, "software", kSoftware);
}

TEST_F(GameFrameGoldenTest, TheVillageAndTheFordThroughTheOpenGLDeviceKeepTheirPictures) {
    std::string why;
    if (!UseHeadlessHost(why)) GTEST_SKIP() << why;
    CompareScenes(kDisplayDirect3D, "device", kDevice);
}

} // namespace
