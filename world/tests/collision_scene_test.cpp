#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/frame.h"
#include "testing/db_writer.h"
#include "world/collision_object.h"
#include "world/collision_scene.h"

namespace {

// A quad of two triangles whose front faces the given side.
CDbMesh& AddQuad(CDbBuilder& builder, const char* name, CVector3 p0, CVector3 p1, CVector3 p2,
                 CVector3 p3, const CVector3& front) {
    if (p1.Sub(p0).Cross(p2.Sub(p0)).Dot(front) < 0.0f) std::swap(p1, p3);
    return builder.AddMesh(name, {p0, p1, p2, p3}, {0, 1, 2, 0, 2, 3});
}

// World y grows downwards: the floor is the plane y = 0 facing -y, the room above it has y < 0,
// and a wall at x = 5 faces the room. The wall is polytope 1.
void BuildRoom(CDbBuilder& b) {
    AddQuad(b, "Col_floor", {-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}, {0, -1, 0});
    AddQuad(b, "Col_wall", {5, -10, -10}, {5, 0, -10}, {5, 0, 10}, {5, -10, 10}, {-1, 0, 0});
    b.AddNode("Col_floor", "", "Col_floor");
    b.AddNode("Col_wall_001", "", "Col_wall");
}

struct Room {
    CDbFile db;
    std::unique_ptr<CCollisionScene> scene;

    explicit Room(void (*build)(CDbBuilder&) = BuildRoom) {
        CDbBuilder b;
        build(b);
        const auto bytes = b.Write();
        db.Load(bytes, "room.db");
        scene = std::make_unique<CCollisionScene>(db, 4);
    }
};

struct Move {
    bool result;
    int floor;
    CVector3 end;
    int steps;
};

Move MoveTo(CCollisionScene& scene, const CVector3& from, const CVector3& to, float r, int id = 1,
            bool entities = true, bool floorTest = true) {
    CFrame frame(RootFrame(), to, {}, 1.0f);
    Move move{};
    move.floor = -1;
    move.result = scene.MoveBody(from, frame, r, floorTest, id, entities, move.floor);
    move.end = frame.GetPosition(RootFrame());
    move.steps = scene.GetLastStepCount();
    return move;
}

bool Finite(const CVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(CollisionScene, OrOneHelpers) {
    struct Case {
        float a, b, mul, div;
    };
    const Case cases[] = {
        {2.0f, 3.0f, 6.0f, 1.5f},
        {0.0f, 5.0f, 1.0f, 1.0f}, // a zero divisor gives 1
        {4.0f, 0.0f, 1.0f, 1.0f}, // a zero result gives 1
        {-2.0f, 1.0f, -2.0f, -0.5f},
    };
    for (const Case& c : cases) {
        float out = -7.0f;
        EXPECT_EQ(MulOrOne(out, c.a, c.b), c.mul) << c.a << " " << c.b;
        EXPECT_EQ(DivOrOne(out, c.a, c.b), c.div) << c.a << " " << c.b;
        EXPECT_EQ(out, c.div);
    }
}

TEST(CollisionScene, BuildsMeshesAndNodesOfItsPrefix) {
    Room room([](CDbBuilder& b) {
        b.AddCube("Col_a");
        b.AddCube("COLb");
        b.AddCube("colc");
        b.AddCube("cOld"); // neither as given, upper- nor lower-cased
        b.AddCube("Lum1");
        b.AddCube("COL_bnds", "default", 2.0f, {10, 20, 30});
        b.AddNode("Other", "", "Col_a", {100, 0, 0});
        b.AddNode("cOLunder", "Other", "Col_a", {1, 2, 3}); // its parent has no entry
        b.AddNode("Colparent", "", "", {10, 0, 0});
        b.AddNode("colchild", "Colparent", "COLb", {0, 5, 0});
        b.AddNode("Colnomesh", "", "cOld");
        b.AddNode("COL_bnds", "", "COL_bnds", {7, 8, 9});
        b.AddNode("Col_poly_012", "", "colc");
        b.AddNode("Col_poly_013", "", "");
        b.AddNode("Colloop", "Colloop", "Col_a"); // reached from no root
    });
    CCollisionScene& scene = *room.scene;
    EXPECT_STREQ(scene.GetName(), "Col");
    EXPECT_EQ(scene.GetId(), 8888);
    EXPECT_EQ(scene.GetKey(), 4);

    std::vector<std::string> meshes;
    for (const auto& [name, entry] : scene.GetMeshes()) {
        meshes.push_back(name);
        EXPECT_EQ(entry.mesh.m_FaceCount, 12u);
        EXPECT_NE(entry.tree, nullptr);
    }
    EXPECT_EQ(meshes, (std::vector<std::string>{"COL_bnds", "COLb", "Col_a", "colc"}));

    auto& nodes = scene.GetNodes();
    std::vector<std::string> names;
    for (const auto& [name, entry] : nodes) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"COL_bnds", "Col_poly_012", "Col_poly_013",
                                               "Colnomesh", "Colparent", "cOLunder", "colchild"}));
    // Under the scene's root when the parent has no entry, else under the parent's frame.
    EXPECT_EQ(nodes["cOLunder"].frame->GetParent(), &scene.GetRootFrame());
    EXPECT_EQ(nodes["cOLunder"].frame->GetPosition(RootFrame()), CVector3(1, 2, 3));
    EXPECT_EQ(nodes["colchild"].frame->GetPosition(RootFrame()), CVector3(10, 5, 0));
    // Nodes with a mesh of this scene are enabled and counted.
    EXPECT_EQ(nodes["Colnomesh"].mesh, nullptr);
    EXPECT_EQ(nodes["Colnomesh"].enabled, 0);
    EXPECT_EQ(nodes["Colparent"].enabled, 0);
    EXPECT_EQ(nodes["colchild"].enabled, 1);
    EXPECT_EQ(scene.GetNodeCount(), 4);

    // The "COL_" mesh gives the bounds, its node the reference frame.
    EXPECT_EQ(scene.GetBounds().min, CVector3(9, 19, 29));
    EXPECT_EQ(scene.GetBounds().max, CVector3(11, 21, 31));
    EXPECT_EQ(scene.GetReferenceFrame().GetPosition(RootFrame()), CVector3(7, 8, 9));

    // Polytopes are nodes with a mesh whose characters 10 to 12 are the number.
    EXPECT_TRUE(scene.HasPolytope(12));
    EXPECT_FALSE(scene.HasPolytope(13));
    EXPECT_FALSE(scene.HasPolytope(1012));
    struct Case {
        const char* name;
        uint32_t number;
        bool polytope;
    };
    const Case cases[] = {{"Col_poly_012", 12, true}, {"Col_poly_012x", 12, true},
                          {"Col_poly_01", 1, false},  {"Col_poly_012", 120, false},
                          {"Col_xxxx012", 12, false}, {"Col_poly_000", 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(CMeshScene::IsPolytopeName(c.name, c.number), c.polytope) << c.name;
}

TEST(CollisionScene, StepsAndFloor) {
    Room room;
    CCollisionScene& scene = *room.scene;
    struct Case {
        const char* what;
        CVector3 from, to;
        float r;
        int steps;
        CVector3 end;
    };
    const Case cases[] = {
        // Resting on the floor: the centre r above it.
        {"short move, one step", {0, -2, 0}, {1, -2, 0}, 2.0f, 1, {1, -2, 0}},
        {"exactly 0.75 r, two steps", {0, -2, 0}, {1.5f, -2, 0}, 2.0f, 2, {1.5f, -2, 0}},
        {"4.6 / 1.5 + 1 gives 4 steps", {-3, -2, 0}, {1.6f, -2, 0}, 2.0f, 4, {1.6f, -2, 0}},
        {"hovering comes down onto the floor", {0, -3, 0}, {0, -3, 0}, 2.0f, 1, {0, -2, 0}},
        // Lifted to 0.26 from the floor, then pushed by the floor as a sphere of radius 1 from
        // where the step began: (1 - 0.76) x 1.01.
        {"radius 0 is radius 1 against faces",
         {1, -0.5f, -3},
         {1, -0.5f, -3},
         0.0f,
         1,
         {1, -0.2424f, -3}},
    };
    for (const Case& c : cases) {
        const Move m = MoveTo(scene, c.from, c.to, c.r);
        EXPECT_TRUE(m.result) << c.what;
        EXPECT_EQ(m.floor, 0) << c.what;
        EXPECT_EQ(m.steps, c.steps) << c.what;
        EXPECT_NEAR(m.end.x, c.end.x, 1e-4f) << c.what;
        EXPECT_NEAR(m.end.y, c.end.y, 1e-4f) << c.what;
        EXPECT_NEAR(m.end.z, c.end.z, 1e-4f) << c.what;
    }
    // A very long move is bounded in steps and still ends where it was sent; a position that
    // is not a number takes one step.
    const Move far = MoveTo(scene, {0, -50, 0}, {1e6f, -50, 0}, 1.0f);
    EXPECT_EQ(far.steps, CCollisionScene::kMaxSteps);
    EXPECT_NEAR(far.end.x, 1e6f, 1e3f); // 65536 float steps add up their rounding
    EXPECT_EQ(MoveTo(scene, {0, -50, 0}, {NAN, -50, 0}, 1.0f).steps, 1);
    // A zero radius takes 0.75-long steps.
    EXPECT_EQ(MoveTo(scene, {-3, -1, 0}, {0, -1, 0}, 0.0f).steps, 5);

    // No floor within 6 above the lowered body: result 1, and nothing else pushes.
    const Move high = MoveTo(scene, {0, -7, 0}, {1, -7, 0}, 1.0f);
    EXPECT_FALSE(high.result);
    EXPECT_EQ(high.floor, 1);
    EXPECT_EQ(high.end, CVector3(1, -7, 0));
    // Without the floor test the body is not lifted and the result is 1.
    const Move noTest = MoveTo(scene, {0, -3, 0}, {0, -3, 0}, 2.0f, 1, true, false);
    EXPECT_FALSE(noTest.result);
    EXPECT_EQ(noTest.floor, 1);
    EXPECT_NEAR(noTest.end.y, -3.0f, 1e-5f);
    // Past the floor's edge.
    EXPECT_EQ(MoveTo(scene, {20, -2, 0}, {21, -2, 0}, 2.0f).floor, 1);
}

TEST(CollisionScene, WallsStopTheBodyAndDisabledPolytopesDoNot) {
    Room room;
    CCollisionScene& scene = *room.scene;
    // A long move into the wall is cut into steps of at most 0.75 r: the body never tunnels.
    for (const float to : {4.5f, 6.0f, 20.0f}) {
        const Move m = MoveTo(scene, {0, -1, 0}, {to, -1, 0}, 1.0f);
        EXPECT_TRUE(m.result);
        EXPECT_TRUE(Finite(m.end));
        EXPECT_LT(m.end.x, 4.05f) << to;
        EXPECT_GT(m.end.x, 3.5f) << to;
    }
    // Radius 0 is radius 1 against the faces.
    EXPECT_LT(MoveTo(scene, {4.5f, -1, 0}, {4.5f, -1, 0}, 0.0f).end.x, 4.05f);

    CFrame inside(RootFrame(), {0, -1, 0}, {}, 1.0f);
    CFrame outside(RootFrame(), {8, -1, 0}, {}, 1.0f);
    CFrame along(RootFrame(), {0, -1, 5}, {}, 1.0f);
    EXPECT_FALSE(scene.IsSegmentClear(inside, outside));
    EXPECT_TRUE(scene.IsSegmentClear(inside, along));

    // Switched off by its collision object, the wall lets the body through but still blocks the
    // line of sight; the floor switched off gives no floor.
    CColliObj wall(31, 1, scene, 4, true);
    EXPECT_EQ(wall.GetKey(), 1);
    EXPECT_EQ(wall.m_Module, 4);
    EXPECT_EQ(wall.m_pNode, &scene.GetNodes()["Col_wall_001"]);
    wall.SetActive(false);
    EXPECT_EQ(wall.m_Active, 0);
    EXPECT_NEAR(MoveTo(scene, {0, -1, 0}, {6, -1, 0}, 1.0f).end.x, 6.0f, 1e-5f);
    EXPECT_FALSE(scene.IsSegmentClear(inside, outside));
    scene.GetNodes()["Col_floor"].enabled = 0;
    const Move m = MoveTo(scene, {0, -2, 0}, {1, -2, 0}, 2.0f);
    EXPECT_EQ(m.floor, 1);
    EXPECT_FALSE(m.result);
    // Switched on again, it blocks again.
    wall.SetActive(true);
    EXPECT_LT(MoveTo(scene, {0, -1, 0}, {6, -1, 0}, 1.0f).end.x, 4.05f);
}

TEST(CollisionScene, CollisionObjectOfAMissingPolytopeIsAnError) {
    Room room;
    // Built inactive, the node is switched off at once.
    CColliObj wall(7, 1, *room.scene, 4, false);
    EXPECT_EQ(room.scene->GetNodes()["Col_wall_001"].enabled, 0);
    try {
        CColliObj missing(7, 2, *room.scene, 4, true);
        FAIL() << "no error";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "CColliObj::CColliObj (7, true) failed...\n");
    }
}

TEST(CollisionScene, EntityShapes) {
    Room room([](CDbBuilder&) {});
    CCollisionScene& scene = *room.scene;
    const CBox box = AxisBoundsOf({{-1, -1, -1}, {1, 1, 1}});
    CFrame boxFrame(RootFrame(), {3, -1, 0}, {}, 1.0f);
    scene.AddEntityBox(5, box, boxFrame);
    CFrame cylinderFrame(RootFrame(), {-3, -1, 0}, {}, 1.0f);
    scene.AddEntityCylinder(6, 0.5f, cylinderFrame);

    // The box pushes the body out of it, (r - 0.4) x 1.01 along -x, and records its owner
    // with the distance in thousandths; the registered frame is not moved by the test.
    for (int repeat = 0; repeat < 2; ++repeat) {
        const Move m = MoveTo(scene, {1.5f, -1, 0}, {1.6f, -1, 0}, 1.0f, 1);
        EXPECT_TRUE(m.result);
        EXPECT_NEAR(m.end.x, 1.6f - 0.606f, 1e-4f);
        ASSERT_EQ(scene.GetContacts().GetCount(), 1);
        const auto* contact = static_cast<CCollisionContact*>(scene.GetContacts().GetHead());
        EXPECT_EQ(contact->GetId(), 5);
        EXPECT_NEAR(contact->m_Distance, 2006, 1);
        EXPECT_EQ(scene.GetEntityBoxes()[0].frame->GetPosition(RootFrame()), CVector3(3, -1, 0));
    }
    // Its own box never pushes; the entity test off ignores every shape.
    EXPECT_EQ(MoveTo(scene, {1.5f, -1, 0}, {1.6f, -1, 0}, 1.0f, 5).end.x, 1.6f);
    EXPECT_TRUE(scene.GetContacts().IsEmpty());
    EXPECT_EQ(MoveTo(scene, {1.5f, -1, 0}, {1.6f, -1, 0}, 1.0f, 1, false).end.x, 1.6f);

    // A cylinder pushes horizontally to r + its radius from its axis and records no contact.
    const Move side = MoveTo(scene, {-2, -1, 0}, {-2.5f, -1, 0.0f}, 1.0f, 1);
    EXPECT_TRUE(side.result);
    EXPECT_NEAR(side.end.x, -1.5f, 1e-5f);
    EXPECT_NEAR(side.end.y, -1.0f, 1e-5f);
    EXPECT_TRUE(scene.GetContacts().IsEmpty());
    EXPECT_EQ(MoveTo(scene, {-2, -1, 0}, {-2.5f, -1, 0}, 1.0f, 6).end.x, -2.5f);
    // The cylinder is where its entity's frame stands when the body moves.
    cylinderFrame.SetPosition(RootFrame(), {-30, -1, 0});
    EXPECT_EQ(MoveTo(scene, {-2, -1, 0}, {-2.5f, -1, 0}, 1.0f, 1).end.x, -2.5f);
    cylinderFrame.SetPosition(RootFrame(), {-3, -1, 0});
    // A body on the cylinder's axis parts along +x, never along 0 / 0.
    const Move axis = MoveTo(scene, {-3, -4, 0}, {-3, -4, 0}, 1.0f, 1);
    EXPECT_TRUE(Finite(axis.end));
    EXPECT_NEAR(axis.end.x, -1.5f, 1e-5f);
    EXPECT_NEAR(axis.end.z, 0.0f, 1e-5f);

    // A deleted entity takes its cylinder with it; the other shapes stay for the frame.
    CFrame otherFrame(RootFrame(), {-3, -1, 5}, {}, 1.0f);
    scene.AddEntityCylinder(7, 0.5f, otherFrame);
    scene.ForgetEntityShapes(cylinderFrame);
    ASSERT_EQ(scene.GetEntityCylinders().size(), 1u);
    EXPECT_EQ(scene.GetEntityCylinders()[0].owner, 7);
    EXPECT_EQ(scene.GetEntityBoxes().size(), 1u);

    scene.ResetCollisionContacts();
    EXPECT_TRUE(scene.GetEntityBoxes().empty());
    EXPECT_TRUE(scene.GetEntityCylinders().empty());
    EXPECT_EQ(MoveTo(scene, {1.5f, -1, 0}, {1.6f, -1, 0}, 1.0f, 1).end.x, 1.6f);
}

} // namespace
