// The round patch the game draws under a figure while the options' shadows are off lies at the
// figure's position frame, which a walk carries on only at the end of each step, onto the
// reference point under the body, and which a fall leaves where the figure stood. The demo's
// animations keep the body over it: walking or running, the figure stands on a foot planted on
// the patch while the body goes on ahead; stepping back, on a foot that does not slide; struck
// down, the guard lies around his. Measured on the frames the renderer is handed, the position
// frame where it lays the patch and the bones the body is skinned to, frame after frame as the
// game steps them; the ford with the patches drawn is kept in the snapshot folder for a look.
#include "demo_display_fixture.h"

#include "entities/entity.h"
#include "platform/window.h"
#include "renderer/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace blob_patch_test {

// A frame of 32 ms, a little longer than the animations' 1/30 s: at exactly 1/30 s a step's time
// lands on its last frame, and the automaton hands all of it to the next step, ended at once.
constexpr double kFrameSeconds = 0.032;
// The demo's legs: boxes 0.85 long, their bones at their middle.
constexpr float kHalfLeg = 0.425f;

CVector3 WorldOf(CFrame& frame, const CVector3& point = {}) {
    frame.UpdateWorld();
    return frame.WorldPoint(point);
}

// What a frame shows of a figure: where its patch lies, where its feet and its pelvis are, which
// way it faces on the ground and what it plays.
struct CFigureFrame {
    CVector3 patch, feet[2], pelvis, ahead;
    std::string state;
};

CFigureFrame Look(CEntite& figure) {
    CFigureFrame seen;
    seen.patch = WorldOf(*figure.m_pPositionFrame);
    for (int leg = 0; leg < 2; ++leg)
        seen.feet[leg] = WorldOf(*figure.FindBone(leg ? "jambeG" : "jambeD"), {0, kHalfLeg, 0});
    seen.pelvis = WorldOf(*figure.FindBone("bassin"));
    seen.ahead = figure.m_pPositionFrame->GetOrientation(RootFrame()).Rotate({0, 0, -1});
    seen.state = figure.m_AnimName.c_str();
    return seen;
}

// How far a point lies ahead of another along the way `ahead`, on the ground.
float Along(const CVector3& ahead, const CVector3& from, const CVector3& to) {
    return ahead.x * (to.x - from.x) + ahead.z * (to.z - from.z);
}

float Apart(const CVector3& a, const CVector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class BlobPatchTest : public CDemoDisplayTest {
protected:
    void SetUp() override {
        CDemoDisplayTest::SetUp();
        auto host = std::make_unique<CHeadlessHost>();
        host->SetFrameLimit(0);
        SetHost(std::move(host));
        bool device = false;
        m_pLink = OpenDemoWorld(kDisplay2D, kWidth, kHeight, 5, device, kShadowBlob);
        ASSERT_TRUE(m_pLink);
        CWorld& world = World();
        ASSERT_TRUE(world.GetObjectManager().LoadPerso(kDemoHero, kDemoHeroBox, 10, -1));
        ASSERT_TRUE(world.GetObjectManager().LoadPerso(kDemoGuard, kDemoFordGuardSpot.box, 10, -1));
        ASSERT_TRUE(world.TrackEntity(kDemoHero));
        world.Step();
        for (int id : {kDemoHero, kDemoGuard})
            ASSERT_NE(world.GetObjectManager().FindEntity(id), nullptr) << id;
    }
    void TearDown() override {
        m_pLink.reset();
        CDemoDisplayTest::TearDown();
    }

    CWorld& World() { return static_cast<CGameWorld&>(*m_pLink).GetWorld(); }
    CEntite& Figure(int id) { return *World().GetObjectManager().FindEntity(id); }

    // The ford as the game draws it, kept for a look.
    void Snapshot(const std::string& name) {
        const CWorldViewport screen{0, 0, kWidth, kHeight};
        m_pLink->SetViewport(screen);
        m_pLink->SetViewRect(screen);
        for (int draw = 0; draw < 2; ++draw) m_pLink->Draw(ScreenSurface);
        EXPECT_TRUE(WritePicture(m_Snapshots / (name + ".tga"),
                                 FiveBitColours(ScreenSurface, kWidth, kHeight), kWidth, kHeight));
    }

    std::unique_ptr<CGameWorldLink> m_pLink;
    std::filesystem::path m_Snapshots = NewSnapshotFolder();
};

// The hero's ways of going that the keys give, each held for about three steps and let go. From
// one frame of his steps to the next his pelvis moves on evenly, across the change of step as
// within a step, and at the change no foot moves more than twice as far (no leg jumps from one
// step to the next); he stands on a foot that stays put, changing feet within a frame (both feet
// never move in two frames in a row: none slides). Going forward, the foot he stands on is planted
// on his patch's centre, the position frame, from the first step to the last, and mid-step both
// feet are over it.
TEST_F(BlobPatchTest, TheHeroStandsOnAFootThatStaysAndGoingForwardOnHisPatch) {
    struct CGait {
        const char* name;
        int event;
        int frames; // of about three steps
        bool onThePatch;
    };
    const CGait gaits[] = {{"walk", DemoEntities::kEventWalk, 42, true},
                           {"run", DemoEntities::kEventRun, 21, true},
                           {"step back", DemoEntities::kEventBack, 54, false}};
    CEntite& hero = Figure(kDemoHero);
    for (const CGait& gait : gaits) {
        SCOPED_TRACE(gait.name);
        ASSERT_TRUE(hero.RunAnimation("pause", true));
        std::vector<CFigureFrame> frames = {Look(hero)};
        for (int frame = 0; frame < 2 * gait.frames; ++frame) {
            if (frame < gait.frames) hero.PostEvent(gait.event);
            ASSERT_TRUE(hero.Update(kFrameSeconds));
            frames.push_back(Look(hero));
        }
        ASSERT_EQ(frames.back().state, "pause") << "the hero back in his idle state";
        // The frames of his steps that follow one of his steps.
        std::vector<size_t> stepping;
        float went = 0.0f;
        const CVector3& way = frames.front().ahead;
        for (size_t i = 1; i < frames.size(); ++i)
            if (frames[i - 1].state != "pause" && frames[i].state != "pause") {
                stepping.push_back(i);
                went += Along(way, frames[i - 1].pelvis, frames[i].pelvis);
            }
        ASSERT_GT(stepping.size(), size_t(gait.frames) / 2);
        const float even = went / float(stepping.size());
        std::printf("%s: %zu frames of steps, the pelvis %.4f a frame\n", gait.name,
                    stepping.size(), even);
        size_t bothMoved = frames.size();
        for (size_t i : stepping) {
            const CFigureFrame &was = frames[i - 1], &is = frames[i];
            const float pelvis = Along(way, was.pelvis, is.pelvis);
            EXPECT_NEAR(pelvis, even, std::abs(even) / 4) << "the pelvis in frame " << i;
            const float moved[2] = {Apart(was.feet[0], is.feet[0]), Apart(was.feet[1], is.feet[1])};
            if (was.state != is.state || Apart(was.patch, is.patch) > 0.001f) {
                EXPECT_LT(std::max(moved[0], moved[1]), 2.2f * std::abs(pelvis) + 0.005f)
                    << "a foot jumps at the change of step in frame " << i;
            }
            if (std::min(moved[0], moved[1]) > 0.005f) {
                EXPECT_NE(bothMoved, i - 1) << "both feet move in frames " << i - 1 << " and " << i;
                bothMoved = i;
            }
            if (gait.onThePatch) {
                const float standing = std::min(std::abs(Along(way, is.patch, is.feet[0])),
                                                std::abs(Along(way, is.patch, is.feet[1])));
                EXPECT_LT(standing, 0.05f) << "no foot on the patch in frame " << i;
            }
        }
    }
    ASSERT_TRUE(hero.RunAnimation("marche droite - marche gauche", false));
    ASSERT_TRUE(hero.SetAnimTime(7.0, true));
    const CFigureFrame midStep = Look(hero);
    for (const CVector3& foot : midStep.feet)
        EXPECT_LT(std::abs(Along(midStep.ahead, midStep.patch, foot)), 0.05f);
    Snapshot("hero-mid-step");
}

// The guard struck down falls where he stood: in every frame of the fall and lying still after
// it, his body's box is centred over his position frame, and at the end he lies on the ground,
// no higher than a torso is deep.
TEST_F(BlobPatchTest, TheFallenGuardLiesOverHisPatch) {
    CEntite& guard = Figure(kDemoGuard);
    ASSERT_TRUE(guard.RunAnimation(DemoEntities::kFightFallState, true));
    int lying = 0;
    for (int frame = 0; frame < 120 && lying < 10; ++frame) {
        ASSERT_TRUE(guard.Update(kFrameSeconds));
        lying += guard.m_AnimName == DemoEntities::kDeadState;
        const CVector3 patch = WorldOf(*guard.m_pPositionFrame);
        const CBox& body = guard.GetWorldBox();
        EXPECT_LT(Apart(body.centre, patch), 0.15f)
            << "the body off the patch in frame " << frame << " of " << guard.m_AnimName.c_str();
    }
    ASSERT_EQ(lying, 10) << "the guard lying in \"mort\"";
    const CBox& body = guard.GetWorldBox();
    float height = 0.0f;
    for (int axis = 0; axis < 3; ++axis) height += std::abs(body.axis[axis].y) * body.half[axis];
    std::printf("the guard lies %.2f off his patch, %.2f high\n",
                Apart(body.centre, WorldOf(*guard.m_pPositionFrame)), 2 * height);
    EXPECT_LT(2 * height, 0.3f);
    Snapshot("guard-lying");
}

} // namespace blob_patch_test

} // namespace
