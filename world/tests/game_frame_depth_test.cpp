#include <gtest/gtest.h>

#include <memory>

#include "platform/display.h"
#include "platform/window.h"
#include "testing/d3d_recording_device.h"
#include "world/world_game_link.h"

namespace {

// The game's frames reach the Direct3D depth surface only while meshes are drawn by Direct3D on
// a device that has one: the panorama writes its depth there for the meshes to be tested against.
TEST(GameFrameDepth, TheDepthSurfaceWhileMeshesAreDrawnByDirect3D) {
    const bool software = SoftwareDisplayFlag;
    CRecordingD3DDevice device;
    auto surface = std::make_shared<CSurfaceObject>();
    ASSERT_TRUE(surface->memory.Create(8, 8, CPixelFormat::FromCode(CPixelFormat::CodeD16), 0, 1));
    const struct {
        bool softwareMeshes, hasDevice, hasSurface, depth;
    } cases[] = {{false, true, true, true},
                 {true, true, true, false},
                 {false, false, true, false},
                 {false, true, false, false}};
    for (const auto& c : cases) {
        SoftwareDisplayFlag = c.softwareMeshes;
        CScopedD3DDevice installed(c.hasDevice ? &device : nullptr);
        if (c.hasSurface)
            ZBufferImage.Initialize(surface);
        else
            ZBufferImage.Release();
        EXPECT_EQ(CGameWorld::FrameDepth(), c.depth ? &ZBufferImage : nullptr)
            << c.softwareMeshes << c.hasDevice << c.hasSurface;
    }
    ZBufferImage.Release();
    SoftwareDisplayFlag = software;
}

} // namespace
