/*
 * Gives object manager tests a throwaway data folder, a hand-moved clock, a captured warning list
 * and a fake decor. SetUp writes the models, automaton and animation and prepares the entity
 * script in m_Script without saving it. A test may add sections to that script and boxes to
 * m_Decor, then calls Objects(), which writes the script and builds the manager over it. TearDown
 * undoes the global hooks, so tests in one process do not affect each other.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "entities/entity.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "testing/automaton_writer.h"
#include "testing/entity_script_writer.h"
#include "testing/model_builder.h"
#include "testing/objman_decor_fake.h"
#include "world/object_manager.h"
#include "world/tracker.h"

// A clock the test moves by hand.
// Loads every panorama asked for.
class CAnyPanorama : public CPanoramaSelector {
public:
    // Reports success for any name and keeps the names in the order asked; the camera is left
    // alone.
    bool SelectPanorama(const char* name, CCamera&) override {
        loads.push_back(name);
        return true;
    }
    std::vector<std::string> loads;
};

class ObjManClock : public CClockSource {
public:
    // Time stands still until a test changes m_Now, so results do not depend on the speed of the
    // machine.
    double Now() override { return m_Now; }
    double m_Now = 100.0;
};

// A data folder "Data\" on a fresh data root with the event table, a character family with its
// automaton and animation, a character type and object (id 100, "EntiteGarde"), an object type
// on an orphan family (id 200, "EntiteCaisse"), the models of both, and the decor fake with
// position boxes 1 (module 1, origin) and 2 (module 2, x = 10) and entry boxes 5 (module 1,
// z = 4) and 6 (module 2, x = 10).
class ObjManFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a literal.
        char pattern[] = "/tmp/oathvale-objman-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/data");
        GetDataRoots().Add((m_Root + "/data\\").c_str());
        // The list is static and outlives each fixture, so what an earlier test left has to go.
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
        SetClockSource(&m_Clock);

        Put("Data\\Events.txt", WriteEventTable({"default", "marche", "x", "gauche", "droite"}));
        Put("Data\\auto\\perso.aut", WriteAutomaton({{"pause", "pause", {"break"}, {}}}));
        CModelFileBuilder animation;
        animation.AddBone("bassin");
        animation.AddAnimation("bassin", 10);
        PutBytes("Data\\anims\\pause.db", animation.Write());
        PutBytes("Data\\models\\TypeGarde.db", Character().Write());
        CModelFileBuilder crate;
        crate.AddMaterial("m");
        crate.AddPart("boite", "", "m", 1.0f);
        PutBytes("Data\\models\\TypeCaisse.db", crate.Write());
        PutBytes("Data\\models\\TypePorte.db", crate.Write());
        // Only a copy in memory; Objects() writes it to disk, which leaves tests time to add
        // sections.
        m_Script = Base();

        m_Decor.AddPositionBox(1, 1, {0.0f, 0.0f, 0.0f});
        m_Decor.AddPositionBox(2, 2, {10.0f, 0.0f, 0.0f});
        m_Decor.AddEntryBox(5, 1, {0.0f, 0.0f, 4.0f});
        m_Decor.AddEntryBox(6, 2, {10.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        // The manager goes first, while the clock, the data root and the files are still there.
        m_pObjects.reset();
        // The clock is a member of this fixture, so the global pointer must be dropped before the
        // fixture dies.
        SetClockSource(nullptr);
        SetWarningBoxHook(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
    }

    static CModelFileBuilder Character() {
        CModelFileBuilder b;
        b.AddMaterial("m");
        b.AddBone("bassin");
        b.AddBone("_REPERE", "bassin", {0.0f, -1.0f, 0.0f});
        b.AddBone("tete", "bassin", {0.0f, 1.0f, 0.0f});
        b.AddPart("corps", "bassin", "m", 1.0f, {}, "bassin");
        return b;
    }
    // The definitions every test starts from; tests add sections before Build.
    static CEntityScriptWriter Base() {
        CEntityScriptWriter w;
        w.Section("Path").Text("Mesh", "models\\").Text("Texture", "textures\\");
        w.Text("Anim", "anims\\").Text("Auto", "auto\\").Text("Program", "progs\\");
        w.Text("Sound", "sons\\");
        w.Section("Config").Number("Unit", 10);
        // Definitions refer to each other by section name: EntiteGarde names TypeGarde, which
        // names this skeleton, whose Auto "perso" matches the auto\perso.aut written in SetUp.
        // Renaming one section means changing the sections that name it.
        w.Section("Squelette humain").Number("ID", 3).Text("Auto", "perso");
        w.Section("TypeGarde").Number("ID", 10).Text("Squelette", "Squelette humain");
        w.Number("Radius", 3).Number("Rotation", 0).Number("RotationC", 45);
        w.Section("TypeCaisse").Number("ID", 20).Text("Anim", "caisse");
        w.Section("TypePorte").Number("ID", 30).Text("Anim", "porte");
        w.Section("EntiteGarde").Number("ID", 100).Text("Type", "TypeGarde");
        w.Section("EntiteCaisse").Number("ID", 200).Text("Type", "TypeCaisse").Number("Radius", 0);
        w.Section("EntitePorte").Number("ID", 300).Text("Type", "TypePorte");
        return w;
    }

    // Writes the script and makes the object manager over it.
    ObjMan& Objects(bool loadBase = true) {
        // The script is built at this moment, so sections added to m_Script after this call do not
        // reach the manager.
        Put("Data\\Entite.cfg", m_Script.Build());
        m_pObjects = std::make_unique<ObjMan>("Data\\", &m_Decor, "Events.txt");
        if (loadBase) {
            // ASSERT macros return without a value, so a helper that returns a reference has to
            // use EXPECT.
            EXPECT_TRUE(m_pObjects->LoadEntityBase());
        }
        return *m_pObjects;
    }

    void Put(std::string path, const std::string& bytes) {
        for (char& c : path)
            if (c == '\\') c = '/';
        // The data root is the inner data folder, so "Data\Entite.cfg" ends up as
        // data/Data/Entite.cfg under m_Root.
        const std::string host = m_Root + "/data/" + path;
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(host, std::ios::binary) << bytes;
    }
    void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        Put(path, std::string(bytes.begin(), bytes.end()));
    }
    static std::vector<std::string>& Warnings() {
        static std::vector<std::string> warnings;
        return warnings;
    }
    static std::vector<int> Ids(const CObjectList& list) {
        std::vector<int> ids;
        for (CNamedObject* node : list) ids.push_back(node->GetId());
        return ids;
    }
    static CVector3 Where(CEntite& entity) {
        return entity.m_pPositionFrame->GetPosition(RootFrame());
    }

    std::string m_Root;
    ObjManClock m_Clock;
    CFakeObjManDecor m_Decor;
    CEntityScriptWriter m_Script;
    // Declared last and so destroyed first, before the decor it was given a pointer to.
    std::unique_ptr<ObjMan> m_pObjects;
};
