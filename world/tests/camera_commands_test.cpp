/*
 * Tests the camera commands against a host that records what is asked of it. A command reaches the
 * tracker through the host, and trigger commands go to the decor as well; the host's log and call
 * list show which side was reached and in what order. One test runs without a tracker, the other
 * with a real one holding a single set of two cameras and two triggers.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entities/entity.h"
#include "testing/entity_world_fake.h"
#include "world/camera_commands.h"
#include "world/camera_fixed.h"
#include "world/tracker.h"
#include "world/trigger.h"

namespace {

// Plays both roles the code under test needs: host of the commands and panorama selector of the
// tracker. Both write to the same log, so the order of clock calls and panorama changes can be
// compared as one string.
class CHost : public CCameraCommandHost, public CPanoramaSelector {
public:
    Tracker* GetTracker() override { return tracker.get(); }
    bool EnableCameraTrigger(int id, bool enable) override {
        decorCalls.push_back({id, enable});
        // Id 99 stands for a trigger the decor does not have; the attempt is recorded all the
        // same.
        return id != 99;
    }
    void PauseObjectClock() override { log += "pause "; }
    void ResumeObjectClock() override { log += "resume "; }
    bool SelectPanorama(const char* name, CCamera&) override {
        log += std::string(name) + " ";
        return true;
    }

    std::unique_ptr<Tracker> tracker;
    std::vector<std::pair<int, bool>> decorCalls;
    std::string log;
};

TEST(CameraCommands, WithoutATracker) {
    CHost host;
    CCameraCommands commands(host);
    EXPECT_FALSE(commands.LockCamera());
    EXPECT_FALSE(commands.UnlockCamera());
    EXPECT_FALSE(commands.IsCameraLocked());
    EXPECT_FALSE(commands.FixCamera());
    EXPECT_FALSE(commands.UnfixCamera());
    EXPECT_FALSE(commands.IsCameraFixed());
    EXPECT_FALSE(commands.ForceCamera(1, -1, true));
    EXPECT_FALSE(commands.RetargetCamera(true));
    EXPECT_FALSE(commands.IsCameraActive(1));
    EXPECT_FALSE(commands.IsCameraTrigActive(1));
    EXPECT_FALSE(commands.EnableCamera(1, -1));
    EXPECT_FALSE(commands.DisableCamera(1, -1));
    // ForceCamera gave up before touching the object clock, so no pause is left without its
    // resume.
    EXPECT_EQ(host.log, "");
    // The decor's trigger is still switched, and that answers.
    EXPECT_TRUE(commands.EnableCameraTrig(3, -1));
    EXPECT_TRUE(commands.DisableCameraTrig(3, -1));
    EXPECT_FALSE(commands.EnableCameraTrig(99, -1));
    // Enable and disable reach the decor as one call with a flag, and the failed request for 99
    // was passed on too.
    EXPECT_EQ(host.decorCalls,
              (std::vector<std::pair<int, bool>>{{3, true}, {3, false}, {99, true}}));
}

TEST(CameraCommands, OverTheTracker) {
    CHost host;
    CFakeDecor decor;
    CEntite player(&decor, "perso", 1, nullptr, nullptr, 4, 1, 100, 0, 90, 30, -1, -1);
    auto sets = std::make_unique<CObjectList>();
    // Kept as a raw pointer so that the flags of cameras and triggers can still be read after the
    // list has moved into the tracker.
    auto* set = new CCameraSet("mod", 1);
    for (int id : {1, 2}) {
        // No id is passed to the camera: the number comes from its name, "C02" being camera 2. The
        // trigger gets its id explicitly.
        set->m_Cameras.Insert(new GCamera(id == 1 ? "C01" : "C02", {0, 0, -10}, CQuat(), 1));
        set->m_Triggers.Insert(
            new Trigger(id == 1 ? "Z01" : "Z02", id, {0, 0, 0}, CQuat(), 1.0f, 1, true));
    }
    sets->Insert(set);
    host.tracker = std::make_unique<Tracker>(std::move(sets), &host, 640, 480, &player);
    CCameraCommands commands(host);

    // Forcing runs with the object clock paused, switches, locks and asks for a recentre.
    ASSERT_TRUE(commands.ForceCamera(2, -1, true));
    // The panorama name joins the set name "mod" and the camera number 02. The exact match also
    // shows that building the tracker selected no panorama.
    EXPECT_EQ(host.log, "pause mod02 resume ");
    EXPECT_TRUE(commands.IsCameraLocked());
    EXPECT_TRUE(commands.IsCameraActive(2));
    EXPECT_FALSE(commands.IsCameraActive(1));
    EXPECT_TRUE(commands.IsCameraTrigActive(2));
    EXPECT_EQ(host.tracker->m_RecentrePending, 1);
    EXPECT_FALSE(commands.RetargetCamera(true)); // one is pending already
    EXPECT_FALSE(commands.ForceCamera(7, -1, false));

    EXPECT_TRUE(commands.UnlockCamera());
    EXPECT_FALSE(commands.IsCameraLocked());
    EXPECT_TRUE(commands.FixCamera());
    EXPECT_TRUE(commands.IsCameraFixed());
    EXPECT_TRUE(commands.UnfixCamera());
    EXPECT_FALSE(commands.IsCameraFixed());

    EXPECT_TRUE(commands.DisableCamera(1, -1));
    EXPECT_EQ(set->FindCamera(1)->m_Active, 0);
    // A disabled camera cannot be forced; it has to be enabled first.
    EXPECT_FALSE(commands.ForceCamera(1, -1, false));
    EXPECT_TRUE(commands.EnableCamera(1, 1));
    // The second argument names the camera set. Set 1 exists and set 5 does not.
    EXPECT_FALSE(commands.EnableCamera(1, 5));

    EXPECT_TRUE(commands.DisableCameraTrig(1, -1));
    EXPECT_EQ(set->FindTrigger(1)->m_Active, 0);
    // The tracker's answer counts once the decor has one.
    EXPECT_FALSE(commands.EnableCameraTrig(8, -1));
    // Two different refusals: the decor accepts 8 but the tracker has no such trigger, while 99 is
    // already turned down by the decor. Neither call switches trigger 1 back on.
    EXPECT_FALSE(commands.EnableCameraTrig(99, -1));
    EXPECT_EQ(set->FindTrigger(1)->m_Active, 0);
}

} // namespace
