/*
 * Plays encoded streams end to end: the tests write files below a temporary data root, open them
 * in numbered stream slots and compare what the virtual device puts out. Two kinds of time move
 * separately. Advancing the device mixes frames and pulls data through the stream, while Step
 * moves the test clock and runs the update that drives fades, state changes and postponed position
 * changes. Expected samples come from the encoder's own reconstruction, so they are compared
 * exactly.
 */
#include "sound_fixture.h"

#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "testing/qms_writer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_StreamWarnings;
std::vector<std::string> g_StreamDebugLines;

// Returns interleaved samples, frames times channels of them. Channel c runs at c + 1 times the
// base frequency, so swapped or merged stereo channels would not match the reference.
std::vector<int16_t> Wave(size_t frames, int channels) {
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm.push_back(
                static_cast<int16_t>(9000 * std::sin(0.01 * static_cast<double>(i) * (c + 1))));
    return pcm;
}

class SoundStreamTest : public CSoundFixture {
protected:
    void SetUp() override {
        CSoundFixture::SetUp();
        g_StreamWarnings.clear();
        g_StreamDebugLines.clear();
        SetWarningBoxHook([](const char* text) { g_StreamWarnings.emplace_back(text); });
        SetDebugSink([](const char* text) { g_StreamDebugLines.emplace_back(text); });
        // The process id keeps test processes running at the same time out of each other's files,
        // and the removal clears what an earlier run with the same id left.
        m_Root = fs::temp_directory_path() / ("oathvale_streams_" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "Music");
        ClearDataRoots();
        GetDataRoots().Add((m_Root.string() + "\\").c_str());
        // The 3 and 30 come back as the minimum and maximum distance of a positional stream's
        // source.
        ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f));
        ASSERT_TRUE(SelectSoundDriver(&g_SoundWindow, 0, true));
        ASSERT_TRUE(InitSoundStreams());
    }
    void TearDown() override {
        // Streams close while the sound device still exists; the manager and the virtual device go
        // last, in the base class.
        CloseSoundStreams();
        ShutdownSound();
        ClearDataRoots();
        fs::remove_all(m_Root);
        SetDebugSink(nullptr);
        SetWarningBoxHook(nullptr);
        CSoundFixture::TearDown();
    }

    // Leaves cutBytes off the end of the file; it must not exceed the encoded size because the
    // subtraction is unsigned. The output stream closes on return, so the file is complete before
    // a test opens it. The caller gets the full encoding either way.
    CQmsEncoded WriteQms(const std::string& name, const std::vector<int16_t>& pcm, bool stereo,
                         size_t cutBytes = 0) {
        CQmsEncoded encoded = EncodeQms(pcm, kMixRate, stereo);
        std::ofstream out(m_Root / "Music" / name, std::ios::binary);
        out.write(encoded.file.data(),
                  static_cast<std::streamsize>(encoded.file.size() - cutBytes));
        return encoded;
    }

    // Mono reference as both channels.
    static std::vector<int16_t> Stereo(const std::vector<int16_t>& mono) {
        std::vector<int16_t> out;
        for (int16_t s : mono) {
            out.push_back(s);
            out.push_back(s);
        }
        return out;
    }

    // A positional stream in slot 1, six units in front of the listener.
    CSndStream3D* OpenRiver() {
        WriteQms("river.qms", Wave(30000, 1), false);
        if (!OpenSoundStream(1, "Music\\river.qms", 1, 100, 1, CVector3(0, 0, 6))) return nullptr;
        return dynamic_cast<CSndStream3D*>(GetSoundStream(1));
    }
    // Needs a playing stream that runs on a ring: the manager stream is null once the stream has
    // stopped. The result is in hundredths of a decibel, as the device holds it.
    static int32_t RingVolume(CSndStream& stream) {
        int32_t volume = 0;
        stream.GetManagerStream()->ring->buffer->GetVolume(&volume);
        return volume;
    }

    void Step(double seconds) {
        m_Clock.m_Seconds += seconds;
        UpdateSoundStreams();
    }

    fs::path m_Root;
};

TEST_F(SoundStreamTest, AnOddFrameMonoLoopEqualsTheReferenceTwice) {
    const size_t frames = 22080 * 2 + 1001; // odd, beyond the ring
    const CQmsEncoded encoded = WriteQms("odd.qms", Wave(frames, 1), false);
    ASSERT_TRUE(OpenSoundStream(0, "Music\\odd.qms", 0, 100, 0, CVector3()));
    CSndStream* stream = GetSoundStream(0);
    ASSERT_EQ(stream->GetState(), kStreamOpen);
    ASSERT_TRUE(stream->Play(false));
    // Two passes are 2 * 45161 = 90322 frames. The third argument 0 at opening makes the stream
    // loop, so the second pass must follow the first without a gap, and the stream still counts as
    // playing at the end.
    ASSERT_TRUE(m_pDevice->Advance(static_cast<int>(2 * frames)));
    std::vector<int16_t> expected = Stereo(encoded.reconstructed);
    const std::vector<int16_t> once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(m_pDevice->Output(), expected);
    EXPECT_EQ(stream->GetState(), kStreamPlaying);
}

TEST_F(SoundStreamTest, StereoPlaysOnceAndStopsByItself) {
    const size_t frames = 22050 + 300;
    const std::vector<int16_t> pcm = Wave(frames, 2);
    const CQmsEncoded encoded = WriteQms("speech.qms", pcm, true);
    ASSERT_TRUE(OpenSoundStream(1, "Music\\speech.qms", 1, 100, 0, CVector3()));
    CSndStream* stream = GetSoundStream(1);
    ASSERT_TRUE(stream->Play(false));
    EXPECT_FALSE(stream->Play(false)); // already playing
    // 22350 frames of sound and 100 more: the expected output grows to 2 * 22450 = 44900 values,
    // of which the last 200 are zero.
    ASSERT_TRUE(m_pDevice->Advance(static_cast<int>(frames) + 100));
    std::vector<int16_t> expected = encoded.reconstructed;
    expected.resize(2 * (frames + 100), 0);
    EXPECT_EQ(m_pDevice->Output(), expected);
    Step(0.1);
    EXPECT_EQ(stream->GetState(), kStreamOpen);
    EXPECT_EQ(stream->GetManagerStream(), nullptr);
    EXPECT_TRUE(stream->Play(false)); // playable again
}

TEST_F(SoundStreamTest, FadesAtFiftyUnitsASecond) {
    WriteQms("music.qms", Wave(30000, 1), false);
    ASSERT_TRUE(OpenSoundStream(0, "Music\\music.qms", 0, 100, 0, CVector3()));
    CSndStream* stream = GetSoundStream(0);
    // Without this call the first Step would be the one that passes 0 seconds, and the fade would
    // lag a second behind.
    UpdateSoundStreams(); // the first update passes 0 seconds
    ASSERT_TRUE(stream->Play(true));
    EXPECT_EQ(stream->GetCurrentVolume(), 0.0f);
    Step(1.0);
    EXPECT_EQ(stream->GetCurrentVolume(), 50.0f);
    Step(1.0);
    EXPECT_EQ(stream->GetCurrentVolume(), 100.0f);
    EXPECT_EQ(stream->GetAction(), kFadeNone);
    ASSERT_TRUE(stream->SetVolume(60, false));
    ASSERT_TRUE(stream->Stop(true));
    // From 60 the fade takes 0.6 * 50 = 30 units per step, reaching 30 and then 0. The stream
    // stops only when it gets to 0.
    Step(0.6);
    EXPECT_EQ(stream->GetCurrentVolume(), 30.0f);
    EXPECT_EQ(stream->GetState(), kStreamPlaying);
    Step(0.6);
    EXPECT_EQ(stream->GetCurrentVolume(), 0.0f);
    EXPECT_EQ(stream->GetState(), kStreamOpen);

    // A pause during a fade-in turns it toward 0 and pauses there; play resumes it.
    ASSERT_TRUE(stream->Play(true));
    // 0.4 s gives 20; the pause then takes 10 units in each 0.2 s, so the stream is paused after
    // the second step.
    Step(0.4);
    EXPECT_EQ(stream->GetCurrentVolume(), 20.0f);
    ASSERT_TRUE(stream->Pause(true));
    Step(0.2);
    EXPECT_EQ(stream->GetCurrentVolume(), 10.0f);
    Step(0.2);
    EXPECT_EQ(stream->GetState(), kStreamPaused);
    EXPECT_FALSE(stream->Pause(false)); // only a playing stream pauses
    EXPECT_EQ(m_pManager->GetLastError(), 0);
    ASSERT_TRUE(stream->Play(true));
    EXPECT_EQ(stream->GetState(), kStreamPlaying);
    // Two seconds are 100 units, and the volume ends at 100: the 60 set earlier does not limit the
    // new fade-in.
    Step(2.0);
    EXPECT_EQ(stream->GetCurrentVolume(), 100.0f);
}

TEST_F(SoundStreamTest, AShortFileLoopsAsOneSample) {
    const CQmsEncoded encoded = WriteQms("jingle.qms", Wave(501, 1), false);
    ASSERT_TRUE(OpenSoundStream(0, "Music\\jingle.qms", 0, 100, 0, CVector3()));
    ASSERT_TRUE(GetSoundStream(0)->Play(false));
    ASSERT_NE(GetSoundStream(0)->GetManagerStream()->wholeSample, nullptr);
    ASSERT_TRUE(m_pDevice->Advance(1002));
    std::vector<int16_t> expected = Stereo(encoded.reconstructed);
    const std::vector<int16_t> once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(m_pDevice->Output(), expected);
}

TEST_F(SoundStreamTest, MissingOrInvalidFilesDoNotPlay) {
    std::ofstream(m_Root / "Music" / "bad.qms", std::ios::binary) << std::string(40, 'x');
    for (const char* path : {"Music\\none.qms", "Music\\bad.qms"}) {
        // Opening succeeds without a usable file; it is Play that fails, and it leaves the stream
        // open. The second round also opens a slot that is already taken.
        ASSERT_TRUE(OpenSoundStream(0, path, 1, 100, 0, CVector3()));
        EXPECT_FALSE(GetSoundStream(0)->Play(false)) << path;
        EXPECT_EQ(GetSoundStream(0)->GetState(), kStreamOpen);
    }
    // The same arguments were accepted for slot 0, so it is the slot number 2 that is refused.
    EXPECT_FALSE(OpenSoundStream(2, "Music\\none.qms", 1, 100, 0, CVector3()));
}

// The cut is said once on the debug output; no box stops the music.
TEST_F(SoundStreamTest, ATruncatedFilePlaysItsEndAsSilenceWithOneDebugLine) {
    const size_t frames = 22080 + 2000;
    const CQmsEncoded encoded = WriteQms("cut.qms", Wave(frames, 1), false, 500);
    ASSERT_TRUE(OpenSoundStream(0, "Music\\cut.qms", 1, 100, 0, CVector3()));
    ASSERT_TRUE(GetSoundStream(0)->Play(false));
    ASSERT_TRUE(m_pDevice->Advance(static_cast<int>(frames)));
    // Each coded byte holds two mono samples, so 500 missing bytes are 1000 frames. 24080 - 1000 =
    // 23080 frames are kept, and the stereo output is zero from value 46160 on.
    const size_t kept = frames - 1000;
    std::vector<int16_t> expected = Stereo(encoded.reconstructed);
    std::fill(expected.begin() + 2 * kept, expected.end(), int16_t{0});
    EXPECT_EQ(m_pDevice->Output(), expected);
    Step(0.1);
    Step(0.1);
    EXPECT_TRUE(g_StreamWarnings.empty());
    ASSERT_EQ(g_StreamDebugLines.size(), 1u);
    EXPECT_NE(g_StreamDebugLines[0].find("Music\\cut.qms"), std::string::npos);
}

TEST_F(SoundStreamTest, DeletingAPlayingStreamClosesItFirst) {
    WriteQms("long.qms", Wave(50000, 2), true);
    ASSERT_TRUE(OpenSoundStream(0, "Music\\long.qms", 0, 100, 0, CVector3()));
    ASSERT_TRUE(GetSoundStream(0)->Play(false));
    ASSERT_TRUE(m_pDevice->Advance(3000));
    delete GetSoundStream(0);
    EXPECT_EQ(GetSoundStream(0), nullptr);
    EXPECT_EQ(m_pManager->GetLastError(), 0);
    ASSERT_TRUE(m_pDevice->Advance(3000)); // nothing left to call back
}

TEST_F(SoundStreamTest, PositionalStreamsCommitOnlyWhilePlaying) {
    CSndStream3D* stream = OpenRiver();
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream->GetSource(), nullptr);
    EXPECT_EQ(stream->GetSource()->params.flMinDistance, 3.0f);
    EXPECT_EQ(stream->GetSource()->params.flMaxDistance, 30.0f);
    EXPECT_FALSE(stream->Commit());
    ASSERT_TRUE(stream->Play(false));
    EXPECT_TRUE(stream->Commit());
    int32_t volume = 0;
    stream->GetManagerStream()->ring->buffer->GetVolume(&volume);
    EXPECT_EQ(volume, SoundManager::ToHundredthsDb(0, 100, 50)); // 3 * 100 / 6
    EXPECT_TRUE(stream->SetPosition(CVector3(0, 0, 12), true));
    stream->GetManagerStream()->ring->buffer->GetVolume(&volume);
    EXPECT_EQ(volume, SoundManager::ToHundredthsDb(0, 100, 25));
    ASSERT_TRUE(stream->Stop(false));
    EXPECT_FALSE(stream->Commit());
    EXPECT_FALSE(stream->SetDistances(1, 2, true));
}

// A place given without applying it is heard from the next update of the streams on.
TEST_F(SoundStreamTest, APositionalStreamTakesItsNewPlaceAtTheNextUpdate) {
    CSndStream3D* stream = OpenRiver();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->Play(false));
    Step(0.1);
    EXPECT_EQ(RingVolume(*stream), SoundManager::ToHundredthsDb(0, 100, 50)); // 3 * 100 / 6
    EXPECT_TRUE(stream->SetPosition(CVector3(0, 0, 12), false));
    // Still the level of the old place, since false only stores the position until the next
    // update. After that, 3 * 100 / 12 = 25 applies.
    EXPECT_EQ(RingVolume(*stream), SoundManager::ToHundredthsDb(0, 100, 50));
    Step(0.1);
    EXPECT_EQ(RingVolume(*stream), SoundManager::ToHundredthsDb(0, 100, 25));
}

TEST_F(SoundStreamTest, ClosingAndReopeningTheSlots) {
    WriteQms("a.qms", Wave(30000, 1), false);
    ASSERT_TRUE(OpenSoundStream(0, "Music\\a.qms", 0, 100, 0, CVector3()));
    ASSERT_TRUE(GetSoundStream(0)->Play(false));
    CloseSoundStreams();
    EXPECT_EQ(GetSoundStream(0), nullptr);
    EXPECT_TRUE(IsStreamingEnabled());
    SetStreamingEnabled(false);
    EXPECT_FALSE(OpenSoundStream(0, "Music\\a.qms", 0, 100, 0, CVector3()));
    EXPECT_FALSE(UpdateSoundStreams());
    // TearDown still closes the streams and shuts sound down after this, so both calls have to
    // cope with a device that is already closed.
    CloseSoundDevice();
    EXPECT_FALSE(InitSoundStreams()); // sound is off
}

} // namespace
