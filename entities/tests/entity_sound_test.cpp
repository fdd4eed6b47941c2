/*
 * Checks how an entity turns its sound definition lines into voices of a bank and how UpdateSounds
 * starts and stops them. Each test fills m_Defs, makes an entity that points to those lists, loads
 * its sounds and then looks up the voices by group id. A group id is 2000 times the entity id plus
 * an offset for the kind: 0 for ambient sounds, 1 for their weighted set, and from 100, 200 and
 * 300 for state sounds, weighted state sets and synchronised sounds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/entity_script.h"
#include "entities/entity_sound.h"
#include "foundation/random.h"
#include "foundation/task.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "model_data_roots.h"
#include "platform/direct_sound.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "testing/entity_world_fake.h"
#include "testing/wave_writer.h"

namespace {

// Time stands still here, so the delays under test advance only by the amounts given to
// UpdateSounds.
class TestClock : public CClockSource {
public:
    double Now() override { return 100.0; }
};

int g_Window = 0;

// The game's sound set-up on a virtual device (nothing plays until it is advanced, so a voice
// started once stays playing), a bank over "Sounds\" and an entity of id 3 in module 1.
class EntitySounds : public ModelDataRoots {
protected:
    void SetUp() override {
        ModelDataRoots::SetUp();
        SetHost(std::make_unique<CHeadlessHost>());
        SetClockSource(&m_Clock);
        m_pDevice = std::make_unique<CVirtualSoundDevice>();
        // The virtual device is put in place before the set-up selects a driver, so the tests need
        // no sound hardware.
        SetVirtualSoundDevice(m_pDevice.get());
        ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f));
        ASSERT_TRUE(SelectSoundDriver(&g_Window, 0, true));
        m_pBank = std::make_unique<CSndBank>("Sounds\\", "");
        // Of the ground variants only "pas_T" exists; the test of the variants relies on the
        // others being absent.
        for (const char* name : {"pas", "pas_T", "souffle", "cri", "rale", "marche", "frappe"})
            Wave(name);
        // A fixed seed makes the random picks repeat from run to run.
        EntityRandom().Seed(1);
    }
    void TearDown() override {
        // Users go before what they use: the entity points to the bank and the definition lists,
        // the bank needs the sound system, and the device is unregistered before it is deleted.
        m_pEntity.reset();
        m_pBank.reset();
        ShutdownSound();
        SetVirtualSoundDevice(nullptr);
        m_pDevice.reset();
        SetClockSource(nullptr);
        ModelDataRoots::TearDown();
    }
    void Wave(const char* name) {
        const std::vector<int16_t> samples(64, 1000);
        CWaveWriterFile file;
        file.data = PcmBytes(samples.data(), samples.size());
        Put(std::string("Sounds\\") + name + ".wav", BuildWave(file));
    }
    // A definition line of a kind on the object level.
    void Def(int kind, int id, const char* state, const char* file, int volume, int probability,
             int third, int atStart = 0, int loop = 0) {
        CEntitySoundValues values;
        values.id = id;
        values.state = state;
        values.file = file;
        values.volume = volume;
        values.probability = probability;
        values.delay = third;
        values.atStart = atStart;
        values.loop = loop;
        // m_Defs holds three levels of kinds in a row, at level * kSoundKindCount + kind; level 2
        // is the object. The argument named third is the delay.
        m_Defs[2 * kSoundKindCount + kind].Insert(new CEntitySoundDef(values, kind));
    }
    CEntite& Make(int id = 3) {
        // Replaces the entity of an earlier call, so a reference to that one is no longer valid.
        m_pEntity = std::make_unique<CEntite>(&m_Decor, "garde", id, nullptr, m_pBank.get(), 1, 1,
                                              100, 0, 90, 30, -1, -1);
        for (int i = 0; i < 15; ++i) m_pEntity->m_pSoundDefs[i] = &m_Defs[i];
        return *m_pEntity;
    }
    // Null when the group or the voice in it does not exist, so check the result before using it.
    CSndVoice* Voice(int group, int id) {
        auto* found = static_cast<CSndGroup*>(m_pBank->m_Groups.FindById(group));
        return found ? static_cast<CSndVoice*>(found->m_Voices.FindById(id)) : nullptr;
    }

    TestClock m_Clock;
    std::unique_ptr<CVirtualSoundDevice> m_pDevice;
    std::unique_ptr<CSndBank> m_pBank;
    CFakeDecor m_Decor;
    CObjectList m_Defs[15];
    std::unique_ptr<CEntite> m_pEntity;
};

TEST_F(EntitySounds, AmbientSoundsLoopOrAreTriedOncePerDelay) {
    // Probability 100 with delay 0 makes a loop; 50 with delay 2 on the next line makes one try
    // every two seconds with an even chance.
    Def(kSoundGlob, 5, "", "pas", 80, 100, 0);
    Def(kSoundGlob, 6, "", "souffle", 60, 50, 2);
    CEntite& entity = Make();
    ASSERT_TRUE(entity.LoadSounds());
    EXPECT_EQ(entity.m_SoundBaseId, 6000);
    CSndVoice* loop = Voice(6000, 5);
    CSndVoice* chance = Voice(6000, 6);
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(chance, nullptr);

    entity.UpdateSounds(0.5);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_EQ(loop->GetVolume(), 80);
    EXPECT_FALSE(chance->IsPlaying());
    // A loop outlasts its sample.
    ASSERT_TRUE(m_pDevice->Advance(2000));
    EXPECT_TRUE(loop->IsPlaying());

    int tries = 0, plays = 0;
    for (int second = 1; second <= 400; ++second) {
        const bool before = chance->IsPlaying();
        entity.UpdateSounds(1.0);
        EXPECT_FALSE(before);
        if (second % 2 == 0) ++tries;
        if (chance->IsPlaying()) {
            EXPECT_EQ(second % 2, 0) << second;
            ++plays;
            // Stopped at once, so that a play seen later belongs to its own step.
            chance->Stop();
        }
    }
    EXPECT_EQ(tries, 200);
    // 400 steps with a try at every second one make 200 tries, so about 100 plays are expected;
    // the limits 70 and 130 leave room for chance.
    EXPECT_GT(plays, 70);
    EXPECT_LT(plays, 130);
    entity.StopSounds();
    EXPECT_FALSE(loop->IsPlaying());
}

// A weighted set whose weights add to 60 plays something at about 60 % of its picks.
TEST_F(EntitySounds, AWeightedSetPlaysInProportionToItsWeights) {
    Def(kSoundGlobEx, 1, "", "cri", 100, 20, 0);
    Def(kSoundGlobEx, 2, "", "rale", 100, 40, 0);
    CEntite& entity = Make();
    ASSERT_TRUE(entity.LoadSounds());
    CSndVoice* cri = Voice(6001, 1);
    CSndVoice* rale = Voice(6001, 2);
    ASSERT_NE(cri, nullptr);
    ASSERT_NE(rale, nullptr);
    int picks = 0, played[2] = {0, 0};
    // Without a delay each of the 600 frames is one pick, and at 60 in 100 about 360 of them play
    // something: 240 times "rale" (40) and 120 times "cri" (20).
    for (int frame = 0; frame < 600; ++frame) {
        entity.UpdateSounds(1.0);
        if (cri->IsPlaying() || rale->IsPlaying()) {
            ++picks;
            played[0] += cri->IsPlaying();
            played[1] += rale->IsPlaying();
            EXPECT_FALSE(cri->IsPlaying() && rale->IsPlaying());
            cri->Stop();
            rale->Stop();
            // The stop is seen on the next frame, which picks nothing.
            entity.UpdateSounds(0.0);
        }
    }
    EXPECT_GT(picks, 300);
    EXPECT_LT(picks, 420);
    EXPECT_GT(played[1], played[0]);
}

TEST_F(EntitySounds, StateSoundsPlayOnlyInTheirState) {
    Def(kSoundStat, 1, "marche", "marche", 100, 100, 0);
    Def(kSoundStat, 2, "course", "pas", 100, 100, 0);
    Def(kSoundStat, 3, "marche", "souffle", 100, 100, 0);
    CEntite& entity = Make();
    ASSERT_TRUE(entity.LoadSounds());
    // One group per state name, numbered by first appearance.
    CSndVoice* step = Voice(6100, 1);
    CSndVoice* breath = Voice(6100, 3);
    CSndVoice* run = Voice(6101, 2);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(breath, nullptr);
    ASSERT_NE(run, nullptr);
    // The animation name alone decides here; no change flag is set, unlike for the synchronised
    // sounds below.
    entity.m_AnimName = "marche";
    entity.UpdateSounds(0.1);
    EXPECT_TRUE(step->IsPlaying());
    EXPECT_TRUE(breath->IsPlaying());
    EXPECT_FALSE(run->IsPlaying());
    entity.m_AnimName = "pause";
    entity.UpdateSounds(0.1);
    EXPECT_FALSE(step->IsPlaying());
    EXPECT_FALSE(breath->IsPlaying());
}

TEST_F(EntitySounds, SynchronisedSoundsFollowTheStateChanges) {
    // The last two arguments are the start and loop flags: this sound starts with the state and
    // loops, the next one plays once when the state ends. They get separate groups, 6300 and 6301.
    Def(kSoundSync, 1, "frappe", "frappe", 90, 100, 0, 1, 1);
    Def(kSoundSync, 2, "frappe", "cri", 100, 100, 0, 0, 0);
    CEntite& entity = Make();
    ASSERT_TRUE(entity.LoadSounds());
    CSndVoice* start = Voice(6300, 1);
    CSndVoice* end = Voice(6301, 2);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    // No automaton runs here, so the test itself writes the names and flags that report a change
    // of state.
    entity.m_PrevAnimName = "pause";
    entity.m_AnimName = "frappe";
    entity.m_StateChanged = 1;
    entity.UpdateSounds(0.0);
    EXPECT_TRUE(start->IsPlaying());
    EXPECT_FALSE(end->IsPlaying());
    // The state ends: the looping start sound stops, the end sound plays once.
    entity.m_PrevAnimName = "frappe";
    entity.m_AnimName = "pause";
    entity.m_AnimEnded = 1;
    entity.UpdateSounds(0.0);
    EXPECT_FALSE(start->IsPlaying());
    EXPECT_TRUE(end->IsPlaying());
}

// The ground's variant first, the plain sample without it; another ground reloads the samples.
TEST_F(EntitySounds, GroundVariantsAndTheirChange) {
    Def(kSoundGlob, 5, "", "pas", 80, 100, 0);
    Def(kSoundGlob, 6, "", "souffle", 60, 100, 0);
    // The index is the module, the value its ground. Modules 1 and 4 share ground 1, whose suffix
    // is "_T", so moving between them keeps the voice; module 2 has ground 2, and the 9 of module
    // 5 is out of range.
    m_Decor.m_AmbientEnv[1] = 1;
    m_Decor.m_AmbientEnv[2] = 2;
    m_Decor.m_AmbientEnv[4] = 1;
    m_Decor.m_AmbientEnv[5] = 9;
    CEntite& entity = Make();
    ASSERT_TRUE(entity.LoadSounds());
    EXPECT_STREQ(Voice(6000, 5)->GetBuffer()->GetName(), "pas_T");
    EXPECT_STREQ(Voice(6000, 6)->GetBuffer()->GetName(), "souffle");

    CSndVoice* before = Voice(6000, 5);
    entity.m_Module = 4;
    entity.RefreshSoundDistances();
    EXPECT_EQ(Voice(6000, 5), before);
    entity.m_Module = 2;
    entity.RefreshSoundDistances();
    // No sample exists for the variant of ground 2, so the plain one is taken. The voice is looked
    // up again because the change of ground reloads the samples.
    EXPECT_STREQ(Voice(6000, 5)->GetBuffer()->GetName(), "pas");
    EXPECT_EQ(entity.m_SoundGround, 2);
    // An environment outside 0 to 5 uses the plain names.
    entity.m_Module = 5;
    entity.RefreshSoundDistances();
    EXPECT_STREQ(Voice(6000, 5)->GetBuffer()->GetName(), "pas");

    EXPECT_EQ(SoundVariantName("pas", 0), "pas_H");
    EXPECT_EQ(SoundVariantName("pas", 5), "pas_M");
    EXPECT_EQ(SoundVariantName("pas", 6), "pas");
    EXPECT_EQ(SoundVariantName("pas", -1), "pas");
    entity.ReleaseSounds();
    EXPECT_EQ(m_pBank->m_Groups.GetCount(), 0);
}

// Group ids past 32 bits: the entity is set up silent, as without a bank, with a warning.
TEST_F(EntitySounds, GroupIdsNeverOverflow) {
    Def(kSoundGlob, 5, "", "pas", 80, 100, 0);
    // 2000 * 1073742 is 2147484000, above the largest signed 32-bit value, 2147483647; with
    // 1073741 it is 2147482000 and fits.
    CEntite& entity = Make(1073742);
    EXPECT_FALSE(entity.LoadSounds());
    EXPECT_EQ(entity.m_pSoundBank, nullptr);
    EXPECT_EQ(m_pBank->m_Groups.GetCount(), 0);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("1073742"), std::string::npos);
    // With the bank pointer cleared, both calls must still be possible.
    entity.UpdateSounds(1.0);
    entity.StopSounds();

    // The largest id that fits keeps its sounds.
    CEntite& fits = Make(1073741);
    EXPECT_TRUE(fits.LoadSounds());
    EXPECT_EQ(fits.m_SoundBaseId, 2147482000);
}

// The weighted sets of a state: one per state name from B + 200, picking only while the
// animation has that name; a change of state stops the voice it picked and restarts its wait.
TEST_F(EntitySounds, StateSetsPickInTheirStateAndStopWhenItChanges) {
    Def(kSoundStatEx, 1, "marche", "marche", 100, 30, 0);
    Def(kSoundStatEx, 2, "course", "pas", 100, 50, 0);
    Def(kSoundStatEx, 3, "marche", "souffle", 100, 30, 4);
    CEntite& entity = Make();
    ASSERT_TRUE(entity.LoadSounds());
    ASSERT_EQ(entity.m_AnimSoundGroups.GetCount(), 2);
    auto* walk = static_cast<CSyncSoundSelector*>(entity.m_AnimSoundGroups.GetHead());
    EXPECT_EQ(walk->GetId(), 6200);
    // Both "marche" lines add up, 30 + 30, and the second one's range therefore starts at 30; the
    // "course" line counts in its own set.
    EXPECT_EQ(walk->m_Total, 60);
    EXPECT_EQ(static_cast<CSyncSoundSelector*>(walk->GetNext())->GetId(), 6201);
    CSndVoice* step = Voice(6200, 1);
    CSndVoice* breath = Voice(6200, 3);
    CSndVoice* run = Voice(6201, 2);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(breath, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(static_cast<CSoundCue*>(breath->m_pAttachment)->m_RangeStart, 30);

    entity.m_AnimName = "marche";
    CSndVoice* picked = nullptr;
    // A pick plays something 60 times in 100. The limit of 60 frames makes a set that stays silent
    // fail the test instead of looping for ever.
    for (int frame = 0; frame < 60 && !picked; ++frame) {
        entity.UpdateSounds(1.0);
        EXPECT_FALSE(run->IsPlaying()) << "another state's set";
        picked = step->IsPlaying() ? step : breath->IsPlaying() ? breath : nullptr;
    }
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(walk->m_CurrentVoice, picked->GetId());
    // While its voice plays the set picks nothing more.
    entity.UpdateSounds(5.0);
    // Five seconds exceed the longest delay in the set, 4, so it is the playing voice that holds
    // back another pick.
    EXPECT_FALSE(step->IsPlaying() && breath->IsPlaying());

    entity.m_AnimName = "pause";
    // Set by hand so that the 0.0 checked below shows a real reset and not a timer that was at
    // zero anyway.
    walk->m_Timer = 0.5;
    entity.UpdateSounds(0.1);
    EXPECT_FALSE(picked->IsPlaying());
    EXPECT_EQ(walk->m_CurrentVoice, -1);
    EXPECT_EQ(walk->m_Timer, 0.0);
    for (int frame = 0; frame < 20; ++frame) {
        entity.UpdateSounds(1.0);
        EXPECT_FALSE(step->IsPlaying() || breath->IsPlaying() || run->IsPlaying()) << frame;
    }

    // Stopping the entity's sounds stops a picked voice of a state set as well.
    entity.m_AnimName = "course";
    for (int frame = 0; frame < 60 && !run->IsPlaying(); ++frame) entity.UpdateSounds(1.0);
    ASSERT_TRUE(run->IsPlaying());
    entity.StopSounds();
    EXPECT_FALSE(run->IsPlaying());
    entity.ReleaseSounds();
    EXPECT_EQ(m_pBank->m_Groups.GetCount(), 0);
    EXPECT_TRUE(entity.m_AnimSoundGroups.IsEmpty());
}

// The levels' GlobSoundEx lines make one set: family, type, then object, on one running total.
TEST_F(EntitySounds, TheLevelsWeightedLinesShareOneSet) {
    // Def reaches only the object level, so this puts a line on a chosen level: 0 family, 1 type,
    // 2 object.
    auto line = [&](int level, int id, const char* file, int weight) {
        CEntitySoundValues values;
        values.id = id;
        values.file = file;
        values.volume = 70;
        values.probability = weight;
        values.delay = 3;
        m_Defs[level * kSoundKindCount + kSoundGlobEx].Insert(
            new CEntitySoundDef(values, kSoundGlobEx));
    };
    // Entered object first, yet the ranges follow the levels: family weight 10 covers 0 to 10,
    // type weight 40 covers 10 to 50, object weight 20 covers 50 to 70.
    line(2, 1, "cri", 20);
    line(0, 2, "rale", 10);
    line(1, 3, "souffle", 40);
    CEntite& entity = Make();
    ASSERT_TRUE(entity.LoadSounds());
    auto* set = static_cast<CSyncSoundSelector*>(entity.m_pSoundSelector.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetId(), 6001);
    EXPECT_EQ(set->m_Total, 70);
    const std::pair<int, std::pair<int, int>> ranges[] = {
        {2, {0, 10}}, {3, {10, 50}}, {1, {50, 70}}};
    for (const auto& [id, range] : ranges) {
        CSndVoice* voice = Voice(6001, id);
        ASSERT_NE(voice, nullptr) << id;
        // Each voice of a weighted set carries its range in a CSoundCue attached to it.
        const auto& cue = *static_cast<CSoundCue*>(voice->m_pAttachment);
        EXPECT_EQ(cue.m_RangeStart, range.first) << id;
        EXPECT_EQ(cue.m_RangeEnd, range.second) << id;
    }
    CSndVoice* played = nullptr;
    for (int frame = 0; frame < 60 && !played; ++frame) {
        entity.UpdateSounds(1.0);
        for (int id : {1, 2, 3})
            if (Voice(6001, id)->IsPlaying()) played = Voice(6001, id);
    }
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->GetVolume(), 70);
    entity.StopSounds();
    EXPECT_FALSE(played->IsPlaying());
    // The stopped voice's delay passes before the next pick.
    entity.UpdateSounds(0.0);
    // An update of no time is enough to notice the stop: the current voice is cleared and the 3 of
    // the stopped line becomes the wait.
    EXPECT_EQ(set->m_Delay, 3);
    EXPECT_EQ(set->m_CurrentVoice, -1);
}

} // namespace
