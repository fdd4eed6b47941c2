/*
 * Tests how the engine records switches of world elements, exits and doors, and when it passes
 * them on to the world. A test runs an engine against a fake world, whose tables hold the present
 * states and whose call log shows what reached it. A change for the current area, 10, acts within
 * the same call, while one for another area is only filed as a link that EnterArea applies later.
 * Links filed at scope 2 belong to the open chapter, and the tests also check which kinds are
 * still there after it has closed.
 */
#include "adventure/decor_links.h"
#include "adventure/door.h"
#include "adventure_test_util.h"
#include "foundation/archive.h"

namespace {

using SetLink = bool (CAEngine::*)(unsigned, unsigned, unsigned, bool);

// One kind of switch link as plain data, so that the same tests run over each kind. The member
// pointers let a test pick the setter, the world table and the engine list at run time.
struct SwitchCase {
    const char* name;
    SetLink set;
    std::map<unsigned, bool> CFakeWorld::*table;
    const char* call;             // the world switch
    CObjectList CAEngine::*links; // where the engine files the kind
};

class SwitchLinkTest : public EngineTest, public ::testing::WithParamInterface<SwitchCase> {};

// Element 7 is on and gets switched off for area 20 while area 10 is current: the log stays empty
// and the table still says on. Entering area 20 must then make exactly one call, the switch name
// followed by 7 and 0.
TEST_P(SwitchLinkTest, OtherAreaRecordsOnlyThenEntryApplies) {
    const SwitchCase& c = GetParam();
    StartGame();
    (m_World.*c.table)[7] = true;
    // A smart pointer has no ->* operator, so the raw pointer is taken with get() before the
    // member pointer is applied.
    ASSERT_TRUE((m_pEngine.get()->*c.set)(2, 7, 20, false));
    EXPECT_TRUE(m_World.Calls(c.call).empty());
    EXPECT_TRUE((m_World.*c.table)[7]);
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    EXPECT_EQ(m_World.Calls(c.call), std::vector<std::string>{std::string(c.call) + " 7 0"});
    EXPECT_FALSE((m_World.*c.table)[7]);
}

// The setter answers true for both elements, because it reports that the link was filed and not
// that the world obeyed.
TEST_P(SwitchLinkTest, CurrentAreaSwitchesAtOnceAndARefusalKeepsTheState) {
    const SwitchCase& c = GetParam();
    StartGame();
    (m_World.*c.table)[7] = false;
    ASSERT_TRUE((m_pEngine.get()->*c.set)(0, 7, 10, true));
    EXPECT_TRUE((m_World.*c.table)[7]);
    // An element the current area lacks: the switch fails, the link keeps its first state.
    ASSERT_TRUE((m_pEngine.get()->*c.set)(0, 8, 10, true));
    LinkArea* area = nullptr;
    for (CObjectList* list :
         {&m_pEngine->m_ColliLinks, &m_pEngine->m_DecSndLinks, &m_pEngine->m_ObjDecLinks,
          &m_pEngine->m_ExitZILinks, &m_pEngine->m_ExitModLinks, &m_pEngine->m_ExitLandLinks,
          &m_pEngine->m_ExitTelLinks}) {
        // An area without links of this kind has no container, so the null check has to come
        // before Root() is used.
        if (LinkArea* found = FindLinkArea(*list, 10); found && found->Root().Find(8)) {
            area = found;
        }
    }
    ASSERT_NE(area, nullptr);
    // Decor links copy the element's present state (false: missing); exits start inactive.
    EXPECT_FALSE(area->Root().Find(8)->IsActive());
}

// A switched link of an area not yet entered is written to the save and read back into a new
// engine, which applies it on entry.
TEST_P(SwitchLinkTest, ALinkOfAnotherAreaComesBackFromTheSave) {
    const SwitchCase& c = GetParam();
    CTempSaveRoot root("links");
    StartGame();
    ASSERT_TRUE((m_pEngine.get()->*c.set)(2, 7, 20, false));
    // The arguments 1, 3 and 'C' come back in the path opened below, as USER01 and G03C.SAV.
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    const bool saved = m_pEngine->Save();
    // Close stands before the saved result in the condition, so the archive is closed even when
    // Save has failed.
    ASSERT_TRUE(CArchiveWriter::Close() && saved);

    m_pEngine->CloseChapter();
    m_pEngine->CloseQuest();
    // A second engine takes over here, so the link found below must come from the archive and not
    // from the setter called above.
    MakeEngine(&m_Audio);
    StartGame();
    ASSERT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
    ASSERT_TRUE(m_pEngine->Restore(*GetCurrentArchive()));
    LinkArea* area = FindLinkArea(m_pEngine.get()->*c.links, 20);
    ASSERT_NE(area, nullptr);
    // Looking at level 2 shows that the save keeps the scope of a link, not just its number and
    // state.
    ASSERT_NE(area->Root().FindAtLevel(2, 7), nullptr);
    EXPECT_FALSE(area->Root().FindAtLevel(2, 7)->IsActive());
    (m_World.*c.table)[7] = true;
    // The table was just set back to on, so the off state after entry can only be the work of the
    // restored link.
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    EXPECT_FALSE((m_World.*c.table)[7]);
}

// The last argument makes the test names from the first field of each row, so these have to be
// unique, not empty and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SwitchLinkTest,
    ::testing::Values(SwitchCase{"ColliObj", &CAEngine::SetColliObjLink, &CFakeWorld::m_ColliObjs,
                                 "SetColliObjActive", &CAEngine::m_ColliLinks},
                      SwitchCase{"DecSnd", &CAEngine::SetDecSndLink, &CFakeWorld::m_DecorSounds,
                                 "SetDecorSoundActive", &CAEngine::m_DecSndLinks},
                      SwitchCase{"ObjDec", &CAEngine::SetObjDecLink, &CFakeWorld::m_DecorObjects,
                                 "SetDecorActive", &CAEngine::m_ObjDecLinks},
                      SwitchCase{"ExitZI", &CAEngine::SetExitZILink, &CFakeWorld::m_ZITriggers,
                                 "EnableZITrigger", &CAEngine::m_ExitZILinks},
                      SwitchCase{"ExitMod", &CAEngine::SetExitModLink, &CFakeWorld::m_ModTriggers,
                                 "EnableModuleTrigger", &CAEngine::m_ExitModLinks},
                      SwitchCase{"ExitLand", &CAEngine::SetExitLandLink,
                                 &CFakeWorld::m_LandTriggers, "EnableLandTrigger",
                                 &CAEngine::m_ExitLandLinks},
                      SwitchCase{"ExitTel", &CAEngine::SetExitTelLink, &CFakeWorld::m_TelTriggers,
                                 "EnableTeleportTrigger", &CAEngine::m_ExitTelLinks}),
    [](const auto& info) { return std::string(info.param.name); });

// The links are built directly, so the values seen are those from before any switch. In the
// current area the collision link takes over the false from the table and the exit link starts
// off; for area 20 both start on.
TEST_F(EngineTest, DecorLinkCopiesThePresentStateBeforeTheWantedOne) {
    StartGame();
    m_World.m_ColliObjs[4] = false;
    LinkColliObj link(0, 4, 10, m_World);
    EXPECT_FALSE(link.IsActive());
    LinkColliObj elsewhere(0, 4, 20, m_World);
    EXPECT_TRUE(elsewhere.IsActive());
    LinkExitZI exit(0, 4, 10, m_World);
    EXPECT_FALSE(exit.IsActive());
    LinkExitZI farExit(0, 4, 20, m_World);
    EXPECT_TRUE(farExit.IsActive());
}

// Two links of scope 2 for element 3 meet different ends: the sound link is still applied after
// the chapter was closed and opened again, the collision link is not.
TEST_F(EngineTest, ChapterScopedDecorLinksOutliveTheirChapter) {
    StartGame();
    m_World.m_DecorSounds[3] = true;
    m_World.m_ColliObjs[3] = true;
    m_pEngine->SetDecSndLink(2, 3, 20, false);
    m_pEngine->SetColliObjLink(2, 3, 20, false);
    m_pEngine->CloseChapter();
    m_pEngine->OpenChapter(2);
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    EXPECT_FALSE(m_World.m_DecorSounds[3]);
    EXPECT_TRUE(m_World.m_ColliObjs[3]); // the collision link went with the chapter
}

TEST_F(EngineTest, DoorsInAndOutOfTheCurrentArea) {
    StartGame();
    // A fake door is a pair of locked and open, so both doors begin unlocked and closed.
    m_World.m_Doors[4] = {false, false};
    m_World.m_Doors[5] = {false, false};
    // Another area: only the record changes.
    ASSERT_TRUE(m_pEngine->LockDoor(2, 5, 20));
    EXPECT_TRUE(m_World.Calls("LockDoor").empty());
    EXPECT_TRUE(m_pEngine->IsDoorLocked(5, 20));
    // A door link made by opening is unlocked; one made by locking is closed.
    ASSERT_TRUE(m_pEngine->OpenDoor(0, 4, 10, false));
    EXPECT_FALSE(m_pEngine->IsDoorLocked(4, 10));
    EXPECT_TRUE(m_World.m_Doors[4].second);
    EXPECT_TRUE(m_pEngine->FindDoorInArea(5, 20)->IsClosed());
    // Entering area 20 locks door 5 and closes it at once.
    m_World.ClearCalls();
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    EXPECT_EQ(m_World.Calls("LockDoor"), std::vector<std::string>{"LockDoor 5 1"});
    EXPECT_EQ(m_World.Calls("OpenDoor"), std::vector<std::string>{"OpenDoor 5 0 1"});
}

// Door 4 has a locked link at chapter scope and an unlocked one at game scope. A query takes the
// game link and answers unlocked, but entering the area applies both, game first, so the door
// itself ends up locked.
TEST_F(EngineTest, DoorAtTwoScopesAnswersFromTheGameScopeAndAppliesInWalkOrder) {
    StartGame();
    m_World.m_Doors[4] = {false, false};
    ASSERT_TRUE(m_pEngine->LockDoor(2, 4, 20));
    ASSERT_TRUE(m_pEngine->UnlockDoor(0, 4, 20));
    EXPECT_FALSE(m_pEngine->IsDoorLocked(4, 20));
    EXPECT_NE(m_pEngine->FindDoorAtScope(2, 4, 20), m_pEngine->FindDoorAtScope(0, 4, 20));
    m_World.ClearCalls();
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    EXPECT_EQ(m_World.Calls("LockDoor"),
              (std::vector<std::string>{"LockDoor 4 0", "LockDoor 4 1"}));
    EXPECT_TRUE(m_World.m_Doors[4].first); // the chapter's link was applied last
}

// Door links of scope 2 go with their chapter: entering the area sends no LockDoor, and a door
// without a link counts as not locked.
TEST_F(EngineTest, ClosingAChapterDropsItsDoorLinks) {
    StartGame();
    m_World.m_Doors[4] = {false, true};
    m_pEngine->LockDoor(2, 4, 20);
    m_pEngine->CloseChapter();
    m_pEngine->OpenChapter(2);
    m_World.ClearCalls();
    ASSERT_TRUE(m_pEngine->EnterArea(20));
    EXPECT_TRUE(m_World.Calls("LockDoor").empty());
    EXPECT_FALSE(m_pEngine->IsDoorLocked(4, 20));
}

// StartGame is not called, so there is no current area and each operation answers false. The
// record differs by call, though: the door stays closed after Open, while the refused lock is
// still remembered.
TEST_F(EngineTest, DoorWithoutACurrentAreaAnswersFalse) {
    AdvDoor door(0, 4, 10, m_World);
    EXPECT_FALSE(door.Open(true));
    EXPECT_TRUE(door.IsClosed());
    EXPECT_FALSE(door.SetLocked(true));
    EXPECT_TRUE(door.IsLocked());
    EXPECT_FALSE(door.Apply());
}

} // namespace
