/*
 * Feeds the engine hand-written save text and checks what it rebuilds, then runs the opposite way,
 * from a live engine through the archive writer to disk and back. Restore cases build an "[Adv]"
 * section from a head, character blocks and linker blocks, in that order, and pass it through one
 * reader to the engine's Restore. The checks read the engine's records and the test world, whose
 * call log is often cleared first so that it shows only the step under test. Save cases add a
 * temporary profile folder that must exist before a save begins. A separate table of cases
 * compares one effect's live state with its saved marks.
 */
#include "adventure/decor_links.h"
#include "adventure/door.h"
#include "adventure/effect_link.h"
#include "adventure_test_util.h"
#include "foundation/archive.h"
#include "foundation/virtual_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The text of a saved "Adv" section as the tests write it by hand: one key or brace a line.
std::string Archive(const std::string& body) {
    std::string text = "TOC_ARC_FILE\r\n\r\n[Adv]\r\n";
    // getline drops each "\n" and the loop adds "\r\n", so "Quest 5\nChapt 1\n" becomes "Quest
    // 5\r\nChapt 1\r\n". A body without a final newline still gets its last line ended.
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) text += line + "\r\n";
    return text;
}

// The eight linker blocks that stand between PLinker and FXLinker, each with no entries. Those two
// are left out so that a test can fill or drop them itself.
const char* const kEmptyLinkers = "{\nClass \"DLinker\"\n}\n{\nClass \"CoLinker\"\n}\n"
                                  "{\nClass \"EZILinker\"\n}\n{\nClass \"EMoLinker\"\n}\n"
                                  "{\nClass \"ELaLinker\"\n}\n{\nClass \"ETeLinker\"\n}\n"
                                  "{\nClass \"ODLinker\"\n}\n{\nClass \"SDLinker\"\n}\n";

// The keys and the two empty blocks that come before PLinker. The area given here is the one the
// engine treats as current during the restore, so a character saved in it is loaded at once.
std::string Head(unsigned area) {
    return "Quest 5\nChapt 1\nArea " + std::to_string(area) +
           "\nPaladin false\n{\nClass \"SrvEvt\"\n}\n{\nClass \"FloatFX\"\n}\n";
}

class RestoreTest : public EngineTest {
protected:
    // Each call replaces the reader's content, so one test can try several bodies in a row. The
    // body must not bring its own section header, because Archive adds it.
    bool Restore(const std::string& body) {
        m_Reader.SetContent(Archive(body));
        return m_pEngine->Restore(m_Reader);
    }
    CArchiveReader m_Reader;
};

TEST_F(RestoreTest, LinksAreMadeAgainByTheEngineOperations) {
    StartGame();
    // The world starts opposite to the save. The record below says Locked true and Closed true,
    // and the pair is expected to go from {false, true} to {true, false}, so both halves have to
    // change.
    m_World.m_Doors[4] = {false, true};
    m_World.m_ColliObjs[3] = true;
    // The text varies the padding after keys, writes one scope as "-0" and puts a block of class
    // "Other" among the doors. None of these may stop the restore.
    std::string body =
        Head(10) + "{\nClass \"PLinker\"\n}\n" +
        "{\nClass \"DLinker\"\n{\nClass \"AdvDoor\"\nID    4\nScope 2\nArea  10\n"
        "Locked true\nClosed true\n}\n{\nClass \"Other\"\n}\n}\n"
        "{\nClass \"CoLinker\"\n{\nClass \"LinkColliObj\"\nID    3\nScope  0\n"
        "Area  10\nActive false\n}\n}\n"
        "{\nClass \"EZILinker\"\n{\nClass \"LinkExitZI\"\nID    6\nScope  -0\n"
        "Area  20\nActive false\n}\n}\n"
        "{\nClass \"EMoLinker\"\n}\n{\nClass \"ELaLinker\"\n}\n"
        "{\nClass \"ETeLinker\"\n}\n{\nClass \"ODLinker\"\n}\n{\nClass \"SDLinker\"\n}\n"
        "{\nClass \"FXLinker\"\n}\n";
    ASSERT_TRUE(Restore(body));
    EXPECT_EQ(m_pServer->m_Calls.back(), "Restore");
    // The door locked by the saved game is locked again, at the saved scope.
    ASSERT_NE(m_pEngine->FindDoorAtScope(2, 4, 10), nullptr);
    EXPECT_TRUE(m_pEngine->IsDoorLocked(4, 10));
    EXPECT_EQ(m_World.m_Doors[4], std::make_pair(true, false));
    EXPECT_FALSE(m_World.m_ColliObjs[3]);
    // This exit was saved for area 20 while the head names area 10. Its link must be made all the
    // same, and keep its inactive state.
    AdvLink* exit = m_pEngine->FindExitLink(m_pEngine->m_ExitZILinks, 6, 20);
    ASSERT_NE(exit, nullptr);
    EXPECT_FALSE(exit->IsActive());
}

TEST_F(RestoreTest, MissingPartsFailTheRestore) {
    StartGame();
    const std::string plinker = "{\nClass \"PLinker\"\n}\n";
    const std::string fx = "{\nClass \"FXLinker\"\n}\n";
    // The complete body passes first. It is the baseline for the failures below, which leave a
    // part out or make the server refuse.
    EXPECT_TRUE(Restore(Head(10) + plinker + kEmptyLinkers + fx)) << "empty linkers are fine";
    EXPECT_FALSE(Restore("Quest 5\n")) << "no Area";
    EXPECT_FALSE(Restore(Head(10) + kEmptyLinkers + fx)) << "no PLinker";
    EXPECT_FALSE(Restore(Head(10) + plinker + kEmptyLinkers)) << "no FXLinker";
    // This door record has ID, Scope, Area and Locked, but no Closed key.
    std::string missingKey = Head(10) + plinker +
                             "{\nClass \"DLinker\"\n{\nClass \"AdvDoor\"\nID 4\nScope 2\n"
                             "Area 10\nLocked true\n}\n}\n";
    EXPECT_FALSE(Restore(missingKey));
    // The body is the one that passed at the top of the test, so the refusal can only come from
    // the server, and the engine has to hand it on.
    m_pServer->m_RestoreFails = true;
    EXPECT_FALSE(Restore(Head(10) + plinker + kEmptyLinkers + fx));
    // Goes to the engine directly, because the Restore helper would add the "[Adv]" section whose
    // absence is being tried.
    m_Reader.SetContent("TOC_ARC_FILE\r\n[Int]\r\n");
    EXPECT_FALSE(m_pEngine->Restore(m_Reader));
}

TEST_F(RestoreTest, CharactersComeBackInTheirSavedArea) {
    StartGame();
    // Characters 2 and 3 start in area 20 and character 4 in area 10, so the saved blocks below
    // move each of them: 2 into the current area, 3 between two other areas and 4 out of the
    // current one.
    ASSERT_TRUE(m_pEngine->AddPerso(1, 2, 1, 20, kAdvNone, kAdvNone, true, true, true));
    ASSERT_TRUE(m_pEngine->AddPerso(1, 3, 1, 20, kAdvNone, kAdvNone, true, true, true));
    ASSERT_TRUE(m_pEngine->AddPerso(1, 4, 1, 10, kAdvNone, kAdvNone, true, true, true));
    // Character 2 already has one inventory of kind 0. The save holds two blocks of kind 0 and one
    // of kind 1, so the first fills this inventory and two more are made, which gives the three
    // expected below.
    m_pEngine->AddInventory(2, 0);
    std::string persos =
        "{\nClass \"PLinker\"\n"
        // Saved in the current area: loaded and applied at once.
        "{\nClass    \"Perso\"\nID       2\nScope    1\nArea     10\nVisible  false\n"
        "DeadState \"\"\n"
        "{\nClass \"Inventaire\"\nID 0\n{\nClass \"Node\"\nID   8\n}\n{\nClass \"Node\"\nID   "
        "8\n}\n}\n"
        "{\nClass \"Inventaire\"\nID 0\n{\nClass \"Node\"\nID   9\n}\n}\n"
        "{\nClass \"Inventaire\"\nID 1\n}\n"
        "{\nClass \"FX\"\nID 5\nFrame \"hand\"\nScope 0\nStarted true\n}\n"
        "{\nClass \"FX\"\nID 6\nScope 0\n}\n"
        "{\nClass \"FXP\"\nID 7\nStarted true\n}\n}\n"
        // Saved in another area.
        "{\nClass \"Perso\"\nID 3\nScope 1\nArea 30\n}\n"
        // Loaded now, saved elsewhere: unloaded and moved.
        "{\nClass \"Perso\"\nID 4\nScope 1\nArea 30\n}\n"
        // Unknown to the reloaded scripts: passed over.
        "{\nClass \"Perso\"\nID 99\nScope 1\nArea 30\n}\n}\n";
    m_World.ClearCalls();
    ASSERT_TRUE(Restore(Head(10) + persos + kEmptyLinkers + "{\nClass \"FXLinker\"\n}\n"));
    Perso* two = m_pEngine->FindPersoInArea(2, 10);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(m_World.Called("LoadPerso 2 1 10 -1"));
    EXPECT_TRUE(m_World.Called("SetVisible 2 0"));
    EXPECT_EQ(two->m_ApplyFlags, Perso::kApplyHeld);
    // Inventories: the n-th saved block fills the n-th inventory of its kind, made if missing.
    ASSERT_EQ(two->Inventories().GetCount(), 3);
    // Item 8 stands twice in the first block and counts twice. Item 9 belongs to the second
    // inventory of the same kind and is not added to this count.
    EXPECT_EQ(m_pEngine->GetInventoryCount(2, 0), 2);
    auto* second = static_cast<Inventaire*>(two->Inventories().GetAt(1));
    EXPECT_EQ(second->GetKind(), 0u);
    EXPECT_TRUE(second->Owns(9));
    EXPECT_TRUE(m_pEngine->HasInventory(2, 1));
    ASSERT_EQ(two->PendingEffects().GetCount(), 1) << "a FX block without Frame makes none";
    EXPECT_EQ(two->m_FXP, 7u);
    EXPECT_TRUE(two->m_FXPStarted);
    EXPECT_EQ(m_pEngine->FindPersoInArea(3, 30), m_pEngine->FindPerso(3));
    EXPECT_EQ(m_pEngine->FindPerso(3)->GetArea(), 30u);
    EXPECT_TRUE(m_World.Called("UnloadEntity 0 4"));
    EXPECT_EQ(m_pEngine->FindPersoInArea(4, 30), m_pEngine->FindPerso(4));
    EXPECT_EQ(m_pEngine->FindPerso(4)->m_ApplyFlags, 7u);
}

TEST_F(RestoreTest, AMoveTheSavedAreaRefusesKeepsTheRecord) {
    StartGame();
    ASSERT_TRUE(m_pEngine->AddPerso(1, 2, 1, 20, kAdvNone, kAdvNone, true, true, true));
    // Character 2 now has a record in area 20 and another in area 30. The save asks for area 30,
    // which is already taken, so the first record cannot move there: it stays in area 20, still
    // takes the saved Visible value, and one warning is logged.
    ASSERT_TRUE(m_pEngine->AddPerso(1, 2, 1, 30, kAdvNone, kAdvNone, true, true, true));
    Perso* first = m_pEngine->FindPersoInArea(2, 20);
    std::string persos = "{\nClass \"Perso\"\nID 2\nScope 1\nArea 30\nVisible false\n}\n}\n";
    ASSERT_TRUE(Restore(Head(10) + "{\nClass \"PLinker\"\n" + persos + kEmptyLinkers +
                        "{\nClass \"FXLinker\"\n}\n"));
    EXPECT_EQ(m_pEngine->FindPersoInArea(2, 20), first);
    EXPECT_EQ(first->GetArea(), 20u);
    EXPECT_FALSE(first->m_Visible) << "its saved state is restored where it stays";
    EXPECT_EQ(AdvWarnings().size(), 1u);
}

TEST_F(RestoreTest, FloatingEffectSavedAsBoundIsBoundAgain) {
    StartGame();
    ASSERT_TRUE(m_pEngine->LoadFloatFX(2, 820));
    ASSERT_TRUE(m_pEngine->LoadLinkFX(2, 821, 1, "head", true)); // bound now, not in the save
    std::string persos =
        "{\nClass \"PLinker\"\n{\nClass \"Perso\"\nID 1\nScope 1\nArea 10\n"
        "{\nClass \"FX\"\nID 820\nFrame \"hand\"\nScope 2\nStarted true\n}\n}\n}\n";
    ASSERT_TRUE(Restore(Head(10) + persos + kEmptyLinkers + "{\nClass \"FXLinker\"\n}\n"));
    // Both outgoing lists get content after the restore, so the checks at the end show what
    // ApplyPersos does with them: the given items are emptied, and the item states are left with
    // one message holding item 7, inventory kind 2 and character 1.
    m_pEngine->m_ItemsGiven.Insert(new CSrvEvtMsg(1, 5, 0, 0));
    m_pEngine->PutInInventory(1, 2, 7);
    m_World.ClearCalls();
    // Effects are bound in this second step. The call log was cleared after Restore, so the
    // StartFX found below comes from here.
    ASSERT_TRUE(m_pEngine->ApplyPersos());
    Perso* player = m_pEngine->FindPerso(1);
    EXPECT_TRUE(player->CarriesFX(820));
    EXPECT_FALSE(player->CarriesFX(821));
    EXPECT_EQ(m_pEngine->GetFloatList(2).FindById(820), nullptr);
    EXPECT_NE(m_pEngine->GetFloatList(1).FindById(821), nullptr) << "floats again at its scope";
    EXPECT_TRUE(m_World.Called("StartFX 820"));
    // The outgoing lists hold only the fresh item states.
    EXPECT_TRUE(m_pEngine->m_ItemsGiven.IsEmpty());
    EXPECT_EQ(Messages(m_pEngine->m_ItemStates),
              (std::vector<std::vector<uint32_t>>{{3, 7, 2, 1}}));
}

// startedNow is the state of the live effect when the restore begins; the other three are the
// marks read from the save.
struct FXCase {
    bool startedNow;
    bool start, stop, done;
};

class AdvFXRestoreTest : public EngineTest, public ::testing::WithParamInterface<FXCase> {};

TEST_P(AdvFXRestoreTest, ReconcilesWithTheSavedMarks) {
    const FXCase& c = GetParam();
    m_World.SetArea(10);
    m_World.m_Effects[800] = {};
    AdvFX link(0, 800, 10, 1, true, m_World);
    link.m_Started = c.startedNow;
    link.m_Stopped = !c.startedNow;
    // Set in every case, so that a cleared flag afterwards shows that the restore really stopped
    // or started the effect.
    link.m_Paused = true;
    // Holds only the keys and the closing brace, because the effect's Restore reads from inside a
    // block that is already open.
    std::string block = std::string("Start ") + (c.start ? "true" : "false") + "\r\nStop  " +
                        (c.stop ? "true" : "false") + "\r\nDone  " + (c.done ? "true" : "false") +
                        "\r\n}\r\n";
    CArchiveReader reader;
    reader.SetContent(block);
    link.Restore(reader);
    // A running effect stops when either Done or Stop was saved, and ends marked done in both
    // cases. An idle one starts only with Start and without Done; a saved Stop does not prevent
    // it. Otherwise nothing changes: idle with Start and Done both true stays idle, paused and not
    // done.
    bool stops = c.startedNow && (c.done || c.stop);
    bool starts = !c.startedNow && !c.done && c.start;
    bool started = stops ? false : (starts ? true : c.startedNow);
    EXPECT_EQ(link.m_Started, started);
    EXPECT_EQ(link.m_Done, stops);
    EXPECT_EQ(link.m_Stopped, stops || (!starts && !c.startedNow));
    EXPECT_EQ(link.m_Paused, !(stops || starts));
    EXPECT_EQ(m_World.Called("StopFX 800"), stops);
    EXPECT_EQ(m_World.Called("StartFX 800"), starts);
}

std::vector<FXCase> AllFXCases() {
    std::vector<FXCase> cases;
    // Counts through all 16 combinations of four flags. For example 13 is 8 + 4 + 1: started now,
    // Start and Done true, Stop false.
    for (int bits = 0; bits < 16; ++bits) {
        cases.push_back({(bits & 8) != 0, (bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, AdvFXRestoreTest, ::testing::ValuesIn(AllFXCases()),
                         [](const auto& info) {
                             const FXCase& c = info.param;
                             // Test names in one suite must be unique and made of letters, digits
                             // and underscores. Case 13 becomes "Started_Start1Stop0Done1".
                             return std::string(c.startedNow ? "Started" : "Idle") + "_Start" +
                                    (c.start ? "1" : "0") + "Stop" + (c.stop ? "1" : "0") + "Done" +
                                    (c.done ? "1" : "0");
                         });

// Saves through the real writer into a temporary profile folder.
class SaveTest : public RestoreTest {
protected:
    void SetUp() override {
        RestoreTest::SetUp();
        m_pSaveRoot = std::make_unique<CTempSaveRoot>("adv");
        m_Root = m_pSaveRoot->m_Root;
    }
    void TearDown() override {
        m_pSaveRoot.reset();
        RestoreTest::TearDown();
    }
    bool Save() {
        if (!BeginSave("Profiles\\", 1, 3, 'C', nullptr, false)) return false;
        bool ok = m_pEngine->Save();
        // Close comes first in the expression so that the archive is closed even when the engine
        // refused to save. Success needs both.
        return CArchiveWriter::Close() && ok;
    }
    std::string SavedText() {
        // BeginSave with user 1, slot 3 and 'C' writes this file. Binary mode keeps the "\r\n"
        // pairs that the search and the comparison rely on.
        std::ifstream file(m_Root / "Profiles" / "USER01" / "G03C.SAV", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), {});
        std::size_t section = text.find("\r\n[Adv]");
        // The result begins with the line break before "[Adv]". When the section is missing the
        // whole text comes back, so a failed comparison shows what was written.
        return section == std::string::npos ? text : text.substr(section);
    }
    // Whether the writer takes keys padded with blanks, as the blocks write them.
    static bool WriterTakesPaddedKeys() {
        // Uses slot 4, which leaves the slot 3 file of the tests alone. The key is tried only if
        // the save could be begun, hence CloseIfOpen afterwards.
        bool ok = BeginSave("Profiles\\", 1, 4, 'C', nullptr, false) &&
                  CArchiveWriter::WriteUInt("ID   ", 1);
        CArchiveWriter::CloseIfOpen();
        return ok;
    }
    std::unique_ptr<CTempSaveRoot> m_pSaveRoot;
    std::filesystem::path m_Root;
};

TEST_F(SaveTest, AFailedWriteFailsTheSave) {
    StartGame();
    m_pServer->m_SaveFails = true;
    EXPECT_FALSE(Save());
    // The server must accept again, or the second failure would prove nothing about the quoted
    // text.
    m_pServer->m_SaveFails = false;
    // A text the archive cannot hold refuses that write and with it the section.
    m_pEngine->FindPerso(1)->m_DeadState = "say \"no\"";
    EXPECT_FALSE(Save());
}

TEST_F(SaveTest, SmallSectionTextAndRoundTrip) {
    if (!WriterTakesPaddedKeys()) GTEST_SKIP() << "the archive writer refuses padded keys";
    StartGame();
    m_World.m_Doors[4] = {false, false};
    m_World.m_ColliObjs[3] = true;
    m_pEngine->PutInInventory(1, 0, 8);
    m_pEngine->LockDoor(2, 4, 20);
    m_pEngine->SetColliObjLink(0, 3, 10, false);
    m_pEngine->SetExitTelLink(2, 6, 20, false);
    m_pEngine->LoadFXBox(0, 800, 3, 10, true);
    m_pEngine->StartFX(800);
    m_pEngine->LoadFloatFX(1, 810);
    ASSERT_TRUE(Save());
    // The path is relative, so the test has to run from the folder that holds "data". The
    // comparison is byte for byte, padding and line ends included.
    std::ifstream golden("data/adv_section.txt", std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(golden)), {});
    EXPECT_EQ(SavedText(), expected);

    // A new engine over the same world, with the scripts' records made again.
    m_pEngine->CloseChapter();
    m_pEngine->CloseQuest();
    MakeEngine(&m_Audio);
    StartGame();
    // The effect's record has to exist before the restore, which only reconciles it with the saved
    // marks. The door, collision and exit links are not set up again here, as the restore makes
    // them itself.
    m_pEngine->LoadFXBox(0, 800, 3, 10, true);
    ASSERT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
    ASSERT_TRUE(m_pEngine->Restore(*GetCurrentArchive()));
    EXPECT_TRUE(m_pEngine->IsDoorLocked(4, 20));
    EXPECT_TRUE(m_pEngine->FindDoorAtScope(2, 4, 20)->IsClosed());
    EXPECT_FALSE(m_pEngine->FindColliLink(3, 10)->IsActive());
    EXPECT_FALSE(m_pEngine->FindExitLink(m_pEngine->m_ExitTelLinks, 6, 20)->IsActive());
    EXPECT_TRUE(m_pEngine->FindFX(800)->m_Started);
    EXPECT_TRUE(m_pEngine->OwnsItem(1, 0, 8));
}

} // namespace
