/*
 * Checks how effects attach to a character, both by the frames their parts hang on and by the
 * voice that follows the character. The fixture builds one character from a small model and writes
 * the scripts, and each test writes its own descriptions and drives everything through CFXMan. The
 * link tests look at parent, placement and position after every call, the restart test plays the
 * same instances repeatedly, and the sound test runs its cases on a virtual sound device.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entities/anim_cache.h"
#include "entities/fx_autonome.h"
#include "entities/fx_effect.h"
#include "entities/fx_manager.h"
#include "entities/fx_perso.h"
#include "entities/model.h"
#include "fx_fixture.h"
#include "media/snd_bank.h"

namespace {

// A character "heros" (id 2, area 1, module 1) with the bones "tete", "corps" and "main" (the
// last without mesh), and the effects manager of "FX\".
class FxBinding : public FxFolder {
protected:
    // The order matters: the base makes the data root that Model and Put write into, the model
    // file must exist before it is loaded, and the character is built on the loaded model.
    void SetUp() override {
        FxFolder::SetUp();
        Model("objet", {"tete", "corps", "-main"});
        m_Model.LoadWithDefaultAnimation("FX\\Mesh\\", "FX\\Texture\\", nullptr);
        m_pCharacter = std::make_unique<CEntite>(&m_Decor, "heros", 2, &m_Model, nullptr, 1, 1, 100,
                                                 0, 90, 30, -1, -1);
        m_pCharacter->Setup(nullptr, nullptr, nullptr, nullptr, nullptr);
        CSesWriter writer;
        Put("FX\\feu.ses", FxLayers(writer).Main({"flamme"}, {CSesWriter::Call("flip")}).Build());
        CSesWriter aura;
        // The character effect's script gets its main block by hand, without part names, unlike
        // "feu", whose main block names the part "flamme".
        Put("FX\\aura.ses", FxLayers(aura).Build() + "main { glow(30); }");
    }
    void TearDown() override {
        // Lets the character go while the data root and the debug sink are still in place; left to
        // the member's destructor, this would happen only after the base has torn them down.
        m_pCharacter.reset();
        FxFolder::TearDown();
    }
    CEntite& Character() { return *m_pCharacter; }
    static CVector3 Where(const CEntite& entity) {
        return entity.m_pPositionFrame->GetPosition(RootFrame());
    }
    // Shifts the character along x in root coordinates and leaves y and z as they were.
    void MoveCharacter(float dx) {
        CFrame& frame = *Character().m_pPositionFrame;
        CVector3 position = frame.GetPosition(RootFrame());
        position.x += dx;
        frame.SetPosition(RootFrame(), position);
    }

    // The declaration order carries the lifetimes: the model is given the resource's address and
    // the character the model's, so each is declared after what it points to and destroyed before
    // it.
    CAutomateRes m_Resource{"m", 0, "FX\\Mesh\\", 0};
    GObjModel m_Model{"objet", 0, 100, &m_Resource, 0, 0, 1, 0, true, 0};
    std::unique_ptr<CEntite> m_pCharacter;
};

// Binding an effect standing at a box to a character's frame, and letting it go, through the
// manager as the scripts reach it.
TEST_F(FxBinding, LinkingHangsEveryPartOfTheInstanceOnTheFrame) {
    Model("torche", {"flamme"});
    // Two parts in one instance, so a link that reached only the first would be caught.
    Put("FX\\torch.eff", CEffWriter::Autonome({"torche flamme feu", "torche cendre feu"}));
    Put("FX\\aura.eff", CEffWriter::Perso({"aura"}));
    CFXMan manager(&m_Decor, "FX\\");
    manager.AddLink(2, "torch", 0, 100);
    manager.AddLink(3, "torch", 0, 100);
    manager.AddLink(4, "aura", 0, 100);
    ASSERT_TRUE(manager.LoadEffect(2, m_Box, 1));
    ASSERT_TRUE(manager.LoadEffect(3, m_Box, 1));
    ASSERT_TRUE(manager.LoadEffectOnEntity(4, &Character()));
    const std::vector<CFXAutonome*> parts = manager.FindEffectOfLink(2)->GetParts(2);
    ASSERT_EQ(parts.size(), 2u);
    // A part of a second instance of the same effect, used as a control: no step on link 2 may
    // move it or hang it on anything.
    CFXAutonome& other = *manager.FindEffectOfLink(3)->GetParts(3).at(0);

    struct Step {
        const char* what;
        bool (*run)(CFXMan&, CEntite&);
        bool result;
        const CEntite* carrier; // of both parts of link 2
        // Starts out true because the parts stand at a box. Letting go clears it, and the failed
        // calls after that leave it cleared.
        bool placed;
    };
    // The rows build on one another, each starting from the state the last one left. LinkEffect
    // returns true even for the frame "aile", which the character lacks, so true does not mean
    // that a part now hangs there. UnlinkEffect is stricter and returns false for a character
    // effect as well as for an unknown link.
    const std::vector<Step> steps = {
        {"an unknown link", [](CFXMan& m, CEntite& c) { return m.LinkEffect(9, &c, "tete", true); },
         false, nullptr, true},
        {"a frame the character lacks",
         [](CFXMan& m, CEntite& c) { return m.LinkEffect(2, &c, "aile", true); }, true, nullptr,
         true},
        {"following a frame",
         [](CFXMan& m, CEntite& c) { return m.LinkEffect(2, &c, "tete", true); }, true,
         m_pCharacter.get(), true},
        {"placed once on another frame",
         [](CFXMan& m, CEntite& c) { return m.LinkEffect(2, &c, "corps", false); }, true, nullptr,
         true},
        {"following again", [](CFXMan& m, CEntite& c) { return m.LinkEffect(2, &c, "tete", true); },
         true, m_pCharacter.get(), true},
        {"let go", [](CFXMan& m, CEntite&) { return m.UnlinkEffect(2); }, true, nullptr, false},
        {"an unknown link let go", [](CFXMan& m, CEntite&) { return m.UnlinkEffect(9); }, false,
         nullptr, false},
        {"a character effect let go", [](CFXMan& m, CEntite&) { return m.UnlinkEffect(4); }, false,
         nullptr, false},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.run(manager, Character()), step.result) << step.what;
        for (CFXAutonome* part : parts) {
            EXPECT_EQ(part->m_pParent, step.carrier) << step.what << " " << part->GetName();
            EXPECT_EQ(part->m_Attached, step.carrier != nullptr) << step.what;
            EXPECT_EQ(part->m_Placed, step.placed) << step.what;
        }
        // Another instance of the same effect stays where it stands.
        EXPECT_EQ(other.m_pParent, nullptr) << step.what;
        EXPECT_NEAR(Where(other).x, 2.0f, 1e-5f) << step.what;
    }

    // Followed, the part moves with the character; placed, it stays where it was put.
    ASSERT_TRUE(manager.LinkEffect(2, &Character(), "corps", true));
    const float followed = Where(*parts[0]).x;
    MoveCharacter(5.0f);
    EXPECT_NEAR(Where(*parts[0]).x, followed + 5.0f, 1e-4f);
    ASSERT_TRUE(manager.LinkEffect(2, &Character(), "corps", false));
    const float placed = Where(*parts[0]).x;
    // Placing without following takes the frame's position at the moment of the call and keeps no
    // parent, so the second move of the character leaves the part behind.
    EXPECT_NEAR(placed, Character().FindBone("corps")->GetPosition(RootFrame()).x, 1e-4f);
    MoveCharacter(5.0f);
    EXPECT_NEAR(Where(*parts[0]).x, placed, 1e-5f);
    // A character effect has no parts to hang: linking it changes nothing.
    EXPECT_TRUE(manager.LinkEffect(4, &Character(), "tete", true));
    EXPECT_TRUE(manager.FindEffectOfLink(4)->GetParts(4).empty());
}

// An effect whose first part starts the second, at a box and hung on a character's frame: each
// start plays both parts, whether the effect ended or was stopped before.
TEST_F(FxBinding, AnEffectStartedAgainPlaysEveryPartAgain) {
    Model("torche", {"flamme"});
    CSesWriter writer;
    // The statement "x_cendre" comes first in the script and starts the part of that name, which
    // has its own script "feu".
    Put("FX\\allume.ses",
        FxLayers(writer).Main({"flamme"}, {"x_cendre", CSesWriter::Call("flip")}).Build());
    Put("FX\\torch.eff", CEffWriter::Autonome({"torche flamme allume", "torche x_cendre feu"}));
    CFXMan manager(&m_Decor, "FX\\");
    manager.AddLink(2, "torch", 0, 100);
    manager.AddLink(3, "torch", 0, 100);
    ASSERT_TRUE(manager.LoadEffect(2, m_Box, 1));
    // Loads and hangs the effect in one call, so the loop below covers an instance on a frame as
    // well as one at a box.
    ASSERT_TRUE(manager.LoadLinkedEffect(3, &Character(), "tete", true));
    for (int link : {2, 3}) {
        SCOPED_TRACE(link);
        const std::vector<CFXAutonome*> parts = manager.FindEffectOfLink(link)->GetParts(link);
        ASSERT_EQ(parts.size(), 2u);
        CFXAutonome& second = *parts[1];
        // Updates until both parts are done, for at most 400 steps or 12.5 s. A part that never
        // ends makes the expectations after the loop fail instead of hanging the test.
        const auto playToTheEnd = [&] {
            for (int step = 0; step < 400 && !(parts[0]->m_IsDone && second.m_IsDone); ++step)
                manager.Update(1.0 / 32.0);
            EXPECT_TRUE(manager.IsEffectDone(link));
            EXPECT_TRUE(second.m_IsDone);
            EXPECT_FALSE(second.m_Running);
        };
        for (int play = 1; play <= 3; ++play) {
            SCOPED_TRACE(play);
            ASSERT_TRUE(manager.StartEffect(link));
            // True before any update: starting the effect already plays the first part's script as
            // far as the statement that starts the second. On the second and third play this also
            // means that the done mark of the play before has been cleared.
            EXPECT_TRUE(second.m_Running);
            EXPECT_FALSE(second.m_IsDone);
            playToTheEnd();
        }
        // Stopped halfway, then started again.
        ASSERT_TRUE(manager.StartEffect(link));
        manager.Update(1.0 / 32.0);
        EXPECT_TRUE(parts[0]->m_Running && second.m_Running);
        ASSERT_TRUE(manager.StopEffect(link));
        // Stopping by link reaches the second part too, although the first part's script was what
        // started it.
        EXPECT_FALSE(second.m_Running);
        ASSERT_TRUE(manager.StartEffect(link));
        EXPECT_TRUE(second.m_Running);
        playToTheEnd();
    }
}

// A character effect's voice: in the effect's group, at the record's volume and the character's
// module's distances, following the character, looping as the record says.
TEST_F(FxBinding, ACharacterEffectsVoiceFollowsItsRecordAndTheCharacter) {
    // Declared outside the block, so sound is on before a manager looks for its bank and is shut
    // down only after every manager has gone.
    FxSoundOn sound;
    ASSERT_TRUE(sound.IsOn());
    {
        Put("FX\\Sound\\souffle.wav", FxSoundOn::ShortWave());
        m_Decor.m_SoundDist[1] = {2.0f, 40.0f};
        struct Case {
            const char* record;
            int module;
            int volume;
            float maxDistance;
            bool loop;
        };
        // A volume of 150 is held to 100, and a record that names only the sound gets volume 100
        // and no loop. Module 2 has no distances of its own in the decor, so its maximum is 30,
        // the value FxSoundOn passes to SetupSound.
        const Case cases[] = {
            {"aura souffle 80 1", 1, 80, 40.0f, true},
            {"aura souffle 150 0", 1, 100, 40.0f, false},
            {"aura souffle", 2, 100, 30.0f, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.record);
            // Set before loading, because the voice already has its module's distances when the
            // load returns.
            Character().m_Module = c.module;
            Put("FX\\aura.eff", CEffWriter::Perso({c.record}));
            CFXMan manager(&m_Decor, "FX\\");
            ASSERT_NE(manager.GetSoundBank(), nullptr);
            CSndBank& bank = *manager.GetSoundBank();
            manager.AddLink(6, "aura", 0, 100);
            ASSERT_TRUE(manager.LoadEffectOnEntity(6, &Character()));
            CFXEffet& effect = *manager.FindEffectOfLink(6);
            EXPECT_EQ(effect.GetSoundGroup(), 6);
            auto* group = static_cast<CSndGroup*>(bank.m_Groups.FindById(6));
            ASSERT_NE(group, nullptr);
            EXPECT_STREQ(group->GetName(), "aura");
            ASSERT_EQ(group->m_Voices.GetCount(), 1);
            CFXPerso& perso = *effect.GetPerso(6);
            ASSERT_NE(perso.m_pVoice, nullptr);
            CSndVoice3D& voice = *perso.m_pVoice;
            EXPECT_EQ(group->m_Voices.GetHead(), &voice);
            EXPECT_EQ(voice.GetVolume(), c.volume);
            EXPECT_EQ(perso.m_VoiceLoop, c.loop);
            // The sound source holds distances divided by 32, so 40 becomes 1.25 and 30 becomes
            // 0.9375.
            EXPECT_FLOAT_EQ(voice.GetSource()->params.flMaxDistance, c.maxDistance / 32);
            EXPECT_FALSE(voice.IsPlaying());

            ASSERT_TRUE(manager.StartEffect(6));
            EXPECT_TRUE(voice.IsPlaying());
            // Each step puts the voice where the character's frame is.
            MoveCharacter(8.0f);
            // A step of no time still moves the voice, so its position can be checked without
            // playing anything on.
            manager.Update(0.0);
            // A copy, needed because the next line overwrites the source's position. Setting the
            // character's position directly gives the expected value in the source's own units,
            // without repeating the conversion here.
            const D3DVECTOR heard = voice.GetSource()->params.vPosition;
            voice.SetPosition(Character().GetFrame().GetPosition(RootFrame()), false);
            EXPECT_FLOAT_EQ(heard.x, voice.GetSource()->params.vPosition.x);
            EXPECT_FLOAT_EQ(heard.z, voice.GetSource()->params.vPosition.z);
            // Moving back must change the voice's position again, which rules out a match by a
            // voice that never moved. It also returns the character to where the next case expects
            // it.
            MoveCharacter(-8.0f);
            manager.Update(0.0);
            EXPECT_NE(heard.x, voice.GetSource()->params.vPosition.x);

            ASSERT_TRUE(manager.PauseEffect(6));
            EXPECT_FALSE(voice.IsPlaying());
            ASSERT_TRUE(manager.ResumeEffect(6));
            EXPECT_TRUE(voice.IsPlaying());
            // Stopping the effect silences a looping voice only; a sound played once ends by
            // itself.
            ASSERT_TRUE(manager.StopEffect(6));
            // The virtual device is never advanced, so a sound played once cannot have run out by
            // now and is still playing.
            EXPECT_EQ(voice.IsPlaying(), !c.loop);
            EXPECT_TRUE(manager.UnloadEffect(6));
            // Unloading takes the group out of the bank even when its voice was still playing.
            EXPECT_EQ(bank.m_Groups.GetCount(), 0);
        }
    }
}

} // namespace
