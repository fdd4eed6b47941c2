#pragma once

// What a test needs to draw the demo's worlds on the displays the player can choose: the ford's
// and the intro village's decor, panoramas and characters, and the blob shadows' pictures, on a
// data root of the test's own, warnings listed, debug output dropped, time standing still, and
// the OpenGL device offered (OATHVALE_D3D=1) for the Direct3D kinds.
#include <gtest/gtest.h>

#include "engine3d/camera.h"
#include "foundation/errors.h"
#include "foundation/platform_hooks.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "frame_pictures.h"
#include "gfx2d/pixel_format.h"
#include "platform/direct3d_device.h"
#include "platform/directx.h"
#include "platform/display.h"
#include "platform/gl_context.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "testing/demo_d3d.h"
#include "testing/demo_decor.h"
#include "testing/demo_entities.h"
#include "testing/demo_game.h"
#include "testing/demo_quest.h"
#include "testing/demo_render.h"
#include "testing/pinned_cpu_word.h"
#include "testing/virtual_display.h"
#include "world/decor_manager.h"
#include "world/object_manager.h"
#include "world/world.h"
#include "world/world_game_link.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The size of the frames the tests draw.
inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

// The top-left width x height pixels of a 16-bit image (no more than it has) as 0x00RRGGBB colours
// of 5 bits a channel, row after row: the software and the device frames compared alike.
inline std::vector<uint32_t> FiveBitColours(CImage& image, int width, int height) {
    std::vector<uint32_t> colours;
    if (!image.Lock(0)) return colours;
    const auto channel = [](uint32_t pixel, uint32_t mask) {
        if (mask == 0) return 0u;
        const uint32_t value = (pixel & mask) >> MaskShift(mask);
        const uint32_t bits = CountMaskBits(mask);
        return bits >= 5 ? value >> (bits - 5) : value << (5 - bits);
    };
    const uint32_t* masks = image.m_Format.m_Masks;
    for (int y = 0; y < std::min(height, int(image.m_Height)); ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(image.Row(y));
        for (int x = 0; x < std::min(width, int(image.m_Width)); ++x)
            colours.push_back(channel(row[x], masks[0]) << 16 | channel(row[x], masks[1]) << 8 |
                              channel(row[x], masks[2]));
    }
    image.Unlock();
    return colours;
}

// A point of the world on the camera's screen, in pixels (in front of the camera).
inline std::pair<float, float> ScreenPoint(CCamera& camera, const CVector3& point) {
    camera.m_Frame.UpdateWorld();
    const CVector3 seen =
        camera.m_Frame.GetWorldRotation().InvRotate(point.Sub(camera.m_Frame.GetWorldPosition()));
    return {camera.m_CentreX + camera.m_FocalX * seen.x / seen.z,
            camera.m_CentreY + camera.m_FocalY * seen.y / seen.z};
}

// The Direct3D displays the device draws on: everything through it, and its meshes over the
// panorama drawn in software.
struct CDeviceDisplay {
    uint32_t kind;
    const char* name;
};
inline constexpr CDeviceDisplay kDeviceDisplays[] = {
    {kDisplayDirect3D, "all through the device"},
    {kDisplayDirect3DSoftwareWarp, "meshes through the device, the panorama in software"},
};

// The demo quest's ford: the hero (whom the camera follows), the sage and the cross, all
// textured.
inline std::vector<int> BringTheFordsPeople(CWorld& world) {
    ObjMan& objects = world.GetObjectManager();
    EXPECT_TRUE(objects.LoadPerso(kDemoHero, kDemoHeroBox, 10, -1));
    EXPECT_TRUE(objects.LoadPerso(kDemoSage, kDemoSageBox, 10, -1));
    EXPECT_TRUE(objects.LoadObjet(kDemoCross, kDemoCrossBox, 10));
    EXPECT_TRUE(world.TrackEntity(kDemoHero));
    return {kDemoHero, kDemoSage, kDemoCross};
}

// The intro's village: its characters on their boxes, the camera on the hero.
inline std::vector<int> BringTheIntrosPeople(CWorld& world) {
    int module = -1;
    EXPECT_TRUE(world.GetDecorManager().FindModuleOfEntryBox(1, module));
    world.GetDecorManager().SetCurrentModule(module);
    std::vector<int> ids;
    for (const CDemoPlacement& placement : kDemoIntroBoxes) {
        EXPECT_TRUE(world.GetObjectManager().LoadPerso(placement.id, placement.box, 0, -1))
            << placement.id;
        ids.push_back(placement.id);
    }
    EXPECT_TRUE(world.TrackEntity(425));
    return ids;
}

// The scenes kept as golden pictures, by the name their goldens carry: a quest's decor and the
// people brought into it.
struct CGoldenScene {
    const char* name;
    int quest;
    std::vector<int> (*bring)(CWorld& world);
};
inline const CGoldenScene kGoldenScenes[] = {
    {"village", 20, BringTheIntrosPeople},
    {"ford", 5, BringTheFordsPeople},
};

class CDemoDisplayTest : public ::testing::Test {
protected:
    // Every draw sees the same animation times.
    class CStandingClock final : public CClockSource {
    public:
        double Now() override { return 100.0; }
    };

    void SetUp() override {
        m_Root = std::filesystem::temp_directory_path() /
                 ("oathvale-demo-display-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        WriteDemoDecor(m_Root.string());
        ASSERT_TRUE(WriteDemoEntities(m_Root.string()));
        // The blob shadows' pictures, as the installation has them.
        ASSERT_TRUE(WriteDemoRenderPictures(m_Root.string()));
        ASSERT_TRUE(WriteDemoDirect3D(m_Root.string()));
        WriteDemoQuestDecor(m_Root.string());
        WriteDemoQuestPanoramas(m_Root.string());
        AddDemoIntroEntities(m_Root.string());
        GetDataRoots().Add((m_Root.string() + "\\").c_str());
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
        SetDebugSink(+[](const char*) {});
        SetClockSource(&m_Clock);
        // The effects seed their random starts from the UTC clock when they read a layer: one
        // second for every run, so that a flame shows the same picture in every run.
        SetUtcTimeHook([] { return CUtcTime{4, 1, 1, 1970, 0, 0, 1}; });
        setenv("OATHVALE_D3D", "1", 1);
    }
    void TearDown() override {
        ReleaseDirectX();
        if (m_pServer) SetHost(std::make_unique<CHeadlessHost>());
        m_pServer.reset();
        unsetenv("OATHVALE_D3D");
        SetClockSource(nullptr);
        SetUtcTimeHook(nullptr);
        SetWarningBoxHook(nullptr);
        SetDebugSink(nullptr);
        ClearDataRoots();
        if (!m_Root.empty()) std::filesystem::remove_all(m_Root);
    }

    // The headless host, whose context is EGL's without a window; false, with the reason, on a
    // machine that makes no OpenGL context.
    static bool UseHeadlessHost(std::string& why) {
        if (!CreateSurfacelessGLContext(why)) {
            why = "no OpenGL context: " + why;
            return false;
        }
        auto host = std::make_unique<CHeadlessHost>();
        host->SetFrameLimit(0);
        SetHost(std::move(host));
        return true;
    }
    // The sdl host, on the window of a virtual X server of the test's own; false, with the
    // reason, when no server starts.
    bool UseWindowHost(std::string& why) {
        m_pServer = std::make_unique<CVirtualDisplay>();
        if (!m_pServer->Start(why)) {
            why = "no X server could be started: " + why;
            m_pServer.reset();
            return false;
        }
        setenv("DISPLAY", m_pServer->GetName().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        SetHost(CreateHost("sdl"));
        return true;
    }

    // Opens the display of that kind and a world on the demo's data with the decor of that quest
    // loaded, drawing shadows of that mode (the game's when the options' shadows are off, 1, or
    // on, 2; 0 draws none); null, with a failure, when either does not open. `device` says
    // whether the display's meshes go through the OpenGL device.
    static std::unique_ptr<CGameWorldLink> OpenDemoWorld(uint32_t kind, uint32_t width,
                                                         uint32_t height, int quest, bool& device,
                                                         int shadowMode = 1) {
        if (!ListDisplayDevices() ||
            !SelectDisplayDevice("display", width, height, false, "Oathvale 2", 0, kind)) {
            ADD_FAILURE() << "the display of kind " << kind << " did not open";
            return nullptr;
        }
        device = GetDirect3DDevice() != nullptr && !SoftwareDisplayFlag;
        CGameWorldSetup setup = DemoWorldSetup();
        setup.m_ShadowMode = shadowMode;
        std::unique_ptr<CGameWorldLink> link = CreateGameWorld(setup);
        if (!link->Open() || !static_cast<CGameWorld&>(*link).GetWorld().LoadDecor(quest, true)) {
            ADD_FAILURE() << "the decor of quest " << quest << " did not load";
            return nullptr;
        }
        return link;
    }

    static std::vector<std::string>& Warnings() {
        static std::vector<std::string> warnings;
        return warnings;
    }

    // The frames are compared with pictures drawn on this word.
    CPinnedCpuWord m_CpuWord;
    std::filesystem::path m_Root;
    CStandingClock m_Clock;
    std::unique_ptr<CVirtualDisplay> m_pServer;
};
