/*
 * Builds trigger volumes from corner points and checks which world points they hold, then covers
 * the objects made on top of them: chains of parts, exits copied from a trigger, exits with no
 * volume, and boxes that keep two frames. The corner helpers feed BuildVolume, and ContainsPoint
 * turns a world point into the frame that Contains expects. Copies are read after their source is
 * changed or deleted, which shows that they own their data. Two tests touch process-wide state,
 * the debug sink and the data roots, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "world/trigger.h"

namespace {

// Half of pi: the angle of a quarter turn in radians, as FromAxisAngle takes it here.
constexpr float kQuarter = 1.5707964f;

// Gives the eight corners of a cube centred on the origin. The edge is twice the argument, so
// Cube(1.0f) reaches from -1 to 1 on each axis.
std::vector<CVector3> Cube(float half) {
    std::vector<CVector3> points;
    for (float x : {-half, half})
        for (float y : {-half, half})
            for (float z : {-half, half}) points.push_back({x, y, z});
    return points;
}

// A box of 4 x 1 x 1 around the origin, the long side along x.
std::vector<CVector3> Bar() {
    std::vector<CVector3> points;
    for (float x : {-2.0f, 2.0f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) points.push_back({x, y, z});
    return points;
}

// Contains takes a frame and not a position, so the point becomes the origin of a frame directly
// under the root, unturned and at scale 1. That makes its coordinates world coordinates, whatever
// frame the trigger has.
bool ContainsPoint(Trigger& trigger, const CVector3& point) {
    CFrame reference(RootFrame(), point, CQuat(0, 0, 0, 1), 1.0f);
    return trigger.Contains(reference);
}

TEST(Trigger, ContainsPointsOfItsVolumeInItsBoxFrame) {
    Trigger cube("T01", 1, {0, 0, 0}, CQuat(0, 0, 0, 1), 1.0f, 3, true);
    const std::vector<CVector3> points = Cube(1.0f);
    cube.BuildVolume(points);
    // Turned a quarter about z and scaled by 2: the bar's long side lies along world y.
    Trigger bar("T02", 2, {10, 0, 0}, CQuat::FromAxisAngle({0, 0, 1}, kQuarter), 2.0f, 3, true);
    const std::vector<CVector3> barPoints = Bar();
    // The corners are in the trigger's own space. Corner (2, 0.5, 0.5) doubles to (4, 1, 1), turns
    // to (-1, 4, 1) and lands at (9, 4, 1), so the bar spans x 9 to 11, y -4 to 4 and z -1 to 1.
    // That is why (10, 3.9, 0) is inside and (11.2, 0, 0) is not.
    bar.BuildVolume(barPoints);
    // The point (1, 0, 0) lies exactly on a face of the cube and is expected inside: the boundary
    // belongs to the volume.
    struct Case {
        Trigger* trigger;
        CVector3 point;
        bool inside;
    } cases[] = {
        {&cube, {0, 0, 0}, true},        {&cube, {0.9f, -0.9f, 0.9f}, true},
        {&cube, {1, 0, 0}, true},        {&cube, {1.1f, 0, 0}, false},
        {&cube, {0, 0, -1.2f}, false},   {&bar, {10, 3.9f, 0}, true},
        {&bar, {10, -3.9f, 0.9f}, true}, {&bar, {10, 4.1f, 0}, false},
        {&bar, {11.2f, 0, 0}, false},    {&bar, {10.9f, 0, 0}, true},
        {&bar, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trigger->GetName() << " " << c.point.x << ", "
                                        << c.point.y << ", " << c.point.z);
        EXPECT_EQ(ContainsPoint(*c.trigger, c.point), c.inside);
    }

    // Moving the box frame moves the volume with it.
    cube.GetFrame().SetPosition(RootFrame(), {5, 0, 0});
    // The volume is not built again after the move. The cube now covers x 4 to 6, so the old
    // centre is outside and the new one inside.
    EXPECT_FALSE(ContainsPoint(cube, {0, 0, 0}));
    EXPECT_TRUE(ContainsPoint(cube, {5, 0, 0}));

    // An inactive trigger contains nothing.
    cube.SetActive(false);
    // The same point was inside just before, so the active flag alone changes the answer.
    EXPECT_FALSE(ContainsPoint(cube, {5, 0, 0}));
}

TEST(Trigger, ChainOfVolumes) {
    // The parts are allocated with new because a trigger owns what is chained behind it. Only the
    // head may be deleted by hand.
    auto* first = new Trigger("Z03", 3, {0, 0, 0}, CQuat(0, 0, 0, 1), 1.0f, 1, true);
    const std::vector<CVector3> points = Cube(1.0f);
    first->BuildVolume(points);
    auto* second = new Trigger("Z03_1", 3, {4, 0, 0}, CQuat(0, 0, 0, 1), 1.0f, 1, true);
    second->BuildVolume(points);
    auto* third = new Trigger("Z03_2", 3, {8, 0, 0}, CQuat(0, 0, 0, 1), 1.0f, 1, true);
    third->BuildVolume(points);
    // AddVolume appends at the end of the chain and returns the part that the new one was hung on:
    // the head for the second part, the second part for the third.
    EXPECT_EQ(first->AddVolume(second), first);
    EXPECT_EQ(first->AddVolume(third), second);
    EXPECT_EQ(first->GetNextVolume(), second);
    EXPECT_EQ(second->GetNextVolume(), third);

    // Each part tests its own volume only.
    EXPECT_FALSE(ContainsPoint(*first, {4, 0, 0}));
    EXPECT_TRUE(ContainsPoint(*second, {4, 0, 0}));

    // A clone copies the whole chain; the parts are its own.
    std::unique_ptr<Trigger> copy(static_cast<Trigger*>(first->Clone()));
    // The source goes before the copy is read, so a part shared between the two chains could not
    // go unnoticed.
    delete first; // deletes the two further parts with it
    std::vector<std::string> names;
    for (Trigger* part = copy.get(); part; part = part->GetNextVolume())
        names.push_back(part->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Z03", "Z03_1", "Z03_2"}));
    // The last part sits at x 8 and kept both its place and its volume through two levels of
    // copying.
    EXPECT_TRUE(ContainsPoint(*copy->GetNextVolume()->GetNextVolume(), {8, 0, 0}));
    EXPECT_FALSE(ContainsPoint(*copy, {8, 0, 0}));
}

TEST(Trigger, ExitsCopyTheirTriggerAndVirtualOnesContainEverything) {
    Trigger polytope("T12", 12, {1, 2, 3}, CQuat(0, 0, 0, 1), 1.0f, 4, true);
    const std::vector<CVector3> points = Cube(0.5f);
    polytope.BuildVolume(points);
    // This part gets no volume; it is there so that the exit has a chain to copy. The polytope
    // takes ownership of it.
    polytope.AddVolume(new Trigger("T12_1", 12, {5, 2, 3}, CQuat(0, 0, 0, 1), 1.0f, 4, true));
    // The id is changed after construction, so name T12 with id 7 shows that the exit takes the
    // trigger's current id and does not work it out from the name.
    polytope.SetId(7);
    ExitTrig exit(polytope, 20, 3, true);
    EXPECT_STREQ(exit.GetName(), "T12");
    EXPECT_EQ(exit.GetId(), 7);
    EXPECT_EQ(exit.m_Module, 4);
    EXPECT_EQ(exit.m_DestinationArea, 20);
    EXPECT_EQ(exit.m_DestinationBox, 3);
    EXPECT_EQ(exit.m_KeepPosition, 1);
    ASSERT_NE(exit.GetNextVolume(), nullptr);
    // Each trigger deletes its own chain, so the exit must hold a different object here, or both
    // destructors would free the same part.
    EXPECT_NE(exit.GetNextVolume(), polytope.GetNextVolume());
    // The half edge is 0.5 around x 1, which puts the face at 1.5: 1.4 is inside and 1.6 outside.
    EXPECT_TRUE(ContainsPoint(exit, {1.4f, 2, 3}));
    EXPECT_FALSE(ContainsPoint(exit, {1.6f, 2, 3}));

    // Its clone is the trigger's: a plain trigger with the volume and no destination.
    std::unique_ptr<CNamedObject> clone(exit.Clone());
    EXPECT_EQ(dynamic_cast<ExitTrig*>(clone.get()), nullptr);
    // This must stop the test on failure, because the next line uses static_cast on the same
    // pointer.
    ASSERT_NE(dynamic_cast<Trigger*>(clone.get()), nullptr);
    EXPECT_TRUE(ContainsPoint(*static_cast<Trigger*>(clone.get()), {1.4f, 2, 3}));

    struct Case {
        bool active;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        // This constructor takes no trigger to copy: id, active flag, destination area and
        // destination box are all it gets.
        ExitTrig virt(9, c.active, 5, 6);
        EXPECT_STREQ(virt.GetName(), "VirtTrig");
        EXPECT_EQ(virt.m_Module, 0);
        EXPECT_EQ(virt.m_FrameFlag, c.active ? 1 : 0);
        EXPECT_TRUE(virt.m_Volume.m_Planes.empty());
        // Without planes no point can be ruled out, so the answer for this far point is just the
        // active flag.
        EXPECT_EQ(ContainsPoint(virt, {1000, -50, 3}), c.active);
        EXPECT_EQ(virt.m_DestinationArea, 5);
        EXPECT_EQ(virt.m_DestinationBox, 6);
    }
}

// The sink is a plain function pointer and cannot carry captured state, so the messages are
// collected in a global.
std::vector<std::string> g_Debug;

TEST(Trigger, VolumeThatCannotBeBuiltContainsEverything) {
    g_Debug.clear();
    // The unary plus turns the captureless lambda into a function pointer.
    SetDebugSink(+[](const char* text) { g_Debug.emplace_back(text); });
    Trigger flat("T05", 5, {0, 0, 0}, CQuat(0, 0, 0, 1), 1.0f, 1, true);
    // Three points on one line enclose no space, so no planes can come from them.
    const std::vector<CVector3> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    flat.BuildVolume(line);
    // The sink is taken off before the checks, so a failing ASSERT cannot leave it installed for
    // later tests.
    SetDebugSink(nullptr);
    EXPECT_TRUE(flat.m_Volume.m_Planes.empty());
    EXPECT_TRUE(ContainsPoint(flat, {100, 100, 100}));
    ASSERT_EQ(g_Debug.size(), 1u);
    EXPECT_NE(g_Debug[0].find("T05"), std::string::npos);
}

TEST(DecBox, TakesTheWorldTransformInBothFrames) {
    CFrame parent(RootFrame(), {10, 0, 0}, CQuat::FromAxisAngle({0, 1, 0}, kQuarter), 2.0f);
    auto node = std::make_unique<CFrame>(parent, CVector3{1, 0, 0}, CQuat(0, 0, 0, 1), 1.5f);
    // The world transform is brought up to date before the position is read, since that position
    // is the expected value for both frames of the box.
    node->UpdateWorld();
    const CVector3 world = node->GetWorldPosition();
    auto box = std::make_unique<DecBox>("P001", 1, *node, 6, true, true);
    // The node's scene goes away; the box does not depend on it.
    node.reset();
    // Moving the old parent would drag along a frame still attached to it. Both frames must stay
    // at the position noted above.
    parent.SetPosition(RootFrame(), {-50, 0, 0});
    EXPECT_EQ(box->m_Module, 6);
    EXPECT_EQ(box->m_FrameFlag, 1);
    EXPECT_EQ(&box->GetFrame(), &box->m_BoxFrame);
    for (CFrame* frame : {&box->m_Frame, &box->m_BoxFrame}) {
        const CVector3 p = frame->GetPosition(RootFrame());
        EXPECT_NEAR(p.x, world.x, 1e-5f);
        EXPECT_NEAR(p.y, world.y, 1e-5f);
        EXPECT_NEAR(p.z, world.z, 1e-5f);
        // The scales multiply down the hierarchy: 2 of the parent times 1.5 of the node is 3.
        EXPECT_FLOAT_EQ(frame->GetScale(RootFrame()), 3.0f);
    }

    // GetFrame hands out the box frame, so this leaves the other frame where it was. The copy must
    // show both: z 7 in one, the old x in the other.
    box->GetFrame().SetPosition(RootFrame(), {0, 0, 7});
    box->SetActive(false);
    std::unique_ptr<DecBox> copy(static_cast<DecBox*>(box->Clone()));
    box.reset();
    EXPECT_STREQ(copy->GetName(), "P001");
    EXPECT_EQ(copy->m_Active, 0);
    EXPECT_FLOAT_EQ(copy->GetFrame().GetPosition(RootFrame()).z, 7.0f);
    EXPECT_NEAR(copy->m_Frame.GetPosition(RootFrame()).x, world.x, 1e-5f);
}

TEST(Trigger, SavesItsBlock) {
    // The process id in the directory name keeps test processes running at the same time apart.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("oathvale_trig_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Profiles" / "USER01");
    GetDataRoots().Add((root.string() + "/").c_str());
    Trigger trigger("Z07", 7, {0, 0, 0}, CQuat(0, 0, 0, 1), 1.0f, 1, false);
    // The numbers and the letter choose the file: 1 gives USER01, and 3 with 'C' gives G03C.SAV.
    // The section has to be begun before the trigger writes its block.
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    ASSERT_TRUE(CArchiveWriter::BeginSection("Eng"));
    ASSERT_TRUE(trigger.Save());
    // The archive is closed before the file is read, so that the whole text is on disk.
    ASSERT_TRUE(CArchiveWriter::Close());
    std::ifstream file(root / "Profiles" / "USER01" / "G03C.SAV", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    const size_t section = text.find("[Eng]");
    ASSERT_NE(section, std::string::npos);
    // The block carries the class, the id and the active flag; the name Z07 is not written.
    EXPECT_EQ(text.substr(section), "[Eng]\r\n\r\n\r\n    {\r\n        Class\t\t\"Trigger\"\r\n"
                                    "        ID  \t\t7\r\n        Active\t\tfalse\r\n    }\r\n");
    // The data roots are shared by the whole process, so a root left behind would point later
    // tests at a deleted directory.
    ClearDataRoots();
    std::filesystem::remove_all(root);
}

} // namespace
