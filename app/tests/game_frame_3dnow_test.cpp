// The demo's golden frames (the intro's village and the chapter's ford, 640 x 480 and 800 x 600,
// software display) drawn with the 3DNow! geometry set: the feature word is forced on the
// renderer's geometry pipelines alone, so the panorama keeps the processor's own warp routines
// and packed faces. The set's estimate of w (14 bits) moves a vertex by at most 2^-14 of its
// distance from the centre, a 40th of a pixel at the frame's edge, and its depth alike: enough to
// move a pixel whose centre lies that near an edge across it, and to turn the order of two faces
// that meet at one depth (the hero's torso where it meets his legs, a few pixels), never an edge
// by a whole pixel or an object out of its place. So nearly every pixel is its golden's, within
// the goldens' step, and no patch larger than a depth tie's few pixels agrees with nothing of the
// golden a pixel around it. The frames are kept in the snapshot folder for a look.
#include "demo_display_fixture.h"

#include "platform/cpu_info.h"
#include "platform/window.h"
#include "renderer/scene_renderer.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A processor with 3DNow! and conditional moves and without SSE.
constexpr uint32_t k3DNowWord = (kX86_64Features & ~(kCpuSse | kCpuSse2)) | kCpu3DNow;
// The software goldens' own step, and the side of the largest patch a depth tie turns.
constexpr int k3DNowChannelSteps = 1;
constexpr int kLargestTie = 4;

class GameFrame3DNowTest : public CDemoDisplayTest {
protected:
    // The scene as the golden test draws it, with the word forced on the renderer's pipelines
    // once the world has made them.
    std::vector<uint32_t> Draw(int width, int height, const CGoldenScene& scene) {
        bool device = false;
        std::unique_ptr<CGameWorldLink> link =
            OpenDemoWorld(kDisplay2D, uint32_t(width), uint32_t(height), scene.quest, device);
        if (!link) return {};
        CWorld& world = static_cast<CGameWorld&>(*link).GetWorld();
        CSceneRenderer* renderer = world.GetRenderer();
        EXPECT_NE(renderer, nullptr);
        if (renderer == nullptr) return {};
        renderer->Drawer.SetCpuFeatures(k3DNowWord);
        renderer->Direct3DDrawer.SetCpuFeatures(k3DNowWord);
        renderer->ShadowDrawer.SetCpuFeatures(k3DNowWord);
        scene.bring(world);
        world.Step();
        const CWorldViewport screen{0, 0, width, height};
        link->SetViewport(screen);
        link->SetViewRect(screen);
        for (int draw = 0; draw < 2; ++draw) link->Draw(ScreenSurface);
        EXPECT_EQ(renderer->Drawer.ChooseKernels(), EGeomKernels::ThreeDNow);
        EXPECT_GT(renderer->Drawer.m_MeshesPassed, 0);
        link.reset();
        return FiveBitColours(ScreenSurface, width, height);
    }
};

TEST_F(GameFrame3DNowTest, TheVillageAndTheFordDrawnWithThe3DNowSetKeepTheirPictures) {
    auto host = std::make_unique<CHeadlessHost>();
    host->SetFrameLimit(0);
    SetHost(std::move(host));
    const std::filesystem::path folder = NewSnapshotFolder();
    for (const CGoldenScene& scene : kGoldenScenes)
        for (const auto& [width, height] : {std::pair{640, 480}, {800, 600}}) {
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            SCOPED_TRACE(std::string(scene.name) + " " + size);
            const std::vector<uint32_t> frame = Draw(width, height, scene);
            ASSERT_EQ(frame.size(), size_t(width) * size_t(height));
            const std::string golden = std::string(scene.name) + "_software_" + size;
            std::vector<uint32_t> expected;
            int goldenWidth = 0, goldenHeight = 0;
            ASSERT_TRUE(ReadPicture(std::filesystem::path(OATHVALE_APP_GOLDEN) / (golden + ".tga"),
                                    expected, goldenWidth, goldenHeight))
                << golden;
            ASSERT_EQ(goldenWidth, width);
            ASSERT_EQ(goldenHeight, height);
            const CFrameAgreement agreement =
                CompareFrames(frame, expected, width, height, k3DNowChannelSteps);
            const size_t moved = PixelsOff(frame, expected, k3DNowChannelSteps);
            std::printf(
                "%s %s with the 3DNow! set: %zu pixels off their golden's place, %.4f%% of the "
                "frame with no match a pixel around, in patches of at most %d x %d\n",
                scene.name, size.c_str(), moved, 100.0 * (1.0 - agreement.nearby),
                agreement.largestSquare, agreement.largestSquare);
            EXPECT_GT(agreement.exact, 0.999) << golden;
            EXPECT_LE(agreement.largestSquare, kLargestTie) << golden;
            WritePicture(folder / (std::string(scene.name) + "_3dnow_" + size + ".tga"), frame,
                         width, height);
        }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace
