// The intro's hero seen from close by, drawn in software as the default options draw him, less his
// shadow (his body is what is looked at here; the shadows have a test of their own): walking up to
// the village's camera, and brought along its line of sight until his body crosses the near plane
// and then stands around the camera. No pixel of his strays outside his projected box, the
// picture agrees with the same frame drawn through the OpenGL device, and each shot is kept as a
// golden picture.
#include "demo_display_fixture.h"

#include "engine3d/camera.h"
#include "entities/entity.h"
#include "platform/window.h"
#include "renderer/scene_renderer.h"
#include "world/object_manager.h"
#include "world/tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// A pixel agrees when none of its channels, taken to 5 bits, is more than 3 steps off; the device
// filters and rasterises edges a little differently from the software path. Over the hero's
// pixels 96.8% (far off, where his pixels are mostly edges) to 98.3% agree; 90% is asked.
constexpr int kCloseUpChannelSteps = 3;
constexpr double kHeroAgreeing = 0.90;
// The hero's pixels may reach past his box's rectangle by its own one-pixel growth and one more.
constexpr float kBoxMargin = 2.0f;

// A frame as 0x00RRGGBB colours of 5 bits a channel.
using CPicture = std::vector<uint32_t>;

// The bones of a character's body, each carrying a box of its mesh: head, torso, pelvis, the legs
// and the hands.
constexpr const char* kBodyBones[] = {"tete",   "torse", "bassin", "jambeD",
                                      "jambeG", "mainD", "mainG"};
enum { kHead, kTorso, kPelvis, kRightLeg, kLeftLeg, kRightHand, kLeftHand };

// Where the hero is drawn first, walked on the ground this far from the camera's foot toward where
// he stood.
constexpr float kFirstDistance = 4.5f;

// How a shot is set up: the hero walked on the ground to this far from the camera's foot, toward
// where he stood, or lifted along the camera's line of sight to him until the centre of his box
// lies this far from the camera (no fixed camera of the demo comes that close).
enum class EPlace { HeroWalks, HeroFlies };
struct CShot {
    const char* name;
    EPlace place;
    float distance;
    // The camera's near plane crosses the hero; the camera stands inside his box (his body then
    // lies wholly nearer than the near plane and nothing of him is drawn).
    bool crossesNear;
    bool aroundCamera;
};

constexpr CShot kShots[] = {
    {"hero_far", EPlace::HeroWalks, 6.0f, false, false},
    {"hero_near", EPlace::HeroWalks, 3.0f, false, false},
    {"hero_close", EPlace::HeroFlies, 2.5f, false, false},
    {"hero_through_near_plane", EPlace::HeroFlies, 1.6f, true, false},
    {"hero_around_camera", EPlace::HeroFlies, 0.1f, false, true},
};

class HeroCloseUpTest : public CDemoDisplayTest {
protected:
    struct CDrawn {
        CPicture frame;
        // The hero's box seen from the camera (the part in front of the near plane): left, top,
        // right, bottom in pixels; empty when no part is.
        float box[4] = {0, 0, -1, -1};
        float nearest = 0.0f, farthest = 0.0f, nearPlane = 0.0f;
        // The hero's bones (kBodyBones) in the world and on the screen (x, y in pixels).
        std::vector<CVector3> bones;
        std::vector<std::pair<float, float>> bonePixels;
    };

    // The village with the hero alone, drawn with him walked into sight (the first draw shows the
    // panorama), then set up as the shot says, posed in that state at that animation time when
    // one is given (and hidden when asked) and drawn again.
    CDrawn Draw(uint32_t kind, const CShot& shot, bool heroShown, bool& device,
                const char* state = nullptr, double time = 0.0) {
        CDrawn drawn;
        std::unique_ptr<CGameWorldLink> link =
            OpenDemoWorld(kind, kWidth, kHeight, 20, device, kShadowNone);
        if (!link) return drawn;
        CWorld& world = static_cast<CGameWorld&>(*link).GetWorld();
        int module = -1;
        EXPECT_TRUE(world.GetDecorManager().FindModuleOfEntryBox(1, module));
        world.GetDecorManager().SetCurrentModule(module);
        ObjMan& objects = world.GetObjectManager();
        EXPECT_TRUE(objects.LoadPerso(kDemoHero, 11, 0, -1));
        EXPECT_TRUE(world.TrackEntity(kDemoHero));
        world.Step();
        CEntite* hero = objects.FindEntity(kDemoHero);
        Tracker* tracker = world.GetTracker();
        if (hero == nullptr || tracker == nullptr || tracker->m_pCurrentCamera == nullptr) {
            ADD_FAILURE() << "no hero or no camera";
            return drawn;
        }
        const CWorldViewport screen{0, 0, kWidth, kHeight};
        link->SetViewport(screen);
        link->SetViewRect(screen);
        const CVector3 eye = tracker->m_pCurrentCamera->m_Camera.m_Frame.GetPosition(RootFrame());
        CFrame& position = *hero->m_pPositionFrame;
        const CVector3 start = position.GetPosition(RootFrame());
        const auto walk = [&](float distance) {
            CVector3 towards(start.x - eye.x, 0.0f, start.z - eye.z);
            towards = towards.Scale(distance / std::sqrt(towards.Dot(towards)));
            position.SetPosition(RootFrame(), {eye.x + towards.x, start.y, eye.z + towards.z});
            hero->InvalidateBounds();
            world.Step();
        };
        // A frame with him standing elsewhere in sight first: nothing of it may stay.
        walk(kFirstDistance);
        link->Draw(ScreenSurface);
        link->Draw(ScreenSurface);
        if (shot.place == EPlace::HeroWalks) {
            walk(shot.distance);
        } else {
            const CVector3 centre = hero->GetWorldBox().centre;
            const CVector3 sight = centre.Sub(eye);
            const CVector3 to = eye.Add(sight.Scale(shot.distance / std::sqrt(sight.Dot(sight))));
            position.SetPosition(RootFrame(),
                                 position.GetPosition(RootFrame()).Add(to.Sub(centre)));
            hero->InvalidateBounds();
        }
        if (state) {
            EXPECT_TRUE(hero->RunAnimation(state, false)) << state;
            EXPECT_TRUE(hero->SetAnimTime(time, true)) << state << " at " << time;
        }
        CCamera& camera = tracker->m_pCurrentCamera->m_Camera;
        ProjectBox(camera, hero->GetWorldBox(), drawn);
        for (const char* name : kBodyBones) {
            CFrame* bone = hero->FindBone(name);
            if (bone == nullptr) {
                ADD_FAILURE() << "no bone " << name;
                return drawn;
            }
            drawn.bones.push_back(bone->GetPosition(RootFrame()));
            drawn.bonePixels.push_back(ScreenPoint(camera, drawn.bones.back()));
        }
        if (!heroShown) objects.SetVisible(kDemoHero, false);

        link->Draw(ScreenSurface);
        drawn.frame = FiveBitColours(ScreenSurface, kWidth, kHeight);
        return drawn;
    }

    // The screen rectangle of the part of the box in front of the near plane, the depths of the
    // box's nearest and farthest corners, and the near plane's.
    static void ProjectBox(CCamera& camera, const CBox& box, CDrawn& drawn) {
        camera.m_Frame.UpdateWorld();
        const CQuat turn = camera.m_Frame.GetWorldRotation();
        const CVector3 at = camera.m_Frame.GetWorldPosition();
        CVector3 corners[8];
        for (int k = 0; k < 8; ++k) {
            CVector3 p = box.centre;
            for (int a = 0; a < 3; ++a)
                p = p.Add(box.axis[a].Scale((k >> a & 1) ? box.half[a] : -box.half[a]));
            corners[k] = turn.InvRotate(p.Sub(at));
        }
        const float n = drawn.nearPlane = camera.m_Near;
        std::vector<CVector3> seen;
        drawn.nearest = drawn.farthest = corners[0].z;
        for (int i = 0; i < 8; ++i) {
            drawn.nearest = std::min(drawn.nearest, corners[i].z);
            drawn.farthest = std::max(drawn.farthest, corners[i].z);
            if (corners[i].z >= n) seen.push_back(corners[i]);
            for (int a = 0; a < 3; ++a) {
                const int j = i ^ (1 << a);
                const CVector3 &p = corners[i], &q = corners[j];
                if (j > i && (p.z < n) != (q.z < n)) {
                    const float s = (n - p.z) / (q.z - p.z);
                    seen.push_back({p.x + s * (q.x - p.x), p.y + s * (q.y - p.y), n});
                }
            }
        }
        for (size_t i = 0; i < seen.size(); ++i) {
            const float x = camera.m_CentreX + camera.m_FocalX * seen[i].x / seen[i].z;
            const float y = camera.m_CentreY + camera.m_FocalY * seen[i].y / seen[i].z;
            drawn.box[0] = i == 0 ? x : std::min(drawn.box[0], x);
            drawn.box[1] = i == 0 ? y : std::min(drawn.box[1], y);
            drawn.box[2] = i == 0 ? x : std::max(drawn.box[2], x);
            drawn.box[3] = i == 0 ? y : std::max(drawn.box[3], y);
        }
    }
};

TEST_F(HeroCloseUpTest, SoftwareCloseUpsStayInTheHerosBoxAgreeWithTheDeviceAndKeepTheirPictures) {
    std::string why;
    const bool withDevice = UseHeadlessHost(why);
    for (const CShot& shot : kShots) {
        SCOPED_TRACE(shot.name);
        bool device = false;
        const CDrawn software = Draw(kDisplay2D, shot, true, device);
        const CDrawn alone = Draw(kDisplay2D, shot, false, device);
        ASSERT_FALSE(device);
        ASSERT_EQ(software.frame.size(), size_t(kWidth) * kHeight);
        ASSERT_EQ(alone.frame.size(), software.frame.size());
        EXPECT_EQ(software.nearest < software.nearPlane && software.farthest > software.nearPlane,
                  shot.crossesNear);
        EXPECT_EQ(software.nearest < 0.0f && software.farthest > 0.0f, shot.aroundCamera);

        // Every pixel of the hero (where the frame differs from the panorama alone) lies in his
        // box's rectangle.
        size_t pixels = 0, astray = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + size_t(x);
                if (software.frame[i] == alone.frame[i]) continue;
                ++pixels;
                astray += x < software.box[0] - kBoxMargin || x > software.box[2] + kBoxMargin ||
                          y < software.box[1] - kBoxMargin || y > software.box[3] + kBoxMargin;
            }
        std::printf("%s: %zu pixels of the hero, %zu outside his box\n", shot.name, pixels, astray);
        EXPECT_EQ(astray, 0u);
        if (shot.aroundCamera)
            EXPECT_EQ(pixels, 0u);
        else
            EXPECT_GT(pixels, 500u);
        ExpectGolden(software.frame, kWidth, kHeight, shot.name);

        if (!withDevice) continue;
        const CDrawn drawn = Draw(kDisplayDirect3D, shot, true, device);
        const CDrawn drawnAlone = Draw(kDisplayDirect3D, shot, false, device);
        ASSERT_TRUE(device) << "no Direct3D device on the display";
        ASSERT_EQ(drawn.frame.size(), software.frame.size());
        ASSERT_EQ(drawnAlone.frame.size(), software.frame.size());
        size_t hero = 0, agreeing = 0;
        for (size_t i = 0; i < software.frame.size(); ++i) {
            if (software.frame[i] == alone.frame[i] && drawn.frame[i] == drawnAlone.frame[i])
                continue;
            ++hero;
            agreeing += ColoursNear(software.frame[i], drawn.frame[i], kCloseUpChannelSteps);
        }
        const double share = hero ? double(agreeing) / double(hero) : 1.0;
        std::printf("%s: %.2f%% of the %zu pixels of the hero agree with the device\n", shot.name,
                    100 * share, hero);
        EXPECT_GE(share, kHeroAgreeing);
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    if (!withDevice) GTEST_SKIP() << why;
}

// A character is a figure standing at his bones, not one block at his feet: seen from the
// village's camera standing still and at the end of a walk step, the hero is drawn at every bone
// of his body, the head above the torso, the torso above the pelvis and the pelvis above the
// legs; in the step his legs are apart along his way, and their boxes with them.
TEST_F(HeroCloseUpTest, TheHerosBodyIsDrawnAtItsBonesStandingAndInTheWalk) {
    const CShot& shot = kShots[1];
    struct CPose {
        const char* state;
        double time;
    };
    // The step's last frame but one, where the legs stand farthest apart.
    const CPose poses[] = {{nullptr, 0.0}, {"marche droite - marche gauche", 13.0}};
    std::vector<float> legsApart;
    for (const CPose& pose : poses) {
        SCOPED_TRACE(pose.state ? pose.state : "pause");
        bool device = false;
        const CDrawn drawn = Draw(kDisplay2D, shot, true, device, pose.state, pose.time);
        const CDrawn alone = Draw(kDisplay2D, shot, false, device, pose.state, pose.time);
        ASSERT_EQ(drawn.bonePixels.size(), std::size(kBodyBones));
        ASSERT_EQ(drawn.frame.size(), size_t(kWidth) * kHeight);
        ASSERT_EQ(alone.frame.size(), drawn.frame.size());
        for (size_t b = 0; b < std::size(kBodyBones); ++b) {
            const long x = std::lround(drawn.bonePixels[b].first);
            const long y = std::lround(drawn.bonePixels[b].second);
            ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << kBodyBones[b];
            const size_t i = size_t(y) * kWidth + size_t(x);
            EXPECT_NE(drawn.frame[i], alone.frame[i])
                << "nothing of the hero at his bone " << kBodyBones[b] << " (" << x << ", " << y
                << ")";
        }
        const auto height = [&](int bone) { return drawn.bonePixels[size_t(bone)].second; };
        EXPECT_LT(height(kHead), height(kTorso));
        EXPECT_LT(height(kTorso), height(kPelvis));
        EXPECT_LT(height(kPelvis), height(kRightLeg));
        EXPECT_LT(height(kPelvis), height(kLeftLeg));
        const CVector3 legs = drawn.bones[kRightLeg].Sub(drawn.bones[kLeftLeg]);
        legsApart.push_back(std::sqrt(legs.Dot(legs)));
    }
    // Standing, the legs are 0.25 apart side by side; at the end of the step their bones, at the
    // legs' middle, 0.2 along the way too.
    EXPECT_GT(legsApart[1], legsApart[0] + 0.05f);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace
