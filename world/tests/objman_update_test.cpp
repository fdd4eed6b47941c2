/*
 * Drives an object manager by hand against a recorded fake of the decor manager and a clock the
 * tests advance themselves. Update runs on entities placed on or off triggers, and the checks read
 * its return code, the recorded decor calls and where the entities end up. The return codes seen
 * are 0 for staying, 1 for a change of area, 2 for the target entity leaving its module and -1 for
 * a failed exit. A second group writes the manager into a real save file and reads it back through
 * the global archive writer and reader, which need their calls in a fixed order.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/archive.h"
#include "objman_fixture.h"
#include "world/module.h"

namespace {

// Adds a player and a way to place entities on top of the shared fixture. The decor fake and the
// clock stay alive for the whole test, while the object manager can be dropped and built again.
class ObjManUpdate : public ObjManFixture {
protected:
    // The guard (100) as the player in module 1, area 1.
    ObjMan& WithPlayer() {
        ObjMan& objects = Objects();
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns a reference.
        EXPECT_TRUE(objects.LoadPerso(100, 1, 1, -1));
        m_pPlayer = objects.FindEntity(100);
        return objects;
    }
    void MoveTo(CEntite& entity, const CVector3& position) {
        // The position is given relative to the root frame, so the tests can use the same
        // coordinates for entities and triggers.
        CFrame spot(RootFrame(), position, CQuat(), 1.0f);
        entity.PlaceAt(spot, true);
    }
    // Points into the current object manager, which owns the entity. After m_pObjects.reset() it
    // is stale until WithPlayer is called again.
    CEntite* m_pPlayer = nullptr;
};

// The trigger at the origin and the pending request would each be a reason to leave, so this shows
// that both are ignored while the area holds no entity: the result is 0 and no exit call is
// recorded.
TEST_F(ObjManUpdate, WithoutEntitiesOnlyContactsAreReset) {
    ObjMan& objects = Objects();
    m_Decor.AddTrigger(CFakeObjManDecor::kZIExit, 1, 1, {0.0f, 0.0f, 0.0f}, 5.0f, 12, 5);
    objects.m_PendingExitToZI = 1;
    EXPECT_EQ(objects.Update(nullptr), 0);
    EXPECT_EQ(m_Decor.m_Calls, (std::vector<std::string>{"ResetCollisionContacts"}));
    // An entity of another area is no entity of the update.
    ASSERT_TRUE(objects.LoadPerso(100, 1, 2, -1));
    // The call log keeps growing across updates, so it is emptied to compare the second one alone.
    m_Decor.m_Calls.clear();
    EXPECT_EQ(objects.Update(nullptr), 0);
    EXPECT_EQ(m_Decor.m_Calls, (std::vector<std::string>{"ResetCollisionContacts"}));
}

// Every case offers more than one possible exit where it can, and the recorded call tells which
// one won. The order shown is the pending ZI exit, the pending landscape exit, then the ZI exit
// trigger, which also comes before the return trigger inside a ZI.
TEST_F(ObjManUpdate, ExitsTakeTheFirstRuleThatApplies) {
    struct Case {
        bool zi, land, inZI;
        const char* exit; // the decor manager's call
        int result;
    };
    const Case cases[] = {
        {true, true, false, "ExitToZI 0 12 6", 1},
        {false, true, false, "ExitToLand 13 6", 1},
        {false, false, false, "ExitToZIByTrigger 1", 1},
        // In a ZI the return trigger counts, but only after the ZI exit that holds the player.
        {false, false, true, "ExitToZIByTrigger 1", 1},
    };
    for (const Case& c : cases) {
        // A successful exit changes the area in the decor fake, so each case starts again from
        // area 1 and from its own kind: 3 is a ZI, 2 a landscape.
        m_Decor.m_Area = 1;
        m_Decor.m_AreaKind = c.inZI ? 3 : 2;
        // The decor fake outlives each case. Without this the exit triggers of earlier cases would
        // pile up.
        m_Decor.m_Triggers[CFakeObjManDecor::kZIExit].DeleteAll();
        m_Decor.AddTrigger(CFakeObjManDecor::kZIExit, 1, 1, {0.0f, 0.0f, 0.0f}, 5.0f, 14, 6);
        m_Decor.AddTrigger(CFakeObjManDecor::kLandReturn, 2, 1, {0.0f, 0.0f, 0.0f}, 5.0f, 0, 6);
        ObjMan& objects = WithPlayer();
        objects.m_PendingExitToZI = c.zi;
        objects.m_PendingExitToLand = c.land;
        // The two requests share one destination field, so the area differs per case (12 or 13) to
        // show up in the recorded call.
        objects.m_DestinationArea = c.zi ? 12 : 13;
        objects.m_EntryBox = 6;
        m_Decor.m_Calls.clear();
        EXPECT_EQ(objects.Update(m_pPlayer), c.result) << c.exit;
        ASSERT_GE(m_Decor.m_Calls.size(), 2u);
        // rfind with position 0 matches at the start of the string only, so this is a prefix test.
        // The exit has to be the second call of the update.
        EXPECT_EQ(m_Decor.m_Calls[1].rfind(c.exit, 0), 0u) << m_Decor.m_Calls[1];
        // Placed on the arrival box, in its module and the new area.
        EXPECT_NEAR(Where(*m_pPlayer).x, 10.0f, 1e-4f) << c.exit;
        EXPECT_EQ(m_pPlayer->m_Module, 2);
        EXPECT_EQ(m_pPlayer->m_Area, m_Decor.m_Area);
        EXPECT_EQ(objects.m_PendingExitToZI, 0);
        // An update serves one request. In the first case both are set: the ZI exit is taken and
        // cleared, and the landscape request stays pending.
        EXPECT_EQ(objects.m_PendingExitToLand, c.zi ? 1 : 0);
        // The next case needs a new manager, without this case's player or its leftover landscape
        // request.
        m_pObjects.reset();
        m_Decor.m_Triggers[CFakeObjManDecor::kLandReturn].DeleteAll();
    }
}

// The same trigger under the player gives 0 in a landscape and 1 in a ZI. The second half covers
// the two ways an exit goes wrong: a refusal by the decor manager is reported as -1, a missing box
// as an exception.
TEST_F(ObjManUpdate, ReturnTriggersOnlyCountInAZIAndFailuresStopTheGame) {
    m_Decor.AddTrigger(CFakeObjManDecor::kLandReturn, 2, 1, {0.0f, 0.0f, 0.0f}, 5.0f, 0, 6);
    ObjMan& objects = WithPlayer();
    EXPECT_EQ(objects.Update(m_pPlayer), 0);
    m_Decor.m_AreaKind = 3;
    // The landscape that the return leads to. The number in the recorded call is not this one but
    // the trigger's own, 2.
    m_Decor.m_ParentLand = 1;
    EXPECT_EQ(objects.Update(m_pPlayer), 1);
    EXPECT_TRUE(m_Decor.Called("ReturnToLand 2"));
    EXPECT_EQ(m_Decor.m_AreaKind, 2);

    // A failed exit stops the game; a missing arrival box raises its error.
    m_Decor.m_AreaKind = 3;
    m_Decor.m_ExitFails = true;
    // The successful return left the player on box 6 in module 2, away from the trigger, so it is
    // put back before the next attempt.
    MoveTo(*m_pPlayer, {0.0f, 0.0f, 0.0f});
    m_pPlayer->SetModule(1);
    EXPECT_EQ(objects.Update(m_pPlayer), -1);
    // Exits work again from here, so the error below can come only from box 77, which does not
    // exist.
    m_Decor.m_ExitFails = false;
    objects.m_PendingExitToLand = 1;
    objects.m_DestinationArea = 2;
    objects.m_EntryBox = 77;
    // Caught by hand because the message matters too: it must name the requested box. FAIL()
    // leaves the test if nothing is thrown.
    try {
        objects.Update(m_pPlayer);
        FAIL() << "no error";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Trigger #888888: boite d'arrivée #77 pas définie...");
    }
}

// With the return flag set, the saved position wins over the entry box. Box 6 would put the player
// at x = 10, but it ends at (2, 3), the position saved last.
TEST_F(ObjManUpdate, AnExitRequestedWithReturnGoesBackToTheLastSavedPosition) {
    ObjMan& objects = WithPlayer();
    MoveTo(*m_pPlayer, {1.0f, 0.0f, 1.0f});
    // A saved position is made from the frame as it stands now, so each move has to come before
    // its insertion.
    m_pPlayer->m_SavedPositions.Insert(new CSavedPosition(*m_pPlayer->m_pPositionFrame));
    MoveTo(*m_pPlayer, {2.0f, 0.0f, 3.0f});
    m_pPlayer->m_SavedPositions.Insert(new CSavedPosition(*m_pPlayer->m_pPositionFrame));
    MoveTo(*m_pPlayer, {0.0f, 0.0f, 0.0f});
    objects.m_PendingExitToZI = 1;
    objects.m_ReturnToSavedPosition = 1;
    objects.m_DestinationArea = 12;
    objects.m_EntryBox = 6;
    m_Decor.m_ZIParent = 40;
    EXPECT_EQ(objects.Update(m_pPlayer), 1);
    EXPECT_NEAR(Where(*m_pPlayer).x, 2.0f, 1e-4f);
    EXPECT_NEAR(Where(*m_pPlayer).z, 3.0f, 1e-4f);
    // The position that was used is taken off the list; the older one at (1, 1) remains for a
    // later return.
    EXPECT_EQ(m_pPlayer->m_SavedPositions.GetCount(), 1);
    // The flag counts for one exit and is cleared with it.
    EXPECT_EQ(objects.m_ReturnToSavedPosition, 0);
    // The ZI's PARENT becomes the landscape to return to.
    EXPECT_EQ(m_Decor.m_ParentLand, 40);
}

// Going from a landscape into a ZI exchanges the two entities by pointer: the alter ego becomes
// the player and the hero takes its place in the alter ego list. Area and arrival box then apply
// to the entity that is now in play.
TEST_F(ObjManUpdate, ChangingAreaKindSwapsThePlayerWithItsAlterEgo) {
    m_Script.Section("EntiteGardeBis").Number("ID", 110).Text("Type", "TypeGarde");
    m_Script.Section("EntiteHeros").Number("ID", 120).Text("Type", "TypeGarde");
    // Goes into the section opened last, so it must follow the hero's: the hero names 110 as its
    // alter ego.
    m_Script.Number("Alter", 110);
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(120, 1, 1, -1));
    CEntite* hero = objects.GetPlayer();
    CEntite* alter = static_cast<CEntite*>(objects.GetAlterEgos().GetHead());
    objects.m_PendingExitToZI = 1;
    objects.m_DestinationArea = 12;
    objects.m_EntryBox = 5;
    EXPECT_EQ(objects.Update(hero), 1);
    EXPECT_EQ(objects.GetPlayer(), alter);
    EXPECT_EQ(objects.GetAlterEgos().GetHead(), hero);
    EXPECT_EQ(alter->m_Area, 12);
    EXPECT_NEAR(Where(*alter).z, 4.0f, 1e-4f);
    // A second ZI keeps the kind: no swap.
    objects.m_PendingExitToZI = 1;
    objects.m_DestinationArea = 13;
    // The alter ego is passed now, since the hero is out of play after the swap.
    EXPECT_EQ(objects.Update(alter), 1);
    EXPECT_EQ(objects.GetPlayer(), alter);
}

// A teleport moves an entity within its module and returns 0. A module exit also changes the
// module, and returns 2 when the entity that takes it is the one given to Update.
TEST_F(ObjManUpdate, TeleportsAndModuleExits) {
    ObjMan& objects = WithPlayer();
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, 101));
    CEntite* other = objects.FindEntity(101);
    m_Decor.AddTrigger(CFakeObjManDecor::kTeleport, 4, 1, {0.0f, 0.0f, 20.0f}, 2.0f, 0, 6);
    m_Decor.AddTrigger(CFakeObjManDecor::kModuleExit, 7, 1, {0.0f, 0.0f, -20.0f}, 2.0f, 0, 6);
    // The last argument makes this exit keep the entity's position: it changes module but stays at
    // x = 20 instead of going to box 6.
    m_Decor.AddTrigger(CFakeObjManDecor::kModuleExit, 8, 1, {20.0f, 0.0f, 0.0f}, 2.0f, 0, 6, true);

    // The player on a teleport: placed on the box, its module kept, the listeners told.
    MoveTo(*m_pPlayer, {0.0f, 0.0f, 20.0f});
    EXPECT_EQ(objects.Update(m_pPlayer), 0);
    EXPECT_EQ(objects.m_PlayerTeleported, 1);
    EXPECT_TRUE(m_Decor.Called("NotifyTeleport 4"));
    EXPECT_NEAR(Where(*m_pPlayer).x, 10.0f, 1e-4f);
    // Box 6 belongs to module 2, as the exits above show, yet a teleport leaves the module at 1.
    EXPECT_EQ(m_pPlayer->m_Module, 1);
    // The player now stands at x = 10, clear of the triggers, so this update has no teleport and
    // drops the flag that lasted for one update.
    EXPECT_EQ(objects.Update(m_pPlayer), 0);
    EXPECT_EQ(objects.m_PlayerTeleported, 0);

    struct Case {
        const char* name;
        CVector3 at;
        bool target;
        int result;
        float x; // where it stands after
    };
    const Case cases[] = {
        {"exit, the target", {0.0f, 0.0f, -20.0f}, true, 2, 10.0f},
        {"exit, not the target", {0.0f, 0.0f, -20.0f}, false, 0, 10.0f},
        {"keeping its position", {20.0f, 0.0f, 0.0f}, true, 2, 20.0f},
    };
    for (const Case& c : cases) {
        // The previous case left this entity in module 2. It returns to module 1, and the player
        // waits at the origin, 20 units from each trigger, so that the other entity alone can set
        // one off.
        other->SetModule(1);
        MoveTo(*other, c.at);
        MoveTo(*m_pPlayer, {0.0f, 0.0f, 0.0f});
        m_pPlayer->SetModule(1);
        m_Decor.m_Calls.clear();
        EXPECT_EQ(objects.Update(c.target ? other : m_pPlayer), c.result) << c.name;
        EXPECT_EQ(other->m_Module, 2) << c.name;
        EXPECT_NEAR(Where(*other).x, c.x, 1e-4f) << c.name;
        // The current module follows the target only. Another entity changes module without taking
        // the view of the decor along.
        EXPECT_EQ(m_Decor.Called("SetCurrentModule 2"), c.target) << c.name;
        EXPECT_EQ(objects.m_PlayerTeleported, 0);
    }
    // Doors never take module exits.
    other->m_ModuleExit = 0;
    other->SetModule(1);
    MoveTo(*other, {0.0f, 0.0f, -20.0f});
    EXPECT_EQ(objects.Update(other), 0);
    EXPECT_EQ(other->m_Module, 1);
}

// A contact is kept while the present distance is at most the recorded one plus 500 thousandths.
// At 2 units the distance is 2000: a record of 1500 reaches exactly 2000 and stays, one of 1499
// reaches 1999 and goes. A record whose entity no longer exists goes as well.
TEST_F(ObjManUpdate, ContactsAreKeptUpToTheirDistancePlusHalfAUnit) {
    ObjMan& objects = WithPlayer();
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, 101));
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, 102));
    CEntite* near = objects.FindEntity(101);
    CEntite* far = objects.FindEntity(102);
    // Dead and without collisions: nothing moves, and the records stay as the test writes them.
    for (CEntite* entity : {m_pPlayer, near, far}) {
        entity->m_Dead = 1;
        entity->m_ColDec = 0;
        entity->m_ColEnt = 0;
    }
    const CVector3 body = m_pPlayer->GetFrame().GetPosition(RootFrame());
    const float d = 2.0f;
    MoveTo(*near, {0.0f, 0.0f, 0.0f});
    MoveTo(*far, {0.0f, 0.0f, 0.0f});
    // Shifts the entity by the gap between its reference point and the player's body, plus d along
    // x, so the distance is exactly d whatever the model's offsets are. Both entities get the same
    // spot; only their recorded distances differ.
    near->m_pPositionFrame->Translate(
        RootFrame(), body.Sub(near->m_pReferenceFrame->GetPosition(RootFrame())).Add({d, 0, 0}));
    far->m_pPositionFrame->Translate(
        RootFrame(), body.Sub(far->m_pReferenceFrame->GetPosition(RootFrame())).Add({d, 0, 0}));
    // Contact distances are whole thousandths of a unit, cut off rather than rounded.
    const int32_t measured = int32_t(std::trunc(double(d) * 1000.0));
    m_pPlayer->m_Contacts.Insert(new CCollisionContact(101, measured - 500)); // exactly + 500
    m_pPlayer->m_Contacts.Insert(new CCollisionContact(102, measured - 501)); // farther
    m_pPlayer->m_Contacts.Insert(new CCollisionContact(555, 0));              // gone
    objects.Update(m_pPlayer);
    EXPECT_EQ(Ids(m_pPlayer->m_Contacts), (std::vector<int>{101}));
}

// The update after the pause sees the time before it and after it, but not the 10 seconds in
// between: 0.25 + 0.125 = 0.375.
TEST_F(ObjManUpdate, PausedTimeNeverReachesTheEntities) {
    ObjMan& objects = WithPlayer();
    struct Step {
        const char* what;
        double advance;
        double elapsed; // -1: no update at this step
    };
    const Step steps[] = {
        {"first update", 0.5, 0.5}, {"before the pause", 0.25, -1},
        {"pause", 0.0, -1},         {"paused", 10.0, -1},
        {"resume", 0.0, -1},        {"after", 0.125, 0.375},
        {"paused update", 0.0, -1},
    };
    for (const Step& s : steps) {
        m_Clock.m_Now += s.advance;
        if (std::string(s.what) == "pause") objects.PauseClock();
        if (std::string(s.what) == "resume") objects.ResumeClock();
        // The clock has advanced and any pause or resume has been done; steps marked -1 stop here,
        // so their time is left for the next update to collect.
        if (s.elapsed < 0) continue;
        const double before = m_Clock.m_Now;
        objects.Update(m_pPlayer);
        EXPECT_DOUBLE_EQ(objects.m_LastElapsed, s.elapsed) << s.what;
        // The update reads the clock without moving it.
        EXPECT_DOUBLE_EQ(m_Clock.m_Now, before);
    }
    // Updating while paused hands over the time kept at the pause, once.
    m_Clock.m_Now += 1.0;
    objects.PauseClock();
    m_Clock.m_Now += 5.0;
    objects.Update(m_pPlayer);
    EXPECT_DOUBLE_EQ(objects.m_LastElapsed, 1.0);
    objects.Update(m_pPlayer);
    EXPECT_DOUBLE_EQ(objects.m_LastElapsed, 0.0);
}

// Builds one entity for each reason to be left out of a walk: another module, another area,
// hidden, inactive, or fixed decor. The linked module 3 counts as part of a walk from module 1.
TEST_F(ObjManUpdate, WalksFilterByAreaModuleAndFlagsEachWithItsOwnCursor) {
    m_Decor.m_Links.push_back({3, 1}); // module 3 is seen from module 1
    ObjMan& objects = WithPlayer();
    ASSERT_TRUE(objects.LoadPerso(100, 2, 1, 101));
    ASSERT_TRUE(objects.LoadPerso(100, 1, 1, 102));
    ASSERT_TRUE(objects.LoadPerso(100, 1, 9, 103)); // another area
    ASSERT_TRUE(objects.LoadObjet(200, 1, 1));
    objects.FindEntity(102)->SetModule(3);
    CObjectList fixed;
    fixed.Insert(new CDecorRecord("EntiteCaisse", 1, 1, true));
    objects.LoadDecorObjects(fixed, CObjectList(), 1);
    static_cast<CEntite*>(objects.GetList(ObjMan::kObjects).GetHead())->m_Visible = 0;
    // The manager gives fixed decor its id, so the test has to read it back.
    const int fixedId = objects.GetList(ObjMan::kFixedDecor).GetHead()->GetId();

    auto walk = [&](int module, bool visible, bool skip, bool inactive) {
        std::vector<int> ids;
        // The module is given to FirstEntity alone. NextEntity gets -1, yet a walk of module 1
        // still passes over entity 101 in module 2, so the first call's module holds for the whole
        // walk. The other filters are passed at each step.
        for (CEntite* e = objects.FirstEntity(module, visible, skip, inactive); e;
             e = objects.NextEntity(-1, visible, skip, inactive))
            ids.push_back(e->GetId());
        return ids;
    };
    EXPECT_EQ(walk(-1, false, false, false), (std::vector<int>{100, 101, 102, 200, fixedId}));
    EXPECT_EQ(walk(1, false, false, false), (std::vector<int>{100, 102, 200, fixedId}));
    // The visible filter drops the hidden crate 200, and the skip flag drops the fixed decor.
    EXPECT_EQ(walk(1, true, true, false), (std::vector<int>{100, 102}));
    objects.FindEntity(101)->SetActive(false);
    EXPECT_EQ(walk(2, false, false, false), (std::vector<int>{}));
    EXPECT_EQ(walk(2, false, false, true), (std::vector<int>{101}));
    EXPECT_EQ(objects.FirstEntityInList(ObjMan::kFixedDecor, -1, false, true, false), nullptr);
    EXPECT_EQ(objects.FirstEntityInList(ObjMan::kFixedDecor, -1, false, false, false)->GetId(),
              fixedId);

    // A walk inside another leaves the outer one where it was.
    std::vector<int> outer;
    // The outer walk keeps its place in this cursor. The inner walks use the calls without a
    // cursor argument, which share the manager's own place, so two of those could not be nested.
    CEntityCursor a;
    for (CEntite* e = objects.FirstEntity(a, -1, false, false, false); e;
         e = objects.NextEntity(a, -1, false, false, false)) {
        outer.push_back(e->GetId());
        // Four, because entity 101 was made inactive above.
        EXPECT_EQ(walk(-1, false, false, false).size(), 4u);
    }
    EXPECT_EQ(outer, (std::vector<int>{100, 102, 200, fixedId}));

    // Lookups: lists 0 to 5 in order; -1 is the player only where asked for.
    EXPECT_EQ(objects.FindEntity(-1), nullptr);
    EXPECT_EQ(objects.FindEntityOrPlayer(-1), m_pPlayer);
    // The area limits walks but not lookups: 103 is found although it was missing from every walk.
    EXPECT_EQ(objects.FindEntity(103)->m_Area, 9);
}

// Adds a round trip through a save file. SaveText and Restore agree on one file, and SaveText has
// to run, or the file be written by hand, before Restore can open it.
class ObjManSave : public ObjManUpdate {
protected:
    void SetUp() override {
        // The base goes first, before its root folder is used.
        ObjManUpdate::SetUp();
        std::filesystem::create_directories(m_Root + "/data/Profiles/USER01");
    }
    std::string SaveText(ObjMan& objects) {
        // The arguments decide the file name: 1 gives USER01, and 3 with 'C' gives G03C.SAV. The
        // section must be open before the manager writes, and the file closed before it is read.
        EXPECT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
        EXPECT_TRUE(CArchiveWriter::BeginSection("Eng"));
        EXPECT_TRUE(objects.Save());
        EXPECT_TRUE(CArchiveWriter::Close());
        // Binary mode keeps the \r\n line ends, which the layout test searches for.
        std::ifstream file(m_Root + "/data/Profiles/USER01/G03C.SAV", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), {});
    }
    bool Restore(ObjMan& objects) {
        EXPECT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
        CArchiveReader& reader = *GetCurrentArchive();
        CString className;
        unsigned id = 0;
        EXPECT_TRUE(reader.FindSection("Eng"));
        // Reads the header of the manager's block. The manager's own Restore starts after it, with
        // the reader already inside the block.
        EXPECT_TRUE(reader.NextObject(false, className, id));
        EXPECT_EQ(className, "ObjMan");
        const bool restored = objects.Restore(reader);
        // The result is taken first, as the reader is finished with once it is released.
        ReleaseSaveReader();
        return restored;
    }
};

// The alter ego is saved under the hero's id, 120, and not its own script number 110. Only the
// name tells the two blocks apart.
TEST_F(ObjManSave, TheBlockHoldsAlterEgosThenEveryEntityInPlay) {
    m_Script.Section("EntiteGardeBis").Number("ID", 110).Text("Type", "TypeGarde");
    m_Script.Section("EntiteHeros").Number("ID", 120).Text("Type", "TypeGarde");
    m_Script.Number("Alter", 110);
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(120, 1, 1, -1));
    ASSERT_TRUE(objects.LoadObjet(200, -1, 1)); // inactive, saved too
    const std::string text = SaveText(objects);
    const size_t block = text.find("    {\r\n        Class\t\t\"ObjMan\"");
    ASSERT_NE(block, std::string::npos) << text;
    // The structure, each entity's own block abbreviated to its class, id and name.
    std::string outline;
    size_t at = block;
    while (at < text.size()) {
        // Lines are cut at \r\n and joined again with \n, so the expected text below needs plain
        // line ends.
        const size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        if (line.find('{') != std::string::npos || line.find('}') != std::string::npos ||
            line.find("Class") != std::string::npos || line.find("ID ") != std::string::npos ||
            line.find("Name") != std::string::npos)
            outline += line + "\n";
        at = end + 2;
    }
    EXPECT_EQ(outline, "    {\n"
                       "        Class\t\t\"ObjMan\"\n"
                       "        {\n"
                       "            Class\t\t\"Alter\"\n"
                       "            {\n"
                       "                Class  \t\t\"Entite\"\n"
                       "                ID     \t\t120\n"
                       "                Name   \t\t\"EntiteGardeBis\"\n"
                       "            }\n"
                       "        }\n"
                       "        {\n"
                       "            Class\t\t\"Standard\"\n"
                       "            {\n"
                       "                Class  \t\t\"Entite\"\n"
                       "                ID     \t\t120\n"
                       "                Name   \t\t\"EntiteHeros\"\n"
                       "            }\n"
                       "            {\n"
                       "                Class  \t\t\"Entite\"\n"
                       "                ID     \t\t200\n"
                       "                Name   \t\t\"EntiteCaisse\"\n"
                       "            }\n"
                       "        }\n"
                       "        {\n"
                       "            Class      \t\t\"CFXMan\"\n"
                       "        }\n"
                       "    }\n");
}

// The save is made with the alter ego in play and read into a manager where the hero plays, so the
// restore has to swap them before the position can reach the right entity.
TEST_F(ObjManSave, RestoreBringsBackTheAlterEgoInPlay) {
    m_Script.Section("EntiteGardeBis").Number("ID", 110).Text("Type", "TypeGarde");
    m_Script.Section("EntiteHeros").Number("ID", 120).Text("Type", "TypeGarde");
    m_Script.Number("Alter", 110);
    ObjMan& objects = Objects();
    ASSERT_TRUE(objects.LoadPerso(120, 1, 1, -1));
    ASSERT_TRUE(objects.SwapAlterEgo(120, true)); // the alter ego plays
    MoveTo(*objects.GetPlayer(), {1.0f, 0.0f, 2.0f});
    SaveText(objects);

    // A fresh object manager with the hero in play gets the alter ego back in play.
    m_pObjects.reset();
    ObjMan& fresh = Objects();
    ASSERT_TRUE(fresh.LoadPerso(120, 1, 1, -1));
    // Makes sure the hero plays before the restore; otherwise the check after it would prove
    // nothing about the swap.
    ASSERT_STREQ(fresh.GetPlayer()->GetName(), "EntiteHeros");
    ASSERT_TRUE(Restore(fresh));
    EXPECT_STREQ(fresh.GetPlayer()->GetName(), "EntiteGardeBis");
    EXPECT_STREQ(fresh.GetAlterEgos().GetHead()->GetName(), "EntiteHeros");
    // The position has been written as text and read back, so it is compared to a thousandth.
    EXPECT_NEAR(Where(*fresh.GetPlayer()).x, 1.0f, 1e-3f);
    EXPECT_NEAR(Where(*fresh.GetPlayer()).z, 2.0f, 1e-3f);
    // The same again restores in place, without another swap.
    ASSERT_TRUE(Restore(fresh));
    EXPECT_STREQ(fresh.GetPlayer()->GetName(), "EntiteGardeBis");
}

// Writes a block by hand with the right class but just an empty Standard part, without the Alter
// and CFXMan parts a real save has. The header checks in the helper still pass, so the false comes
// from the manager itself.
TEST_F(ObjManSave, ARestoreWithoutItsBlocksFails) {
    ObjMan& objects = WithPlayer();
    EXPECT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    EXPECT_TRUE(CArchiveWriter::BeginSection("Eng"));
    CArchiveWriter::BeginBlock();
    CArchiveWriter::WriteString("Class", "ObjMan");
    CArchiveWriter::BeginBlock();
    CArchiveWriter::WriteString("Class", "Standard");
    CArchiveWriter::EndBlock();
    CArchiveWriter::EndBlock();
    EXPECT_TRUE(CArchiveWriter::Close());
    EXPECT_FALSE(Restore(objects));
}

} // namespace
