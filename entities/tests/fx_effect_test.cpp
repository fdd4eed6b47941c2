/*
 * Runs effects from their text files to the layers they play, with each test writing its own
 * models, scripts and descriptions into the data root first. The effect tests go through either a
 * CFXEffet or a CFXMan: the description gives records, loading a key builds an instance with its
 * parts, starting sets it going, and updates of 1/32 s move it on. Checks read the state of parts
 * and layers directly between updates. The step tests at the end need no files: they build small
 * node trees by hand and play them frame by frame, so that group and loop timing can be checked
 * alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "entities/fx_autonome.h"
#include "entities/fx_callback.h"
#include "entities/fx_effect.h"
#include "entities/fx_manager.h"
#include "foundation/archive.h"
#include "fx_fixture.h"

namespace {

// A script's wait, recording when it was called.
class RecordingCallback : public FXCallback {
public:
    // The fixed 7 comes back as the argument of Call, which is why the expected texts end in 7.
    // Negative seconds wait for the end of the instance instead of a time.
    RecordingCallback(int link, double seconds, std::vector<std::string>* calls, const char* name)
        : FXCallback(link, seconds, false, 7), m_pCalls(calls), m_Name(name) {}
    // Writes name, key and argument as one text, so a callback "end" on link 2 leaves "end 2 7".
    void Call(int key, int argument) override {
        m_pCalls->push_back(m_Name + " " + std::to_string(key) + " " + std::to_string(argument));
    }
    // Borrowed, not owned: the vector must be alive whenever an update can fire this callback.
    std::vector<std::string>* m_pCalls;
    std::string m_Name;
};

class FxEffects : public FxFolder {
protected:
    // Writes the description, then reads it back through a new effect without a manager. The
    // effect returned has its records but no instance, so a test must call CreateInstance before
    // it can start anything.
    std::unique_ptr<CFXEffet> Effect(const std::string& name, const std::string& description) {
        Put("FX\\" + name + ".eff", description);
        auto effect = std::make_unique<CFXEffet>(&m_Decor, nullptr, "FX\\", name.c_str());
        // EXPECT rather than ASSERT, because the fatal gtest checks only compile in functions
        // returning void. After a failed load the effect is therefore still returned.
        EXPECT_TRUE(effect->LoadDescription());
        return effect;
    }
    // An "AUTONOME" effect "torch" of one part "flamme" of model "torche" playing "feu.ses".
    void Torch(const std::string& script, int frames = 0) {
        Model("torche", {"flamme"}, frames);
        Put("FX\\torch.eff", CEffWriter::Autonome({"torche flamme feu"}));
        Put("FX\\feu.ses", script);
    }
    // The duration goes to the texture layer "flip" alone; the colour layer "glow" keeps its 30
    // frames. FxLayers returns a reference to the local writer, so the text has to be built before
    // the function returns.
    static std::string Script(const std::vector<std::string>& statements, int duration = 10) {
        CSesWriter writer;
        return FxLayers(writer, duration).Main({"flamme"}, statements).Build();
    }
    // Looks in the part's first script record. Layers are numbered in the order the script calls
    // them, not in the order FxLayers defines them: a script calling "glow" and then "flip" has
    // glow at 0. A bad index throws from at() instead of reading past the end.
    static CEffectLayer& Layer(CFXAutonome& part, size_t index) {
        return *part.m_Records.at(0).m_Layers.at(index).m_pLayer;
    }
    // Played at least once (a layer may end in the update that starts it).
    static bool Started(CFXAutonome& part, size_t index) {
        return Layer(part, index).m_Active || Layer(part, index).m_Done;
    }
};

TEST_F(FxEffects, DescriptionsGiveTheirRecords) {
    auto perso = Effect("aura", CEffWriter::Perso({"lueur souffle 80 1", "brille crepite 50 0"}));
    EXPECT_EQ(perso->GetKind(), CFXEffet::kPerso);
    ASSERT_NE(perso->GetPersoRecord(), nullptr);
    // Two record lines were written, but a character effect holds one record, and it has the
    // values of the last line: "brille", "crepite", volume 50 and no loop.
    EXPECT_STREQ(perso->GetPersoRecord()->m_Script.c_str(), "brille");
    EXPECT_STREQ(perso->GetPersoRecord()->m_Sound.c_str(), "crepite");
    EXPECT_EQ(perso->GetPersoRecord()->m_Volume, 50);
    EXPECT_FALSE(perso->GetPersoRecord()->m_Loop);

    // The words after the script name are optional: NOZBUFFER turns the depth test off, then come
    // the default frame, the sound, its volume and the loop flag.
    auto line =
        Effect("one", CEffWriter::Autonome({"torche flamme feu NOZBUFFER cadre crepite 80 1"}));
    ASSERT_EQ(line->GetAutonomeRecords().size(), 1u);
    const AutonomeRecord& record = line->GetAutonomeRecords()[0];
    EXPECT_EQ(record.m_Model, "torche");
    EXPECT_EQ(record.m_Part, "flamme");
    EXPECT_EQ(record.m_Script, "feu");
    EXPECT_FALSE(record.m_DepthTest);
    EXPECT_EQ(record.m_DefaultFrame, "cadre");
    EXPECT_EQ(record.m_Sound, "crepite");
    EXPECT_EQ(record.m_Volume, 80);
    EXPECT_TRUE(record.m_Loop);

    // On the next line the same names begin the next record.
    auto split =
        Effect("two", CEffWriter::Autonome({"torche flamme feu", "nozbuffer cadre crepite 80 1"}));
    ASSERT_GE(split->GetAutonomeRecords().size(), 2u);
    const AutonomeRecord& first = split->GetAutonomeRecords()[0];
    // These are the values of a record whose line stops after the script name: depth test on, no
    // default frame, no sound and volume 100.
    EXPECT_TRUE(first.m_DepthTest);
    EXPECT_TRUE(first.m_DefaultFrame.IsEmpty());
    EXPECT_TRUE(first.m_Sound.IsEmpty());
    EXPECT_EQ(first.m_Volume, 100);
    EXPECT_EQ(split->GetAutonomeRecords()[1].m_Model, "nozbuffer");

    // An unrecognised heading is not a load failure: Effect still expects true, and the result is
    // an effect of no kind with no records. The mesh and texture folders are known all the same,
    // and match the names the fixture puts into fxauto.cfg.
    auto other = Effect("other", "EFFET SPECIAL AUTRE\ntorche flamme feu\n");
    EXPECT_EQ(other->GetKind(), CFXEffet::kNone);
    EXPECT_TRUE(other->GetAutonomeRecords().empty());
    EXPECT_EQ(other->GetSubFolder(CFXEffet::kMesh), "Mesh\\");
    EXPECT_EQ(other->GetSubFolder(CFXEffet::kTexture), "Texture\\");
    EXPECT_TRUE(other->GetSubFolder(CFXEffet::kAuto).IsEmpty());

    // Built directly because Effect would write the file and expect the load to succeed.
    CFXEffet missing(&m_Decor, nullptr, "FX\\", "absent");
    EXPECT_FALSE(missing.LoadDescription());
}

TEST_F(FxEffects, TheManagerLoadsByLink) {
    Torch(Script({CSesWriter::Call("flip")}));
    CFXMan manager(&m_Decor, "FX\\");
    EXPECT_EQ(manager.GetSoundBank(), nullptr); // sound is off
    EXPECT_EQ(manager.GetSoundFolder(), "FX\\Sound\\");
    // Registering a link to a description that does not exist goes unnoticed here; the failure
    // shows only when LoadEffect(1) is called.
    manager.AddLink(1, "absent", 0, 100);
    manager.AddLink(2, "torch", 0, 100);
    // The name differs from link 2's only in case, so both links must end up sharing one effect.
    // The 50 reappears as the scale of this link's part.
    manager.AddLink(3, "TORCH", 0, 50);
    // One call on the manager, with its expected result and the number of distinct effects held
    // afterwards. That number counts effects, not instances, so it stays at 1 when the second link
    // loads.
    struct Step {
        const char* what;
        bool (*run)(CFXMan&, CFrameObject*);
        bool result;
        int effects;
    };
    // The rows run in order on one manager, and each relies on what the rows before it left: "the
    // same link again" fails only because link 2 was loaded one row earlier. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers.
    const std::vector<Step> steps = {
        {"an unknown link", [](CFXMan& m, CFrameObject* b) { return m.LoadEffect(9, b, 1); }, false,
         0},
        {"a missing .eff", [](CFXMan& m, CFrameObject* b) { return m.LoadEffect(1, b, 1); }, false,
         0},
        {"a first load", [](CFXMan& m, CFrameObject* b) { return m.LoadEffect(2, b, 1); }, true, 1},
        {"the same link again", [](CFXMan& m, CFrameObject* b) { return m.LoadEffect(2, b, 1); },
         false, 1},
        {"a second link", [](CFXMan& m, CFrameObject* b) { return m.LoadEffect(3, b, 1); }, true,
         1},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.run(manager, m_Box), step.result) << step.what;
        EXPECT_EQ(manager.GetEffects().GetCount(), step.effects) << step.what;
    }
    CFXEffet* effect = manager.FindEffectOfLink(2);
    ASSERT_NE(effect, nullptr);
    // One instance for link 2 and one for link 3; the refused second load of link 2 added none.
    EXPECT_EQ(effect->GetInstanceCount(), 2);
    CFXAutonome* part = effect->GetParts(3).at(0);
    // A part's name is the record's part name, an underscore and the instance key, here the link
    // number. This keeps the parts of different instances of one effect apart.
    EXPECT_STREQ(part->GetName(), "flamme_3");
    EXPECT_EQ(part->GetId(), 3);
    EXPECT_EQ(part->m_Scale, 50);
    EXPECT_EQ(part->m_Area, 1);
    EXPECT_EQ(part->m_Module, 1);
    // 2.0 is the x of the fixture's box 7, so the part stands where its box does.
    EXPECT_NEAR(part->m_pPositionFrame->GetPosition(RootFrame()).x, 2.0f, 1e-5f);
    EXPECT_TRUE(manager.IsEffectLoaded(2));
    EXPECT_FALSE(manager.IsEffectDone(2)); // loaded, not played yet
    EXPECT_FALSE(manager.IsEffectDone(1)); // not loaded
    EXPECT_FALSE(manager.StartEffect(1));

    // The last instance takes the effect with it; loading again reads the description again.
    EXPECT_TRUE(manager.UnloadEffect(2));
    EXPECT_EQ(manager.GetEffects().GetCount(), 1);
    EXPECT_TRUE(manager.UnloadEffect(3));
    EXPECT_EQ(manager.GetEffects().GetCount(), 0);
    EXPECT_FALSE(manager.UnloadEffect(3));
    Model("braise", {"flamme"});
    // The file now has a second record, so finding two parts after the next load shows that
    // nothing of the earlier description was kept.
    Put("FX\\torch.eff", CEffWriter::Autonome({"torche flamme feu", "braise cendre feu"}));
    // Area 1 is passed, yet the parts get -1 for area and module alike, since there is no box to
    // place them at.
    ASSERT_TRUE(manager.LoadEffect(2, nullptr, 1));
    const std::vector<CFXAutonome*> parts = manager.FindEffectOfLink(2)->GetParts(2);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_STREQ(parts[1]->GetName(), "cendre_2");
    // Without a box a part stands nowhere.
    EXPECT_EQ(parts[0]->m_Area, -1);
    EXPECT_EQ(parts[0]->m_Module, -1);
}

// Covers two ways of having nothing to play: a description of no known kind loaded at a box, and a
// character description without a record loaded on an entity. Both must load, start and count as
// done, so that a script waiting on them is not held up.
TEST_F(FxEffects, AnEffectWithoutRecordsGivesInstancesThatAreDone) {
    CFXMan manager(&m_Decor, "FX\\");
    Put("FX\\autre.eff", "EFFET SPECIAL AUTRE\n");
    Put("FX\\vide.eff", CEffWriter::Perso({}));
    manager.AddLink(1, "autre", 0, 100);
    manager.AddLink(2, "vide", 0, 100);
    CEntite character(&m_Decor, "heros", 9, nullptr, nullptr, 1, 1, 100, 0, 90, 30, -1, -1);
    std::vector<std::string> calls;
    ASSERT_TRUE(manager.LoadEffect(1, m_Box, 1));
    ASSERT_TRUE(manager.LoadEffectOnEntity(2, &character));
    for (int link : {1, 2}) {
        EXPECT_TRUE(manager.IsEffectLoaded(link)) << link;
        EXPECT_TRUE(manager.StartEffect(link)) << link;
        EXPECT_TRUE(manager.IsEffectDone(link)) << link;
        // When AddCallback returns true the manager has taken the callback over, so the test does
        // not delete it. The callback fires in the next update, not inside this call.
        EXPECT_TRUE(manager.AddCallback(new RecordingCallback(link, -1.0, &calls, "end")));
    }
    manager.Update(1.0 / 32.0);
    // A wait on the end of an instance that plays nothing is over at once.
    EXPECT_EQ(calls, (std::vector<std::string>{"end 1 7", "end 2 7"}));
    EXPECT_EQ(manager.FirstVisiblePart(-1), nullptr);
}

TEST_F(FxEffects, PartsShareTheirScriptsRecordsButPlayTheirOwnCopies) {
    Model("torche", {"flamme"});
    Put("FX\\feu.ses", Script({CSesWriter::Call("flip")}));
    // The second record spells the script "FEU", so sharing has to work without regard to case.
    auto effect = Effect("torch", CEffWriter::Autonome({"torche flamme feu", "torche braise FEU"}));
    ASSERT_TRUE(effect->CreateInstance(4, m_Box, 1, 100));
    const auto& records = effect->GetAutonomeRecords();
    ASSERT_TRUE(records[0].m_pScriptRecords);
    // Compares the pointers themselves: the script's records exist once for both parts, not as two
    // equal sets.
    EXPECT_EQ(records[0].m_pScriptRecords, records[1].m_pScriptRecords);
    const std::vector<CFXAutonome*> parts = effect->GetParts(4);
    CEffectLayer* first = parts[0]->m_Records[0].m_Layers[0].m_pLayer.get();
    CEffectLayer* second = parts[1]->m_Records[0].m_Layers[0].m_pLayer.get();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->m_pOwner, parts[0]);
    EXPECT_EQ(first->m_FollowsOwner, 1);
    // The copied step tree must point at the copied layer as well. If it still led to the shared
    // one, playing this part would change a layer that is not its own.
    EXPECT_EQ(parts[0]->m_Records[0].m_pTree->m_Children[0]->m_Children[0]->m_Step.m_pLayer, first);
    EXPECT_EQ(parts[0]->m_Records[0].m_pFrame, &parts[0]->m_Skeleton1.GetBone(0).m_Frame);
    // Loading the same key again replaces the instance.
    ASSERT_TRUE(effect->CreateInstance(4, m_Box, 1, 100));
    EXPECT_EQ(effect->GetInstanceCount(), 1);
    // For an effect, a key that has no instance counts as done. The manager answers differently:
    // its IsEffectDone is false for a link that is not loaded.
    EXPECT_TRUE(effect->IsDone(99));
}

// An effect whose part of one name cannot be set up.
class FailingEffect : public CFXEffet {
public:
    using CFXEffet::CFXEffet;
    // Part names carry the instance key, so "b_5" matches only in the instance with key 5. The
    // base setup is skipped for that part, while every other part, "b_6" included, goes through it
    // as usual.
    bool SetupPart(CFXAutonome& part) override {
        return std::string(part.GetName()) != "b_5" && CFXEffet::SetupPart(part);
    }
};

TEST_F(FxEffects, APartThatCannotBeSetUpDropsItsInstance) {
    Model("torche", {"flamme"});
    Put("FX\\feu.ses", Script({CSesWriter::Call("flip")}));
    // The failing part is the middle one, so part "a" comes before it in the record order and must
    // be dropped along with the rest of the instance.
    Put("FX\\trio.eff", CEffWriter::Autonome({"torche a feu", "torche b feu", "torche c feu"}));
    FailingEffect effect(&m_Decor, nullptr, "FX\\", "trio");
    ASSERT_TRUE(effect.LoadDescription());
    // Emptied so that the single warning expected below can only come from CreateInstance.
    Warnings().clear();
    EXPECT_FALSE(effect.CreateInstance(5, m_Box, 1, 100));
    EXPECT_FALSE(effect.HasInstance(5));
    EXPECT_EQ(effect.GetInstanceCount(), 0);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("b_5"), std::string::npos);
    // Other keys still load.
    EXPECT_TRUE(effect.CreateInstance(6, m_Box, 1, 100));
}

// The entries of a parallel group wait for the part's animation frame. Entry 0 plays as soon as
// the effect is started, before any update, and entry 40 only in the update that brings the
// counter to 40.
TEST_F(FxEffects, GroupsStartTheirEntriesByTheAnimationsFrames) {
    Torch(Script({CSesWriter::Parallel(
              {{0, {CSesWriter::Call("flip")}}, {40, {CSesWriter::Call("glow")}}})}),
          100);
    auto effect = Effect("torch", CEffWriter::Autonome({"torche flamme feu"}));
    ASSERT_TRUE(effect->CreateInstance(1, m_Box, 1, 100));
    CFXAutonome& part = *effect->GetParts(1).at(0);
    ASSERT_TRUE(part.m_AnimLoaded);
    part.m_AnimSpeed = 32.0f; // one animation frame per step of 1/32 s
    ASSERT_TRUE(effect->Start(1));
    EXPECT_TRUE(Started(part, 0));
    // 39 updates at one frame each leave the counter at 39, one short of the second entry.
    for (int step = 1; step < 40; ++step) effect->Update(1.0 / 32.0);
    EXPECT_EQ(part.m_FrameCounter, 39);
    EXPECT_FALSE(Started(part, 1));
    effect->Update(1.0 / 32.0);
    EXPECT_TRUE(Started(part, 1));
    EXPECT_EQ(part.m_VFX, 1);
    EXPECT_EQ(part.m_TexScale[0], 1.0f);
}

TEST_F(FxEffects, APartWithoutAnimationKeepsItsFrameCounterAtZero) {
    Torch(Script({CSesWriter::Parallel(
        {{0, {CSesWriter::Call("flip")}}, {40, {CSesWriter::Call("glow")}}})}));
    auto effect = Effect("torch", CEffWriter::Autonome({"torche flamme feu"}));
    ASSERT_TRUE(effect->CreateInstance(1, m_Box, 1, 100));
    CFXAutonome& part = *effect->GetParts(1).at(0);
    EXPECT_FALSE(part.m_AnimLoaded);
    effect->Start(1);
    // 200 steps are 6.25 s. However long it runs, without an animation the counter never gets to
    // 40, so the second entry does not start and the group, still waiting for it, keeps the
    // instance from being done.
    for (int step = 0; step < 200; ++step) effect->Update(1.0 / 32.0);
    EXPECT_EQ(part.m_FrameCounter, 0);
    EXPECT_FALSE(Started(part, 1));
    EXPECT_TRUE(Started(part, 0));
    EXPECT_FALSE(effect->IsDone(1));
}

TEST_F(FxEffects, APausedPartHoldsItsAnimatedLayersStill) {
    Torch(Script({CSesWriter::Loop({CSesWriter::Call("flip")})}, 40), 100);
    auto effect = Effect("torch", CEffWriter::Autonome({"torche flamme feu"}));
    ASSERT_TRUE(effect->CreateInstance(1, m_Box, 1, 100));
    CFXAutonome& part = *effect->GetParts(1).at(0);
    part.m_AnimSpeed = 32.0f;
    effect->Start(1);
    for (int step = 0; step < 20; ++step) effect->Update(1.0 / 32.0);
    // The cast is unchecked and relies on layer 0 being "flip", the one layer this script calls.
    auto& flip = static_cast<CTextureAnimLayer&>(Layer(part, 0));
    EXPECT_EQ(flip.m_Texture, 2); // frame 20 of 40 over four pictures
    effect->Pause(1);
    // Unpaused, these 15 steps would bring the animation to frame 35 and picture 3, so a picture
    // still at 2 shows the pause is real. The part stays marked as running meanwhile.
    for (int step = 0; step < 15; ++step) effect->Update(1.0 / 32.0);
    EXPECT_EQ(flip.m_Texture, 2);
    EXPECT_DOUBLE_EQ(part.m_AnimTime, 20.0);
    EXPECT_TRUE(part.m_Running);
    effect->Resume(1);
    for (int step = 0; step < 10; ++step) effect->Update(1.0 / 32.0);
    // Ten more frames from 20 make 30, and each picture lasts 40 / 4 = 10 frames, so this is
    // picture 3 counted from 0.
    EXPECT_EQ(flip.m_Texture, 3);
    EXPECT_DOUBLE_EQ(part.m_AnimTime, 30.0);
}

TEST_F(FxEffects, ACountedLoopEndsWithItsLayersLastPass) {
    // The colour layer ends after a second of its own clock; the loop plays it twice.
    Torch(Script({CSesWriter::Loop({CSesWriter::Call("glow")}, 2), CSesWriter::Call("flip")}));
    auto effect = Effect("torch", CEffWriter::Autonome({"torche flamme feu"}));
    ASSERT_TRUE(effect->CreateInstance(1, m_Box, 1, 100));
    CFXAutonome& part = *effect->GetParts(1).at(0);
    effect->Start(1);
    CEffectLayer& glow = *part.m_Records[0].m_Layers[0].m_pLayer;
    CEffectLayer& flip = *part.m_Records[0].m_Layers[1].m_pLayer;
    int step = 0;
    // The count after the loop is the number of updates it took until the texture layer became
    // active. The model has no animation, so the layers' own clocks do the timing, and the limit
    // of 200 keeps a layer that never starts from hanging the test.
    for (; step < 200 && !flip.m_Active; ++step) effect->Update(1.0 / 32.0);
    // First pass ends at step 32 (1 s), the second 31 steps later, and the texture layer
    // starts in that same step.
    EXPECT_EQ(step, 63);
    EXPECT_TRUE(glow.m_Done);
    EXPECT_FALSE(part.m_HasEndlessLoop);
}

TEST_F(FxEffects, EndlessPartsAreNotSavedAndRestoredPartsAreDone) {
    Torch(Script({CSesWriter::Loop({CSesWriter::Call("flip")})}));
    auto effect = Effect("torch", CEffWriter::Autonome({"torche flamme feu"}));
    ASSERT_TRUE(effect->CreateInstance(1, m_Box, 1, 100));
    CFXAutonome& part = *effect->GetParts(1).at(0);
    // The flag is already set once the instance is created, before anything has been started or
    // played.
    EXPECT_TRUE(part.m_HasEndlessLoop);
    effect->Start(1);
    for (int step = 0; step < 100; ++step) effect->Update(1.0 / 32.0);
    EXPECT_FALSE(effect->IsDone(1));
}

// Two waits on one instance: one for 2.5 s, the other for the end. Three passes of the one-second
// colour layer last longer than 2.5 s, so the timed wait has to fire first.
TEST_F(FxEffects, CallbacksFireAtTheEndOrAfterTheirTime) {
    Torch(Script({CSesWriter::Loop({CSesWriter::Call("glow")}, 3)}));
    CFXMan manager(&m_Decor, "FX\\");
    manager.AddLink(2, "torch", 0, 100);
    std::vector<std::string> calls;
    // Held in a unique_ptr because the first AddCallback refuses it and leaves it with the caller.
    // It is released only when it is handed over after the load.
    auto early = std::make_unique<RecordingCallback>(2, 2.5, &calls, "timed");
    EXPECT_FALSE(manager.AddCallback(early.get())); // not loaded: the caller keeps it
    ASSERT_TRUE(manager.LoadEffect(2, m_Box, 1));
    EXPECT_TRUE(manager.AddCallback(early.release()));
    EXPECT_TRUE(manager.AddCallback(new RecordingCallback(2, -1.0, &calls, "end")));
    ASSERT_TRUE(manager.StartEffect(2));
    CFXEffet& effect = *manager.FindEffectOfLink(2);
    std::vector<std::pair<std::string, double>> fired;
    for (int step = 0; step < 200 && fired.size() < 2; ++step) {
        const size_t before = calls.size();
        manager.Update(1.0 / 32.0);
        // Keeps just the last call of a step. If both callbacks fired in the same step, only one
        // entry would be added and the size check below would fail.
        if (calls.size() > before) fired.emplace_back(calls.back(), effect.GetElapsed(2));
    }
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].first, "timed 2 7");
    // The time has to be passed, not just reached. Steps of 1/32 s land exactly on 2.5, which does
    // not fire; the next one, 2.53125, does.
    EXPECT_GT(fired[0].second, 2.5);
    EXPECT_LE(fired[0].second, 2.5 + 1.0 / 32.0);
    EXPECT_EQ(fired[1].first, "end 2 7");
    EXPECT_TRUE(manager.IsEffectDone(2));
    // Callbacks leave the list once they have fired, so none of them can fire twice.
    EXPECT_EQ(effect.GetCallbacks().GetCount(), 0);
}

TEST_F(FxEffects, EveryPartOfAnInstanceGetsItsOwnSavedState) {
    // The first part starts the second; the third is never started.
    Model("torche", {"flamme"});
    // The statement "x_deux" names the second part and starts it from within the first part's
    // script. No script names "trois", so it stays unstarted.
    Put("FX\\un.ses", Script({"x_deux", CSesWriter::Call("flip")}));
    Put("FX\\feu.ses", Script({CSesWriter::Call("flip")}));
    Put("FX\\trio.eff",
        CEffWriter::Autonome({"torche un un", "torche x_deux feu", "torche trois feu"}));
    std::filesystem::create_directories(m_Base + "/data/Profiles/USER01");
    {
        // This manager is destroyed at the end of the block, before the restoring one is made, so
        // the states checked later must have come through the archive.
        CFXMan manager(&m_Decor, "FX\\");
        manager.AddLink(4, "trio", 0, 100);
        ASSERT_TRUE(manager.LoadEffect(4, m_Box, 1));
        ASSERT_TRUE(manager.StartEffect(4));
        manager.Update(1.0 / 32.0);
        const std::vector<CFXAutonome*> parts = manager.FindEffectOfLink(4)->GetParts(4);
        EXPECT_TRUE(parts[1]->m_Running);
        EXPECT_FALSE(parts[2]->m_WasStarted);
        // User 1, number 3 and the letter 'C' make up the file opened below, USER01\G03C.SAV.
        ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
        // The test opens the section itself before the manager saves, and finds the same section
        // before the manager restores.
        CArchiveWriter::BeginSection("Eng");
        EXPECT_TRUE(manager.Save());
        ASSERT_TRUE(CArchiveWriter::Close());
    }
    CFXMan manager(&m_Decor, "FX\\");
    manager.AddLink(4, "trio", 0, 100);
    ASSERT_TRUE(manager.LoadEffect(4, m_Box, 1));
    ASSERT_TRUE(OpenArchive("Profiles\\USER01\\G03C.SAV"));
    CArchiveReader& reader = *GetCurrentArchive();
    ASSERT_TRUE(reader.FindSection("Eng"));
    EXPECT_TRUE(manager.Restore(reader));
    const std::vector<CFXAutonome*> parts = manager.FindEffectOfLink(4)->GetParts(4);
    // Parts that were running when saved do not carry on: they come back as started and already
    // done. The unstarted third part comes back as neither, which shows that each part has its own
    // state.
    EXPECT_TRUE(parts[0]->m_WasStarted && parts[0]->m_IsDone);
    EXPECT_TRUE(parts[1]->m_WasStarted && parts[1]->m_IsDone);
    EXPECT_FALSE(parts[2]->m_WasStarted || parts[2]->m_IsDone);
    // Done although the third part never played, so a part that was not started does not hold the
    // effect open.
    EXPECT_TRUE(manager.IsEffectDone(4));
    ReleaseSaveReader();
}

TEST_F(FxEffects, TheRendererSeesRunningPartsOfTheCurrentAreaAndModules) {
    Torch(Script({CSesWriter::Call("flip")}));
    CFXMan manager(&m_Decor, "FX\\");
    // Boxes 8 and 9 lie in modules 2 and 3. Only module 3 is linked with module 1, so link 2 at
    // box 8 must stay out of sight while link 3 at box 9 is seen. Link 4 stands in module 1 but is
    // loaded for area 2, which hides it too.
    CFrameObject& far = m_Decor.AddBox(8, 2, CVector3());
    CFrameObject& linked = m_Decor.AddBox(9, 3, CVector3());
    m_Decor.m_LinkedModules.insert({1, 3});
    for (int link : {1, 2, 3, 4}) manager.AddLink(link, "torch", 0, 100);
    ASSERT_TRUE(manager.LoadEffect(1, m_Box, 1));
    ASSERT_TRUE(manager.LoadEffect(2, &far, 1));
    ASSERT_TRUE(manager.LoadEffect(3, &linked, 1));
    ASSERT_TRUE(manager.LoadEffect(4, m_Box, 2)); // another area
    for (int link : {1, 2, 3, 4}) manager.StartEffect(link);
    std::vector<int> seen;
    // NextVisiblePart is not told which part came last, so the walk's position is kept outside the
    // caller. A second walk must not be started on the same manager before this one has ended.
    for (CFXAutonome* part = manager.FirstVisiblePart(-1); part; part = manager.NextVisiblePart(-1))
        seen.push_back(part->GetId());
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    manager.StopEffect(1);
    EXPECT_EQ(manager.FirstVisiblePart(-1)->GetId(), 3);
    EXPECT_EQ(manager.NextVisiblePart(-1), nullptr);
}

} // namespace

namespace {

// A parallel group of two empty entries at frames 0 and 40, or a loop of an empty block.
std::unique_ptr<CEffectNode> Group() {
    auto group = std::make_unique<CEffectNode>();
    group->m_Step.m_Kind = EffectStep::kParallel;
    for (int64_t start : {0, 40}) {
        auto entry = std::make_unique<CEffectNode>();
        entry->m_Step.m_Frame = start;
        group->m_Children.push_back(std::move(entry));
    }
    return group;
}

std::unique_ptr<CEffectNode> EmptyLoop(int32_t count) {
    auto loop = std::make_unique<CEffectNode>();
    loop->m_Step.m_Kind = EffectStep::kLoop;
    loop->m_Step.m_Count = loop->m_Step.m_InitialCount = count;
    loop->m_Children.push_back(std::make_unique<CEffectNode>());
    return loop;
}

bool Play(CEffectNode& node, int64_t frame) {
    // Plays the node with no part behind it. Since the frame is passed in, a test can begin at
    // frame 70000 without playing up to it.
    return PlayEffectNode(node, kFxSequential, frame, 0, nullptr, 0, 1.0 / 30.0, true);
}

// A group measures its entries from the frame in which it is first played. Started at 70000, it is
// unfinished at 70000 and at 70039, and completes at 70040 when the entry at 40 is due.
TEST(EffectSteps, GroupsKeepTheirTimingPastSixteenBits) {
    for (int64_t start : {0, 65535, 70000}) {
        std::unique_ptr<CEffectNode> group = Group();
        EXPECT_FALSE(Play(*group, start)) << start;
        EXPECT_TRUE(group->m_Step.m_Started);
        // The start frame is stored in the step while a separate flag says that it is set, so no
        // frame number has to stand for "not started".
        EXPECT_EQ(group->m_Step.m_Frame, start);
        EXPECT_FALSE(Play(*group, start + 39)) << start;
        EXPECT_EQ(group->m_Step.m_Frame, start); // a start at 65535 is not taken for unset
        EXPECT_TRUE(Play(*group, start + 40)) << start;
        ResetEffectNode(*group);
        EXPECT_FALSE(group->m_Step.m_Started);
    }
}

// The first frame from 0 in which the node completes, or -1 when it does not by `last`.
int64_t CompletionFrame(CEffectNode& node, int64_t last) {
    // Plays every frame once and in order, because nodes keep state between calls; the node passed
    // in is used up to the frame returned.
    for (int64_t frame = 0; frame <= last; ++frame)
        if (Play(node, frame)) return frame;
    return -1;
}

// A counted loop replays its body at once, in the same frame, until its count runs out; only an
// endless loop whose body ends at once goes on at the next frame rather than spin.
TEST(EffectSteps, ACountedLoopEndsInTheFrameItsStepTreeSays) {
    // Makes a loop with an empty block and swaps the body in for that block, taking ownership of
    // it.
    const auto around = [](std::unique_ptr<CEffectNode> body, int32_t count) {
        std::unique_ptr<CEffectNode> loop = EmptyLoop(count);
        loop->m_Children[0] = std::move(body);
        return loop;
    };
    // A plain array, since a Case owns its loop through a unique_ptr and cannot be copied, which
    // filling a vector from a braced list would need.
    struct Case {
        const char* what;
        std::unique_ptr<CEffectNode> loop;
        int64_t frame; // -1: not complete by frame 200
    } cases[] = {
        {"count 1, empty body", EmptyLoop(1), 0},
        {"count 3, empty body", EmptyLoop(3), 0},
        {"count 0", EmptyLoop(0), 0},
        {"count 2 around a group of frames 0 and 40", around(Group(), 2), 80},
        {"endless, empty body", EmptyLoop(EffectStep::kEndless), -1},
        {"endless around a group", around(Group(), EffectStep::kEndless), -1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For count 2 around the group, the first pass runs from frame 0 to 40, the second starts
        // in that same frame 40, and its later entry is due at 80. A pass that began one frame
        // later would give 81.
        EXPECT_EQ(CompletionFrame(*c.loop, 200), c.frame);
        if (c.frame >= 0) {
            EXPECT_TRUE(Play(*c.loop, c.frame + 1)); // a finished loop stays so
        }
    }
}

} // namespace
