/*
 * Checks how a tree of frames composes position, rotation and uniform scale, converts them between
 * reference frames, and keeps its links sound when frames are reparented, copied or destroyed.
 * World values are worked out lazily: a write marks the frame and its descendants stale, and a
 * read refreshes the frame and its ancestors. Most setters and getters take the frame their values
 * are expressed in, and the root stands for world space. The root is shared by the tests, while
 * the other frames are local to one test or built afresh by the fixture.
 */
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/frame.h"
#include "test_helpers.h"

namespace {

// Angles are in radians, and a positive turn about z carries x towards y; the expected positions
// below depend on that sense.
CQuat Turn(const CVector3& axis, float angle) {
    return CQuat::FromAxisAngle(axis, angle);
}

// Keeps the sibling order, which the tests rely on: a newly attached frame comes first.
std::vector<CFrame*> Children(const CFrame& frame) {
    std::vector<CFrame*> list;
    for (CFrame* f = frame.GetFirstChild(); f; f = f->GetNextSibling()) list.push_back(f);
    return list;
}

TEST(Frame, ChildOfTheRootReadsWorldAsLocal) {
    CFrame f;
    EXPECT_EQ(f.GetParent(), &RootFrame());
    f.SetPosition(RootFrame(), {1, 2, 3});
    EXPECT_EQ(f.GetPosition(RootFrame()), CVector3(1, 2, 3));
    EXPECT_EQ(f.GetLocalPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(f.GetPosition(f), CVector3());
    EXPECT_EQ(f.GetOrientation(f), CQuat());
    EXPECT_EQ(f.GetScale(f), 1.0f);
    // The root never moves.
    RootFrame().SetPosition(RootFrame(), {4, 4, 4});
    RootFrame().Rotate(RootFrame(), Turn({0, 0, 1}, 1.0f));
    // RootFrame() returns the same object each time, so a root that accepted those two calls would
    // shift the world values of later tests in the same run.
    EXPECT_EQ(RootFrame().GetPosition(RootFrame()), CVector3());
    EXPECT_EQ(RootFrame().GetOrientation(RootFrame()), CQuat());
    EXPECT_TRUE(RootFrame().IsValid());
}

// The child is attached before SetUp moves the parent, so its local values stay at (1, 0, 0) and
// scale 3 while its world values follow the parent. The parent must be declared first: the child's
// initializer uses it, and members are destroyed in reverse order.
struct ParentAndChild : ::testing::Test {
    CFrame parent;
    CFrame child{parent, {1, 0, 0}, CQuat(), 3.0f};
    void SetUp() override {
        parent.SetPosition(RootFrame(), {10, 0, 0});
        parent.SetOrientation(RootFrame(), Turn({0, 0, 1}, kPi / 2));
        parent.SetScale(RootFrame(), 2.0f);
    }
};

TEST_F(ParentAndChild, WorldTransformComposes) {
    // Scale and turn apply before the offset: (1, 0, 0) doubles to (2, 0, 0), turns to (0, 2, 0),
    // then moves by (10, 0, 0).
    ExpectNear(child.GetPosition(RootFrame()), {10, 2, 0});
    EXPECT_FLOAT_EQ(child.GetScale(RootFrame()), 6.0f);
    ExpectSameRotation(child.GetOrientation(RootFrame()), Turn({0, 0, 1}, kPi / 2));
    // The root's position seen from the child.
    ExpectNear(RootFrame().GetPosition(child),
               child.GetWorldRotation().InvRotate({-10, -2, 0}) * (1.0f / 6.0f));
    EXPECT_FLOAT_EQ(RootFrame().GetScale(child), 1.0f / 6.0f);
}

TEST_F(ParentAndChild, MovesInEachReferenceFrame) {
    CFrame other;
    other.SetPosition(RootFrame(), {0, 0, 5});
    other.SetScale(RootFrame(), 0.5f);

    child.SetPosition(RootFrame(), {10, 4, 0});
    // The way back: the offset (0, 4, 0) turns back to (4, 0, 0), and the parent's scale of 2
    // halves it.
    ExpectNear(child.GetLocalPosition(), {2, 0, 0});
    child.SetPosition(other, {2, 0, 0});
    ExpectNear(child.GetPosition(RootFrame()), {1, 0, 5});
    ExpectNear(child.GetPosition(other), {2, 0, 0});
    child.SetPosition(parent, {1, 0, 0});
    // Its own axes: one unit of x moves by its world scale along the turned x.
    child.Translate(child, {1, 0, 0});
    ExpectNear(child.GetPosition(RootFrame()), {10, 8, 0}, 1e-4f);
    // The parent's y points along the world's -x, and its scale doubles the step, so x drops from
    // 10 to 8.
    child.Translate(parent, {0, 1, 0});
    ExpectNear(child.GetPosition(RootFrame()), {8, 8, 0}, 1e-4f);
    child.Translate(RootFrame(), {0, 0, 1});
    ExpectNear(child.GetPosition(RootFrame()), {8, 8, 1}, 1e-4f);
    // Only the reference's scale and rotation affect a step, not its position: 2 units at scale
    // 0.5 add 1 to z.
    child.Translate(other, {0, 0, 2});
    ExpectNear(child.GetPosition(RootFrame()), {8, 8, 2}, 1e-4f);
}

TEST_F(ParentAndChild, ScaleZeroBecomesOneExceptRelativeToTheParent) {
    child.SetScale(RootFrame(), 0.0f);
    // The replacement is the local scale, not the world one: it becomes 1 and not 1/2, although
    // the parent's scale is 2.
    EXPECT_EQ(child.GetLocalScale(), 1.0f);
    child.SetScale(parent, 0.0f);
    EXPECT_EQ(child.GetLocalScale(), 0.0f);
    // A zero world scale is read as one.
    EXPECT_EQ(child.GetScale(RootFrame()), 1.0f);
    child.SetScale(RootFrame(), 8.0f);
    // The local scale is the world scale divided by the parent's, 8 / 2.
    EXPECT_FLOAT_EQ(child.GetLocalScale(), 4.0f);
    CFrame other;
    other.SetScale(RootFrame(), 3.0f);
    child.SetScale(other, 2.0f);
    EXPECT_FLOAT_EQ(child.GetScale(RootFrame()), 6.0f);
    EXPECT_FLOAT_EQ(child.GetScale(other), 2.0f);
}

TEST_F(ParentAndChild, ParentWithZeroScaleDoesNotDivideByZero) {
    CFrame flat;
    flat.SetScale(RootFrame(), 0.0f);
    CFrame below(flat, {1, 1, 1}, CQuat(), 1.0f);
    below.SetPosition(RootFrame(), {2, 3, 4});
    below.SetScale(RootFrame(), 5.0f);
    const CVector3 p = below.GetLocalPosition();
    // Converting into the parent's space divides by its scale. Only finite results are required
    // here, not particular values.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(below.GetLocalScale()));
}

TEST_F(ParentAndChild, RotateOrderDependsOnTheReference) {
    const CQuat start = Turn({1, 0, 0}, 0.5f);
    const CQuat r = Turn({0, 1, 0}, 0.8f);
    child.SetOrientation(parent, start);
    child.Rotate(child, r);
    // A turn about the frame's own axes multiplies on the right, one about the parent's axes on
    // the left. The two axes differ, so swapping the order would fail.
    ExpectNear(child.GetLocalRotation(), start.Mul(r));
    child.SetOrientation(parent, start);
    child.Rotate(parent, r);
    ExpectNear(child.GetLocalRotation(), r.Mul(start));
    // About the world's axes.
    child.SetOrientation(RootFrame(), start);
    child.Rotate(RootFrame(), r);
    ExpectSameRotation(child.GetOrientation(RootFrame()), r.Mul(start));
    // Orientation given in another frame.
    CFrame other;
    other.SetOrientation(RootFrame(), Turn({0, 0, 1}, 0.3f));
    child.SetOrientation(other, r);
    ExpectSameRotation(child.GetOrientation(other), r);
    ExpectSameRotation(child.GetOrientation(RootFrame()), Turn({0, 0, 1}, 0.3f).Mul(r));
}

TEST_F(ParentAndChild, SetParentKeepsTheWorldPoseOnlyWhenAsked) {
    CFrame other;
    other.SetPosition(RootFrame(), {-3, 1, 7});
    other.SetOrientation(RootFrame(), Turn({1, 1, 1}, 1.2f));
    other.SetScale(RootFrame(), 0.25f);
    child.SetOrientation(parent, Turn({0, 1, 0}, 0.4f));
    const CVector3 p = child.GetPosition(RootFrame());
    const CQuat q = child.GetOrientation(RootFrame());
    const float s = child.GetScale(RootFrame());
    child.SetParent(other, true);
    EXPECT_EQ(child.GetParent(), &other);
    EXPECT_EQ(Children(other).front(), &child);
    EXPECT_TRUE(Children(parent).empty());
    ExpectNear(child.GetPosition(RootFrame()), p, 1e-4f);
    ExpectSameRotation(child.GetOrientation(RootFrame()), q, 1e-5f);
    // The local scale has to change to hold this: 6 in the world under a parent of 0.25 makes it
    // 24.
    EXPECT_NEAR(child.GetScale(RootFrame()), s, 1e-5f);

    const CVector3 local = child.GetLocalPosition();
    child.SetParent(parent, false);
    EXPECT_EQ(child.GetLocalPosition(), local);
    ExpectNear(child.GetPosition(RootFrame()), parent.WorldPoint(local), 1e-4f);
}

TEST_F(ParentAndChild, MovingUnderItsOwnDescendantIsRefused) {
    CFrame grandchild(child, {0, 1, 0}, CQuat(), 1.0f);
    // Accepting this would close a loop, and a walk up the parents would never reach the root.
    parent.SetParent(grandchild, true);
    EXPECT_EQ(parent.GetParent(), &RootFrame());
    parent.SetParent(parent, true);
    EXPECT_EQ(parent.GetParent(), &RootFrame());
    // Assigning makes the target a sibling of its source, which here would put the parent under
    // itself.
    parent.Assign(child);
    EXPECT_EQ(parent.GetParent(), &RootFrame());
    ExpectNear(grandchild.GetPosition(RootFrame()), {4, 2, 0}, 1e-4f);
}

TEST(Frame, InvalidationCascadesAndReadsRecomputeDownward) {
    CFrame a;
    CFrame b(a, {1, 0, 0}, CQuat(), 1.0f);
    CFrame c(b, {1, 0, 0}, CQuat(), 1.0f);
    CFrame sibling(a, {0, 1, 0}, CQuat(), 1.0f);
    ExpectNear(c.GetPosition(RootFrame()), {2, 0, 0});
    EXPECT_TRUE(a.IsValid() && b.IsValid() && c.IsValid());
    // Nothing has read the sibling yet, and reading c does not touch it.
    EXPECT_FALSE(sibling.IsValid());
    a.SetPosition(RootFrame(), {5, 0, 0});
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    EXPECT_FALSE(c.IsValid());
    // Reading the grandchild brings its ancestors up to date, and only them.
    ExpectNear(c.GetPosition(RootFrame()), {7, 0, 0});
    EXPECT_TRUE(a.IsValid() && b.IsValid() && c.IsValid());
    EXPECT_FALSE(sibling.IsValid());
    b.Translate(b, {0, 0, 1});
    EXPECT_TRUE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    EXPECT_FALSE(c.IsValid());
    ExpectNear(c.GetPosition(RootFrame()), {7, 0, 1});
}

TEST(Frame, DestructionHandsChildrenToTheParentInReverseOrder) {
    CFrame top;
    top.SetPosition(RootFrame(), {0, 0, 10});
    auto middle = std::make_unique<CFrame>(top, CVector3(1, 0, 0), Turn({0, 0, 1}, kPi / 2), 2.0f);
    CFrame first(*middle, {1, 0, 0}, CQuat(), 1.0f);
    CFrame second(*middle, {0, 1, 0}, CQuat(), 1.0f);
    const CVector3 firstWorld = first.GetPosition(RootFrame());
    const CVector3 secondWorld = second.GetPosition(RootFrame());
    // Siblings run from newest to oldest.
    EXPECT_EQ(Children(*middle), (std::vector<CFrame*>{&second, &first}));
    middle.reset();
    EXPECT_EQ(first.GetParent(), &top);
    // The children are moved from the head of the list, each to the front of the new one: second
    // goes first, then first lands ahead of it. Their frames outlive the middle one, since a
    // parent does not own its children.
    EXPECT_EQ(Children(top), (std::vector<CFrame*>{&first, &second}));
    ExpectNear(first.GetPosition(RootFrame()), firstWorld, 1e-5f);
    ExpectNear(second.GetPosition(RootFrame()), secondWorld, 1e-5f);
    // The lost scale of 2 is folded into the child's local scale, as top's scale is 1.
    EXPECT_FLOAT_EQ(first.GetScale(RootFrame()), 2.0f);
}

TEST(Frame, AssignMakesASiblingOrResetsUnderTheRoot) {
    CFrame entity;
    entity.SetPosition(RootFrame(), {3, 0, 0});
    CFrame source(entity, {0, 2, 0}, Turn({0, 1, 0}, 0.5f), 1.5f);
    CFrame target;
    CFrame targetChild(target, {1, 0, 0}, CQuat(), 1.0f);
    target = source;
    EXPECT_EQ(target.GetParent(), &entity);
    EXPECT_EQ(Children(entity).front(), &target);
    EXPECT_FALSE(target.IsValid());
    ExpectNear(target.GetPosition(RootFrame()), source.GetPosition(RootFrame()));
    ExpectSameRotation(target.GetOrientation(RootFrame()), source.GetOrientation(RootFrame()));
    // Assignment replaces the target's own place and transform but leaves its children attached.
    EXPECT_EQ(targetChild.GetParent(), &target);

    CFrame copy(source);
    EXPECT_EQ(copy.GetParent(), &entity);
    ExpectNear(copy.GetPosition(RootFrame()), {3, 2, 0});

    // The root has no parent to share, so the target goes directly under it with an identity
    // transform.
    target.Assign(RootFrame());
    EXPECT_EQ(target.GetParent(), &RootFrame());
    EXPECT_EQ(target.GetLocalPosition(), CVector3());
    EXPECT_EQ(target.GetLocalRotation(), CQuat());
    EXPECT_EQ(target.GetLocalScale(), 1.0f);
}

TEST(Frame, ReadsInAnotherFrame) {
    CFrame a;
    a.SetPosition(RootFrame(), {1, 0, 0});
    a.SetOrientation(RootFrame(), Turn({0, 0, 1}, kPi / 2));
    CFrame b;
    b.SetPosition(RootFrame(), {1, 5, 0});
    // b seen from a: 5 along its x, which is the world y.
    ExpectNear(b.GetPosition(a), {5, 0, 0}, 1e-5f);
    ExpectSameRotation(b.GetOrientation(a), Turn({0, 0, 1}, -kPi / 2));
    a.SetScale(RootFrame(), 0.5f);
    // The distance of 5 is divided by a's scale of 0.5, giving 10.
    ExpectNear(b.GetPosition(a), {10, 0, 0}, 1e-4f);
    EXPECT_FLOAT_EQ(b.GetScale(a), 2.0f);
}

} // namespace
