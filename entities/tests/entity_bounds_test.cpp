/*
 * Checks what an entity works out from its bones and flags: its world box, collision shape, push
 * out of the decor, detail level, footprint, sprite orientation and shadow set-up. The fixture
 * stores a small model file, builds the model from it and copies its skeleton into an entity,
 * whose frames the tests then move. A fake decor supplies the collision world, which records what
 * it is asked and returns prepared answers. The world box is cached, so tests that move a bone
 * must invalidate it before they read it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine3d/camera.h"
#include "engine3d/proj_shadow.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/model.h"
#include "model_data_roots.h"
#include "testing/entity_world_fake.h"
#include "testing/model_builder.h"

namespace {

void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class EntityBounds : public ModelDataRoots {
protected:
    // Builds the model and an entity of id 7 in module 1 carrying copies of its skeletons, with
    // its reference frame on the "_REPERE" bone when there is one.
    CEntite& Make(const CModelFileBuilder& builder, int32_t radius = 0) {
        const std::vector<uint8_t> bytes = builder.Write();
        // The file name has to match the folder and model name given to the build below. The
        // string is made from a range, so zero bytes in the binary data do not cut it short.
        Put("models\\thing.db", std::string(bytes.begin(), bytes.end()));
        m_pModel = std::make_unique<GModel>("thing", 7, 100, nullptr, 0, 0, 1, 0, true, 0);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed build is
        // recorded here and the set-up goes on.
        EXPECT_TRUE(m_pModel->Build("models\\", nullptr));
        m_pEntity = std::make_unique<CEntite>(&m_Decor, "thing", 7, m_pModel.get(), nullptr, 1, 1,
                                              100, radius, 90, 30, -1, -1);
        CEntite& entity = *m_pEntity;
        entity.m_Skeleton1.CopyFrom(m_pModel->m_PartsSkeleton);
        // The frame pointers aim into the entity's own skeleton, so they are set after the copy.
        // The position frame stays on the root even when the reference frame moves to a bone.
        entity.m_pPositionFrame = entity.m_pReferenceFrame = entity.m_pAttachBoneFrame =
            &entity.m_Skeleton1.m_Root;
        if (CBoneNode* reference = entity.m_Skeleton1.FindBone("_REPERE"))
            entity.m_pReferenceFrame = &reference->m_Frame;
        return entity;
    }

    // The order matters: members are destroyed from last to first, so the entity goes before the
    // model and the decor it was given pointers to.
    CFakeDecor m_Decor;
    std::unique_ptr<GModel> m_pModel;
    std::unique_ptr<CEntite> m_pEntity;
};

TEST_F(EntityBounds, TheWorldBoxHoldsEveryBoneBoxUntilInvalidated) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    b.AddPart("a", "", "m", 2.0f);
    b.AddPart("b", "", "m", 2.0f, {4.0f, 0.0f, 0.0f});
    CEntite& entity = Make(b);
    const CBox box = entity.GetWorldBox();
    // The parts are 2 wide and centred at x = 0 and x = 4, so together they span -1 to 5: centre
    // 2, half width 3. The radius reaches a corner, sqrt(9 + 1 + 1).
    ExpectNear(box.centre, {2.0f, 0.0f, 0.0f});
    EXPECT_NEAR(box.half[0], 3.0f, 1e-4f);
    EXPECT_NEAR(box.half[1], 1.0f, 1e-4f);
    EXPECT_NEAR(box.half[2], 1.0f, 1e-4f);
    EXPECT_NEAR(box.radius, std::sqrt(11.0f), 1e-4f);
    ExpectNear(box.axis[2], {0.0f, 0.0f, 1.0f});

    // A bone turned by a quarter turn about Z and doubled: its box reaches 2 units along X.
    CFrame& second = entity.m_Skeleton1.GetBone(1).m_Frame;
    second.SetOrientation(RootFrame(),
                          CQuat::FromAxisAngle(CVector3(0.0f, 0.0f, 1.0f), 1.5707964f));
    second.SetScale(RootFrame(), 2.0f);
    // Still the old value, because the box is cached and moving a frame does not refresh it.
    EXPECT_NEAR(entity.GetWorldBox().half[0], 3.0f, 1e-4f);
    entity.InvalidateBounds();
    // The doubled part now spans x from 2 to 6, so the whole runs from -1 to 6 and the half width
    // is 3.5. In Y it reaches 2 on both sides.
    EXPECT_NEAR(entity.GetWorldBox().half[0], 3.5f, 1e-4f);
    EXPECT_NEAR(entity.GetWorldBox().half[1], 2.0f, 1e-4f);
}

// With nothing to enclose, the box must come out as zeros at the origin, not as leftover or
// inverted limits.
TEST_F(EntityBounds, AModelWithoutBonesHasTheEmptyBox) {
    CModelFileBuilder b;
    CEntite& entity = Make(b);
    const CBox& box = entity.GetWorldBox();
    EXPECT_EQ(box.radius, 0.0f);
    EXPECT_EQ(box.half[0], 0.0f);
    ExpectNear(box.centre, {});
}

// The collision shape of the frame: a sphere on the reference frame, or the box when asked for
// or dead; nothing without entity collisions.
TEST_F(EntityBounds, TheRegisteredShapeFollowsTheCollisionFlags) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    // The build puts the first bone at the origin: the reference bone comes second.
    b.AddNode("Aorigin");
    b.AddPart("_REPERE", "", "m", 2.0f, {0.0f, 1.0f, 0.0f});
    CEntite& entity = Make(b, 0);
    CFakeCollisionWorld& world = m_Decor.Collision(1);
    // Each row gives the three flags, then the expected number of boxes and cylinders. The last
    // row sets both flags that ask for a box and still expects nothing, since m_ColEnt is
    // decisive.
    struct Case {
        uint8_t colEnt, colBox, dead;
        size_t boxes, cylinders;
    } cases[] = {{1, 0, 0, 0, 1}, {1, 1, 0, 1, 0}, {1, 0, 1, 1, 0}, {0, 1, 1, 0, 0}};
    for (const Case& c : cases) {
        // The fake keeps adding to its lists, so they are emptied for each row.
        world.m_Boxes.clear();
        world.m_Cylinders.clear();
        entity.m_ColEnt = c.colEnt;
        entity.m_ColBox = c.colBox;
        entity.m_Dead = c.dead;
        entity.InvalidateBounds();
        entity.RegisterCollision();
        ASSERT_EQ(world.m_Boxes.size(), c.boxes);
        ASSERT_EQ(world.m_Cylinders.size(), c.cylinders);
        if (c.cylinders) {
            EXPECT_EQ(world.m_Cylinders[0].m_Owner, 7);
            // No radius of its own: the model's, from its largest part.
            EXPECT_FLOAT_EQ(world.m_Cylinders[0].m_Radius, m_pModel->m_Radius);
            // The shape refers to the reference frame itself, not to a copy of its position.
            EXPECT_EQ(world.m_Cylinders[0].m_pFrame, entity.m_pReferenceFrame);
        }
        if (c.boxes) {
            EXPECT_EQ(world.m_Boxes[0].m_Owner, 7);
            // The reference bone's box, in the attachment frame (the root).
            ExpectNear(world.m_Boxes[0].m_Box.centre, {0.0f, 1.0f, 0.0f});
            EXPECT_NEAR(world.m_Boxes[0].m_Box.half[1], 1.0f, 1e-4f);
        }
    }
    // Radius in use: its own, else the model's, else 20.
    entity.m_Radius = 0.5f;
    EXPECT_FLOAT_EQ(entity.GetRadiusInUse(), 0.5f);
    // Zero means no radius is set. The loop above has shown the fall back to the model, so
    // clearing both leaves only the default of 20.
    entity.m_Radius = 0.0f;
    m_pModel->m_Radius = 0.0f;
    EXPECT_FLOAT_EQ(entity.GetRadiusInUse(), 20.0f);
}

TEST_F(EntityBounds, DecorCollisionMovesTheEntityAndMergesContacts) {
    CModelFileBuilder b;
    CEntite& entity = Make(b, 0);
    entity.m_Radius = 1.0f;
    CFakeCollisionWorld& world = m_Decor.Collision(1);
    // The fake does no geometry: it returns this push, this result and these contacts, given as id
    // and distance.
    world.m_Push = CVector3(0.0f, 0.5f, -2.0f);
    world.m_Result = true;
    world.m_NextContacts = {{5, 100}, {9, 300}};
    // Id 5 is also among the new contacts and id 6 is not, which covers both replacing and
    // keeping. With the new id 9 the list ends at three entries.
    entity.m_Contacts.Insert(new CCollisionContact(5, 40));
    entity.m_Contacts.Insert(new CCollisionContact(6, 50));
    entity.m_CollisionCentre = CVector3(0.0f, 0.0f, 3.0f);
    entity.m_pPositionFrame->SetPosition(RootFrame(), CVector3(1.0f, 2.0f, 3.0f));
    // Taken before the collision is resolved, because that call moves the frame the centre depends
    // on.
    const CVector3 centre = entity.ComputeCollisionCentre();

    entity.ResolveCollision();
    ExpectNear(entity.m_pPositionFrame->GetPosition(RootFrame()), {1.0f, 2.5f, 1.0f});
    // The stored centre is the computed one plus the push. The stored value is also where a move
    // starts, as the logged call with 0, 0, 3 shows.
    ExpectNear(entity.m_CollisionCentre, centre.Add(world.m_Push));
    EXPECT_EQ(entity.m_Settled, 1);
    EXPECT_EQ(entity.m_CollisionResult, 1);
    ASSERT_EQ(world.m_Calls.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the target of the move open.
    EXPECT_EQ(world.m_Calls[0].rfind("MoveBody 0.00 0.00 3.00 -> ", 0), 0u) << world.m_Calls[0];
    ASSERT_EQ(entity.m_Contacts.GetCount(), 3);
    // The new distance wins even though 100 is greater than the old 40.
    EXPECT_EQ(static_cast<CCollisionContact*>(entity.m_Contacts.FindById(5))->m_Distance, 100);
    EXPECT_NE(entity.m_Contacts.FindById(6), nullptr);
    // The contacts are taken out of the world's list, so the next move does not see them again.
    EXPECT_TRUE(world.m_Contacts.IsEmpty());
}

// A nocolli state (an automaton and no collision refresh) is not moved; nor is an entity that
// does not collide with the decor.
TEST_F(EntityBounds, EntitiesOutOfTheDecorCollisionStayPut) {
    CModelFileBuilder b;
    CEntite& entity = Make(b, 0);
    CFakeCollisionWorld& world = m_Decor.Collision(1);
    world.m_Push = CVector3(5.0f, 0.0f, 0.0f);
    CAutomate automaton("a", "", nullptr, 0);
    entity.m_pOwnAutomaton = &automaton;
    entity.m_CollisionRefresh = 0;
    entity.ResolveCollision();
    // The automaton is detached so that the next call is held back by m_ColDec alone.
    entity.m_pOwnAutomaton = nullptr;
    entity.m_ColDec = 0;
    entity.ResolveCollision();
    EXPECT_TRUE(world.m_Calls.empty());
    ExpectNear(entity.m_pPositionFrame->GetPosition(RootFrame()), {});
    // Just placed or changing state, it is moved again.
    entity.m_ColDec = 1;
    entity.m_pOwnAutomaton = &automaton;
    entity.m_CollisionRefresh = 1;
    entity.ResolveCollision();
    // The automaton is a local and dies before the fixture's entity, which must not keep a pointer
    // to it.
    entity.m_pOwnAutomaton = nullptr;
    EXPECT_EQ(world.m_Calls.size(), 1u);
}

TEST_F(EntityBounds, TheDetailLevelFallsWithTheScreenHeight) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    b.AddPart("a", "", "m", 2.0f);
    CEntite& entity = Make(b);
    m_pModel->m_HasMipMappedTexture = 1;
    m_pModel->m_MipLevelCount = 4;
    m_pModel->m_TextureHeight = 256;
    CCamera camera;
    // The viewport is far larger than the projected part, so its edges play no part in the
    // measured height.
    camera.SetViewport(CRect(-10000, -10000, 10000, 10000));
    camera.SetCentre(0, 0);
    struct Case {
        float z, focal;
        int32_t level;
    } cases[] = {{10.0f, 2000.0f, 0},
                 {10.0f, 1000.0f, 1},
                 {10.0f, 400.0f, 2},
                 {10.0f, 50.0f, 3},
                 {1000.0f, 1.0f, 3}};
    // At depth 10 the 2-unit part projects to a height of about 2 * focal / 10, that is 400, 200,
    // 80 and 10, against a texture height of 256. The expected levels are 0, 1, 2 and 3. Level 3
    // is the last of four, so the tiny far case stays there too.
    for (const Case& c : cases) {
        entity.m_Skeleton1.m_Root.SetPosition(RootFrame(), CVector3(0.0f, 0.0f, c.z));
        entity.InvalidateBounds();
        camera.SetFocal(c.focal, c.focal);
        entity.SelectDetailLevel(camera);
        EXPECT_EQ(entity.m_DetailLevel, c.level) << c.z << " " << c.focal;
    }
    m_pModel->m_HasMipMappedTexture = 0;
    // The last row left level 3, so this also shows that the level is set back to 0 and not just
    // left alone.
    entity.SelectDetailLevel(camera);
    EXPECT_EQ(entity.m_DetailLevel, 0);
}

TEST_F(EntityBounds, FootprintAndSpriteBones) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    b.AddPart("x_spr_flame", "", "m");
    b.AddPart("base", "", "m");
    CEntite& entity = Make(b);
    // Half of 10 times 1.4 is 7, so around the centre (1, 2, 3) the corners lie at x = -6 or 8 and
    // z = -4 or 10. The radius must reach them: sqrt(49 + 49).
    entity.m_Width = 10.0f;
    entity.UpdateFootprint();
    CFrame frame;
    frame.SetPosition(RootFrame(), CVector3(1.0f, 2.0f, 3.0f));
    const CBox box = entity.GetFootprintBox(frame);
    ExpectNear(box.centre, {1.0f, 2.0f, 3.0f});
    // The corners (1.4 times the half width from the centre on each side) lie in the box.
    for (const CVector3& corner : {CVector3(-6.0f, 2.0f, 10.0f), CVector3(8.0f, 2.0f, -4.0f)}) {
        // The offset is measured along the box's own axes, so the check holds however the box is
        // turned.
        const CVector3 d = corner.Sub(box.centre);
        for (int a = 0; a < 3; ++a)
            EXPECT_LE(std::fabs(d.Dot(box.axis[a])), box.half[a] + 1e-3f) << a;
    }
    EXPECT_GE(box.radius, std::sqrt(98.0f) - 1e-3f);

    CFrame camera;
    camera.SetOrientation(RootFrame(), CQuat::FromAxisAngle(CVector3(1.0f, 0.0f, 0.0f), 0.3f));
    // Marked valid by hand, to show that turning the sprite bones drops the cached world box.
    entity.m_WorldBoxValid = 1;
    entity.OrientSpriteBones(camera);
    EXPECT_EQ(entity.m_WorldBoxValid, 0);
    // The orientation is read relative to the tilted camera. It must be a fixed turn about Y
    // there, whatever the tilt.
    const CQuat facing = entity.m_Skeleton1.FindBone("x_spr_flame")->m_Frame.GetOrientation(camera);
    const CQuat expected = CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), 4.712389f);
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared with 1.
    EXPECT_NEAR(std::fabs(facing.x * expected.x + facing.y * expected.y + facing.z * expected.z +
                          facing.w * expected.w),
                1.0f, 1e-4f);
    // The other bone must keep the identity rotation, whose w is 1.
    const CQuat base = entity.m_Skeleton1.FindBone("base")->m_Frame.GetOrientation(RootFrame());
    EXPECT_NEAR(base.w, 1.0f, 1e-6f);
}

class RecordingMask : public CPolygonMask {
public:
    void AddPolygon(const CPoint*, int count) override { m_Counts.push_back(count); }
    std::vector<int> m_Counts;
};

TEST_F(EntityBounds, TheShadowIsAimedAtTheWorldBoxOverTheReferenceHeight) {
    CModelFileBuilder b;
    b.AddMaterial("m");
    b.AddNode("Aorigin");
    b.AddPart("_REPERE", "", "m", 2.0f, {0.0f, 1.5f, 0.0f});
    CEntite& entity = Make(b);
    CCamera view, projector;
    RecordingMask mask;
    // The shadow keeps the addresses of both cameras, so they must outlive its use. m_pProjShadow
    // is read only after this call.
    entity.PrepareShadow(view, projector, mask, nullptr, nullptr);
    const CProjShadow& shadow = *entity.m_pProjShadow;
    EXPECT_EQ(shadow.m_pView, &view);
    EXPECT_EQ(shadow.m_pProjector, &projector);
    ExpectNear(shadow.m_PlaneNormal, {0.0f, 1.0f, 0.0f});
    // The plane faces up and lies at the height of the reference bone, 1.5. The box has the same
    // centre height because that bone carries the only part.
    EXPECT_FLOAT_EQ(shadow.m_PlaneOffset, 1.5f);
    ExpectNear(shadow.m_Box.centre, {0.0f, 1.5f, 0.0f});
}

} // namespace
