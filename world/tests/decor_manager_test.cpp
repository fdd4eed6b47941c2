/*
 * Tests the decor manager, which holds the script, the current area and a cache of areas kept when
 * left. The tests follow a player's route: load a script with its start area, go through exits
 * into zones and back to the landscape, and check ids, arrival boxes and the reuse of cached
 * objects. Further tests cover error texts, listeners, queries with and without an area, and the
 * save block with its restore. Selecting an area and making one of its modules current are
 * separate steps after a script load, while the exits do both.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "object_ids.h"
#include "testing/decor_script_writer.h"
#include "testing/demo_decor.h"
#include "world/area.h"
#include "world/decor_manager.h"
#include "world/decor_script.h"
#include "world/trigger.h"

namespace {

// The demo decor on a data root with a profile folder for saves.
class DecorManagerTest : public ::testing::Test {
protected:
    // Sets up the same kind of temporary data root as the area tests, with a USER01 folder in
    // addition, into which profile 1 saves. Debug text and warning boxes are swallowed.
    void SetUp() override {
        char pattern[] = "/tmp/oathvale-decman-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Base = pattern;
        WriteDemoDecor(m_Base);
        std::filesystem::create_directories(m_Base + "/Profiles/USER01");
        GetDataRoots().Add((m_Base + "\\").c_str());
        SetWarningBoxHook(+[](const char*) {});
        SetDebugSink(+[](const char*) {});
    }
    // Undoes the process-wide settings. m_Decor is a fixture member and is destroyed after this,
    // when the data root and the folder no longer exist.
    void TearDown() override {
        SetWarningBoxHook(nullptr);
        SetDebugSink(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(m_Base);
    }

    // The start area entered and its first module made current, as the object manager does.
    void Start() {
        // A failing ASSERT here returns from Start only; the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(m_Decor.LoadScript(1, true));
        m_Decor.SetCurrentModule(1);
    }

    // Returns an empty string when nothing is thrown, which then differs from the expected text
    // and fails the comparison. Exceptions of other types are passed on to Google Test.
    std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::domain_error& error) {
            return error.what();
        }
        return "";
    }

    std::string m_Base;
    // Constructed before SetUp has registered the data root, which works because both folders are
    // relative and are looked up when something is loaded.
    CDecMan m_Decor{"Decor\\", "Modules\\"};
};

TEST_F(DecorManagerTest, ScriptAndStartArea) {
    int id = 0;
    EXPECT_FALSE(m_Decor.GetAreaID(id));
    EXPECT_FALSE(m_Decor.LoadScript(2, true)); // no such script
    // A failed load leaves no script number behind; -1 means none.
    EXPECT_EQ(m_Decor.GetScriptNumber(), -1);
    ASSERT_TRUE(m_Decor.LoadScript(1, false));
    // With false the script is read but no area is entered. The next call, for the same number
    // with true, then enters the start area.
    EXPECT_FALSE(m_Decor.GetAreaID(id));
    ASSERT_TRUE(m_Decor.LoadScript(1, true));
    ASSERT_TRUE(m_Decor.GetAreaID(id));
    EXPECT_EQ(id, 10);
    EXPECT_EQ(m_Decor.GetAreaKind(), 2);
    EXPECT_TRUE(m_Decor.GetArea()->IsLand());
    EXPECT_EQ(m_Decor.m_LastInBox, 1);
    // The same number keeps the script and its area.
    DecArea* area = m_Decor.GetArea();
    CDecorScript* script = m_Decor.GetScript();
    ASSERT_TRUE(m_Decor.LoadScript(1, false));
    EXPECT_EQ(m_Decor.GetArea(), area);
    EXPECT_EQ(m_Decor.GetScript(), script);
    // Areas that no section names, or sections without modules.
    EXPECT_FALSE(m_Decor.SelectArea(99, false, false));
    // A failed selection does not keep the former area: after asking for 99 there is no current
    // area.
    EXPECT_FALSE(m_Decor.GetAreaID(id));

    // A script without the start item.
    std::ofstream(m_Base + "/Decor/Q003.sdc")
        << CDecorScriptWriter().Section("IN").Def(1).End().Text();
    // Number 3 is read from Q003.sdc. Its IN section lacks the start item, which matters only when
    // the start area is to be entered; with false the same file loads.
    EXPECT_FALSE(m_Decor.LoadScript(3, true));
    EXPECT_TRUE(m_Decor.LoadScript(3, false));
}

TEST_F(DecorManagerTest, ExitsAndTheCache) {
    Start();
    int arrival = 0, id = 0;
    // Landscape to ZI: the landscape becomes the parent; entry -1 is the first entry box.
    ASSERT_TRUE(m_Decor.ExitToZI(0, 20, -1, arrival));
    // The arrival output gets the box actually used, here 1 for the requested -1, and m_LastInBox
    // records the same number.
    EXPECT_EQ(arrival, 1);
    EXPECT_EQ(m_Decor.m_LastInBox, 1);
    EXPECT_EQ(m_Decor.GetAreaKind(), 3);
    ASSERT_TRUE(m_Decor.GetParentLand(id));
    EXPECT_EQ(id, 10);
    ASSERT_TRUE(m_Decor.GetModuleID(id));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(m_Decor.GetArea()->GetCurrentModule()->IsActive());
    ASSERT_TRUE(m_Decor.GetZIParent(id));
    EXPECT_EQ(id, 10);
    EXPECT_TRUE(m_Decor.GetCache().IsEmpty()); // the landscape was not kept

    // The ZI is kept when left; its trigger state survives the trip.
    m_Decor.SetKeepArea(true);
    // Trigger 41 serves as a marker: a rebuilt zone would have it active again, a cached one keeps
    // it off.
    ASSERT_TRUE(m_Decor.EnableZITrigger(41, false));
    DecArea* salle = m_Decor.GetArea();
    ASSERT_TRUE(m_Decor.ExitToZI(0, 21, 1, arrival));
    EXPECT_EQ(Ids(m_Decor.GetCache()), std::vector<int>{20});
    // A cached area stays in memory but its module is deactivated; it becomes active again when
    // the area is taken back.
    EXPECT_FALSE(salle->GetCurrentModule()->IsActive());
    ASSERT_TRUE(m_Decor.GetParentLand(id));
    EXPECT_EQ(id, 10); // ZI to ZI keeps the parent
    ASSERT_TRUE(m_Decor.ExitToZI(0, 20, 1, arrival));
    EXPECT_EQ(m_Decor.GetArea(), salle);
    // Area 20 left the cache when it was entered, and 21 was never marked to be kept, so it was
    // not stored on the way out.
    EXPECT_TRUE(m_Decor.GetCache().IsEmpty());
    EXPECT_FALSE(m_Decor.IsZITriggerActive(41));
    EXPECT_TRUE(salle->GetCurrentModule()->IsActive());
    EXPECT_EQ(m_Decor.GetAreaKind(), 3);

    // The return builds the parent landscape at the trigger's box.
    ExitTrig* back = m_Decor.GetArea()->FindLandReturn(40, -1);
    ASSERT_NE(back, nullptr);
    // The target landscape is the remembered parent and the box comes from the trigger. Once in
    // the landscape there is no parent any more, so GetParentLand fails below.
    ASSERT_TRUE(m_Decor.ReturnToLand(*back, arrival));
    EXPECT_EQ(arrival, 2);
    ASSERT_TRUE(m_Decor.GetAreaID(id));
    EXPECT_EQ(id, 10);
    EXPECT_EQ(m_Decor.GetAreaKind(), 2);
    EXPECT_FALSE(m_Decor.GetParentLand(id));
    // Zone 20 is stored again without a new SetKeepArea call: the mark set on the first visit went
    // with the object.
    EXPECT_EQ(Ids(m_Decor.GetCache()), std::vector<int>{20});

    // A kept landscape goes into the cache; ExitToLand builds a second one beside it, and
    // leaving that twin does not add another.
    m_Decor.SetKeepArea(true);
    ASSERT_TRUE(m_Decor.ExitToZI(0, 21, -1, arrival));
    // Areas are appended in the order in which they were left, so the landscape is at the tail.
    EXPECT_EQ(Ids(m_Decor.GetCache()), (std::vector<int>{20, 10}));
    DecArea* cachedLand = static_cast<DecArea*>(m_Decor.GetCache().GetTail());
    // Each pass builds a new landscape 10, marks it and leaves it. As the cache already holds an
    // area with that id, the new one is not stored; three passes show that the list does not grow.
    for (int trip = 0; trip < 3; ++trip) {
        SCOPED_TRACE(trip);
        ASSERT_TRUE(m_Decor.ExitToLand(10, 3, arrival));
        EXPECT_NE(m_Decor.GetArea(), cachedLand);
        // Box 3 lies in module 2, so the exit makes that module current instead of the first one.
        EXPECT_EQ(m_Decor.GetArea()->GetCurrentModule()->GetId(), 2);
        m_Decor.SetKeepArea(true);
        ASSERT_TRUE(m_Decor.ExitToZI(0, 21, -1, arrival));
        EXPECT_EQ(Ids(m_Decor.GetCache()), (std::vector<int>{20, 10}));
        EXPECT_EQ(m_Decor.GetCache().GetTail(), cachedLand);
    }
    // SelectArea takes the cached twin back.
    ASSERT_TRUE(m_Decor.SelectArea(10, false, false));
    EXPECT_EQ(m_Decor.GetArea(), cachedLand);
    // SelectArea marks the area as new and does not select a module; a later SetCurrentModule
    // brings the byte back to 0.
    EXPECT_EQ(cachedLand->m_New, 1);
    EXPECT_EQ(Ids(m_Decor.GetCache()), std::vector<int>{20});
    // Keep previous caches the area whatever its own flag says.
    cachedLand->m_Keep = 0;
    ASSERT_TRUE(m_Decor.SelectArea(21, false, true));
    EXPECT_EQ(Ids(m_Decor.GetCache()), (std::vector<int>{20, 10}));
    m_Decor.Unload();
    EXPECT_TRUE(m_Decor.GetCache().IsEmpty());
    EXPECT_FALSE(m_Decor.GetAreaID(id));
}

// An exit to a ZI whose id names a kept landscape takes that landscape back from the cache, as
// the return from a dialogue's test does; the area kind is then 3 all the same.
TEST_F(DecorManagerTest, AnExitToZITakesBackAKeptLandscape) {
    Start();
    int arrival = 0, id = 0;
    DecArea* land = m_Decor.GetArea();
    // Needed for the second exit: 10 is found in the cache by its id, although it is a landscape.
    m_Decor.SetKeepArea(true);
    ASSERT_TRUE(m_Decor.ExitToZI(0, 20, -1, arrival));
    ASSERT_TRUE(m_Decor.ExitToZI(0, 10, 2, arrival));
    EXPECT_EQ(m_Decor.GetArea(), land);
    ASSERT_TRUE(m_Decor.GetAreaID(id));
    EXPECT_EQ(id, 10);
    EXPECT_EQ(arrival, 2);
    EXPECT_EQ(m_Decor.GetAreaKind(), 3);
    // The landscape was taken out, and zone 20, left without a mark, was not put in.
    EXPECT_TRUE(m_Decor.GetCache().IsEmpty());
}

TEST_F(DecorManagerTest, ExitErrors) {
    Start();
    int arrival = 0;
    // The actions run one after the other on the same manager, so each starts from whatever state
    // the one before it left. They capture by reference and must not be run after the test body
    // ends.
    struct Case {
        const char* what;
        std::function<void()> action;
        std::string error;
    } cases[] = {
        {"a ZI that does not exist", [&] { m_Decor.ExitToZI(0, 77, -1, arrival); },
         "CDecMan::ExitToZI():\nZI destination (#77) inexistante..."},
        {"an entry box the ZI lacks", [&] { m_Decor.ExitToZI(0, 20, 9, arrival); },
         "Sortie vers ZI #20:\nentrée #9 dans ZI dest inexistante..."},
        {"an entry box the landscape lacks", [&] { m_Decor.ExitToLand(10, 8, arrival); },
         "Boite entrée #8 dans landscape #10 inexistante..."},
        {"a return to a box the landscape lacks",
         [&] {
             ExitTrig back(42, true, 10, 6);
             // Sets the parent by hand so that the return has a landscape to go to whatever the
             // earlier cases did; only the missing box 6 can then be the error.
             m_Decor.m_ParentLand = 10;
             m_Decor.ReturnToLand(back, arrival);
         },
         "Retour landscape #42:\nentrée #6 dans dest inexistante..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.action), c.error);
    }
}

TEST_F(DecorManagerTest, Listeners) {
    std::vector<std::string> calls;
    // The returned callbacks write to calls by reference, so no notification may run once the test
    // body has ended.
    const auto record = [&](const char* name) {
        return [&calls, name](int a, int b, int data) {
            calls.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b) +
                            " " + std::to_string(data));
        };
    };
    // After the function come the priority, the data handed back, whether the listener stays after
    // firing, and optionally the area it is limited to. Higher priorities run first and equal ones
    // in the order they were added, which puts "once" before "high".
    m_Decor.AddEntryListener(new CDecorCallback(record("low"), 1, 7, true));
    m_Decor.AddEntryListener(new CDecorCallback(record("once"), 50, 8, false));
    m_Decor.AddEntryListener(new CDecorCallback(record("high"), 50, 9, true));
    m_Decor.AddEntryListener(new CDecorCallback(record("area12"), 99, 0, true, 12));
    m_Decor.AddEntryListener(new CDecorCallback(record("area20"), 99, 0, true, 20));
    m_Decor.AddLandEntryListener(new CDecorCallback(record("land"), 0, 3, true));
    m_Decor.AddLeaveListener(new CDecorCallback(record("leave"), 0, 4, true, 10));
    m_Decor.AddTeleportListener(new CDecorCallback(record("telep"), 0, 5, false));

    // Without an area nothing runs and nothing is used up: the one-time listener still fires at
    // the next notification.
    m_Decor.NotifyAreaEntered(); // no area yet
    EXPECT_TRUE(calls.empty());
    Start();
    m_Decor.NotifyAreaEntered();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"once 10 1 8", "high 10 1 9", "low 10 1 7", "land 1 0 3"}));
    calls.clear();
    m_Decor.NotifyAreaEntered();
    // The listener added with false has been removed after its single call, and the others repeat
    // unchanged.
    EXPECT_EQ(calls, (std::vector<std::string>{"high 10 1 9", "low 10 1 7", "land 1 0 3"}));
    calls.clear();
    int arrival = 0;
    ASSERT_TRUE(m_Decor.ExitToZI(0, 20, -1, arrival)); // leaving area 10 for ZI 20
    m_Decor.NotifyAreaEntered();                       // no landscape-entry listener in a ZI
    // The leave listener is filtered on the area being left, 10, but receives the destination, 20.
    // The exit itself triggers it, while the entry calls come from the explicit NotifyAreaEntered.
    EXPECT_EQ(calls, (std::vector<std::string>{"leave 20 0 4", "area20 20 1 0", "high 20 1 9",
                                               "low 20 1 7"}));
    calls.clear();
    ASSERT_TRUE(m_Decor.ExitToZI(0, 21, -1, arrival)); // the leave listener is filtered on 10
    EXPECT_TRUE(calls.empty());
    // Two notifications give one entry, since the teleport listener is a one-time one. Its first
    // argument is the trigger's destination box, 2.
    ExitTrig teleport(33, true, 0, 2);
    m_Decor.NotifyTeleport(teleport);
    m_Decor.NotifyTeleport(teleport);
    EXPECT_EQ(calls, std::vector<std::string>{"telep 2 0 5"});
}

TEST_F(DecorManagerTest, QueriesWithoutAreaAndRegions) {
    int id = 0;
    float a = 0, b = 0;
    CFrame* frame = nullptr;
    // With no script loaded each query must fail softly: false, null or 0 according to its type.
    // Tick is the exception and reports success.
    EXPECT_FALSE(m_Decor.GetModuleID(id));
    EXPECT_EQ(m_Decor.FindPositionBox(5, -1), nullptr);
    EXPECT_EQ(m_Decor.GetCollisionMesh(-1), nullptr);
    EXPECT_EQ(m_Decor.GetWaypoints(), nullptr);
    EXPECT_FALSE(m_Decor.GetSoundDist(a, b, -1));
    EXPECT_FALSE(m_Decor.GetModuleFrame(-1, frame, a));
    EXPECT_FALSE(m_Decor.TestShadowMap(-1, {0, 0, 0}));
    EXPECT_EQ(m_Decor.GetAmbientEnv(-1), 0);
    EXPECT_EQ(m_Decor.BuildCameraList(), nullptr);
    EXPECT_EQ(m_Decor.GetDoors(), nullptr);
    EXPECT_FALSE(m_Decor.EnableZITrigger(30, true));
    EXPECT_TRUE(m_Decor.Tick());

    Start();
    EXPECT_EQ(m_Decor.GetAreaKind(), 2);
    // Runs the next checks through the query interface, the way a caller that does not know the
    // manager's type would.
    CDecorQueries& queries = m_Decor;
    ASSERT_NE(queries.FindPositionBox(5, -1), nullptr);
    EXPECT_EQ(queries.GetAmbientEnv(-1), 3);
    EXPECT_NE(queries.GetCollisionMesh(-1), nullptr);
    ASSERT_NE(queries.GetWaypoints(), nullptr);
    EXPECT_FALSE(queries.GetWaypoints()->WaypointNearest({0, 0, 0}).IsEmpty());
    EXPECT_TRUE(queries.TestShadowMap(-1, {-9, 4, 0}));
    int box = 0;
    // The output receives the id of the module that holds the box, not a box number: entry box 3
    // is in module 2.
    ASSERT_TRUE(m_Decor.FindModuleOfEntryBox(3, box));
    EXPECT_EQ(box, 2);

    // Offers the renderer the same answers from the manager's current area. Its TestShadowMap
    // takes the point first and the module second, the reverse of the manager's order.
    CDecorRenderLink render(m_Decor);
    EXPECT_NE(render.FirstLamp(-1), nullptr);
    EXPECT_NE(render.GetAmbientLamp(-1), nullptr);
    ASSERT_NE(render.GetDecorMesh(-1), nullptr);
    CFrame a1(RootFrame(), {-20, 0, 0.5f}, CQuat(0, 0, 0, 1), 1.0f);
    CFrame b1(RootFrame(), {20, 0, 0.5f}, CQuat(0, 0, 0, 1), 1.0f);
    EXPECT_FALSE(render.GetDecorMesh(-1)->IsLineClear(a1, b1)); // through the decor mesh
    EXPECT_TRUE(render.HasShadowMap(-1));
    EXPECT_TRUE(render.TestShadowMap({-9, 4, 0}, -1));
    CFrame shadow;
    EXPECT_FALSE(render.GetModuleFrame(-1, shadow)); // no "ombre" light

    CString region, icon;
    EXPECT_TRUE(m_Decor.GetRegionInfo(10, region, icon));
    EXPECT_STREQ(region.c_str(), "Nord");
    EXPECT_STREQ(icon.c_str(), "plaine");
    EXPECT_FALSE(m_Decor.GetRegionInfo(20, region, icon)); // a region, no icon
    // Area 20 fails for want of an icon, and the region string still reads "Nord" after that call.
    EXPECT_STREQ(region.c_str(), "Nord");
    EXPECT_FALSE(m_Decor.GetRegionInfo(21, region, icon));
}

TEST_F(DecorManagerTest, SaveBlockAndRestore) {
    Start();
    int arrival = 0;
    ASSERT_TRUE(m_Decor.ExitToZI(0, 20, -1, arrival));
    // Profile 1, slot 3 and letter C give the file USER01/G03C.SAV that is read back below.
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    ASSERT_TRUE(CArchiveWriter::BeginSection("Eng"));
    ASSERT_TRUE(m_Decor.Save());
    // The archive has to be closed before the file is read, or the text might still be incomplete.
    ASSERT_TRUE(CArchiveWriter::Close());
    std::ifstream file(m_Base + "/Profiles/USER01/G03C.SAV", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    const size_t block = text.find("    {");
    ASSERT_NE(block, std::string::npos);
    // Compares up to the end of the file, so spacing, tabs, line ends and the absence of anything
    // after the block all count. The nested area block carries the current module, and New is
    // false because the exit had already selected one.
    EXPECT_EQ(text.substr(block), "    {\r\n"
                                  "        Class    \t\t\"DecMan\"\r\n"
                                  "        LastInBox\t\t1\r\n"
                                  "        AreaID   \t\t\"ZI\"\r\n"
                                  "        Area     \t\t20\r\n"
                                  "        Parent   \t\t10\r\n"
                                  "\r\n"
                                  "        {\r\n"
                                  "            Class\t\t\"DecArea\"\r\n"
                                  "            ID   \t\t20\r\n"
                                  "            New  \t\tfalse\r\n"
                                  "            Mod  \t\t1\r\n"
                                  "        }\r\n"
                                  "    }\r\n");

    struct Case {
        const char* what;
        int enter; // the area entered before the restore
        int areaAfter;
        int newAfter; // the area's new byte after the restore (read only from a matching block)
    } cases[] = {
        {"the saved area", 20, 20, 1},
        {"another area: the ids only", 21, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDecMan fresh("Decor\\", "Modules\\");
        ASSERT_TRUE(fresh.LoadScript(1, false));
        ASSERT_TRUE(fresh.SelectArea(c.enter, false, false));
        // Brings the new byte to 0 before the restore, so that the 1 expected in the first case
        // can only come from Restore.
        fresh.SetCurrentModule(1);
        ASSERT_EQ(fresh.GetArea()->m_New, 0);
        ASSERT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
        CArchiveReader& reader = *GetCurrentArchive();
        CString className;
        unsigned id = 0;
        // Restore expects the reader to be inside the DecMan object, so the section is found and
        // the object's header read before it is called.
        ASSERT_TRUE(reader.FindSection("Eng"));
        ASSERT_TRUE(reader.NextObject(false, className, id));
        EXPECT_STREQ(className.c_str(), "DecMan");
        ASSERT_TRUE(fresh.Restore(reader));
        // The saved id wins in both cases, even when zone 21 was entered beforehand.
        EXPECT_EQ(fresh.GetCurrentAreaId(), c.areaAfter);
        EXPECT_EQ(fresh.GetAreaKind(), 3);
        EXPECT_EQ(fresh.m_LastInBox, 1);
        EXPECT_EQ(fresh.m_ParentLand, 10);
        EXPECT_EQ(fresh.GetArea()->m_New, c.newAfter);
        // The reader stands where it stood: the area block is next.
        ASSERT_TRUE(reader.NextObject(true, className, id));
        EXPECT_STREQ(className.c_str(), "DecArea");
        // Releases the reader within the pass, because the next one opens the same file again.
        ReleaseSaveReader();
    }
}

} // namespace
