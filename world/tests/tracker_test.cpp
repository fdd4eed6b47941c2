/*
 * Checks how a tracker picks the camera that films a target: the target's position is tested
 * against trigger volumes, and the trigger's id names the camera to switch to. The fixture builds
 * two camera sets and a player, and most cases move the player, call Update and then read the
 * current camera, the current trigger and the panorama names the fake recorded. Update works on
 * state left by earlier calls (current camera, head set, lock, blend factor), so the steps inside
 * a case depend on their order. The last case writes the tracker to a save file and reads it back.
 */
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entities/automaton.h"
#include "entities/entity.h"
#include "foundation/archive.h"
#include "foundation/virtual_file.h"
#include "testing/entity_world_fake.h"
#include "world/camera_fixed.h"
#include "world/tracker.h"
#include "world/trigger.h"

namespace {

// Records the panoramas asked for; a name in the refused list cannot be loaded.
class CFakePanoramas : public CPanoramaSelector {
public:
    // The name is recorded before the refusal check, so a load that fails counts in loads too.
    bool SelectPanorama(const char* name, CCamera&) override {
        loads.push_back(name);
        return std::find(refused.begin(), refused.end(), name) == refused.end();
    }
    std::vector<std::string> loads;
    std::vector<std::string> refused;
};

// A camera trigger of the module: a cube of side 2 around x on the x axis.
Trigger* MakeTrigger(int id, float x, int module = 1) {
    // The id is padded to two digits, so id 7 gives "Z07".
    char name[16];
    std::snprintf(name, sizeof name, "Z%02d", id);
    auto* trigger = new Trigger(name, id, {x, 0, 0}, CQuat(), 1.0f, module, true);
    // The low three bits of i choose the signs of x, y and z: i = 5 gives (1, -1, 1). The eight
    // corners reach 1 unit each way, so a trigger at x = 10 covers 9 to 11.
    std::vector<CVector3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    trigger->BuildVolume(points);
    return trigger;
}

// A set of cameras 1 .. n placed 10 behind their triggers at x = 10 (id - 1).
CCameraSet* MakeSet(const char* name, int id, int cameras, float offset = 0.0f) {
    auto* set = new CCameraSet(name, id);
    for (int c = 1; c <= cameras; ++c) {
        // The camera gets no separate id; it takes it from the digits of its name, so "C02" is
        // camera 2.
        char cameraName[8];
        std::snprintf(cameraName, sizeof cameraName, "C%02d", c);
        // With offset 100, camera 2 and its trigger stand at x = 110.
        const float x = offset + 10.0f * float(c - 1);
        set->m_Cameras.Insert(new GCamera(cameraName, {x, -5, -10}, CQuat(), 1));
        // The trigger must carry the same id as its camera, since that id is the link between
        // them.
        set->m_Triggers.Insert(MakeTrigger(c, x));
    }
    return set;
}

// Member order matters: the player is built from decor, and the tracker holds pointers to the
// panoramas and the player. Members are destroyed in reverse order, so the tracker goes before
// what it points to.
struct TrackerFixture : ::testing::Test {
    CFakeDecor decor;
    CEntite player{&decor, "perso", 1, nullptr, nullptr, 4, 1, 100, 0, 90, 30, -1, -1};
    CFakePanoramas panoramas;
    std::unique_ptr<Tracker> tracker;

    void SetUp() override {
        auto sets = std::make_unique<CObjectList>();
        // The first set covers x = 0, 10 and 20, the second 100 and 110, so no position lies in
        // triggers of both.
        sets->Insert(MakeSet("mod", 1, 3));
        sets->Insert(MakeSet("autre", 2, 2, 100.0f));
        tracker = std::make_unique<Tracker>(std::move(sets), &panoramas, 800, 600, &player);
    }
    void MoveTo(float x) { player.GetFrame().SetPosition(RootFrame(), {x, 0, 0}); }
    // Both sets have cameras 1 and 2, so this id alone does not tell which set is in use; -1 means
    // no current camera.
    int CurrentId() const {
        return tracker->m_pCurrentCamera ? tracker->m_pCurrentCamera->GetId() : -1;
    }
    // The result of FindSet is dereferenced unchecked, so the id must be one of a set the tracker
    // holds.
    CCameraSet& Set(int id) { return *tracker->FindSet(id); }
};

TEST(GCamera, BuiltFromModuleData) {
    GCamera camera("C07", {1, 2, 3}, CQuat(0, 1, 0, 0), 4);
    EXPECT_EQ(camera.GetId(), 7);
    EXPECT_STREQ(camera.GetName(), "C07");
    EXPECT_EQ(camera.m_Active, 1);
    EXPECT_EQ(camera.m_Module, 4);
    EXPECT_EQ(camera.m_Fixed, 0);
    EXPECT_EQ(camera.m_Locked, 0);
    EXPECT_EQ(camera.m_Fov, 76);
    const CCamera& c = camera.m_Camera;
    EXPECT_EQ(c.m_Width, 640);
    EXPECT_EQ(c.m_Height, 480);
    EXPECT_EQ(c.m_CentreX, 320.0f);
    EXPECT_EQ(c.m_CentreY, 240.0f);
    // The viewport edges are inclusive: 480 rows end at 479, 640 columns at 639.
    EXPECT_EQ(c.m_Viewport.top, 0);
    EXPECT_EQ(c.m_Viewport.bottom, 479);
    EXPECT_EQ(c.m_Viewport.right, 639);
    EXPECT_EQ(c.m_Viewport.left, 0);
    // This is the 76 degrees of GCamera in radians: 76 x pi / 180 = 1.32645.
    EXPECT_FLOAT_EQ(c.m_Fov, 1.3264503f);
    // Half the width over the tangent of half the angle: 320 / tan(38 degrees) = 409.58.
    EXPECT_NEAR(c.m_FocalX, 409.58133f, 1e-3f);
    EXPECT_EQ(c.m_Near, 1.5f);
    EXPECT_EQ(c.m_Far, 100000.0f);
    GCamera& mutable_camera = camera;
    EXPECT_EQ(mutable_camera.m_Camera.m_Frame.GetPosition(RootFrame()), CVector3(1, 2, 3));

    // Values that differ from those of a new camera show that Clone copies the state and does not
    // just build again from the name.
    camera.m_Fixed = 1;
    camera.SetActive(false);
    camera.SetPicture(800, 600);
    // The clone is a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<GCamera> copy(static_cast<GCamera*>(camera.Clone()));
    EXPECT_EQ(copy->GetId(), 7);
    EXPECT_EQ(copy->m_Fixed, 1);
    EXPECT_EQ(copy->m_Active, 0);
    EXPECT_EQ(copy->m_Width, 800);
    EXPECT_EQ(copy->m_Camera.m_CentreX, 400.0f);
    EXPECT_EQ(copy->m_Camera.m_Viewport.bottom, 599);
    EXPECT_EQ(copy->m_Camera.m_Frame.GetPosition(RootFrame()), CVector3(1, 2, 3));
}

TEST_F(TrackerFixture, SetupGivesEveryCameraThePictureSize) {
    for (CNamedObject* set : tracker->GetCameraSets())
        for (CNamedObject* camera : static_cast<CCameraSet*>(set)->m_Cameras) {
            // 800 x 600 differs from the 640 x 480 a camera starts with, so this holds only if the
            // tracker passed its size on.
            EXPECT_EQ(static_cast<GCamera*>(camera)->m_Camera.m_Width, 800);
            EXPECT_EQ(static_cast<GCamera*>(camera)->m_Camera.m_CentreY, 300.0f);
        }
    EXPECT_EQ(tracker->m_CurrentSetId, -1);
    EXPECT_EQ(tracker->m_Follow, 1);
}

TEST_F(TrackerFixture, FollowsTheTargetFromTriggerToTrigger) {
    struct Step {
        float x;
        int camera;
        // Loads since the start of the test, not for this step alone.
        size_t loads;
    };
    const Step steps[] = {
        {0.0f, 1, 1},  // the first update switches to the camera of the trigger
        {0.5f, 1, 1},  // the same camera: no reload
        {10.0f, 2, 2}, // another trigger
        {5.0f, 2, 2},  // in no trigger: the active current camera stays
        {20.0f, 3, 3}, //
        {0.0f, 1, 4},  //
    };
    for (const Step& s : steps) {
        MoveTo(s.x);
        ASSERT_TRUE(tracker->Update()) << s.x;
        EXPECT_EQ(CurrentId(), s.camera) << s.x;
        EXPECT_EQ(panoramas.loads.size(), s.loads) << s.x;
    }
    // A panorama is named by the set's name and the camera's two-digit id; index 1 is the second
    // switch, to camera 2.
    EXPECT_EQ(panoramas.loads[1], "mod02");
    EXPECT_EQ(tracker->m_pCurrentTrigger, Set(1).FindTrigger(1));

    // A chained volume selects by its own id; it becomes the current trigger.
    Trigger* chained = MakeTrigger(1, 40.0f);
    // The chained volume has id 1, and camera 1 is already current after the last step, so only
    // the trigger changes and the load count stays at 4.
    Set(1).FindTrigger(1)->AddVolume(chained);
    MoveTo(40.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(CurrentId(), 1);
    EXPECT_EQ(tracker->m_pCurrentTrigger, chained);
    EXPECT_EQ(panoramas.loads.size(), 4u);
}

TEST_F(TrackerFixture, LockedCameraAndInactiveTriggers) {
    MoveTo(0.0f);
    ASSERT_TRUE(tracker->Update());
    // Locking acts on the current camera, so an update has to come first.
    ASSERT_TRUE(tracker->SetLocked(true));
    EXPECT_TRUE(tracker->IsLocked());
    MoveTo(10.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(CurrentId(), 1);
    // The player has not moved since the locked update; the lock alone was holding camera 1.
    tracker->SetLocked(false);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(CurrentId(), 2);

    // A trigger whose camera is inactive is skipped; a trigger of another module holds nothing.
    Set(1).FindTrigger(3)->m_Frame.SetPosition(RootFrame(), {30, 0, 0});
    // Both frames of the trigger are moved together, so that its box does not stay behind at x =
    // 20.
    Set(1).FindTrigger(3)->m_BoxFrame.SetPosition(RootFrame(), {30, 0, 0});
    Set(1).m_Triggers.Insert(MakeTrigger(2, 30.0f), Set(1).FindTrigger(1));
    // Camera 2 was built with module 1 and is still found with -1, while module 7 further down
    // matches no camera.
    EXPECT_TRUE(tracker->SetCameraActive(2, -1, false));
    // Without this the current camera could simply stay, and the update would not have to choose
    // between the triggers at x = 30.
    tracker->ClearCurrentCamera();
    MoveTo(30.0f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(CurrentId(), 3);

    // Now nothing at x = 30 can select: trigger 3 is off, and the other one there leads to camera
    // 2, which is inactive.
    EXPECT_TRUE(tracker->SetTriggerActive(3, 1, false));
    EXPECT_FALSE(tracker->SetTriggerActive(9, 1, false));
    EXPECT_FALSE(tracker->SetCameraActive(1, 7, false));
    // With no trigger holding it and no current trigger, the head set's first active camera.
    tracker->ClearCurrentCamera();
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(CurrentId(), 1);
    // The fallback sets the trigger as well, to the one with the camera's id, although the player
    // is not inside it.
    EXPECT_EQ(tracker->m_pCurrentTrigger, Set(1).FindTrigger(1));
}

TEST_F(TrackerFixture, CameraOfAnotherSetMovesItToTheHead) {
    MoveTo(110.0f);
    ASSERT_TRUE(tracker->Update());
    // The first set has a camera 2 too; the head set and the panorama name show which one this is.
    EXPECT_EQ(CurrentId(), 2);
    EXPECT_EQ(tracker->GetCameraSets().GetHead()->GetId(), 2);
    EXPECT_EQ(tracker->m_CurrentSetId, 2);
    EXPECT_EQ(panoramas.loads.back(), "autre02");

    // Selecting the set that is already at the head succeeds as well.
    EXPECT_TRUE(tracker->SelectCameraSet(2));
    EXPECT_FALSE(tracker->SelectCameraSet(9));
    EXPECT_TRUE(tracker->SelectCameraSet(1));
    EXPECT_EQ(tracker->GetCameraSets().GetHead()->GetId(), 1);
}

TEST_F(TrackerFixture, PanoramaFailures) {
    // A switch whose panorama cannot load fails the update and changes nothing.
    panoramas.refused = {"mod02"};
    MoveTo(10.0f);
    EXPECT_FALSE(tracker->Update());
    EXPECT_EQ(tracker->m_pCurrentCamera, nullptr);
    // The fallback to the head set's first camera reports success even when it fails.
    panoramas.refused = {"mod01"};
    // x = 50 lies between the sets, in no trigger, and the failed switch left no current camera to
    // keep, so the fallback tries "mod01".
    MoveTo(50.0f);
    EXPECT_TRUE(tracker->Update());
    EXPECT_EQ(tracker->m_pCurrentCamera, nullptr);
    // Without a target nothing happens.
    tracker->m_pTarget = nullptr;
    // Refused loads are recorded as well, so an unchanged count shows that no load was even tried.
    const size_t loads = panoramas.loads.size();
    EXPECT_TRUE(tracker->Update());
    EXPECT_EQ(panoramas.loads.size(), loads);
}

TEST_F(TrackerFixture, TurningBlendAndFixedCameras) {
    MoveTo(0.0f);
    ASSERT_TRUE(tracker->Update());
    GCamera& camera = *tracker->m_pCurrentCamera;
    // A switch turns the camera at once to look at the target.
    const CVector3 axis = camera.m_Camera.m_Frame.GetOrientation(RootFrame()).Rotate({0, 0, 1});
    // Camera 1 stands at (0, -5, -10) and the target at the origin; the difference, (0, 5, 10), is
    // where the camera's z axis must point.
    const CVector3 expected = CVector3(0, 5, 10).Normalize();
    EXPECT_NEAR(axis.x, expected.x, 1e-4f);
    EXPECT_NEAR(axis.y, expected.y, 1e-4f);
    EXPECT_NEAR(axis.z, expected.z, 1e-4f);

    // A walking target makes the factor grow to 0.1 (one step past it at most); a standing one
    // lets it fall back to 0 and the camera comes to rest.
    CAutomate* automaton = new CAutomate("perso", "", nullptr, 0);
    CAutomateState& walking = automaton->AddState("marche");
    CAutomateState& standing = automaton->AddState("pause");
    // This flag is what makes the state count as standing; the names of the states differ only for
    // the reader.
    standing.m_Static = 1;
    player.m_pOwnAutomaton = automaton;
    player.m_pState = &walking;
    float highest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        // The sine keeps x within -0.5 and 0.5, inside trigger 1, so no switch turns the camera at
        // once and disturbs the blend.
        MoveTo(0.5f * std::sin(float(i)));
        ASSERT_TRUE(tracker->Update());
        highest = std::max(highest, tracker->m_Blend);
        // The limit is 0.1 plus one step of 0.005, with 1e-6 for rounding.
        EXPECT_LE(tracker->m_Blend, 0.1f + 0.005f + 1e-6f);
    }
    EXPECT_GE(highest, 0.1f - 1e-6f);
    player.m_pState = &standing;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(tracker->Update());
        EXPECT_GE(tracker->m_Blend, 0.0f);
    }
    // Compared exactly: the factor must end on 0 itself, not on a small remainder.
    EXPECT_EQ(tracker->m_Blend, 0.0f);
    const CQuat rest = camera.m_Camera.m_Frame.GetOrientation(RootFrame());
    // 0.9 is still inside trigger 1, whose edge is at 1, so the camera stays current; with a
    // factor of 0 it must not follow the move.
    MoveTo(0.9f);
    ASSERT_TRUE(tracker->Update());
    EXPECT_EQ(camera.m_Camera.m_Frame.GetOrientation(RootFrame()), rest);

    // A fixed camera is never turned, not even when switched to.
    Set(1).FindCamera(2)->m_Fixed = 1;
    const CQuat fixedBefore = Set(1).FindCamera(2)->m_Camera.m_Frame.GetOrientation(RootFrame());
    player.m_pState = &walking;
    // The first position switches to camera 2, the other two move the target inside its trigger,
    // so both ways of turning a camera are covered.
    for (float x : {10.0f, 10.5f, 9.5f}) {
        MoveTo(x);
        ASSERT_TRUE(tracker->Update());
        EXPECT_EQ(CurrentId(), 2);
        EXPECT_EQ(Set(1).FindCamera(2)->m_Camera.m_Frame.GetOrientation(RootFrame()), fixedBefore);
    }
    EXPECT_TRUE(tracker->IsFixed());
    player.m_pState = nullptr;
}

TEST_F(TrackerFixture, ForceRecentreAndFreeCamera) {
    // No camera is current yet, so there is nothing to lock, to ask about or to recentre.
    EXPECT_FALSE(tracker->SetLocked(true));
    EXPECT_FALSE(tracker->IsFixed());
    EXPECT_FALSE(tracker->Recentre(true));
    EXPECT_FALSE(tracker->ForceCamera(9, -1, false));
    Set(1).FindCamera(3)->SetActive(false);
    // An inactive camera is refused even when asked for by id, just as the unknown id 9 is.
    EXPECT_FALSE(tracker->ForceCamera(3, -1, false));

    MoveTo(0.0f);
    // The player stands in trigger 1, so camera 2 can only come from the forced choice.
    ASSERT_TRUE(tracker->ForceCamera(2, -1, true));
    EXPECT_EQ(CurrentId(), 2);
    EXPECT_EQ(tracker->m_pCurrentTrigger, Set(1).FindTrigger(2));
    EXPECT_TRUE(tracker->IsLocked());
    EXPECT_EQ(tracker->m_RecentrePending, 1);
    EXPECT_FALSE(tracker->Recentre(true)); // already pending
    // The pending recentre ends once the camera looks at the target.
    for (int i = 0; i < 200 && tracker->m_RecentrePending; ++i) ASSERT_TRUE(tracker->Update());
    // The loop gives up after 200 updates, so a recentre that never ends fails here and does not
    // hang the test.
    EXPECT_EQ(tracker->m_RecentrePending, 0);
    EXPECT_EQ(CurrentId(), 2); // locked

    // With follow clear the turn keys rotate the free frame and the camera takes its orientation.
    EXPECT_FALSE(tracker->RotateFreeCamera(RootFrame(), CQuat(0, 0, 0, 1)));
    tracker->m_Follow = 0;
    // With follow clear a recentre is refused, even though a camera is current and none is
    // pending.
    EXPECT_FALSE(tracker->Recentre(false));
    const CQuat turn = CQuat::FromAxisAngle({0, 1, 0}, 0.5f);
    ASSERT_TRUE(tracker->RotateFreeCamera(RootFrame(), turn));
    const CQuat q = tracker->m_pCurrentCamera->m_Camera.m_Frame.GetOrientation(RootFrame());
    // q and -q are the same rotation, so the sign of the product is dropped; an absolute value of
    // 1 means equal orientations.
    EXPECT_NEAR(std::fabs(q.Dot(turn)), 1.0f, 1e-5f);
}

TEST_F(TrackerFixture, SaveBlockAndRestore) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("oathvale_trk_" + std::to_string(::getpid()));
    // The process id in the folder name keeps runs at the same time apart; the user's folder is
    // made before the save is begun.
    std::filesystem::create_directories(root / "Profiles" / "USER01");
    GetDataRoots().Add((root.string() + "/").c_str());
    // One set with one camera and a trigger of two volumes.
    auto sets = std::make_unique<CObjectList>();
    CCameraSet* set = MakeSet("mod", 4, 1);
    set->FindTrigger(1)->AddVolume(MakeTrigger(5, 3.0f));
    // Not the default, so the saved "Locked true" must come from the camera itself.
    set->FindCamera(1)->m_Locked = 1;
    sets->Insert(set);
    tracker->SetCameraSets(std::move(sets));
    ASSERT_TRUE(tracker->SelectCameraSet(4));

    // User 1, slot 3 and the letter C become USER01 and G03C.SAV. The section has to be open
    // before the tracker writes, and the file is closed before it is read back.
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    ASSERT_TRUE(CArchiveWriter::BeginSection("Eng"));
    ASSERT_TRUE(tracker->Save());
    ASSERT_TRUE(CArchiveWriter::Close());
    std::ifstream file(root / "Profiles" / "USER01" / "G03C.SAV", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // The first brace indented by four spaces opens the tracker's block; what the archive writes
    // ahead of it is not compared.
    const size_t block = text.find("    {");
    ASSERT_NE(block, std::string::npos);
    // Cameras come before triggers, and the chained volume 5 gets a block of its own after trigger
    // 1. Lines end in CR LF, which is why the file is read in binary mode.
    EXPECT_EQ(text.substr(block), "    {\r\n"
                                  "        Class\t\t\"Tracker\"\r\n"
                                  "        Target\t\t1\r\n"
                                  "        Mod\t\t4\r\n"
                                  "\r\n"
                                  "        {\r\n"
                                  "            Class\t\t\"GCamera\"\r\n"
                                  "            ID  \t\t1\r\n"
                                  "            Active\t\ttrue\r\n"
                                  "            Fixed\t\tfalse\r\n"
                                  "            Locked\t\ttrue\r\n"
                                  "        }\r\n"
                                  "\r\n"
                                  "        {\r\n"
                                  "            Class\t\t\"Trigger\"\r\n"
                                  "            ID  \t\t1\r\n"
                                  "            Active\t\ttrue\r\n"
                                  "        }\r\n"
                                  "\r\n"
                                  "        {\r\n"
                                  "            Class\t\t\"Trigger\"\r\n"
                                  "            ID  \t\t5\r\n"
                                  "            Active\t\ttrue\r\n"
                                  "        }\r\n"
                                  "    }\r\n");

    // Restoring selects the saved set, and only that.
    auto other = std::make_unique<CObjectList>();
    // Set 3 goes in first, so set 4 reaches the head only if Restore moves it there.
    other->Insert(MakeSet("a", 3, 1));
    other->Insert(MakeSet("mod", 4, 1));
    tracker->SetCameraSets(std::move(other));
    // Cleared so that the 4 expected below can only come from the file.
    tracker->m_CurrentSetId = -1;
    ASSERT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
    CArchiveReader& reader = *GetCurrentArchive();
    CString className;
    unsigned id = 0;
    ASSERT_TRUE(reader.FindSection("Eng"));
    // NextObject reads the class name, and Restore then takes the rest of that object from the
    // same reader.
    ASSERT_TRUE(reader.NextObject(false, className, id));
    EXPECT_STREQ(className.c_str(), "Tracker");
    EXPECT_TRUE(tracker->Restore(reader));
    EXPECT_EQ(tracker->m_CurrentSetId, 4);
    EXPECT_EQ(tracker->GetCameraSets().GetHead()->GetId(), 4);
    // The reader is released before its file is deleted; the reference to it must not be used
    // after this.
    ReleaseSaveReader();
    ClearDataRoots();
    std::filesystem::remove_all(root);
}

} // namespace
