// The world's captures and the save's picture of the demo's ford, taken as the game takes them on
// the displays the player can choose: the software display, and the Direct3D display on the OpenGL
// device, with the headless host's context (EGL without a window) and with the sdl host's window
// in a virtual X server; Mesa's llvmpipe serves without a card. Each picture taken on the device
// agrees with the same picture taken on the software display. The world draws no shadows: each
// display draws its blobs with a picture and a grey of its own.
#include "demo_display_fixture.h"

#include "gfx2d/image_convert.h"
#include "platform/direct3d_device.h"
#include "platform/display.h"
#include "platform/window.h"
#include "renderer/scene_renderer.h"
#include "testing/demo_game.h"
#include "world/object_manager.h"
#include "world/world.h"
#include "world/world_game_link.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A pixel agrees when none of its channels, taken to 5 bits, is more than 3 steps off. A
// screen-sized picture agrees when at least 95% of its pixels do (98.2% do); what is left lies
// along texel and triangle edges, which the device filters and rasterises a little differently
// from the software path. The save's picture shows the same view in a tenth of the pixels, so its
// edges weigh about twice as much: 95.1% of it agrees, and 92% is asked. Over the pixels where the
// software display shows an object (where its picture differs from the panorama alone) 95.4% of
// the screen-sized pictures' and 88.6% of the save picture's agree, the figures' faces, chests and
// legs being edges of their own; 85% is asked (a model drawn flat in white agrees on none of
// them).
constexpr int kCaptureChannelSteps = 3;
constexpr double kCaptureAgreeing = 0.95;
constexpr double kCaptureSaveAgreeing = 0.92;
constexpr double kCaptureObjectsAgreeing = 0.85;
// The ford's checkered panorama shows a handful of colours; an empty capture shows one.
constexpr size_t kLeastColours = 4;

// The save's picture: the top-left corner of the screen, drawn with the world's viewport there.
constexpr int kSaveWidth = 192;
constexpr int kSaveHeight = 144;

// A 16-bit picture as 0x00RRGGBB colours of 5 bits a channel.
struct CPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> colours;
};

CPicture Take(CImage& image, int width, int height) {
    CPicture picture;
    picture.colours = FiveBitColours(image, width, height);
    if (picture.colours.empty()) return picture;
    picture.width = std::min(width, int(image.m_Width));
    picture.height = std::min(height, int(image.m_Height));
    return picture;
}

// What a world draws as the game draws it: the frame, the captures and the save's picture.
using CPictures = std::map<std::string, CPicture>;

class GLCaptureTest : public CDemoDisplayTest {
protected:
    // Opens the display of that kind and the ford with its people (hidden when asked: the
    // panorama alone), and takes, in the game's order: the frame after the one that shows the
    // panorama, with the arrival capture asked for, the leave and teleport captures (their
    // listeners' calls, in the given mode), and the save's picture.
    CPictures Draw(uint32_t kind, bool softwareCaptures, bool objectsShown, bool& device) {
        CPictures pictures;
        std::unique_ptr<CGameWorldLink> link =
            OpenDemoWorld(kind, kWidth, kHeight, 5, device, kShadowNone);
        if (!link) return pictures;
        CWorld& world = static_cast<CGameWorld&>(*link).GetWorld();
        ObjMan& objects = world.GetObjectManager();
        EXPECT_TRUE(objects.LoadPerso(kDemoHero, kDemoHeroBox, 10, -1));
        EXPECT_TRUE(objects.LoadPerso(kDemoSage, kDemoSageBox, 10, -1));
        EXPECT_TRUE(objects.LoadObjet(kDemoCross, kDemoCrossBox, 10));
        EXPECT_TRUE(world.TrackEntity(kDemoHero));
        if (!objectsShown)
            for (int id : {kDemoHero, kDemoSage, kDemoCross}) objects.SetVisible(id, false);
        world.Step();
        const CWorldViewport screen{0, 0, kWidth, kHeight};
        link->SetViewport(screen);
        link->SetViewRect(screen);
        EXPECT_TRUE(link->CreateAreaExitCapture(softwareCaptures));
        EXPECT_TRUE(link->CreateFrameCapture(softwareCaptures));
        EXPECT_TRUE(link->CreateModuleExitCapture(softwareCaptures));

        link->Draw(ScreenSurface);
        link->RequestFrameCapture();
        link->Draw(ScreenSurface);
        pictures["frame"] = Take(ScreenSurface, kWidth, kHeight);
        pictures["arrival capture"] = Take(*link->GetFrameCapture(), kWidth, kHeight);
        EXPECT_TRUE(world.CaptureOnLeave(20, false));
        pictures["leave capture"] = Take(*link->GetAreaExitCapture(), kWidth, kHeight);
        EXPECT_TRUE(world.CaptureOnTeleport(1));
        pictures["teleport capture"] = Take(*link->GetModuleExitCapture(), kWidth, kHeight);

        // The save's picture: the world drawn into the screen's corner, then that corner kept.
        const CWorldViewport corner{0, 0, kSaveWidth, kSaveHeight};
        link->SetViewport(corner);
        link->SetViewRect(corner);
        link->Draw(ScreenSurface);
        link->SetViewport(screen);
        link->SetViewRect(screen);
        CMemoryImage save;
        EXPECT_TRUE(save.Create(kSaveWidth, kSaveHeight, ScreenSurface.m_Format, 0, 1));
        CopyImageRect(save, CRect(0, 0, kSaveWidth - 1, kSaveHeight - 1), ScreenSurface,
                      CRect(0, 0, kSaveWidth - 1, kSaveHeight - 1));
        pictures["save picture"] = Take(save, kSaveWidth, kSaveHeight);
        return pictures;
    }

    // Every picture on each Direct3D kind against the same picture on the software display.
    void Compare(bool softwareCaptures) {
        bool device = false;
        const CPictures software = Draw(kDisplay2D, softwareCaptures, true, device);
        const CPictures panorama = Draw(kDisplay2D, softwareCaptures, false, device);
        ASSERT_FALSE(device);
        for (const CDeviceDisplay& kind : kDeviceDisplays) {
            SCOPED_TRACE(kind.name);
            const CPictures drawn = Draw(kind.kind, softwareCaptures, true, device);
            ASSERT_TRUE(device) << "no Direct3D device on the display";
            for (const auto& [name, expected] : software) {
                SCOPED_TRACE(name);
                const CPicture& picture = drawn.at(name);
                const CPicture& alone = panorama.at(name);
                const std::set<uint32_t> colours(expected.colours.begin(), expected.colours.end());
                EXPECT_GE(colours.size(), kLeastColours) << "the software picture is empty";
                ASSERT_EQ(picture.width, expected.width);
                ASSERT_EQ(picture.height, expected.height);
                ASSERT_EQ(alone.colours.size(), expected.colours.size());
                size_t agreeing = 0, objects = 0, objectsAgreeing = 0;
                for (size_t i = 0; i < expected.colours.size(); ++i) {
                    const bool near =
                        ColoursNear(expected.colours[i], picture.colours[i], kCaptureChannelSteps);
                    agreeing += near;
                    if (expected.colours[i] != alone.colours[i]) {
                        ++objects;
                        objectsAgreeing += near;
                    }
                }
                const double share = double(agreeing) / double(expected.colours.size());
                const double objectsShare = objects ? double(objectsAgreeing) / double(objects) : 0;
                std::printf("%s, %s captures, %s: %.2f%% agrees, %.2f%% of the %zu pixels of its "
                            "objects\n",
                            kind.name, softwareCaptures ? "software" : "normal", name.c_str(),
                            100 * share, 100 * objectsShare, objects);
                EXPECT_GE(share, name == "save picture" ? kCaptureSaveAgreeing : kCaptureAgreeing);
                // The hero stands in sight in every picture.
                EXPECT_GT(objects, 0u);
                EXPECT_GE(objectsShare, kCaptureObjectsAgreeing);
            }
        }
        EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    }
};

// Each mode of the captures on the headless host (EGL without a window) and on the sdl host's
// window in a virtual X server, whose context the device then draws with.
TEST_F(GLCaptureTest, CapturesAgreeWithTheSoftwareDisplaysHeadless) {
    std::string why;
    if (!UseHeadlessHost(why)) GTEST_SKIP() << why;
    for (bool softwareCaptures : {false, true}) {
        SCOPED_TRACE(softwareCaptures ? "captures drawn in software" : "captures of the frame");
        Compare(softwareCaptures);
    }
}

TEST_F(GLCaptureTest, CapturesAgreeWithTheSoftwareDisplaysInAnXWindow) {
    std::string why;
    if (!UseWindowHost(why)) GTEST_SKIP() << why;
    for (bool softwareCaptures : {false, true}) {
        SCOPED_TRACE(softwareCaptures ? "captures drawn in software" : "captures of the frame");
        Compare(softwareCaptures);
    }
}

} // namespace
