/*
 * Runs the game's sound set-up, driver choice and sound banks on a virtual device, with small WAVE
 * files written to a temporary data root. Each test sets up sound, selects a driver, writes its
 * files and lets a bank load them into buffers that its voices share. Playing a voice takes a slot
 * from the sound manager's pool, and time passes only when the test advances the device, so the
 * exact output and the reuse of slots can be checked. Much of the checking is about who holds a
 * slot once a sound has ended. Warnings and debug lines go through hooks into two global lists,
 * emptied before each test.
 */
#include "sound_fixture.h"

#include "engine3d/frame.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "testing/wave_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The hooks that fill these lists are lambdas without captures, so the lists have to be globals
// and not members of the fixture.
std::vector<std::string> g_Warnings;
std::vector<std::string> g_DebugLines;

// The game's sound set-up on a virtual device, with a data root holding WAVE files.
class SoundGameTest : public CSoundFixture {
protected:
    void SetUp() override {
        CSoundFixture::SetUp();
        g_Warnings.clear();
        g_DebugLines.clear();
        SetWarningBoxHook([](const char* text) { g_Warnings.emplace_back(text); });
        SetDebugSink([](const char* text) { g_DebugLines.emplace_back(text); });
        m_Root = fs::temp_directory_path() / ("oathvale_sound_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left, so that a file a test
        // expects to be missing really is.
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "Sounds" / "Other");
        ClearDataRoots();
        // The root is given with a closing backslash; the banks name their folders relative to it,
        // as in "Sounds\\".
        GetDataRoots().Add((m_Root.string() + "\\").c_str());
    }
    void TearDown() override {
        // Sound goes first, while the data root and the virtual device of the base fixture are
        // still there. A test may have shut sound down itself, so this can be the second call in a
        // row.
        ShutdownSound();
        ClearDataRoots();
        fs::remove_all(m_Root);
        SetDebugSink(nullptr);
        SetWarningBoxHook(nullptr);
        CSoundFixture::TearDown();
    }

    void WriteWave(const std::string& path, const CWaveWriterFile& file) {
        std::ofstream out(m_Root / path, std::ios::binary);
        const std::string bytes = BuildWave(file);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void WriteSamples(const std::string& path, const std::vector<int16_t>& samples) {
        CWaveWriterFile file;
        file.data = PcmBytes(samples.data(), samples.size());
        WriteWave(path, file);
    }

    // Leaves sound on and ready for a bank. The 30 comes back in PositionalVoices as the minimum
    // distance a new voice starts with, and the last value is the rolloff factor.
    bool Start(bool want3D = true) {
        return SetupSound(3.0f, 30.0f, 1.0f) && SelectSoundDriver(&g_SoundWindow, 0, want3D);
    }

    fs::path m_Root;
};

TEST_F(SoundGameTest, DriverChoiceOnADeviceWithoutHardware3D) {
    ASSERT_TRUE(SetupSound(3.0f, 30.0f, 2.0f));
    ASSERT_EQ(GetSoundDriverCount(), 1);
    EXPECT_EQ(GetSoundDriver(0)->description, "Primary Sound Driver");
    EXPECT_FALSE(GetSoundDriver(0)->hardware3D);
    EXPECT_TRUE(GetSoundDriver(0)->certified);
    EXPECT_FALSE(IsSoundOn());
    // With one driver, index 1 is just past the end; the refusal must leave sound off and not fall
    // back to driver 0.
    EXPECT_FALSE(SelectSoundDriver(&g_SoundWindow, 1, true));
    EXPECT_FALSE(IsSoundOn());
    SetStereoInvert(true); // lost when the device opens
    ASSERT_TRUE(SelectSoundDriver(&g_SoundWindow, 0, true));
    EXPECT_FALSE(GetSoundManager()->GetStereoInvert());
    EXPECT_EQ(GetSoundManager()->GetOpenFlags(), 0x25);
    EXPECT_TRUE(IsSoundOn());
    EXPECT_TRUE(IsSound3DOn());
    EXPECT_TRUE(IsSoundEmulated3D());
    EXPECT_EQ(GetSelectedSoundDriver(), "Primary Sound Driver");
    EXPECT_EQ(GetSoundManager()->GetListener().flRolloffFactor, 2.0f);
    ASSERT_TRUE(SetSoundRolloff(5.0f, false));
    EXPECT_EQ(GetSoundManager()->GetListener().flRolloffFactor, 5.0f);
    // The factor returns to the 2 given to SetupSound, not to the 5 set just before.
    ASSERT_TRUE(SetSoundRolloff(-1.0f, true));
    EXPECT_EQ(GetSoundManager()->GetListener().flRolloffFactor, 2.0f);

    // A camera along +Z with its local -Y up: front (0, 0, 1), top (0, -1, 0), given to
    // DirectSound with Y negated.
    CFrame camera(RootFrame(), CVector3(1, 2, 3), CQuat(), 1.0f);
    ASSERT_TRUE(SetSoundListener(camera, true));
    const DS3DLISTENER& listener = GetSoundManager()->GetListener();
    // The camera's height of 2 arrives as -2, and its top of -1 as 1, while Z passes through
    // unchanged.
    EXPECT_EQ(listener.vPosition.y, -2.0f);
    EXPECT_EQ(listener.vOrientFront.z, 1.0f);
    EXPECT_EQ(listener.vOrientTop.y, 1.0f);
    EXPECT_TRUE(CommitSound3D());

    CloseSoundDevice();
    EXPECT_FALSE(IsSoundOn());
    EXPECT_FALSE(CommitSound3D());
    // Closing the device keeps the driver list, so a driver can be selected again without a new
    // SetupSound. After ShutdownSound below the list is empty and the same call fails.
    ASSERT_TRUE(SelectSoundDriver(&g_SoundWindow, 0, false));
    EXPECT_EQ(GetSoundManager()->GetOpenFlags(), 2);
    EXPECT_TRUE(IsSoundEmulated3D());
    EXPECT_FALSE(SetSoundListener(camera, true)); // 3D is off
    ShutdownSound();
    EXPECT_EQ(GetSoundDriverCount(), 0);
    EXPECT_EQ(GetSoundManager(), nullptr);
    EXPECT_FALSE(SelectSoundDriver(&g_SoundWindow, 0, true));
    EXPECT_EQ(GetSelectedSoundDriver(), "");
}

TEST_F(SoundGameTest, AManagerThatCannotOpenLeavesSoundOff) {
    m_pDevice->Profile().fileVersion = "4.03";
    EXPECT_FALSE(SetupSound(3.0f, 30.0f, 1.0f));
    EXPECT_EQ(GetSoundDriverCount(), 0);
    // The manager exists even after a failed set-up, so a pointer that is not null does not mean
    // that sound can be used; the driver count of 0 is what makes the selection fail.
    EXPECT_NE(GetSoundManager(), nullptr);
    EXPECT_FALSE(SelectSoundDriver(&g_SoundWindow, 0, true));
}

TEST_F(SoundGameTest, BanksShareBuffersAmongVoices) {
    ASSERT_TRUE(Start());
    WriteSamples("Sounds/click.wav", {1000, 2000, 3000});
    CSndBank bank("Sounds\\", "");
    CSndVoice* first = bank.AddVoice("click", 1, false);
    // The name differs only in case, so the bank finds the buffer already loaded and raises its
    // use count to 2 instead of loading a second one.
    CSndVoice* second = bank.AddVoice("CLICK", 2, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetBuffer(), second->GetBuffer());
    EXPECT_EQ(first->GetBuffer()->m_UseCount, 2);
    EXPECT_EQ(bank.m_Buffers.GetCount(), 1);
    EXPECT_FALSE(first->Stop()); // never played
    ASSERT_TRUE(first->Play(0));
    // One frame more than the three samples: the fourth comes out silent and shows that the voice
    // has ended.
    ASSERT_TRUE(m_pDevice->Advance(4));
    EXPECT_EQ(Left(), (std::vector<int16_t>{1000, 2000, 3000, 0}));
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(bank.RemoveVoice(1));
    // The buffer stays until its last voice goes, so the count drops from 1 to 0 only with the
    // second removal.
    EXPECT_EQ(bank.m_Buffers.GetCount(), 1);
    EXPECT_TRUE(bank.RemoveVoice(2));
    EXPECT_EQ(bank.m_Buffers.GetCount(), 0);
    EXPECT_FALSE(bank.RemoveVoice(2));
}

TEST_F(SoundGameTest, MissingSoundsWarnOnlyWithASecondaryFolder) {
    ASSERT_TRUE(Start());
    WriteSamples("Sounds/Other/door.wav", {5, 5});
    CSndBank plain("Sounds\\", "");
    // Without a secondary folder a missing file gives null and no warning, even though the last
    // argument does not ask for silence.
    EXPECT_EQ(plain.AddVoice("nothing", 1, false), nullptr);
    EXPECT_TRUE(g_Warnings.empty());
    CSndBank both("Sounds\\", "Sounds\\Other\\");
    EXPECT_NE(both.AddVoice("door", 1, false), nullptr); // found in the secondary folder
    // With true as the last argument the bank keeps quiet about a missing file; the same call with
    // false below warns once and names the secondary folder.
    EXPECT_EQ(both.AddVoice("nothing", 2, true), nullptr);
    EXPECT_TRUE(g_Warnings.empty());
    EXPECT_EQ(both.AddVoice("nothing", 3, false), nullptr);
    ASSERT_EQ(g_Warnings.size(), 1u);
    EXPECT_EQ(g_Warnings[0], "Echec CSndBuffer[nothing]::Load (Sounds\\Other\\) :\nfichier "
                             "introuvable ou invalide...\n");
}

// Every header the reader accepts loads, its data taken as PCM whatever the format tag; the
// mixer plays 24 and 32-bit samples at their top 16 bits and folds channels past the first two
// into both sides at half level. What it cannot take fails when the voice plays.
TEST_F(SoundGameTest, WaveFilesAsTheBanksReadThem) {
    ASSERT_TRUE(Start());
    const int16_t samples[] = {100, -100, 200, -200};
    struct Case {
        const char* name;
        CWaveWriterFile file;
        bool loads;
        int debugLines; // a data chunk cut short is said on the debug output, not in a box
        int playError;  // 0: the voice plays
        std::vector<int16_t> played; // interleaved stereo output
    };
    CWaveWriterFile plain;
    // The base case: four mono 16-bit samples. The variants below copy it and change as little as
    // they can, so a failing case points at the changed field.
    plain.data = PcmBytes(samples, 4);
    CWaveWriterFile eighteen = plain;
    eighteen.formatChunkSize = 18;
    CWaveWriterFile listed = plain;
    // Chunks that the reader has no use for must be stepped over to reach the data.
    listed.chunksBeforeData = BuildRiffChunk("LIST", "INFOxx") + BuildRiffChunk("fact", "1234");
    CWaveWriterFile upper = plain;
    upper.dataId = "DATA";
    CWaveWriterFile cut = plain;
    // The header promises 1000 bytes and only 8 follow. The voice plays those 8, and the shortfall
    // costs one debug line.
    cut.dataSizeField = 1000;
    CWaveWriterFile noData = plain;
    noData.withData = false;
    CWaveWriterFile tagged = plain;
    tagged.formatTag = 3; // not examined
    CWaveWriterFile threeChannels = plain;
    // Two frames of three channels. The first, 1000, -1000 and 400, gives 1000 + 200 = 1200 on the
    // left and -1000 + 200 = -800 on the right; the second, 2000, 0 and -600, gives 1700 and -300.
    const int16_t surround[] = {1000, -1000, 400, 2000, 0, -600};
    threeChannels.data = PcmBytes(surround, 6);
    threeChannels.channels = 3;
    CWaveWriterFile wide = plain;
    wide.bits = 24;
    // Low byte first. Dropping the lowest byte rounds down, so 0x123456 becomes 0x1234 but
    // -0x123456, stored as 0xEDCBAA, becomes 0xEDCB, which is -0x1235.
    wide.data = std::string("\x56\x34\x12\xAA\xCB\xED", 6); // 0x123456, -0x123456
    CWaveWriterFile floats = plain;
    floats.formatTag = 3;
    floats.bits = 32;
    floats.data.clear();
    // 0.5 has the bits 0x3F000000, whose top half is 0x3F00. -0.25 has 0xBE800000, and 0xBE80 as a
    // signed 16-bit value is -0x4180.
    for (float value : {0.5f, -0.25f}) {
        char bytes[4];
        std::memcpy(bytes, &value, 4);
        floats.data.append(bytes, 4);
    }
    CWaveWriterFile twelveBits = plain;
    // Twelve bits and an empty data chunk both pass the loader. The error comes only from Play,
    // when a sound buffer has to be created for them.
    twelveBits.bits = 12;
    CWaveWriterFile empty = plain;
    empty.data.clear();
    // A mono sample goes to both sides, so each value appears twice.
    const std::vector<int16_t> plainOut = {100, 100, -100, -100, 200, 200, -200, -200};
    Case cases[] = {
        {"plain", plain, true, 0, 0, plainOut},
        {"eighteen", eighteen, true, 0, 0, plainOut},
        {"listed", listed, true, 0, 0, plainOut},
        {"upper", upper, true, 0, 0, plainOut},
        {"cut", cut, true, 1, 0, plainOut},
        {"tagged", tagged, true, 0, 0, plainOut},
        {"nodata", noData, false, 0, 0, {}},
        {"three", threeChannels, true, 0, 0, {1200, -800, 1700, -300}},
        {"wide", wide, true, 0, 0, {0x1234, 0x1234, -0x1235, -0x1235}},
        // The float bits of 0.5 and -0.25 read as 32-bit integers.
        {"floats", floats, true, 0, 0, {0x3F00, 0x3F00, -0x4180, -0x4180}},
        {"twelve", twelveBits, true, 0, kSndCreateBuffer, {}},
        {"empty", empty, true, 0, kSndCreateBuffer, {}},
    };
    for (const Case& c : cases) {
        g_Warnings.clear();
        g_DebugLines.clear();
        // The device's output would otherwise still hold the case before, and the comparison below
        // takes it whole.
        m_pDevice->Output().clear();
        WriteWave(std::string("Sounds/") + c.name + ".wav", c.file);
        CSndBank bank("Sounds\\", "");
        // A fresh bank in each round lets id 1 be used again. The silent flag is set, so a failed
        // load must show as null alone.
        CSndVoice* voice = bank.AddVoice(c.name, 1, true);
        EXPECT_EQ(voice != nullptr, c.loads) << c.name;
        EXPECT_TRUE(g_Warnings.empty()) << c.name;
        EXPECT_EQ(static_cast<int>(g_DebugLines.size()), c.debugLines) << c.name;
        if (c.debugLines) {
            EXPECT_NE(g_DebugLines[0].find("Sounds\\cut.wav"), std::string::npos);
        }
        if (!voice) continue;
        EXPECT_EQ(voice->Play(0), c.playError == 0) << c.name;
        EXPECT_EQ(GetSoundManager()->GetLastError(), c.playError) << c.name;
        if (c.playError) continue;
        // The expected output holds left and right pairs, so its 8 values are 4 frames.
        ASSERT_TRUE(m_pDevice->Advance(static_cast<int>(c.played.size() / 2)));
        EXPECT_EQ(m_pDevice->Output(), c.played) << c.name;
    }
    // A file that ends inside its header fails without a warning.
    std::ofstream(m_Root / "Sounds" / "short.wav", std::ios::binary) << "RIFF\x10";
    CSndBank bank("Sounds\\", "");
    EXPECT_EQ(bank.AddVoice("short", 1, true), nullptr);
}

TEST_F(SoundGameTest, GroupsAndStops) {
    ASSERT_TRUE(Start());
    WriteSamples("Sounds/hum.wav", {10, 10});
    CSndBank bank("Sounds\\", "");
    EXPECT_TRUE(bank.AddGroup("Game", 0));
    // Group 7 was never added, so the voice is refused; the group is not created on demand.
    EXPECT_EQ(bank.AddGroupVoice(7, "hum", 1, true), nullptr);
    CSndVoice* grouped = bank.AddGroupVoice(0, "hum", 1, true);
    CSndVoice* plain = bank.AddVoice("hum", 2, true);
    ASSERT_NE(grouped, nullptr);
    ASSERT_NE(plain, nullptr);
    // Both voices loop, so only a stop can end them and no device time is needed.
    ASSERT_TRUE(grouped->Play(1));
    ASSERT_TRUE(plain->Play(1));
    // Stops the bank's plain voices and passes over those in groups, which need StopGroup with
    // their own number.
    bank.StopAll();
    EXPECT_TRUE(grouped->IsPlaying());
    EXPECT_FALSE(plain->IsPlaying());
    EXPECT_TRUE(bank.StopGroup(0));
    EXPECT_FALSE(grouped->IsPlaying());
    EXPECT_FALSE(bank.StopGroup(3));
    // Takes the group's voices with it, and with them their hold on the shared buffer.
    EXPECT_TRUE(bank.RemoveGroup(0));
    EXPECT_EQ(bank.m_Buffers.GetCount(), 1); // the plain voice still uses it
    EXPECT_FALSE(bank.RemoveGroup(0));
}

TEST_F(SoundGameTest, FireAndForgetVoicesKeepThePoolBounded) {
    ASSERT_TRUE(Start());
    WriteSamples("Sounds/step.wav", {1, 2, 3, 4});
    CSndBank bank("Sounds\\", "");
    CSndVoice* voice = bank.AddVoice("step", 1, true);
    ASSERT_NE(voice, nullptr);
    // The sound lasts 4 frames and each round advances 8, so it has ended before the next play.
    // Ten plays then share one slot; a pool that missed the end would grow to ten.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(voice->Play(0));
        ASSERT_TRUE(m_pDevice->Advance(8));
    }
    EXPECT_EQ(GetSoundManager()->GetPoolCount(), 1);
    // Played again while the last play sounds: the last play goes on, in another buffer.
    ASSERT_TRUE(voice->Play(1));
    // Kept because the voice remembers only its latest play: after the next Play its own instance
    // number points to the new slot, and the looping sound can be reached only through this one.
    const int looping = voice->GetInstance();
    ASSERT_TRUE(voice->Play(0));
    EXPECT_NE(voice->GetInstance(), looping);
    EXPECT_TRUE(GetSoundManager()->IsBufferPlaying(GetSoundManager()->GetPoolBuffer(looping)));
    EXPECT_EQ(GetSoundManager()->GetPoolCount(), 2);
    // A removed voice leaves its sound playing while another voice holds the buffer.
    CSndVoice* other = bank.AddVoice("step", 2, true);
    ASSERT_TRUE(other->Play(1));
    const int kept = other->GetInstance();
    EXPECT_TRUE(bank.RemoveVoice(2));
    EXPECT_TRUE(GetSoundManager()->IsBufferPlaying(GetSoundManager()->GetPoolBuffer(kept)));
    // The removed voice gives up its reservation even though the sound goes on.
    EXPECT_FALSE(GetSoundManager()->GetPoolBuffer(kept)->flags & kBufferReserved);
}

// A voice whose slot went to another voice after its sound ended: its next play leaves the other
// voice's reservation alone, so the pool never hands that voice's slot to a third play.
TEST_F(SoundGameTest, AVoiceEndsOnlyItsOwnReservation) {
    ASSERT_TRUE(Start(false));
    WriteSamples("Sounds/hum.wav", {10, 10, 10, 10});
    CSndBank bank("Sounds\\", "");
    // In the first round the second voice's slot is busy because it loops. In the second its sound
    // ends after 8 frames, and only the reservation keeps the slot from being handed out.
    for (const int secondMode : {1, 0}) {
        SCOPED_TRACE(secondMode == 1 ? "the second voice loops" : "the second voice plays once");
        CSndVoice* first = bank.AddVoice("hum", 1, true);
        CSndVoice* second = bank.AddVoice("hum", 2, true);
        CSndVoice* third = bank.AddVoice("hum", 3, true);
        ASSERT_NE(third, nullptr);
        ASSERT_TRUE(first->Play(0));
        ASSERT_TRUE(m_pDevice->Advance(8));
        // The question matters as well as the answer: asking an ended voice whether it plays is
        // what lets go of its slot.
        EXPECT_FALSE(first->IsPlaying()); // ended: its slot is free again
        ASSERT_TRUE(second->Play(secondMode));
        const int slot = second->GetInstance();
        EXPECT_EQ(slot, first->GetInstance());
        // The first voice still remembers the old slot number here. Playing again must not end the
        // reservation there, which now belongs to the second voice.
        ASSERT_TRUE(first->Play(1));
        EXPECT_NE(first->GetInstance(), slot);
        EXPECT_TRUE(GetSoundManager()->GetPoolBuffer(slot)->flags & kBufferReserved);
        ASSERT_TRUE(m_pDevice->Advance(8));
        ASSERT_TRUE(third->Play(1));
        EXPECT_NE(third->GetInstance(), slot);
        // Asked only after the third play, because in the play-once round this call would release
        // the very reservation under test.
        EXPECT_EQ(second->IsPlaying(), secondMode == 1);
        second->Stop();
        EXPECT_FALSE(second->IsPlaying());
        EXPECT_TRUE(first->IsPlaying());
        EXPECT_TRUE(third->IsPlaying());
        bank.StopAll();
        // Frees the three ids for the next round.
        for (int id : {1, 2, 3}) EXPECT_TRUE(bank.RemoveVoice(id));
    }
}

// A voice whose sound has ended, once the pool has handed its slot to another voice, answers
// each operation as its own ended sound would and leaves the other voice's sound as it was.
TEST_F(SoundGameTest, AnEndedVoiceLeavesItsOldSlotAlone) {
    ASSERT_TRUE(Start(true));
    WriteSamples("Sounds/hum.wav", std::vector<int16_t>(64, 1000));
    CSndBank bank("Sounds\\", "");
    // Far from the listener, while the other voice sits at distance 1, so a position that leaked
    // into the other voice's slot would show in its stored place.
    const CVector3 far(300, 0, 0);
    struct Case {
        const char* name;
        bool answer;
        std::function<bool(CSndVoice3D&)> act;
        bool otherPaused = false; // so that a resume would show
    };
    // The answer is what the operation returns for an ended sound. It must be the same whether the
    // slot is still the voice's own or has gone to another voice.
    const Case cases[] = {
        {"SetVolume keeps the value for the next play", true,
         [](CSndVoice3D& voice) {
             // Volume belongs to the voice and not to the slot, so the call succeeds and is read
             // back even though nothing is playing.
             voice.SetVolume(10);
             return voice.GetVolume() == 10;
         }},
        {"Stop", true, [](CSndVoice3D& voice) { return voice.Stop(); }},
        {"Pause", false, [](CSndVoice3D& voice) { return voice.Pause(); }},
        {"Resume", false, [](CSndVoice3D& voice) { return voice.Resume(); }, true},
        {"IsPlaying", false, [](CSndVoice3D& voice) { return voice.IsPlaying(); }},
        {"SetPosition", false, [&](CSndVoice3D& voice) { return voice.SetPosition(far, true); }},
        {"SetMinDistance", false, [](CSndVoice3D& voice) { return voice.SetMinDistance(3, true); }},
        {"SetMaxDistance", false,
         [](CSndVoice3D& voice) { return voice.SetMaxDistance(3, 64, true); }},
        {"Update3D", false, [](CSndVoice3D& voice) { return voice.Update3D(); }},
    };
    SoundManager* manager = GetSoundManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Its own ended sound, the slot not yet handed on.
        CSndVoice3D* ended = bank.AddVoice3D("hum", 1, true);
        ASSERT_NE(ended, nullptr);
        ASSERT_TRUE(ended->SetPosition(far, false));
        ASSERT_TRUE(ended->Play(0));
        // Four times the 64 samples of the sound, so a single play is over.
        ASSERT_TRUE(m_pDevice->Advance(256));
        // Sets the standard for the second call below: the same operation on a slot that nobody
        // else has taken.
        EXPECT_EQ(c.act(*ended), c.answer) << "on its own slot";
        ended->IsPlaying(); // ends the reservation whatever the operation did
        // The SetVolume case has left 10 behind; the second half starts again from 100.
        ended->SetVolume(100);

        // Played again, ended, and found so: the slot goes to another voice near the listener.
        ASSERT_TRUE(ended->Play(0));
        ASSERT_TRUE(m_pDevice->Advance(256));
        ASSERT_FALSE(ended->IsPlaying());
        CSndVoice3D* other = bank.AddVoice3D("hum", 2, true);
        ASSERT_TRUE(other->SetPosition(CVector3(1, 0, 0), false));
        ASSERT_TRUE(other->Play(1));
        // The rest of the round means nothing unless both voices name the same slot, so this stops
        // the test instead of only noting a failure.
        ASSERT_EQ(other->GetInstance(), ended->GetInstance());
        // On a sound that is already playing a stray resume would change nothing that can be seen,
        // so the Resume case pauses the other voice first.
        if (c.otherPaused) {
            ASSERT_TRUE(other->Pause());
        }
        PoolBuffer* slot = manager->GetPoolBuffer(other->GetInstance());
        // Taken after any pause, so that the later comparison shows only what the ended voice's
        // operation did.
        const int32_t volume = Volume(slot);
        const int32_t pan = Pan(slot);
        const uint32_t flags = slot->flags;
        // Where the slot keeps its place: its own 3D buffer, or its software copy.
        auto placeOf = [](PoolBuffer* buffer) {
            DS3DBUFFER params = buffer->source.params;
            if (buffer->buffer3D) buffer->buffer3D->GetAllParameters(&params);
            return params;
        };
        const DS3DBUFFER place = placeOf(slot);

        EXPECT_EQ(c.act(*ended), c.answer) << "on the other voice's slot";
        EXPECT_EQ(Volume(slot), volume);
        EXPECT_EQ(Pan(slot), pan);
        EXPECT_EQ(slot->flags.load(), flags);
        const DS3DBUFFER placeAfter = placeOf(slot);
        // Compares the whole structure byte by byte, so a change to any distance or position in it
        // is caught, not just the one the case sets.
        EXPECT_EQ(std::memcmp(&placeAfter, &place, sizeof place), 0);
        EXPECT_EQ(manager->IsBufferPlaying(slot), c.otherPaused ? 0 : 1);
        EXPECT_EQ(other->IsPlaying(), !c.otherPaused);
        for (int id : {1, 2}) EXPECT_TRUE(bank.RemoveVoice(id));
    }
}

TEST_F(SoundGameTest, PositionalVoices) {
    ASSERT_TRUE(Start(true));
    WriteSamples("Sounds/bird.wav", {1000, 1000, 1000, 1000});
    CSndBank bank("Sounds\\", "");
    CSndVoice3D* voice = bank.AddVoice3D("bird", 1, true);
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(voice->GetSource(), nullptr);
    // Distances are divided by 32 on their way to the source: the 30 from Start gives 0.9375, and
    // the 320 below gives 10.
    EXPECT_EQ(voice->GetSource()->params.flMinDistance, 30.0f / 32);
    EXPECT_TRUE(voice->SetMinDistance(320, false));
    EXPECT_EQ(voice->GetSource()->params.flMinDistance, 10.0f);
    // The maximum distance takes the maximum / 32; the minimum given with it is not used.
    EXPECT_TRUE(voice->SetMaxDistance(96, 960, false));
    EXPECT_EQ(voice->GetSource()->params.flMaxDistance, 30.0f);
    // Had the 96 been used, the minimum would now be 96 / 32 = 3 instead of 10.
    EXPECT_EQ(voice->GetSource()->params.flMinDistance, 10.0f);
    EXPECT_FALSE(voice->Update3D()); // not played yet
    ASSERT_TRUE(voice->SetPosition(CVector3(20, 0, 0), false));
    // Positions, unlike distances, are not divided by 32, so 20 stays 20 and lies at twice the
    // minimum distance of 10.
    EXPECT_EQ(voice->GetSource()->params.vPosition.x, 20.0f);
    ASSERT_TRUE(voice->Play(1));
    PoolBuffer* buffer = GetSoundManager()->GetPoolBuffer(voice->GetInstance());
    int32_t volume = 0;
    buffer->buffer->GetVolume(&volume);
    EXPECT_EQ(volume, SoundManager::ToHundredthsDb(0, 100, 50)); // 10 * 100 / 20
    // At 5 the voice is inside the minimum distance of 10, where nothing is taken off, so the
    // volume is the full 0. The last argument makes the move reach the playing buffer without
    // another call.
    ASSERT_TRUE(voice->SetPosition(CVector3(5, 0, 0), true));
    buffer->buffer->GetVolume(&volume);
    EXPECT_EQ(volume, 0);

    // Without 3D the positional voice plays in 2D and takes no position.
    CloseSoundDevice();
    // The same driver, now without 3D. A bank made from here on gives its voices no 3D source, so
    // a position is refused while Play still works.
    ASSERT_TRUE(SelectSoundDriver(&g_SoundWindow, 0, false));
    CSndBank flat("Sounds\\", "");
    CSndVoice3D* plain = flat.AddVoice3D("bird", 1, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetSource(), nullptr);
    EXPECT_FALSE(plain->SetPosition(CVector3(1, 2, 3), true));
    EXPECT_TRUE(plain->Play(0));
    bank.m_Voices.DeleteAll();
}

} // namespace
