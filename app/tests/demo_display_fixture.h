#pragma once

// What a test needs to draw the demo's worlds on the displays the player can choose: the ford's
// and the intro village's decor, panoramas and characters on a data root of the test's own,
// warnings listed, debug output dropped, time standing still, and the OpenGL device offered
// (OATHVALE_D3D=1) for the Direct3D kinds.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "platform/directx.h"
#include "platform/display.h"
#include "platform/gl_context.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "testing/demo_decor.h"
#include "testing/demo_entities.h"
#include "testing/demo_quest.h"
#include "testing/virtual_display.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
        WriteDemoQuestDecor(m_Root.string());
        WriteDemoQuestPanoramas(m_Root.string());
        AddDemoIntroEntities(m_Root.string());
        GetDataRoots().Add((m_Root.string() + "\\").c_str());
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
        SetDebugSink(+[](const char*) {});
        SetClockSource(&m_Clock);
        setenv("OATHVALE_D3D", "1", 1);
    }
    void TearDown() override {
        ReleaseDirectX();
        if (m_pServer) SetHost(std::make_unique<CHeadlessHost>());
        m_pServer.reset();
        unsetenv("OATHVALE_D3D");
        SetClockSource(nullptr);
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

    static std::vector<std::string>& Warnings() {
        static std::vector<std::string> warnings;
        return warnings;
    }

    std::filesystem::path m_Root;
    CStandingClock m_Clock;
    std::unique_ptr<CVirtualDisplay> m_pServer;
};
