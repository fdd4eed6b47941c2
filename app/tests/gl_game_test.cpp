// Scenes of the demo drawn by the game's own draw call on the displays the player can choose: the
// software display, and the Direct3D display on the OpenGL device, with the context of the
// headless host (EGL without a window) or of the window of the sdl host in a virtual X server;
// Mesa's llvmpipe serves on a machine without a card. The same world state is drawn on each, and
// the device's frame agrees with the software one within the tolerance below. The world draws no
// shadows: each display draws its blobs with a picture and a grey of its own.
#include "demo_display_fixture.h"

#include "platform/direct3d_device.h"
#include "platform/display.h"
#include "platform/window.h"
#include "renderer/scene_renderer.h"
#include "testing/demo_game.h"
#include "testing/gl_leak_check.h"
#include "world/decor_manager.h"
#include "world/object_manager.h"
#include "world/world.h"
#include "world/world_game_link.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
namespace gl_game_test {

// Per pixel at most 3 steps of each 5-bit channel. Over the whole frame at least 95% of the
// pixels within that: the rest lie along texel edges, which the device filters bilinearly where
// the software path takes the nearest texel, along triangle edges that fall on either side of a
// pixel centre, and where the panorama is drawn by the device's faces instead of the warp's
// spans. Over the pixels where either frame shows an object (where it differs from its own
// panorama alone) at least 92%: 93.87% agree in the ford and 94.47% in the village on either kind
// of display, the rest along triangle edges and the edges between the figures' faces, chests,
// clothes and legs. A model drawn white, or a character the scenery hides drawn in front of it,
// agrees on none.
constexpr int kGameChannelSteps = 3;
constexpr double kGameAgreeing = 0.95;
constexpr double kGameObjectsAgreeing = 0.92;

constexpr uint32_t kFrameWidth = 640;
constexpr uint32_t kFrameHeight = 480;

struct CFrame {
    std::vector<uint16_t> pixels; // r5g5b5
    bool device = false;          // drawn with a Direct3D device
};

// A scene of the demo: the decor of a quest, and what is brought into it (the ids it brings).
struct CScene {
    const char* name;
    unsigned quest;
    std::vector<int> (*bring)(CWorld& world);
    size_t inSight; // the least number of pixels of its objects seen; 0: none is seen
};

bool Near(uint16_t a, uint16_t b) {
    for (int shift : {10, 5, 0})
        if (std::abs(((a >> shift) & 31) - ((b >> shift) & 31)) > kGameChannelSteps) return false;
    return true;
}

class GLGameTest : public CDemoDisplayTest {
protected:
    // Opens the display of that kind, opens the scene's decor in a new world, brings in its
    // objects (hidden when asked: the panorama alone, seen by the same camera), and draws it with
    // the game's draw call: the first draw shows the new panorama, the second the scene.
    CFrame Draw(uint32_t kind, const CScene& scene, bool objects) {
        CFrame frame;
        if (!ListDisplayDevices() || !SelectDisplayDevice("display", kFrameWidth, kFrameHeight,
                                                          false, "Oathvale 2", 0, kind)) {
            ADD_FAILURE() << "the display of kind " << kind << " did not open";
            return frame;
        }
        frame.device = GetDirect3DDevice() != nullptr && !SoftwareDisplayFlag;
        CGameWorldSetup setup = DemoWorldSetup();
        setup.m_ShadowMode = kShadowNone;
        std::unique_ptr<CGameWorldLink> link = CreateGameWorld(setup);
        CWorld& world = static_cast<CGameWorld&>(*link).GetWorld();
        if (!link->Open() || !world.LoadDecor(scene.quest, true)) {
            ADD_FAILURE() << "the decor of quest " << scene.quest << " did not load";
            return frame;
        }
        for (int id : scene.bring(world))
            if (!objects) world.GetObjectManager().SetVisible(id, false);
        world.Step();
        link->SetViewport({0, 0, int(kFrameWidth), int(kFrameHeight)});
        link->SetViewRect({0, 0, int(kFrameWidth), int(kFrameHeight)});
        for (int draw = 0; draw < 2; ++draw) link->Draw(ScreenSurface);
        link.reset();

        ScreenSurface.Lock(0);
        frame.pixels.resize(size_t(kFrameWidth) * kFrameHeight);
        for (uint32_t y = 0; y < kFrameHeight; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(ScreenSurface.Row(int32_t(y)));
            std::copy(row, row + kFrameWidth, frame.pixels.begin() + ptrdiff_t(y) * kFrameWidth);
        }
        ScreenSurface.Unlock();
        return frame;
    }

    // Every scene on the software display (with its objects, and hidden for the panorama alone)
    // and on each Direct3D kind; the frames compared.
    void CompareScenes() {
        const CScene scenes[] = {
            {"the ford", 5, BringTheFordsPeople, 500},
            {"the intro's village", 20, BringTheIntrosPeople, 500},
        };
        for (const CScene& scene : scenes) {
            SCOPED_TRACE(scene.name);
            const CFrame software = Draw(kDisplay2D, scene, true);
            const CFrame panorama = Draw(kDisplay2D, scene, false);
            ASSERT_FALSE(software.device);
            ASSERT_EQ(software.pixels.size(), size_t(kFrameWidth) * kFrameHeight);
            ASSERT_EQ(panorama.pixels.size(), software.pixels.size());
            for (const CDeviceDisplay& kind : kDeviceDisplays) {
                SCOPED_TRACE(kind.name);
                const CFrame device = Draw(kind.kind, scene, true);
                const CFrame devicePanorama = Draw(kind.kind, scene, false);
                ASSERT_TRUE(device.device) << "no Direct3D device on the display";
                ASSERT_EQ(device.pixels.size(), software.pixels.size());
                ASSERT_EQ(devicePanorama.pixels.size(), software.pixels.size());
                size_t agreeing = 0, objects = 0, objectsAgreeing = 0;
                for (size_t i = 0; i < software.pixels.size(); ++i) {
                    const bool near = Near(software.pixels[i], device.pixels[i]);
                    agreeing += near;
                    if (software.pixels[i] != panorama.pixels[i] ||
                        device.pixels[i] != devicePanorama.pixels[i]) {
                        ++objects;
                        objectsAgreeing += near;
                    }
                }
                const double share = double(agreeing) / double(software.pixels.size());
                const double objectsShare =
                    objects ? double(objectsAgreeing) / double(objects) : 1.0;
                std::printf("%s, %s: %.2f%% of the frame agrees, %.2f%% of the %zu pixels of its "
                            "objects\n",
                            scene.name, kind.name, 100 * share, 100 * objectsShare, objects);
                EXPECT_GE(share, kGameAgreeing);
                EXPECT_GE(objectsShare, kGameObjectsAgreeing);
                // The scene's objects in sight, or none where the scenery hides them all.
                EXPECT_GE(objects, scene.inSight);
                if (scene.inSight == 0) {
                    EXPECT_EQ(objects, 0u);
                }
            }
        }
        EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    }
};

TEST_F(GLGameTest, TheDemoThroughTheDeviceAgreesWithTheSoftwareDisplayHeadless) {
    std::string why;
    if (!UseHeadlessHost(why)) GTEST_SKIP() << why;
    CompareScenes();
}

TEST_F(GLGameTest, TheDemoThroughTheDeviceAgreesWithTheSoftwareDisplayInAnXWindow) {
    std::string why;
    if (!UseWindowHost(why)) GTEST_SKIP() << why;
    CompareScenes();
}

} // namespace gl_game_test
} // namespace
