/*
 * Turns animation records into key tracks and checks what those tracks write to a frame at a given
 * time. Three of the tests share one record with keys at 0 and 10, pass it through BuildKeyTracks,
 * then read either the tracks themselves or the local transform that ApplyKeyTracks leaves on a
 * frame. Another test fills one record with both key forms to see which one is taken. The last
 * test sets up keys by hand, to reach a scale of zero and two keys at the same time.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/db_file.h"
#include "engine3d/frame.h"
#include "engine3d/key_tracks.h"
#include "test_helpers.h"

namespace {

CQuat AboutZ(float angle) {
    return CQuat::FromAxisAngle({0, 0, 1}, angle);
}

// Keys at 0 and 10 in the first form (with tangents and parameters, which are not used).
CDbAnimation FirstFormAnimation() {
    CDbAnimation a;
    a.version = 11;
    a.name = "walk";
    a.frameCount = 10;
    CDbRotKey r0, r1;
    r0.time = 0;
    r0.rotation = AboutZ(0);
    r1.time = 10;
    r1.rotation = AboutZ(kPi / 2);
    // With this parameter set, the quarter-way case below still expects exactly a quarter of the
    // angle, so any easing drawn from it would show up there.
    r1.params.value[0] = 99.0f;
    a.rotKeys = {r0, r1};
    CDbPosKey p0, p1;
    p0.time = 0;
    p0.position = {0, 0, 0};
    p1.time = 10;
    p1.position = {10, 20, -10};
    a.posKeys = {p0, p1};
    CDbScaleKey s0, s1;
    s0.time = 0;
    s0.scale = {0, 5, 5}; // x = 0 reads as 1
    s1.time = 10;
    s1.scale = {3, 0, 0};
    a.scaleKeys = {s0, s1};
    // The events are out of time order and two share time 4. The built track is expected sorted by
    // time with "step" still before "sound", so the sort has to keep the order of equal times.
    a.eventKeys = {{4, "step"}, {4, "sound"}, {2, "lift"}};
    // Second form keys are ignored once any first-form key exists.
    a.linearPosKeys = {{0, {100, 100, 100}}};
    return a;
}

TEST(KeyTracks, BuildFromTheFirstForm) {
    CKeyTracks tracks;
    BuildKeyTracks(FirstFormAnimation(), tracks);
    EXPECT_EQ(tracks.name, "walk");
    EXPECT_EQ(tracks.length, 10u);
    ASSERT_EQ(tracks.rotationKeys.size(), 2u);
    ASSERT_EQ(tracks.positionKeys.size(), 2u);
    EXPECT_EQ(tracks.positionKeys[1].value, CVector3(10, 20, -10));
    ASSERT_EQ(tracks.scaleKeys.size(), 2u);
    EXPECT_EQ(tracks.scaleKeys[0].value, 1.0f);
    EXPECT_EQ(tracks.scaleKeys[1].value, 3.0f);
    std::vector<std::pair<float, std::string>> events;
    for (const auto& [time, name] : tracks.eventKeys) events.emplace_back(time, name.c_str());
    EXPECT_EQ(events, (std::vector<std::pair<float, std::string>>{
                          {2.0f, "lift"}, {4.0f, "step"}, {4.0f, "sound"}}));
}

TEST(KeyTracks, OneFirstFormKeyHidesTheWholeSecondForm) {
    CDbAnimation a;
    a.rotKeys.resize(1);
    a.rotKeys[0].rotation = AboutZ(1.0f);
    a.linearRotKeys = {{0, AboutZ(2.0f)}};
    a.linearPosKeys = {{0, {1, 2, 3}}};
    a.linearScaleKeys = {{0, {2, 0, 0}}};
    CKeyTracks tracks;
    BuildKeyTracks(a, tracks);
    ASSERT_EQ(tracks.rotationKeys.size(), 1u);
    EXPECT_EQ(tracks.rotationKeys[0].value, AboutZ(1.0f));
    EXPECT_TRUE(tracks.positionKeys.empty());
    EXPECT_TRUE(tracks.scaleKeys.empty());

    // Without its one first-form key the same record yields all three second-form tracks. Building
    // into the used tracks object replaces the old rotation key, so the size is 1 again, not 2.
    a.rotKeys.clear();
    BuildKeyTracks(a, tracks);
    ASSERT_EQ(tracks.rotationKeys.size(), 1u);
    EXPECT_EQ(tracks.rotationKeys[0].value, AboutZ(2.0f));
    ASSERT_EQ(tracks.positionKeys.size(), 1u);
    EXPECT_EQ(tracks.scaleKeys[0].value, 2.0f);
}

// Values at and between keys, and clamped before the first and after the last.
TEST(KeyTracks, ApplyInterpolatesAndClamps) {
    CKeyTracks tracks;
    BuildKeyTracks(FirstFormAnimation(), tracks);
    // At time 2.5 the weight is 0.25: the angle is kPi / 8, x is 10 * 0.25 = 2.5 and the scale is
    // 1 + (3 - 1) * 0.25 = 1.5.
    struct Case {
        float time;
        float angle;
        CVector3 position;
        float scale;
    } const cases[] = {
        {-3, 0, {0, 0, 0}, 1},           {0, 0, {0, 0, 0}, 1},
        {5, kPi / 4, {5, 10, -5}, 2},    {2.5f, kPi / 8, {2.5f, 5, -2.5f}, 1.5f},
        {10, kPi / 2, {10, 20, -10}, 3}, {12, kPi / 2, {10, 20, -10}, 3},
    };
    CFrame parent;
    // The parent is away from the origin, so a position written in world space instead of relative
    // to the parent would be off by 7 on each axis.
    parent.SetPosition(RootFrame(), {7, 7, 7});
    CFrame bone(parent, {}, CQuat(), 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Parts 0 selects all three tracks, as the checks on rotation, position and scale below
        // show.
        ApplyKeyTracks(tracks, c.time, bone, 0);
        ExpectSameRotation(bone.GetLocalRotation(), AboutZ(c.angle));
        ExpectNear(bone.GetLocalPosition(), c.position);
        EXPECT_FLOAT_EQ(bone.GetLocalScale(), c.scale);
    }
}

TEST(KeyTracks, PartsSelectWhatIsWritten) {
    CKeyTracks tracks;
    BuildKeyTracks(FirstFormAnimation(), tracks);
    CFrame bone;
    const CQuat start = AboutZ(-1.0f);
    bone.SetOrientation(RootFrame(), start);
    bone.SetScale(RootFrame(), 7.0f);
    ApplyKeyTracks(tracks, 5, bone, kTrackPosition);
    EXPECT_EQ(bone.GetLocalRotation(), start);
    EXPECT_EQ(bone.GetLocalScale(), 7.0f);
    ExpectNear(bone.GetLocalPosition(), {5, 10, -5});
    ApplyKeyTracks(tracks, 10, bone, kTrackRotation | kTrackScale);
    ExpectNear(bone.GetLocalPosition(), {5, 10, -5});
    EXPECT_EQ(bone.GetLocalScale(), 3.0f);
    // The subtree below the bone is invalidated.
    CFrame tip(bone, {1, 0, 0}, CQuat(), 1.0f);
    // The tip's local (1, 0, 0) is scaled by 3 and turned a quarter about z to (0, 3, 0), then
    // moved by the bone's (5, 10, -5).
    ExpectNear(tip.GetPosition(RootFrame()), {5, 13, -5}, 1e-4f);
    ApplyKeyTracks(tracks, 0, bone, 0);
    // The tip itself was not touched; writing to its parent has to mark it stale, and the read
    // below then uses the bone's values at key 0.
    EXPECT_FALSE(tip.IsValid());
    ExpectNear(tip.GetPosition(RootFrame()), {1, 0, 0}, 1e-5f);
}

TEST(KeyTracks, InterpolatedScaleOfZeroIsOne) {
    const CScaleKey a{0, 2}, b{10, -2};
    // Halfway from 2 to -2 the blend is exactly 0 and is replaced by 1. At 7.5 it is 2 - 4 * 0.75
    // = -1, which is kept: negative scales pass through.
    EXPECT_EQ(LerpScaleKey(a, b, 5), 1.0f);
    EXPECT_FLOAT_EQ(LerpScaleKey(a, b, 2.5f), 1.0f);
    EXPECT_FLOAT_EQ(LerpScaleKey(a, b, 7.5f), -1.0f);
    // Equal key times: the first key at that time is taken, no division by zero.
    CKeyTracks tracks;
    tracks.positionKeys = {{0, {0, 0, 0}}, {4, {1, 1, 1}}, {4, {2, 2, 2}}, {8, {3, 3, 3}}};
    CFrame f;
    ApplyKeyTracks(tracks, 4, f, kTrackPosition);
    EXPECT_EQ(f.GetLocalPosition(), CVector3(1, 1, 1));
    // The blend starts from the second key at 4: halfway from 2 to 3 is 2.5. Starting from the
    // first one would give 2.
    ApplyKeyTracks(tracks, 6, f, kTrackPosition);
    ExpectNear(f.GetLocalPosition(), {2.5f, 2.5f, 2.5f});
}

} // namespace
