#include "adventure/engine.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "media/snd_bank.h"
#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "platform/headless_host.h"
#include "shell/audio_link.h"
#include "shell/audio_services_media.h"
#include "shell/game_links.h"
#include "shell/movie_player_link.h"
#include "shell/music_task.h"
#include "shell_clock.h"
#include "testing/adventure_fakes.h"
#include "testing/qms_writer.h"
#include "testing/wave_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int g_Window = 0;

std::vector<int16_t> Tone(size_t frames, double step) {
    std::vector<int16_t> pcm(frames);
    for (size_t i = 0; i < frames; ++i)
        pcm[i] = static_cast<int16_t>(12000 * std::sin(step * static_cast<double>(i)));
    return pcm;
}

// The engine's sound on the sound library, heard through the headless host's audio sink: a data
// root with a "Sound" folder of samples and streams, sound on in 3D.
class AudioServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto host = std::make_unique<CHeadlessHost>();
        host->SetAudioClock(false); // the test reads the mix as it steps the streams
        m_pHost = host.get();
        SetHost(std::move(host));
        SetWarningBoxHook([](const char*) {});
        m_Root = fs::temp_directory_path() / ("oathvale_audio_" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        ClearDataRoots();
        GetDataRoots().Add((m_Root.string() + "\\").c_str());
        const std::vector<int16_t> tone = Tone(3000, 0.06);
        CWaveWriterFile wave;
        wave.data = PcmBytes(tone.data(), tone.size());
        Put("Sound/tone.wav", BuildWave(wave));
        // Short enough to be held whole, long enough to be heard over several pulls.
        Put("Sound/short.qms", EncodeQms(Tone(6000, 0.05), kMixRate, false).file);
        // Longer than the ring: streamed while it plays.
        Put("Sound/music.qms", EncodeQms(Tone(60000, 0.04), kMixRate, false).file);
        Put("Sound/broken.qms", "not a sound file");
        ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f));
        ASSERT_TRUE(SelectSoundDriver(&g_Window, 0, true));
        ASSERT_TRUE(InitSoundStreams());
        UpdateSoundStreams(); // the first update counts no time: later ones count from here
    }
    void TearDown() override {
        CloseSoundStreams();
        SetStreamingEnabled(false);
        ShutdownSound();
        ClearDataRoots();
        fs::remove_all(m_Root);
        SetWarningBoxHook(nullptr);
        GetGameLinks() = CGameLinks();
    }
    void Put(const std::string& name, const std::string& bytes) {
        fs::create_directories((m_Root / name).parent_path());
        std::ofstream(m_Root / name, std::ios::binary) << bytes;
    }
    // The loudest sample of the next frames the host's sink pulls.
    int Peak(int frames = 2048) {
        std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(m_pHost->PullAudio(samples.data(), frames));
        int peak = 0;
        for (int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
        return peak;
    }
    void Step(double seconds) {
        m_Clock.m_Now += seconds;
        UpdateSoundStreams();
    }

    CManualClock m_Clock;
    CHeadlessHost* m_pHost = nullptr;
    fs::path m_Root;
    CMediaAudioServices& m_Audio = GetMediaAudioServices();
};

TEST_F(AudioServicesTest, AStreamIsOpenedPlayedFadedOutAndDeleted) {
    ASSERT_TRUE(m_Audio.StreamingWorks());
    EXPECT_EQ(m_Audio.StreamState(1), -1);
    ASSERT_TRUE(m_Audio.OpenSoundStream(1, "Sound\\music.qms", 1, 80, 0));
    EXPECT_EQ(m_Audio.StreamState(1), 1);
    EXPECT_EQ(m_Audio.GetStreamBaseVolume(1), 80);
    EXPECT_EQ(Peak(), 0); // open, not yet playing
    ASSERT_TRUE(m_Audio.PlayStream(1));
    EXPECT_EQ(m_Audio.StreamState(1), CAudioServices::kStreamPlaying);
    EXPECT_EQ(m_Audio.GetStreamVolume(1), 80.0f);
    const int loud = Peak();
    EXPECT_GT(loud, 1000);
    EXPECT_FALSE(m_Audio.PlayStream(1)); // already playing

    // Halved at once: 50 volume units below 100 are 6 dB down, half the amplitude.
    ASSERT_TRUE(m_Audio.SetStreamVolume(1, 40, false));
    EXPECT_EQ(m_Audio.GetStreamVolume(1), 40.0f);
    EXPECT_EQ(m_Audio.GetStreamBaseVolume(1), 80);
    const int quiet = Peak();
    EXPECT_GT(quiet, 0);
    EXPECT_LT(quiet, loud * 3 / 4);

    // A fade to silence at 50 units a second, then the stream stops and stays open.
    ASSERT_TRUE(m_Audio.StopStream(1, true));
    Step(0.4);
    EXPECT_EQ(m_Audio.StreamState(1), CAudioServices::kStreamPlaying);
    EXPECT_NEAR(m_Audio.GetStreamVolume(1), 20.0f, 1e-3);
    Step(0.5);
    EXPECT_EQ(m_Audio.StreamState(1), 1);
    EXPECT_EQ(Peak(), 0);
    EXPECT_FALSE(m_Audio.StopStream(1, false)); // no longer playing

    m_Audio.DeleteStream(1);
    EXPECT_EQ(m_Audio.StreamState(1), -1);
    EXPECT_EQ(GetSoundStream(1), nullptr);
    m_Audio.DeleteStream(1); // an empty slot stays empty
}

// The front end's music (the home screen's) goes through the shell's installed audio link, into
// the same two slots: it is heard, fades when stopped, and leaves its slot empty once finished.
TEST_F(AudioServicesTest, TheMusicTaskPlaysThroughTheInstalledLink) {
    InstallMediaAudioLink();
    CMusicTask music("Sound\\", "music", 100);
    ASSERT_TRUE(music.Begin());
    EXPECT_EQ(music.m_Slot, 0);
    EXPECT_EQ(m_Audio.StreamState(0), CAudioServices::kStreamPlaying);
    EXPECT_GT(Peak(), 1000);
    ASSERT_TRUE(music.SetVolume(50, false));
    EXPECT_EQ(m_Audio.GetStreamVolume(0), 50.0f);

    music.Stop();
    m_Clock.m_Now += 0.5;
    music.Run();
    EXPECT_FALSE(music.IsFinished()); // the fade goes on
    m_Clock.m_Now += 1.5;
    music.Run(); // the fade ends: the stream stops
    music.Run(); // and is released
    EXPECT_TRUE(music.IsFinished());
    EXPECT_EQ(GetSoundStream(0), nullptr);
    EXPECT_EQ(Peak(), 0);
    SetAudioLink(nullptr);
}

TEST_F(AudioServicesTest, AStreamPlayedOnceIsOpenAgainOnceItsEndIsHeard) {
    ASSERT_TRUE(m_Audio.OpenSoundStream(0, "Sound\\short.qms", 1, 100, 0));
    ASSERT_TRUE(m_Audio.PlayStream(0));
    EXPECT_GT(Peak(1024), 1000);
    Peak(8192); // past its end
    Step(0.1);
    EXPECT_EQ(m_Audio.StreamState(0), 1);
    EXPECT_EQ(Peak(), 0);
    // Played again from its start.
    ASSERT_TRUE(m_Audio.PlayStream(0));
    EXPECT_GT(Peak(1024), 1000);
}

TEST_F(AudioServicesTest, AStreamThatCannotOpenLeavesItsSlotEmpty) {
    struct Case {
        const char* name;
        int slot;
        const char* path;
    };
    const Case cases[] = {
        {"missing file", 0, "Sound\\nothing.qms"},
        {"missing folder", 1, "Elsewhere\\music.qms"},
        {"no path", 1, nullptr},
        {"slot below", -1, "Sound\\music.qms"},
        {"slot above", 2, "Sound\\music.qms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever the slot held before is gone too.
        ASSERT_TRUE(m_Audio.OpenSoundStream(0, "Sound\\music.qms", 1, 50, 0));
        ASSERT_TRUE(m_Audio.OpenSoundStream(1, "Sound\\music.qms", 1, 50, 0));
        EXPECT_FALSE(m_Audio.OpenSoundStream(c.slot, c.path, 1, 50, 0));
        EXPECT_EQ(m_Audio.StreamState(c.slot), -1);
        EXPECT_FALSE(m_Audio.PlayStream(c.slot));
        EXPECT_FALSE(m_Audio.StopStream(c.slot, true));
        EXPECT_FALSE(m_Audio.SetStreamVolume(c.slot, 10, false));
        EXPECT_EQ(m_Audio.GetStreamBaseVolume(c.slot), 0);
        EXPECT_EQ(m_Audio.GetStreamVolume(c.slot), 0.0f);
        m_Audio.DeleteStream(c.slot);
    }
    // A file that opens but holds no sound opens, and does not play: the slot keeps it open.
    ASSERT_TRUE(m_Audio.OpenSoundStream(0, "Sound\\broken.qms", 1, 50, 0));
    EXPECT_FALSE(m_Audio.PlayStream(0));
    EXPECT_EQ(m_Audio.StreamState(0), 1);
}

TEST_F(AudioServicesTest, ABanksVoicesPlayTheirSamples) {
    std::unique_ptr<CSoundBankPort> bank = m_Audio.CreateBank("Sound\\");
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->AddVoice("missing", 1), nullptr);
    EXPECT_EQ(bank->AddGroupVoice(4, "tone", 1), nullptr); // no such group

    CSoundVoicePort* plain = bank->AddVoice("tone", 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsPlaying());
    ASSERT_TRUE(plain->Play(false));
    EXPECT_TRUE(plain->IsPlaying());
    EXPECT_GT(Peak(1024), 1000);
    plain->Stop();
    EXPECT_FALSE(plain->IsPlaying());
    EXPECT_EQ(Peak(), 0);

    // Quieter at a lower volume; once through, it is over.
    plain->SetVolume(50);
    ASSERT_TRUE(plain->Play(false));
    const int half = Peak(1024);
    EXPECT_GT(half, 0);
    EXPECT_LT(half, 9000);
    Peak(4096);
    EXPECT_FALSE(plain->IsPlaying());

    ASSERT_TRUE(bank->AddGroup("Quest", 1));
    CSoundVoicePort* grouped = bank->AddGroupVoice(1, "TONE", 2);
    ASSERT_NE(grouped, nullptr);
    ASSERT_TRUE(grouped->Play(true));
    Peak(4096);
    EXPECT_TRUE(grouped->IsPlaying()); // looping
    EXPECT_GT(Peak(), 1000);
    grouped->Stop();

    CSoundVoicePort* positional = bank->AddVoice3D("tone", 3);
    ASSERT_NE(positional, nullptr);
    CSndVoice* voice = GetMediaVoice(positional);
    ASSERT_NE(dynamic_cast<CSndVoice3D*>(voice), nullptr);
    // Where the listener stands, it is heard.
    ASSERT_TRUE(static_cast<CSndVoice3D*>(voice)->SetPosition(CVector3(0, 0, 1), false));
    ASSERT_TRUE(positional->Play(false));
    EXPECT_GT(Peak(1024), 1000);
    EXPECT_EQ(GetMediaVoice(nullptr), nullptr);
}

TEST_F(AudioServicesTest, RemovingAVoiceLeavesTheOtherVoicesOfItsIdAndSample) {
    std::unique_ptr<CSoundBankPort> bank = m_Audio.CreateBank("Sound\\");
    ASSERT_NE(bank, nullptr);
    CSoundVoicePort* first = bank->AddVoice("tone", 5);
    CSoundVoicePort* second = bank->AddVoice3D("tone", 5);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CSndBuffer* buffer = GetMediaVoice(first)->GetBuffer();
    EXPECT_EQ(buffer, GetMediaVoice(second)->GetBuffer());
    EXPECT_EQ(buffer->m_UseCount, 2);

    ASSERT_TRUE(second->Play(true));
    bank->RemoveVoice(first);
    EXPECT_EQ(buffer->m_UseCount, 1);
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_GT(Peak(), 1000);
    bank->RemoveVoice(first); // gone already: nothing happens

    // A loop removed while it plays stops, though its sample stays for another voice.
    CSoundVoicePort* third = bank->AddVoice("tone", 6);
    ASSERT_NE(third, nullptr);
    bank->RemoveVoice(second);
    EXPECT_EQ(Peak(), 0);
    ASSERT_TRUE(third->Play(false));
    EXPECT_GT(Peak(1024), 1000);

    // A loop stopped before its removal leaves alone whatever its sample plays since.
    CSoundVoicePort* fourth = bank->AddVoice("tone", 7);
    ASSERT_NE(fourth, nullptr);
    ASSERT_TRUE(third->Play(true));
    third->Stop();
    ASSERT_TRUE(fourth->Play(true));
    bank->RemoveVoice(third);
    EXPECT_TRUE(fourth->IsPlaying());
    EXPECT_GT(Peak(), 1000);
}

TEST_F(AudioServicesTest, WithSoundOffNothingIsMadeAndTheLinkAnswersNone) {
    InstallAudioServices();
    ASSERT_NE(GetGameLinks().GetAudioServices, nullptr);
    EXPECT_EQ(GetGameLinks().GetAudioServices(), &m_Audio);
    EXPECT_TRUE(m_Audio.SoundAvailable());

    CloseSoundStreams();
    SetStreamingEnabled(false);
    CloseSoundDevice();
    EXPECT_FALSE(m_Audio.SoundAvailable());
    EXPECT_FALSE(m_Audio.StreamingWorks());
    EXPECT_EQ(m_Audio.CreateBank("Sound\\"), nullptr);
    EXPECT_FALSE(m_Audio.OpenSoundStream(0, "Sound\\music.qms", 1, 50, 0));
    EXPECT_EQ(m_Audio.StreamState(0), -1);
    EXPECT_EQ(GetGameLinks().GetAudioServices(), nullptr);
}

// The adventure engine on these services: a spoken line's voice in slot 0, the script stream
// in slot 1 and a sample of the game bank, over the fake world and event server.
TEST_F(AudioServicesTest, TheEngineSpeaksItsLinesAndPlaysItsSounds) {
    Put("Voices/line07.qms", EncodeQms(Tone(6000, 0.07), kMixRate, false).file);
    CFakeWorld world;
    world.m_KnownAreas = {10};
    auto server = std::make_unique<CFakeEventServer>();
    server->m_Lines = {{7, "line07"}};
    CAEngine engine(world, &m_Audio, std::move(server), "D\\", "C\\", "Voices\\", "Sound\\", false,
                    90);
    ASSERT_TRUE(engine.OpenQuest(5, false, false));
    engine.OpenChapter(1);

    engine.PostSignal(7);
    engine.Run();
    EXPECT_EQ(engine.GetCurrentLine(), 7u);
    EXPECT_EQ(m_Audio.StreamState(0), CAudioServices::kStreamPlaying);
    EXPECT_EQ(m_Audio.GetStreamBaseVolume(0), 90);
    EXPECT_GT(Peak(1024), 1000);
    // The line lasts as long as its voice.
    m_Clock.m_Now += 6.0;
    engine.Run();
    EXPECT_EQ(engine.GetCurrentLine(), 7u);
    Peak(8192);
    Step(0.1);
    engine.Run();
    EXPECT_EQ(engine.GetCurrentLine(), kAdvNone);

    ASSERT_TRUE(engine.PlayStream("music", 70));
    EXPECT_EQ(m_Audio.StreamState(1), CAudioServices::kStreamPlaying);
    EXPECT_GT(Peak(), 1000);
    ASSERT_TRUE(engine.StopStream(false));
    EXPECT_EQ(Peak(), 0);

    ASSERT_TRUE(engine.LoadSound(0, "tone", 3));
    ASSERT_TRUE(engine.PlaySound(3, 100, false));
    EXPECT_GT(Peak(1024), 1000);
    EXPECT_TRUE(engine.UnloadSound(3));
    EXPECT_FALSE(engine.LoadSound(0, "missing", 4));
}

} // namespace
