// The ford's way into the hall as a player finds it: the porch that marks it stands on the
// trigger's west side, and the ford's camera, following the hero as he walks from his box toward
// it, shows it on the software display from halfway on, once the camera has turned east with him,
// to the opening.
#include "demo_display_fixture.h"

#include "entities/entity.h"
#include "platform/window.h"
#include "world/tracker.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class FordWayInTest : public CDemoDisplayTest {
protected:
    // The ford with the hero standing at (x, z) of the ground, the camera following him, and the
    // porch shown or hidden.
    std::vector<uint32_t> Draw(float x, float z, bool porch) {
        bool device = false;
        std::unique_ptr<CGameWorldLink> link =
            OpenDemoWorld(kDisplay2D, kWidth, kHeight, 5, device);
        if (!link) return {};
        CWorld& world = static_cast<CGameWorld&>(*link).GetWorld();
        ObjMan& objects = world.GetObjectManager();
        EXPECT_TRUE(objects.LoadPerso(kDemoHero, kDemoHeroBox, 10, -1));
        EXPECT_TRUE(world.TrackEntity(kDemoHero));
        CEntite* hero = objects.FindEntity(kDemoHero);
        if (hero == nullptr || objects.FindEntity(DemoEntities::kFordPorch) == nullptr) {
            ADD_FAILURE() << "no hero or no porch";
            return {};
        }
        CFrame& position = *hero->m_pPositionFrame;
        position.SetPosition(RootFrame(), {x, position.GetPosition(RootFrame()).y, z});
        hero->InvalidateBounds();
        if (!porch) objects.SetVisible(DemoEntities::kFordPorch, false);
        world.Step();
        const CWorldViewport screen{0, 0, kWidth, kHeight};
        link->SetViewport(screen);
        link->SetViewRect(screen);
        for (int draw = 0; draw < 2; ++draw) link->Draw(ScreenSurface);
        return FiveBitColours(ScreenSurface, kWidth, kHeight);
    }
};

TEST_F(FordWayInTest, ThePorchOfTheWayIntoTheHallIsInSightFromHalfwayToIt) {
    auto host = std::make_unique<CHeadlessHost>();
    host->SetFrameLimit(0);
    SetHost(std::move(host));
    // The porch's opening: its box in the middle, on the trigger's west side, the trigger's
    // middle a unit east of it and inside the opening's width.
    EXPECT_FLOAT_EQ(kDemoFordPorch.x, kDemoFordWayIn.x - 1.0f);
    EXPECT_LT(std::abs(kDemoFordPorch.z - kDemoFordWayIn.z), 0.2f);
    // From halfway between the hero's box and the porch's opening to a step before it, in
    // quarters of the way.
    const CDemoSpot& start = kDemoFordSpots[0];
    const std::filesystem::path snapshots = NewSnapshotFolder();
    for (int quarter = 2; quarter <= 4; ++quarter) {
        const float x = start.x + (kDemoFordPorch.x - 1.0f - start.x) * float(quarter) / 4;
        const float z = start.z + (kDemoFordPorch.z - start.z) * float(quarter) / 4;
        SCOPED_TRACE("the hero at " + std::to_string(x) + ", " + std::to_string(z));
        const std::vector<uint32_t> shown = Draw(x, z, true);
        const std::vector<uint32_t> hidden = Draw(x, z, false);
        ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);
        ASSERT_EQ(hidden.size(), shown.size());
        const size_t porch = PixelsOff(shown, hidden, 0);
        std::printf("the hero at (%.1f, %.1f): %zu pixels of the porch\n", x, z, porch);
        EXPECT_GT(porch, 300u);
        WritePicture(snapshots / ("way-in-" + std::to_string(quarter) + ".tga"), shown, kWidth,
                     kHeight);
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace
