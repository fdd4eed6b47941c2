/*
 * Checks how effect scripts become frame records and how those records play, first through the
 * reader and the effect classes, then through the effect manager. Scripts, effect files and models
 * are written into the fixture's folder before the object that reads them is built. The base
 * fixture supplies layer definitions to which a test appends its main blocks, and the character
 * fixture adds a loaded entity for effects to act on. Playback time moves by the seconds handed to
 * Update, so the expected frames can be worked out from the steps.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "entities/anim_cache.h"
#include "entities/fx_autonome.h"
#include "entities/fx_effect.h"
#include "entities/fx_manager.h"
#include "entities/fx_perso.h"
#include "entities/model.h"
#include "foundation/archive.h"
#include "foundation/task.h"
#include "fx_fixture.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "platform/direct_sound.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "testing/demo_effects.h"
#include "testing/wave_writer.h"

namespace {

// A model of the effects folder and an entity built on it, set up.
struct Loaded {
    Loaded(CFakeDecor& decor, const char* name, bool part) {
        model.LoadWithDefaultAnimation("FX\\Mesh\\", "FX\\Texture\\", nullptr);
        // The name argument counts only for the plain entity; a part is called "objet_1" whatever
        // is passed, and that is the name the expected messages quote.
        if (part)
            entity = std::make_unique<CFXAutonome>(&decor, 1, "objet_1", &model, nullptr, 100);
        else
            entity = std::make_unique<CEntite>(&decor, name, 2, &model, nullptr, 1, 1, 100, 0, 90,
                                               30, -1, -1);
        entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // The order of these members is a lifetime rule: the model is given the address of the
    // resource and the entity that of the model. Members are destroyed in reverse, so the entity
    // goes first and the resource last.
    CAutomateRes resource{"m", 0, "FX\\Mesh\\", 0};
    GObjModel model{"objet", 0, 100, &resource, 0, 0, 1, 0, true, 0};
    std::unique_ptr<CEntite> entity;
};

class FxParts : public FxFolder {
protected:
    // Returns script text that defines the layers, such as flip and glow, that the main blocks
    // call. A main block can be appended to it directly.
    std::string Layers() {
        CSesWriter writer;
        return FxLayers(writer).Build();
    }
};

// The model has meshes a and b, and the "-n" entry adds a frame that carries no mesh.
TEST_F(FxParts, TheObjectReaderOrdersRecordsByMeshes) {
    Model("objet", {"a", "b", "-n"});
    Loaded object(m_Decor, "objet", true);
    struct Case {
        const char* name;
        std::string script;
        bool result;
        std::vector<std::string> frames;      // result records
        std::vector<std::string> firstLayers; // the first layer of each
        std::vector<std::string> unreferenced;
    };
    // The first main to name a frame keeps it: in the first case a stays with flip although the
    // second main lists it under glow, and b alone takes glow. A block that fails to parse makes
    // Read return false, but the records read before it stay, and the mesh it would have covered
    // is still reported as unreferenced.
    const std::vector<Case> cases = {
        {"a frame named in two mains",
         "main : e a { flip(30); }\nmain : e a, b { glow(30); }",
         true,
         {"a", "b"},
         {"flip", "glow"},
         {}},
        {"an unreferenced mesh", "main : e a { flip(30); }", true, {"a"}, {"flip"}, {"b"}},
        {"a main without \":\"", "main { flip(30); }", true, {}, {}, {"a", "b"}},
        {"a frame without mesh", "main : e n, b { glow(30); }", true, {"b"}, {"glow"}, {"a"}},
        {"a block that does not parse",
         "main : e a { flip(30); }\nmain : e b { nope(30); }",
         false,
         {"a"},
         {"flip"},
         {"b"}},
    };
    for (const Case& c : cases) {
        // The debug lines are shared by the whole test, so the ones from the previous case must go
        // before they are counted.
        DebugLines().clear();
        const std::string text = Layers() + c.script;
        CObjetEffets reader(object.entity.get(), "FX\\");
        EXPECT_EQ(reader.Read(text.data(), int(text.size()), "feu"), c.result) << c.name;
        const std::vector<EffectFrameRecord>& records = reader.GetRecords();
        // The size is asserted, not just expected, because the loop below indexes the expected
        // lists with the record number.
        ASSERT_EQ(records.size(), c.frames.size()) << c.name;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].m_FrameName, c.frames[i].c_str()) << c.name;
            ASSERT_FALSE(records[i].m_Layers.empty()) << c.name;
            EXPECT_EQ(records[i].m_Layers[0].m_Name, c.firstLayers[i].c_str()) << c.name;
        }
        ASSERT_EQ(DebugLines().size(), c.unreferenced.size()) << c.name;
        // One line is expected for each mesh that got no record, in mesh order. The frame n never
        // appears here, as it has no mesh.
        for (size_t i = 0; i < DebugLines().size(); ++i)
            EXPECT_EQ(DebugLines()[i], "Warning!!!! la frame '" + c.unreferenced[i] +
                                           "' de l'objet 'objet_1'\n n'est pas référencée dans le "
                                           "script 'feu.ses'\n")
                << c.name;
    }
    // The records of one main share its tree.
    const std::string shared = Layers() + "main : e a, b { flip(30); }";
    CObjetEffets reader(object.entity.get(), "FX\\");
    ASSERT_TRUE(reader.Read(shared.data(), int(shared.size()), "feu"));
    // Comparing addresses shows that both records point to one tree, not to two equal ones.
    EXPECT_EQ(reader.GetRecords()[0].m_pTree, reader.GetRecords()[1].m_pTree);

    const std::string unknown = Layers() + "main : e a, z { flip(30); }";
    CObjetEffets strict(object.entity.get(), "FX\\");
    Warnings().clear();
    // A frame that the model does not have at all is an error, unlike n above, which exists
    // without a mesh and is passed over. The warning is shown before the exception leaves Read.
    EXPECT_THROW(strict.Read(unknown.data(), int(unknown.size()), "feu"), std::domain_error);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "CObjetEffets : La frame z n'existe pas dans l'objet objet_1 !!");
}

class FxCharacter : public FxParts {
protected:
    // The base set-up comes first because Model writes into the folder it prepares. "-main" gives
    // the character a bone without a mesh.
    void SetUp() override {
        FxParts::SetUp();
        Model("objet", {"tete", "corps", "-main"});
        m_pCharacter = std::make_unique<Loaded>(m_Decor, "heros", false);
    }
    // The character was built on the fixture's decor, so it is released before the base class
    // tears that down.
    void TearDown() override {
        m_pCharacter.reset();
        FxParts::TearDown();
    }
    // Every call writes the same aura.ses, so a later call in one test replaces the script. The
    // effect gets the address of the character, which must outlive it.
    std::unique_ptr<CFXPerso> Perso(const std::string& mains) {
        Put("FX\\aura.ses", Layers() + mains);
        return std::make_unique<CFXPerso>(&m_Decor, 6, "FX\\", "aura", &Character());
    }
    CEntite& Character() { return *m_pCharacter->entity; }
    // A layer that has already finished also counts as started, so the answer does not depend on
    // catching it while active. The at() calls throw on a wrong index.
    static bool Started(CFXPerso& perso, size_t record, size_t layer) {
        const CEffectLayer& played = *perso.m_Records.at(record).m_Layers.at(layer).m_pLayer;
        return played.m_Active || played.m_Done;
    }
    std::unique_ptr<Loaded> m_pCharacter;
};

TEST_F(FxCharacter, EntriesStartByWholeSeconds) {
    auto perso =
        Perso("main { parallelEffects { Frame 0 : { flip(30); } Frame 15 : { glow(30); } } }");
    // Without a frame list every mesh frame gets a record, in skeleton order.
    ASSERT_EQ(perso->m_Records.size(), 2u);
    // Model was given tete before corps, so this order comes from the skeleton and not from the
    // list. The bone main has no mesh and gets no record here.
    EXPECT_STREQ(perso->m_Records[0].m_FrameName.c_str(), "corps");
    EXPECT_STREQ(perso->m_Records[1].m_FrameName.c_str(), "tete");
    // Records made without a frame list have their own trees, whereas frames listed in one main
    // share theirs.
    EXPECT_NE(perso->m_Records[0].m_pTree, perso->m_Records[1].m_pTree);
    perso->Start();
    EXPECT_EQ(Character().m_VFX, 1);
    EXPECT_TRUE(Started(*perso, 0, 0));
    perso->Update(0.5);
    perso->Update(0.49);
    // The clock stands at 0.99 s. At 30 frames a second Frame 15 would be due at 0.5 s, yet the
    // entry waits until the clock reads 1.01 s.
    EXPECT_FALSE(Started(*perso, 0, 1)); // frame 0 until a whole second has passed
    perso->Update(0.02);
    EXPECT_TRUE(Started(*perso, 0, 1));
    // Pausing holds everything.
    perso->Pause();
    perso->Update(3.0);
    // The three seconds passed while paused are dropped, not stored: after Resume the clock goes
    // on from 1.01 to 1.51.
    EXPECT_DOUBLE_EQ(perso->m_TrackTime, 1.01);
    perso->Resume();
    perso->Update(0.5);
    EXPECT_DOUBLE_EQ(perso->m_TrackTime, 1.51);
    perso->Stop();
    // The character's m_VFX is 1 while the effect plays and goes back to -1 on Stop.
    EXPECT_EQ(Character().m_VFX, -1);
}

TEST_F(FxCharacter, RecordsDriveTheMeshesInRecordOrder) {
    // The meshes are "corps" (0) and "tete" (1); record 0 names the second.
    auto perso = Perso("main : e tete { flip(30); }\nmain : e corps, main { glow(30); }");
    ASSERT_EQ(perso->m_Records.size(), 3u);
    EXPECT_STREQ(perso->m_Records[0].m_FrameName.c_str(), "tete");
    EXPECT_NE(perso->m_Records[0].m_pFrame, nullptr);
    EXPECT_STREQ(perso->m_Records[2].m_FrameName.c_str(),
                 "main"); // a bone without mesh: a record anyway
    perso->Start();
    perso->Update(0.07); // the texture layer's own clock at frame 2: the second sub-image
    auto& offsets = Character().m_MeshOffsets;
    // Meshes are matched by record number and not by frame name, so the flip written for tete
    // shows up on corps.
    EXPECT_FLOAT_EQ(offsets[0], 0.5f); // record 0, "tete", drives mesh 0
    EXPECT_FLOAT_EQ(offsets[2], 0.0f);
    auto& material = static_cast<CMatInstance&>(*Character().m_MatInstances[1]);
    // The colour follows the whole frame number: 0.07 s times 30 is 2.1, cut to frame 2, which
    // gives 2/30. The unrounded time would give 0.07 and fail the tolerance.
    EXPECT_NEAR(material.m_Colour.r, 2.0f / 30.0f, 1e-5f);
    EXPECT_EQ(material.m_Flags, 0x01000002u);
    EXPECT_EQ(Character().m_TexScale[0], 1.0f);
}

TEST_F(FxCharacter, EndlessEffectsAreNotSavedAndBadScriptsAreErrors) {
    std::filesystem::create_directories(m_Base + "/data/Profiles/USER01");
    // A loop with empty brackets has no count and makes the effect endless.
    auto endless = Perso("main { loop() { flip(30); }; }");
    auto once = std::make_unique<CFXPerso>(&m_Decor, 7, "FX\\", "aura", &Character());
    Put("FX\\once.ses", Layers() + "main { flip(30); }");
    auto plain = std::make_unique<CFXPerso>(&m_Decor, 8, "FX\\", "once", &Character());
    EXPECT_TRUE(endless->m_HasEndlessLoop);
    EXPECT_FALSE(plain->m_HasEndlessLoop);
    plain->Start();
    // The arguments 1, 3 and 'C' lead to USER01/G03C.SAV, the file read back below. Its folder was
    // created at the top of the test.
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
    CArchiveWriter::BeginSection("Eng");
    // Leaving an endless effect out of the save is not a failure, so Save returns true although it
    // writes no block.
    EXPECT_TRUE(endless->Save());
    EXPECT_TRUE(plain->Save());
    // The archive is closed before the file is opened for reading, so that its whole content is on
    // disk.
    ASSERT_TRUE(CArchiveWriter::Close());
    std::ifstream file(m_Base + "/data/Profiles/USER01/G03C.SAV", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // Only the effect without an endless loop wrote its block.
    const size_t block = text.find("CFXPerso");
    ASSERT_NE(block, std::string::npos);
    EXPECT_EQ(text.find("CFXPerso", block + 1), std::string::npos);
    // 8 is the id given to the effect without a loop.
    EXPECT_NE(text.find("8", block), std::string::npos);

    // No script: nothing to play.
    CFXPerso missing(&m_Decor, 9, "FX\\", "absent", &Character());
    EXPECT_TRUE(missing.m_Records.empty());

    Put("FX\\bad.ses", Layers() + "main { nope(30); }");
    Warnings().clear();
    // The exception is caught by hand so that its text can be compared; reaching the line after
    // the constructor is itself a failure.
    try {
        CFXPerso bad(&m_Decor, 10, "FX\\", "bad", &Character());
        ADD_FAILURE() << "no error";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "CFXPerso()\nScript : bad invalide !!");
    }
    EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(FxCharacter, APersoEffectPlaysOnTheCharacterItIsBoundTo) {
    Put("FX\\aura.ses", Layers() + "main { glow(30); }");
    // The effect file names the script, and the manager finds the script through it.
    Put("FX\\aura.eff", CEffWriter::Perso({"aura"}));
    CFXMan manager(&m_Decor, "FX\\");
    manager.AddLink(3, "aura", 0, 100);
    ASSERT_TRUE(manager.LoadEffectOnEntity(3, &Character()));
    CFXPerso* perso = manager.FindEffectOfLink(3)->GetPerso(3);
    ASSERT_NE(perso, nullptr);
    // An effect on a character has no free-standing part, so there is none to return.
    EXPECT_EQ(manager.FirstVisiblePart(-1), nullptr);
    ASSERT_TRUE(manager.StartEffect(3));
    EXPECT_EQ(Character().m_VFX, 1);
    int area = 0;
    ASSERT_TRUE(manager.GetEffectArea(3, area));
    EXPECT_EQ(area, 1);
    // Forty steps of 1/32 s make 1.25 s, enough for the 30 frames of glow. The limit ends the loop
    // if the effect never finishes.
    for (int step = 0; step < 40 && !manager.IsEffectDone(3); ++step) manager.Update(1.0 / 32.0);
    EXPECT_TRUE(manager.IsEffectDone(3));
    // The 0x2 bit that the material carries while glow plays is gone once the effect is done.
    EXPECT_EQ(static_cast<CMatInstance&>(*Character().m_MatInstances[0]).m_Flags, 0x01000000u);
    // A box instance of a character effect makes nothing.
    manager.AddLink(4, "aura", 0, 100);
    // The return value is true even so; IsEffectLoaded is what tells that nothing was made.
    EXPECT_TRUE(manager.LoadEffect(4, m_Box, 1));
    EXPECT_FALSE(manager.IsEffectLoaded(4));
}

// Starting an effect again plays its script anew, on a character as on a free-standing part: the
// counted loop counts its passes again and the group takes the new start as its own, so the second
// play lasts as long as the first.
TEST_F(FxCharacter, AnEffectStartedAgainPlaysItsScriptFromTheStart) {
    CSesWriter writer;
    FxLayers(writer)
        .Transparency("fade", {{"Type", "additive"},
                               {"NbKeys", "2"},
                               {"Degree0", "255,255,255"},
                               {"Degree30", "0,0,0"}})
        .Main({"tete"}, {CSesWriter::Loop({CSesWriter::Call("glow")}, 2),
                         CSesWriter::Parallel({{0, {CSesWriter::Call("fade")}}})});
    Put("FX\\aura.ses", writer.Build());
    Put("FX\\perso.eff", CEffWriter::Perso({"aura"}));
    // The line names the model, its frame and the script, so both links play the same aura.ses.
    Put("FX\\auto.eff", CEffWriter::Autonome({"objet tete aura"}));
    CFXMan manager(&m_Decor, "FX\\");
    manager.AddLink(1, "perso", 0, 100);
    manager.AddLink(2, "auto", 0, 100);
    ASSERT_TRUE(manager.LoadEffectOnEntity(1, &Character()));
    ASSERT_TRUE(manager.LoadEffect(2, m_Box, 1));
    for (int link : {1, 2}) {
        SCOPED_TRACE(link == 1 ? "on a character" : "free-standing");
        std::vector<int> steps;
        // The effect is loaded once and started three times, so state left from one play would
        // change the length of the next.
        for (int play = 0; play < 3; ++play) {
            ASSERT_TRUE(manager.StartEffect(link));
            int step = 0;
            for (; step < 400 && !manager.IsEffectDone(link); ++step) manager.Update(1.0 / 32.0);
            steps.push_back(step);
        }
        // Two passes of the 30-frame glow take about two seconds, or 64 steps, before the fade is
        // counted. Reaching 400 steps would mean that the play never ended.
        EXPECT_GT(steps[0], 60);
        EXPECT_LT(steps[0], 400);
        EXPECT_EQ(steps[1], steps[0]);
        EXPECT_EQ(steps[2], steps[0]);
    }
}

// The demo installation's effects load and play: the torch burns on, the glow ends.
TEST_F(FxCharacter, TheDemoEffectsPlay) {
    for (const auto& [name, bytes] : BuildDemoEffects()) Put("Effets/" + name, bytes);
    CFXMan manager(&m_Decor, "Effets\\");
    manager.AddLink(1, "torche", 0, 100);
    manager.AddLink(2, "lueur", 0, 100);
    ASSERT_TRUE(manager.LoadEffect(1, m_Box, 1));
    ASSERT_TRUE(manager.LoadEffectOnEntity(2, &Character()));
    CFXAutonome& fire = *manager.FindEffectOfLink(1)->GetParts(1).at(0);
    ASSERT_EQ(fire.m_Records.size(), 1u);
    EXPECT_TRUE(fire.m_AnimLoaded);
    EXPECT_TRUE(fire.m_HasEndlessLoop);
    // The character has two meshes, and the glow has a record for each.
    ASSERT_EQ(manager.FindEffectOfLink(2)->GetPerso(2)->m_Records.size(), 2u);
    ASSERT_TRUE(manager.StartEffect(1));
    ASSERT_TRUE(manager.StartEffect(2));
    // These steps add up to four seconds, long enough for the glow to end while the endless torch
    // is still running.
    for (int step = 0; step < 4 * 32; ++step) manager.Update(1.0 / 32.0);
    EXPECT_FALSE(manager.IsEffectDone(1));
    EXPECT_TRUE(manager.IsEffectDone(2));
    EXPECT_EQ(manager.FirstVisiblePart(-1), &fire);
}

// The sound group of an effect goes with the effect, whatever its link.
TEST_F(FxParts, AnEffectsSoundGroupIsReleasedWithIt) {
    // Sound is switched on outside the inner block, so the manager and its bank are destroyed
    // before it goes.
    FxSoundOn sound;
    ASSERT_TRUE(sound.IsOn());
    {
        Put("FX\\Sound\\crepite.wav", FxSoundOn::ShortWave());
        Model("torche", {"flamme"});
        Put("FX\\feu.ses", Layers() + "main : e flamme { flip(30); }");
        // The line ties the sound crepite to the part and gives it volume 80, which the voice
        // reports below.
        Put("FX\\torch.eff", CEffWriter::Autonome({"torche flamme feu cadre crepite 80 1"}));
        m_Decor.m_SoundDist[1] = {2.0f, 40.0f};
        CFXMan manager(&m_Decor, "FX\\");
        ASSERT_NE(manager.GetSoundBank(), nullptr);
        CSndBank& bank = *manager.GetSoundBank();
        // Link 0 is tried next to 5 because zero must work as a group id like any other. The
        // second pass also starts from an empty bank.
        for (int link : {0, 5}) {
            manager.AddLink(link, "torch", 0, 100);
            ASSERT_TRUE(manager.LoadEffect(link, m_Box, 1));
            ASSERT_EQ(bank.m_Groups.GetCount(), 1) << link;
            auto* group = static_cast<CSndGroup*>(bank.m_Groups.GetHead());
            EXPECT_EQ(group->GetId(), link);
            ASSERT_EQ(group->m_Voices.GetCount(), 1);
            auto* voice = static_cast<CSndVoice*>(group->m_Voices.GetHead());
            EXPECT_EQ(voice->GetVolume(), 80);
            manager.StartEffect(link);
            EXPECT_TRUE(voice->IsPlaying());
            // Unloading takes the group out of the bank, so the group and voice pointers must not
            // be used after this call.
            EXPECT_TRUE(manager.UnloadEffect(link));
            EXPECT_EQ(bank.m_Groups.GetCount(), 0) << link;
            EXPECT_EQ(bank.m_Buffers.GetCount(), 0) << link;
        }
    }
}

} // namespace
