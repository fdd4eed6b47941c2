#include "demo_world_fixture.h"
#include "platform/key_tables.h"

#include <initializer_list>

namespace {

namespace demo_camera_test {

using namespace demo_world;
using namespace DemoEntities;

void Hold(std::initializer_list<uint32_t> keys) {
    for (uint8_t& state : KeyState) state = 0;
    for (uint32_t key : keys) KeyState[KeyIndexToCode[key]] = 1;
}

// The rectangle of the picture that a box covers, as the camera sees it; false when a corner is
// not in front of the camera.
bool PictureRect(CCamera& camera, const CBox& box, float rect[4]) {
    const CVector3 eye = camera.m_Frame.GetPosition(RootFrame());
    const CQuat turn = camera.m_Frame.GetOrientation(RootFrame());
    rect[0] = rect[1] = 1e9f;
    rect[2] = rect[3] = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
        CVector3 p = box.centre;
        for (int a = 0; a < 3; ++a)
            p = p + box.axis[a].Scale((corner >> a & 1) ? box.half[a] : -box.half[a]);
        const CVector3 seen = turn.InvRotate(p - eye);
        if (!(seen.z > camera.m_Near)) return false;
        const CScreenPoint point = camera.Project(seen);
        rect[0] = std::min(rect[0], point.x);
        rect[1] = std::min(rect[1], point.y);
        rect[2] = std::max(rect[2], point.x);
        rect[3] = std::max(rect[3], point.y);
    }
    return true;
}

// The intro's village and the chapter's ford with their cameras' own panoramas, which place the
// cameras where they were rendered from.
class DemoCameraTest : public DemoWorldTest {
protected:
    void SetUp() override {
        DemoWorldTest::SetUp();
        KeyTablesInit();
        WriteDemoQuestPanoramas(m_Root);
    }
    void TearDown() override {
        Hold({});
        DemoWorldTest::TearDown();
    }

    // The hero alone on his box, tracked, the world seen through its own panoramas.
    CEntite& Open(int quest, int area, int box) {
        m_pLink = CreateGameWorld(DemoWorldSetup());
        EXPECT_TRUE(m_pLink->Open());
        CWorldServices& services = m_pLink->GetServices();
        EXPECT_TRUE(services.LoadDecor(quest, true));
        EXPECT_TRUE(services.LoadPerso(kHero, box, area, -1));
        EXPECT_TRUE(services.TrackEntity(kHero));
        return *LinkedWorld().GetObjectManager().FindEntity(kHero);
    }

    // One frame of the world; false when it fails. Checks that the hero is in the picture and
    // counts the cameras' changes.
    bool Frame(CEntite& hero) {
        m_Clock.m_Now += 1.0 / 30.0;
        if (LinkedWorld().Step() < 0) return false;
        Tracker* tracker = LinkedWorld().GetTracker();
        GCamera* camera = tracker ? tracker->m_pCurrentCamera : nullptr;
        if (camera == nullptr) {
            ADD_FAILURE() << "no camera at frame " << m_Frames;
            return false;
        }
        if (camera != m_pLastCamera) ++m_Switches;
        m_pLastCamera = camera;
        ++m_Frames;
        float rect[4];
        const CVector3 at = Where(hero);
        CCamera& view = camera->m_Camera;
        if (!PictureRect(view, hero.GetWorldBox(), rect) || rect[0] < 0 || rect[1] < 0 ||
            rect[2] > view.m_Width || rect[3] > view.m_Height) {
            ADD_FAILURE() << "the hero at (" << at.x << ", " << at.z << ") is not in the picture "
                          << rect[0] << " " << rect[1] << " " << rect[2] << " " << rect[3]
                          << " at frame " << m_Frames;
            return false;
        }
        return true;
    }

    // The player at the arrow keys: turns toward the point until it lies ahead, walks to it; at
    // most `seconds`. True once within reach.
    bool SteerTo(CEntite& hero, float x, float z, double seconds) {
        for (int frame = 0; frame < seconds * 30; ++frame) {
            const CVector3 at = Where(hero);
            const CVector3 forward = hero.m_pPositionFrame->GetOrientation(RootFrame())
                                         .Rotate(CVector3(0.0f, 0.0f, -1.0f));
            const float dx = x - at.x, dz = z - at.z;
            if (std::hypot(dx, dz) < 0.6f) {
                Hold({});
                return true;
            }
            const float turn =
                std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz) *
                180.0f / 3.14159265f;
            if (std::fabs(turn) <= 15.0f)
                Hold({CWorld::kKeyUp});
            else
                Hold({turn > 0 ? CWorld::kKeyRight : CWorld::kKeyLeft});
            if (!Frame(hero)) return false;
        }
        Hold({});
        return false;
    }

    int m_Frames = 0;
    int m_Switches = 0;
    GCamera* m_pLastCamera = nullptr;
};

struct CTour {
    const char* place;
    int quest, area, box;
    std::vector<std::pair<float, float>> route;
};

// Steered by the arrows round the village (by the gifts, the keeper's place, the altar, the
// door, the corners next to the camera) and across the ford, the hero stays in the picture at
// every frame; the camera chosen at the start stays, with no switch back and forth.
TEST_F(DemoCameraTest, TheHeroSteeredRoundTheVillageAndTheFordStaysInThePicture) {
    const CTour tours[] = {
        {"village",
         20,
         0,
         11,
         {{-8, -4}, {-9, 4}, {-3, 4}, {2, 2}, {6, 2}, {9, 4}, {9, -4}, {4, -4}, {0, -4}, {-4, 0}}},
        {"ford",
         5,
         10,
         kDemoHeroBox,
         {{-9, -4}, {-9, 4}, {-2, 3}, {4, 3}, {9, 4}, {9, -1}, {6, -4}, {0, -4}}},
    };
    for (const CTour& tour : tours) {
        SCOPED_TRACE(tour.place);
        m_Frames = m_Switches = 0;
        m_pLastCamera = nullptr;
        CEntite& hero = Open(tour.quest, tour.area, tour.box);
        // The camera's panorama puts it where the module places it: the picture of the scenery
        // and the characters drawn over it are seen from one place.
        ASSERT_TRUE(Frame(hero));
        GCamera& camera = *LinkedWorld().GetTracker()->m_pCurrentCamera;
        std::unique_ptr<CObjectList> sets = LinkedWorld().GetDecorManager().BuildCameraList();
        ASSERT_TRUE(sets && sets->GetHead());
        GCamera* placed = static_cast<CCameraSet*>(sets->GetHead())->FindCamera(camera.GetId());
        ASSERT_NE(placed, nullptr);
        const CVector3 at = camera.m_Camera.m_Frame.GetPosition(RootFrame());
        const CVector3 place = placed->m_Camera.m_Frame.GetPosition(RootFrame());
        EXPECT_LT((at - place).LengthSq(), 1e-6f)
            << "the camera at (" << at.x << ", " << at.y << ", " << at.z << "), placed at ("
            << place.x << ", " << place.y << ", " << place.z << ")";
        for (const auto& [x, z] : tour.route) {
            SCOPED_TRACE(::testing::Message() << "toward (" << x << ", " << z << ")");
            ASSERT_TRUE(SteerTo(hero, x, z, 30));
        }
        // Toward the camera, beyond the ground's edge: the wall there stops him, in sight.
        EXPECT_FALSE(SteerTo(hero, 0, -9, 8));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_GT(Where(hero).z, -5.0f);
        EXPECT_LT(Where(hero).z, -4.0f);
        EXPECT_EQ(m_Switches, 1);
        m_pLink.reset();
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

// Down posts the step back: the hero steps backward, facing as he did, while the key is held,
// turns as he goes with Left or Right, and stands idle once it is let go.
TEST_F(DemoCameraTest, DownStepsTheHeroBack) {
    CEntite& hero = Open(20, 0, 11);
    for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(Frame(hero));
    const auto heading = [&] {
        return hero.m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0, 0, -1));
    };
    struct Case {
        const char* what;
        std::initializer_list<uint32_t> keys;
        bool turns;
    } cases[] = {{"Down", {CWorld::kKeyDown}, false},
                 {"Down and Left", {CWorld::kKeyDown, CWorld::kKeyLeft}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CVector3 from = Where(hero), facing = heading();
        std::vector<std::string> states;
        const auto run = [&](int frames) {
            for (int frame = 0; frame < frames; ++frame) {
                ASSERT_TRUE(Frame(hero));
                const std::string state = hero.m_AnimName.c_str();
                if (states.empty() || states.back() != state) states.push_back(state);
            }
        };
        Hold(c.keys);
        run(60);
        Hold({});
        run(30);
        EXPECT_STREQ(hero.m_AnimName.c_str(), "pause");
        EXPECT_TRUE(hero.IsStandby());
        EXPECT_TRUE(std::count(states.begin(), states.end(), "recule")) << states.size();
        for (const std::string& state : states)
            EXPECT_TRUE(state == "recule" || state == "pause") << state;
        // Backward: against the way he faced, three steps of 0.35 and a part of the fourth; on a
        // tight arc when he turns.
        const CVector3 moved = Where(hero) - from;
        const float back = -(moved.x * facing.x + moved.z * facing.z);
        if (c.turns)
            EXPECT_GT(std::hypot(moved.x, moved.z), 0.2f);
        else
            EXPECT_GT(back, 1.0f);
        EXPECT_LT(std::hypot(moved.x, moved.z), 1.45f);
        const CVector3 now = heading();
        EXPECT_EQ(std::fabs(now.x * facing.z - now.z * facing.x) > 0.1f, c.turns);
    }
}

// The hero walked straight into the intro's keeper (the sage, standing idle): he stops with
// their bodies touching, two radii of 0.3 apart, and the keeper stays where he stood.
TEST_F(DemoCameraTest, TheHeroWalkingIntoTheKeeperStopsBesideHim) {
    CEntite& hero = Open(20, 0, 11);
    CWorldServices& services = m_pLink->GetServices();
    ASSERT_TRUE(services.LoadPerso(kSage, 1, 0, -1));
    ASSERT_TRUE(services.MoveToBox(kHero, 15, 1));
    CEntite& keeper = *LinkedWorld().GetObjectManager().FindEntity(kSage);
    for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(Frame(hero));
    const CVector3 stood = Where(keeper);
    float nearest = 1e9f;
    Hold({CWorld::kKeyUp});
    for (int frame = 0; frame < 150; ++frame) {
        ASSERT_TRUE(Frame(hero));
        const CVector3 a = hero.m_pReferenceFrame->GetPosition(RootFrame());
        const CVector3 b = keeper.m_pReferenceFrame->GetPosition(RootFrame());
        nearest = std::min(nearest, std::hypot(a.x - b.x, a.z - b.z));
    }
    Hold({});
    EXPECT_GT(nearest, 0.6f - 0.02f);
    EXPECT_LT(nearest, 0.6f + 0.1f);
    EXPECT_LT((Where(keeper) - stood).LengthSq(), 1e-6f);
}

} // namespace demo_camera_test
} // namespace
