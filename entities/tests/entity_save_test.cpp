/*
 * Checks the text block an entity writes into a save archive and what comes back when a new entity
 * reads it. Entities are built without a model and their fields set by hand; SaveBlocks writes
 * them to a real file and returns its text, and OpenBlock places the reader on one block for
 * Restore. Some tests compare the text, the others the restored fields. A test must save before it
 * opens a block, because both helpers work on the same file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "entities/automaton.h"
#include "entities/entity.h"
#include "foundation/archive.h"
#include "model_data_roots.h"
#include "testing/entity_world_fake.h"

namespace {

class EntitySave : public ModelDataRoots {
protected:
    void SetUp() override {
        ModelDataRoots::SetUp();
        std::filesystem::create_directories(m_Base + "/data/Profiles/USER01");
        m_Automaton.AddState("pause");
        m_Automaton.AddState("marche");
    }
    void TearDown() override {
        // OpenBlock leaves its reader open when a test ends, and a failed save may leave the
        // writer open. Both are global and not held by the fixture, so they are closed here and do
        // not reach the next test.
        CArchiveWriter::CloseIfOpen();
        ReleaseSaveReader();
        ModelDataRoots::TearDown();
    }
    // No model and no sound bank (the two null pointers), so position, flags and state can be
    // tested without loading data. The entity points to m_Decor, a fixture member that outlives
    // the local entities of a test.
    std::unique_ptr<CEntite> Make(int id) {
        auto entity = std::make_unique<CEntite>(&m_Decor, "garde", id, nullptr, nullptr, 1, 1, 100,
                                                0, 90, 30, -1, -1);
        return entity;
    }
    // Saves the entities' blocks in a section "Eng"; the section's text.
    std::string SaveBlocks(const std::vector<CEntite*>& entities) {
        // The numbers 1 and 3 and the letter 'C' make up the path read back below: folder USER01,
        // file G03C.SAV.
        EXPECT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
        CArchiveWriter::BeginSection("Eng");
        for (CEntite* entity : entities) EXPECT_TRUE(entity->Save());
        EXPECT_TRUE(CArchiveWriter::Close());
        std::ifstream file(m_Base + "/data/Profiles/USER01/G03C.SAV", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        const size_t section = text.find("[Eng]");
        return section == std::string::npos ? text : text.substr(section);
    }
    // Opens the save and moves into its n-th block of section "Eng".
    CArchiveReader& OpenBlock(int n = 0) {
        EXPECT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
        CArchiveReader& reader = *GetCurrentArchive();
        EXPECT_TRUE(reader.FindSection("Eng"));
        CString className;
        unsigned id = 0;
        // Each block is entered by NextObject and left by SkipBlock: for n = 2 the calls are next,
        // skip, next, skip, next.
        for (int i = 0; i <= n; ++i) {
            if (i > 0) reader.SkipBlock();
            EXPECT_TRUE(reader.NextObject(true, className, id));
        }
        EXPECT_EQ(className, "Entite");
        return reader;
    }
    // Returns the tokens of the first line that starts with the key, so with several blocks the
    // earliest one answers. An empty result means the key is absent. Indentation and a carriage
    // return vanish in the splitting; quotes stay in the token.
    static std::vector<std::string> KeyLine(const std::string& text, const std::string& key) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::vector<std::string> tokens;
            std::string word;
            while (words >> word) tokens.push_back(word);
            if (!tokens.empty() && tokens[0] == key) return tokens;
        }
        return {};
    }

    CFakeDecor m_Decor;
    CAutomate m_Automaton{"garde", "", nullptr, 0};
};

TEST_F(EntitySave, TheBlockWritesEveryKeyInItsOrder) {
    auto entity = Make(3);
    // Written in thousandths with the rest cut off: 2.0009 is 2000.9 and gives 2000, where
    // rounding would give 2001.
    entity->m_pPositionFrame->SetPosition(RootFrame(), CVector3(1.2345f, -0.5f, 2.0009f));
    // Written as an unsigned 32-bit number, hence 4294967295; the restore test reads it back as
    // -1.
    entity->m_VFX = -1;
    entity->m_LockCount = 1;
    entity->m_UserLockCount = 2;
    const std::string text = SaveBlocks({entity.get()});
    const char* keys[] = {"Class",  "ID",     "Name",   "Active", "Visible", "Valid", "RndAni",
                          "ColDec", "ColEnt", "ColBox", "Lock",   "Area",    "Mod",   "VFX",
                          "RunAni", "Dead",   "Pulse",  "Trans",  "Orient"};
    std::vector<std::string> firsts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        if (words >> word && word != "{" && word != "}" && word != "[Eng]") firsts.push_back(word);
    }
    EXPECT_EQ(firsts, std::vector<std::string>(std::begin(keys), std::end(keys)));
    EXPECT_EQ(KeyLine(text, "Trans"), (std::vector<std::string>{"Trans", "1234", "-500", "2000"}));
    EXPECT_EQ(KeyLine(text, "Orient"), (std::vector<std::string>{"Orient", "0", "0", "0", "1000"}));
    EXPECT_EQ(KeyLine(text, "VFX"), (std::vector<std::string>{"VFX", "4294967295"}));
    EXPECT_EQ(KeyLine(text, "Lock"), (std::vector<std::string>{"Lock", "1", "2"}));
    // Not carried and without an automaton: no "Parent", no "AState".
    EXPECT_TRUE(KeyLine(text, "Parent").empty());
    EXPECT_TRUE(KeyLine(text, "AState").empty());
}

// What the block restores, and nothing else: presence, visibility and collisions come back
// through the adventure engine's records; the lock count starts again from 0.
TEST_F(EntitySave, RestoreReadsBackExactlyItsKeys) {
    auto saved = Make(3);
    saved->m_pPositionFrame->SetPosition(RootFrame(), CVector3(1.2345f, -0.5f, 2.0009f));
    saved->m_pPositionFrame->SetOrientation(RootFrame(), CQuat(0.0f, 0.6f, 0.0f, 0.8f));
    saved->m_VFX = -1;
    saved->m_LockCount = 1;
    saved->m_UserLockCount = 2;
    saved->m_Area = 4;
    saved->m_Module = 7;
    saved->m_Pulse = 1;
    saved->m_RndAni = 1;
    saved->m_RunAni = 1;
    saved->m_Dead = 1;
    // This and the next three fields are saved as 0, yet the checks below expect 1: Restore must
    // not apply them.
    saved->m_Visible = 0;
    saved->m_ColDec = 0;
    saved->m_ColEnt = 0;
    saved->m_Active = 0;
    SaveBlocks({saved.get()});

    auto restored = Make(3);
    // Set beforehand so that the 0 checked at the end can only come from Restore.
    restored->m_Settled = 1;
    ASSERT_TRUE(restored->Restore(OpenBlock()));
    const CVector3 position = restored->m_pPositionFrame->GetPosition(RootFrame());
    EXPECT_NEAR(position.x, 1.234f, 1e-6f);
    EXPECT_NEAR(position.y, -0.5f, 1e-6f);
    EXPECT_NEAR(position.z, 2.0f, 1e-6f);
    EXPECT_NEAR(restored->m_CollisionCentre.x, 1.234f, 1e-6f);
    const CQuat orientation = restored->m_pPositionFrame->GetOrientation(RootFrame());
    // The quaternion is stored in thousandths, so a component may lose up to 0.001; the position
    // can be held tighter because its expected values are already cut.
    EXPECT_NEAR(orientation.y, 0.6f, 1e-3f);
    EXPECT_NEAR(orientation.w, 0.8f, 1e-3f);
    EXPECT_EQ(restored->m_VFX, -1);
    EXPECT_EQ(restored->m_LockCount, 0);
    EXPECT_EQ(restored->m_UserLockCount, 2);
    EXPECT_EQ(restored->m_Area, 4);
    EXPECT_EQ(restored->m_Module, 7);
    EXPECT_EQ(restored->m_Pulse, 1);
    EXPECT_EQ(restored->m_RndAni, 1);
    EXPECT_EQ(restored->m_RunAni, 1);
    EXPECT_EQ(restored->m_Dead, 1);
    EXPECT_EQ(restored->m_Visible, 1);
    EXPECT_EQ(restored->m_ColDec, 1);
    EXPECT_EQ(restored->m_ColEnt, 1);
    EXPECT_EQ(restored->m_Active, 1);
    EXPECT_EQ(restored->m_Settled, 0);
}

TEST_F(EntitySave, TheStateComesBackThroughTheAutomaton) {
    auto walking = Make(3);
    walking->m_pOwnAutomaton = &m_Automaton;
    // Three cases in file order: a loaded animation with a state writes its name, an automaton
    // alone writes an empty name, and no automaton writes no "AState" line.
    walking->m_AnimLoaded = 1;
    walking->m_pState = m_Automaton.FindState("marche");
    auto unloaded = Make(4);
    unloaded->m_pOwnAutomaton = &m_Automaton;
    auto plain = Make(5);
    const std::string text = SaveBlocks({walking.get(), unloaded.get(), plain.get()});
    // The pointers refer to the fixture's automaton, so they are cleared before the entities are
    // destroyed and their destruction cannot reach it.
    walking->m_pOwnAutomaton = nullptr;
    unloaded->m_pOwnAutomaton = nullptr;

    std::vector<std::vector<std::string>> states;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.find("AState") != std::string::npos) states.push_back({line});
    ASSERT_EQ(states.size(), 2u);
    EXPECT_NE(states[0][0].find("\"marche\""), std::string::npos);
    EXPECT_NE(states[1][0].find("\"\""), std::string::npos);

    auto restored = Make(3);
    restored->m_pOwnAutomaton = &m_Automaton;
    restored->m_pState = m_Automaton.FindState("pause");
    // An event left waiting from before the load; Restore must drop it, or it would act on the
    // restored state.
    restored->PostEvent(6);
    ASSERT_TRUE(restored->Restore(OpenBlock(0)));
    EXPECT_EQ(restored->m_pState, m_Automaton.FindState("marche"));
    EXPECT_TRUE(restored->m_Events.IsEmpty());
    // An empty state name is no state: the set-up's state stays; so does a block without one.
    restored->m_pState = m_Automaton.FindState("pause");
    ASSERT_TRUE(restored->Restore(OpenBlock(1)));
    EXPECT_EQ(restored->m_pState, m_Automaton.FindState("pause"));
    ASSERT_TRUE(restored->Restore(OpenBlock(2)));
    EXPECT_EQ(restored->m_pState, m_Automaton.FindState("pause"));
    restored->m_pOwnAutomaton = nullptr;
}

TEST_F(EntitySave, ACarriedEntityNamesItsCarrierAndSlot) {
    auto carrier = Make(3);
    auto sword = Make(9);
    ASSERT_TRUE(carrier->AttachToSlot(sword.get(), CEntite::kRightHand));
    const std::string text = SaveBlocks({sword.get(), carrier.get()});
    // Only the carried sword writes "Parent": the carrier's id 3, then 1 for the right-hand slot.
    EXPECT_EQ(KeyLine(text, "Parent"), (std::vector<std::string>{"Parent", "3", "1"}));
    // Locals are destroyed in reverse order, sword before carrier, so the link is undone while
    // both still exist.
    carrier->DetachSlot(CEntite::kRightHand);
}

// A walking entity comes back where it was, without its walk: the path is not saved.
TEST_F(EntitySave, AWalkIsNotRestored) {
    auto walker = Make(3);
    walker->m_pOwnAutomaton = &m_Automaton;
    walker->m_AnimLoaded = 1;
    walker->m_pState = m_Automaton.FindState("marche");
    walker->m_pPositionFrame->SetPosition(RootFrame(), CVector3(4.0f, 0.0f, -2.5f));
    CFrame target;
    target.SetPosition(RootFrame(), CVector3(20.0f, 0.0f, 0.0f));
    walker->PlanPath(target, 0.5f, true);
    // The path must be active when the entity is saved, or its absence after Restore would prove
    // nothing.
    ASSERT_EQ(walker->m_PathActive, 1);
    SaveBlocks({walker.get()});
    walker->m_pOwnAutomaton = nullptr;

    auto restored = Make(3);
    restored->m_pOwnAutomaton = &m_Automaton;
    restored->m_pState = m_Automaton.FindState("pause");
    ASSERT_TRUE(restored->Restore(OpenBlock()));
    // The walking state itself does come back, since the block holds its name; only the path
    // behind it is gone.
    EXPECT_EQ(restored->m_pState, m_Automaton.FindState("marche"));
    EXPECT_EQ(restored->m_PathActive, 0);
    EXPECT_TRUE(restored->m_Path.IsEmpty());
    EXPECT_NEAR(restored->m_pPositionFrame->GetPosition(RootFrame()).x, 4.0f, 1e-6f);
    EXPECT_NEAR(restored->m_CollisionCentre.z, -2.5f, 1e-6f);
    restored->m_pOwnAutomaton = nullptr;
}

} // namespace
