/*
 * Drives a save from live objects to text on disk and checks that text, and in one case also reads
 * it back. The first test builds a whole world, puts it into a known state and compares everything
 * the world writes from its section header on. The other two use a bare object manager, so they
 * open the section themselves, and look at single number conversions. The order is the same
 * throughout: begin the save, write, close, then read the file. The expected numbers follow from
 * how values are stored: lengths and quaternion parts in truncated thousandths, and -1 in some
 * fields as an unsigned 32-bit number.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "entities/entity.h"
#include "foundation/archive.h"
#include "objman_fixture.h"
#include "platform/display.h"
#include "testing/decor_script_writer.h"
#include "testing/module_builder.h"
#include "world/camera_fixed.h"
#include "world/tracker.h"
#include "world/world.h"

namespace {

// A landscape 10 of two modules: "champ" (entry box 1 at the origin, cameras C01 and C02 with
// their triggers) and "bois" (entry box 3, camera C01); the fixture's entity base with a hero
// (120) whose alter ego is another guard (110).
class ObjManSaveWorld : public ObjManFixture {
protected:
    // Lays out the data files but creates no world, because two of the tests work on the fixture's
    // object manager alone. The base runs first: m_Root and m_Script, used below, come from it.
    void SetUp() override {
        ObjManFixture::SetUp();
        // Saves for user 1 land in this directory, where the tests then open them.
        std::filesystem::create_directories(m_Root + "/data/Profiles/USER01");
        CDecorScriptWriter decor;
        decor.Section("IN").Def(1).Item("AREA", {0, 10}).End();
        decor.Section("LAND")
            .Def(1)
            .Item("ID", {10})
            .Item("NAME", {"Plaine"})
            .Mod(1)
            .Item("FILE", {"champ"})
            .Item("IN", {1, 1, 0})
            .Mod(2)
            .Item("FILE", {"bois"})
            .Item("IN", {3, 1, 0})
            .End();
        // Has to be on disk before StartWorld, whose LoadDecor(1, true) is the call that loads
        // landscape 10.
        Put("Decor\\Q001.sdc", decor.Text());
        // Both modules share the ground, a box at the origin, one camera and one trigger; "champ"
        // gets a second pair mirrored across X. That gives three cameras and three triggers, the
        // six blocks expected inside the tracker's part of the save. The box at the origin is also
        // why an entity placed on it saves Trans 0 0 0.
        for (const char* name : {"champ", "bois"}) {
            CModuleBuilder module;
            module.AddGround({0, 0, 0}, 20, 10);
            module.AddPolytope("P001", {0, 0, 0});
            module.AddPolytope("Z01", {-5, 0, 0}, 4.0f);
            module.AddCamera("C01", {-5, -8, 4});
            // The loop variable is a char pointer, so one side must be a std::string for the
            // characters, not the addresses, to be compared.
            if (name == std::string("champ")) {
                module.AddPolytope("Z02", {5, 0, 0}, 4.0f);
                module.AddCamera("C02", {5, -8, 4});
            }
            PutBytes(std::string("Modules\\") + name + ".db", module.scene.Write());
        }
        // The builder adds keys to the section opened last, so "Alter" must follow the hero's
        // section to belong to 120. The guard 110 is defined as an entity of its own; in the save
        // it appears under the hero's ID with its own name.
        m_Script.Section("EntiteGardeBis").Number("ID", 110).Text("Type", "TypeGarde");
        m_Script.Section("EntiteHeros").Number("ID", 120).Text("Type", "TypeGarde");
        m_Script.Number("Alter", 110);
        Put("Data\\Entite.cfg", m_Script.Build());
        // Set here so that a 4:3 picture size is in place before a test opens a world and loads
        // its cameras.
        DisplayWidth = 640;
        DisplayHeight = 480;
    }
    // The world goes before the base fixture is torn down. Left to the member's destructor, it
    // would outlive that step, since gtest calls TearDown before it destroys the fixture.
    void TearDown() override {
        m_pWorld.reset();
        ObjManFixture::TearDown();
    }

    // Brings the world to the point where it can be stepped and saved: open, landscape, hero,
    // current module, tracking. The hero must be loaded before TrackEntity can be given its id.
    // The checks are EXPECT because gtest's ASSERT macros need a function returning void, so a
    // failed step is reported but the calls after it still run.
    CWorld& StartWorld() {
        m_pWorld = std::make_unique<CWorld>("Decor\\", "Modules\\", "Data\\", "Warps\\", "",
                                            "Events.txt", 1, false, false, false);
        EXPECT_TRUE(m_pWorld->Open());
        // The world is handed the address of a fixture member, so that member has to stay alive as
        // long as the world uses it.
        m_pWorld->SetPanoramaSelector(&m_Panoramas);
        EXPECT_TRUE(m_pWorld->LoadDecor(1, true));
        // Hero 120 goes into module 1 of landscape 10, which the save shows as Mod 1 and Area 10.
        EXPECT_TRUE(m_pWorld->GetObjectManager().LoadPerso(120, 1, 10, -1));
        m_pWorld->GetDecorManager().SetCurrentModule(1);
        EXPECT_TRUE(m_pWorld->TrackEntity(120));
        return *m_pWorld;
    }
    // The text of the save from the section "Eng" on.
    std::string SavedSection() {
        // The arguments make up the file name: user 1 gives USER01, then 3 and 'C' give G03C.SAV.
        // No section is begun here, since the world's own Save writes the "[Eng]" header.
        EXPECT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
        EXPECT_TRUE(m_pWorld->Save());
        // Closing comes before reading, so that the file is complete when it is opened below.
        EXPECT_TRUE(CArchiveWriter::Close());
        // Binary mode keeps the "\r\n" pairs as they are; in text mode Windows would turn them
        // into "\n" and the comparison would fail.
        std::ifstream file(m_Root + "/data/Profiles/USER01/G03C.SAV", std::ios::binary);
        // The parentheses around the first iterator stop the line from being parsed as a function
        // declaration; the empty braces are the end-of-stream iterator.
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        // Searching with the line break in front matches the header only at the start of a line.
        // The break is two characters, so adding 2 makes the result begin at "[". Without a match
        // the whole file is returned, and the failed comparison then shows what was written.
        const size_t eng = text.find("\r\n[Eng]");
        return eng == std::string::npos ? text : text.substr(eng + 2);
    }

    // Declared before the world that points to it: members are destroyed in reverse order, so the
    // world would still go first.
    CAnyPanorama m_Panoramas;
    std::unique_ptr<CWorld> m_pWorld;
};

TEST_F(ObjManSaveWorld, TheSectionEngByteForByte) {
    CWorld& world = StartWorld();
    // The only step of the test. It runs before the poses and counters are set by hand, so no
    // later step can change them before the save.
    ASSERT_EQ(world.Step(), 0);
    ObjMan& objects = world.GetObjectManager();
    // The crate carried in the hero's right hand; the door lies unplaced and inactive.
    ASSERT_TRUE(objects.LoadObjet(200, -1, 10));
    // The crate was loaded with module -1 like the door, but once attached it saves the hero's
    // module 1 and an extra Parent line, "120 1".
    ASSERT_TRUE(objects.AttachObject(120, 200, 1));
    ASSERT_TRUE(objects.LoadObjet(300, -1, 10));
    CEntite& hero = *objects.GetPlayer();
    // Shows truncation rather than rounding: 1.2345 becomes 1234 and 2.0009 becomes 2000, where
    // rounding would give 2001. The crate is already in the hand, so it must save this new
    // position too.
    hero.m_pPositionFrame->SetPosition(RootFrame(), {1.2345f, -0.5f, 2.0009f});
    // A quarter turn about Y, with the scalar part last: 0.70710678 is written as 707. The same
    // order makes the unturned door's "0 0 0 1000".
    hero.m_pPositionFrame->SetOrientation(RootFrame(), {0.0f, 0.70710678f, 0.0f, 0.70710678f});
    ASSERT_TRUE(objects.Lock(120, true));
    // Called twice on purpose: the expected "Lock 1 2" holds the one Lock first and the two user
    // locks second, so the second number is a count and not a flag.
    ASSERT_TRUE(objects.UserLock(120, true));
    ASSERT_TRUE(objects.UserLock(120, true));
    // Stored as a number but saved as a boolean, hence "Pulse true".
    hero.m_Pulse = 1;
    // Gives one entity a value other than the default -1, which the others save as 4294967295.
    objects.FindEntity(300)->m_VFX = 7;
    // The tracker is on camera 1 of module 1's set; camera 2 is forced, and so locked.
    ASSERT_NE(world.GetTracker(), nullptr);
    ASSERT_TRUE(world.GetTracker()->ForceCamera(2, -1, false));
    // SetFixed names no camera; it acts on the one just forced, so it has to come after
    // ForceCamera. The save shows Fixed true for camera 2 and false for camera 1.
    ASSERT_TRUE(world.GetTracker()->SetFixed(true));

    // SavedSection performs the save while this comparison is evaluated, so the state above must
    // be final by now. The whole text is matched, including key padding, blank lines and block
    // order. Camera and trigger IDs restart in each module, so ID 1 shows up twice for both kinds;
    // only the position in the list tells the modules apart.
    EXPECT_EQ(SavedSection(), "[Eng]\r\n"
                              "\r\n"
                              "    Player\t\t120\r\n"
                              "    Target\t\t120\r\n"
                              "\r\n"
                              "    {\r\n"
                              "        Class    \t\t\"DecMan\"\r\n"
                              "        LastInBox\t\t1\r\n"
                              "        AreaID   \t\t\"LAND\"\r\n"
                              "        Area     \t\t10\r\n"
                              "        Parent   \t\t-1\r\n"
                              "\r\n"
                              "        {\r\n"
                              "            Class\t\t\"DecArea\"\r\n"
                              "            ID   \t\t10\r\n"
                              "            New  \t\tfalse\r\n"
                              "            Mod  \t\t1\r\n"
                              "        }\r\n"
                              "    }\r\n"
                              // The object manager: alter egos, then every entity in play.
                              "\r\n"
                              "    {\r\n"
                              "        Class\t\t\"ObjMan\"\r\n"
                              "\r\n"
                              "        {\r\n"
                              "            Class\t\t\"Alter\"\r\n"
                              "\r\n"
                              "            {\r\n"
                              "                Class  \t\t\"Entite\"\r\n"
                              "                ID     \t\t120\r\n"
                              "                Name   \t\t\"EntiteGardeBis\"\r\n"
                              "                Active \t\ttrue\r\n"
                              "                Visible\t\ttrue\r\n"
                              "                Valid  \t\ttrue\r\n"
                              "                RndAni \t\ttrue\r\n"
                              "                ColDec \t\ttrue\r\n"
                              "                ColEnt \t\ttrue\r\n"
                              "                ColBox \t\tfalse\r\n"
                              "                Lock   \t\t0 0\r\n"
                              "                Area   \t\t10\r\n"
                              "                Mod    \t\t1\r\n"
                              "                VFX    \t\t4294967295\r\n"
                              "                RunAni \t\tfalse\r\n"
                              "                Dead   \t\tfalse\r\n"
                              "                Pulse  \t\tfalse\r\n"
                              // Placed on the box: the module's frames are a quarter turn
                              // about X from the world's.
                              "                Trans\t\t0 0 0\r\n"
                              "                Orient\t\t-707 0 0 707\r\n"
                              "                AState\t\t\"pause\"\r\n"
                              "            }\r\n"
                              "        }\r\n"
                              "\r\n"
                              "        {\r\n"
                              "            Class\t\t\"Standard\"\r\n"
                              "\r\n"
                              "            {\r\n"
                              "                Class  \t\t\"Entite\"\r\n"
                              "                ID     \t\t120\r\n"
                              "                Name   \t\t\"EntiteHeros\"\r\n"
                              "                Active \t\ttrue\r\n"
                              "                Visible\t\ttrue\r\n"
                              "                Valid  \t\ttrue\r\n"
                              "                RndAni \t\ttrue\r\n"
                              "                ColDec \t\ttrue\r\n"
                              "                ColEnt \t\ttrue\r\n"
                              "                ColBox \t\tfalse\r\n"
                              "                Lock   \t\t1 2\r\n"
                              "                Area   \t\t10\r\n"
                              "                Mod    \t\t1\r\n"
                              "                VFX    \t\t4294967295\r\n"
                              "                RunAni \t\tfalse\r\n"
                              "                Dead   \t\tfalse\r\n"
                              "                Pulse  \t\ttrue\r\n"
                              "                Trans\t\t1234 -500 2000\r\n"
                              "                Orient\t\t0 707 0 707\r\n"
                              "                AState\t\t\"pause\"\r\n"
                              "            }\r\n"
                              "\r\n"
                              "            {\r\n"
                              "                Class  \t\t\"Entite\"\r\n"
                              "                ID     \t\t200\r\n"
                              "                Name   \t\t\"EntiteCaisse\"\r\n"
                              "                Active \t\ttrue\r\n"
                              "                Visible\t\ttrue\r\n"
                              "                Valid  \t\ttrue\r\n"
                              "                RndAni \t\tfalse\r\n"
                              "                ColDec \t\tfalse\r\n"
                              "                ColEnt \t\tfalse\r\n"
                              "                ColBox \t\ttrue\r\n"
                              "                Lock   \t\t0 0\r\n"
                              "                Area   \t\t10\r\n"
                              "                Mod    \t\t1\r\n"
                              "                VFX    \t\t4294967295\r\n"
                              "                RunAni \t\tfalse\r\n"
                              "                Dead   \t\tfalse\r\n"
                              "                Pulse  \t\tfalse\r\n"
                              // In the hand: where the hero is, turned a quarter about X
                              // from him; 0.5 x 1000 in single precision truncates to 499.
                              "                Trans\t\t1234 -500 2000\r\n"
                              "                Orient\t\t-499 499 499 499\r\n"
                              "                Parent\t\t120 1\r\n"
                              "            }\r\n"
                              "\r\n"
                              "            {\r\n"
                              "                Class  \t\t\"Entite\"\r\n"
                              "                ID     \t\t300\r\n"
                              "                Name   \t\t\"EntitePorte\"\r\n"
                              "                Active \t\tfalse\r\n"
                              "                Visible\t\ttrue\r\n"
                              "                Valid  \t\ttrue\r\n"
                              "                RndAni \t\tfalse\r\n"
                              "                ColDec \t\tfalse\r\n"
                              "                ColEnt \t\ttrue\r\n"
                              "                ColBox \t\ttrue\r\n"
                              "                Lock   \t\t0 0\r\n"
                              "                Area   \t\t10\r\n"
                              "                Mod    \t\t4294967295\r\n"
                              "                VFX    \t\t7\r\n"
                              "                RunAni \t\tfalse\r\n"
                              "                Dead   \t\tfalse\r\n"
                              "                Pulse  \t\tfalse\r\n"
                              "                Trans\t\t0 0 0\r\n"
                              "                Orient\t\t0 0 0 1000\r\n"
                              "            }\r\n"
                              "        }\r\n"
                              "\r\n"
                              "        {\r\n"
                              "            Class      \t\t\"CFXMan\"\r\n"
                              "        }\r\n"
                              "    }\r\n"
                              // The tracker: the current set first, every camera, then every
                              // camera trigger.
                              "\r\n"
                              "    {\r\n"
                              "        Class\t\t\"Tracker\"\r\n"
                              "        Target\t\t120\r\n"
                              // No module change yet: no set was selected by its id.
                              "        Mod\t\t-1\r\n"
                              "\r\n"
                              "        {\r\n"
                              "            Class\t\t\"GCamera\"\r\n"
                              "            ID  \t\t1\r\n"
                              "            Active\t\ttrue\r\n"
                              "            Fixed\t\tfalse\r\n"
                              "            Locked\t\tfalse\r\n"
                              "        }\r\n"
                              "\r\n"
                              "        {\r\n"
                              "            Class\t\t\"GCamera\"\r\n"
                              "            ID  \t\t2\r\n"
                              "            Active\t\ttrue\r\n"
                              "            Fixed\t\ttrue\r\n"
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
                              "            ID  \t\t2\r\n"
                              "            Active\t\ttrue\r\n"
                              "        }\r\n"
                              "\r\n"
                              "        {\r\n"
                              "            Class\t\t\"GCamera\"\r\n"
                              "            ID  \t\t1\r\n"
                              "            Active\t\ttrue\r\n"
                              "            Fixed\t\tfalse\r\n"
                              "            Locked\t\tfalse\r\n"
                              "        }\r\n"
                              "\r\n"
                              "        {\r\n"
                              "            Class\t\t\"Trigger\"\r\n"
                              "            ID  \t\t1\r\n"
                              "            Active\t\ttrue\r\n"
                              "        }\r\n"
                              "    }\r\n");
}

// Thousandths must fit a signed 32-bit integer, which ends at 2147483647. X gives 3000000000 and Z
// gives -4000000000; both come out as -2147483648, so the sign of X is lost. Y stays in range and
// still saves -500, which shows that each component is converted on its own.
TEST_F(ObjManSaveWorld, APositionPastTheThousandthsRangeSavesTheOutOfRangeValue) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, -1));
    objects.GetPlayer()->m_pPositionFrame->SetPosition(RootFrame(), {3.0e6f, -0.5f, -4.0e6f});
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    // The object manager's Save writes its block without a section header, so the section is begun
    // by hand.
    ASSERT_TRUE(CArchiveWriter::BeginSection("Eng"));
    ASSERT_TRUE(objects.Save());
    ASSERT_TRUE(CArchiveWriter::Close());
    std::ifstream file(m_Root + "/data/Profiles/USER01/G03C.SAV", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // The sixteen spaces are the indent of an entity's keys, inside the manager's block, the
    // "Standard" block and the entity's own. The full file is printed if the line is not found.
    EXPECT_NE(text.find("                Trans\t\t-2147483648 -500 -2147483648\r\n"),
              std::string::npos)
        << text;
}

// Follows -1 through the file and back: it is written as 4294967295 and must be read as -1 again,
// not rejected or clamped.
TEST_F(ObjManSaveWorld, AnUnplacedEntitysModuleComesBackFromItsUnsignedForm) {
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadObjet(200, -1, 1));
    // Confirms the starting value, without which the round trip would prove nothing about -1.
    ASSERT_EQ(objects.FindEntity(200)->m_Module, -1);
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    ASSERT_TRUE(CArchiveWriter::BeginSection("Eng"));
    ASSERT_TRUE(objects.Save());
    ASSERT_TRUE(CArchiveWriter::Close());

    // The same object placed in module 1 of a fresh object manager takes the saved -1 back.
    m_pObjects.reset();
    // Objects() supplies a new manager after the reset. The earlier reference named objects refers
    // to the destroyed one and must not be used from here on.
    ObjMan& fresh = Objects();
    // Loaded in module 1 on purpose, so that a final -1 can only have come from the save.
    ASSERT_TRUE(fresh.LoadObjet(200, 1, 1));
    ASSERT_EQ(fresh.FindEntity(200)->m_Module, 1);
    ASSERT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
    CArchiveReader& reader = *GetCurrentArchive();
    CString className;
    unsigned id = 0;
    ASSERT_TRUE(reader.FindSection("Eng"));
    // Steps into the manager's block before Restore, which expects a reader already placed there.
    // The class name and id are outputs that this test does not look at.
    ASSERT_TRUE(reader.NextObject(false, className, id));
    EXPECT_TRUE(fresh.Restore(reader));
    // The reader reference is finished with here; the checks below use the restored object alone.
    ReleaseSaveReader();
    EXPECT_EQ(fresh.FindEntity(200)->m_Module, -1);
    // The effect field takes the same unsigned route as the module, so it is checked as well.
    EXPECT_EQ(fresh.FindEntity(200)->m_VFX, -1);
}

} // namespace
