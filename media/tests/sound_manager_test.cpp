/*
 * Drives the sound manager through its public calls and checks return values, error codes, pool
 * bookkeeping and mixed samples. The usual path opens the manager and a device, loads a sample
 * from memory, plays it to get an instance number, looks up the pool buffer behind that number and
 * reads either the buffer's settings or the device output after Advance. A failing call returns 0
 * and leaves a code and a detail in the manager. For the refused arguments whose detail is checked
 * here, that detail is the argument's position in the call.
 */
#include "sound_fixture.h"

#include <string>

namespace {

using SoundManagerTest = CSoundFixture;

// The level is 2000 * log10(value / 100) in hundredths of a decibel: 50 gives -602, 10 gives -2000
// and 1 gives -4000. Zero and below end at -10000, the lowest volume DirectSound takes, and values
// above 100 stay at 0.
TEST(SoundManagerLevels, ToHundredthsDb) {
    struct Case {
        int value;
        int expected;
    } cases[] = {{0, -10000}, {100, 0},     {50, -602}, {1, -4000},
                 {150, 0},    {-5, -10000}, {10, -2000}};
    for (const Case& c : cases)
        EXPECT_EQ(SoundManager::ToHundredthsDb(0, 100, c.value), c.expected) << c.value;
}

TEST_F(SoundManagerTest, OpensWithTheVersionWarningOnlyForAnotherVersion) {
    ASSERT_EQ(m_pManager->Open(kSoundManagerVersion, 1), 1);
    EXPECT_TRUE(m_pHost->GetMessages().empty());
    EXPECT_STREQ(m_pManager->GetIdentification(),
                 "Dral Sound Library Version 1.08.1 (DX7 SDK compiled)");
    EXPECT_EQ(m_pManager->GetDeviceCount(), 1);
    EXPECT_EQ(m_pManager->GetDevice(0)->description, "Primary Sound Driver");
    EXPECT_EQ(m_pManager->GetDevice(1), nullptr);
    EXPECT_EQ(m_pManager->GetVersion(), (std::vector<int>{4, 7, 0, 700}));
    EXPECT_EQ(m_pManager->Close(), 1);

    SoundManager other;
    // Another version number still opens; the mismatch of 108016 against 108017 only shows one
    // message box.
    ASSERT_EQ(other.Open(108016, 0), 1);
    ASSERT_EQ(m_pHost->GetMessages().size(), 1u);
    EXPECT_EQ(m_pHost->GetMessages()[0].caption, "WARNING...");
    EXPECT_NE(m_pHost->GetMessages()[0].text.find(
                  "version 108016\nand LIBRARY indicates version 108017."),
              std::string::npos);
}

TEST_F(SoundManagerTest, DirectSoundVersionStrings) {
    // The first two numbers decide: 4.05 is the lowest here that passes, so 4.04 and 3.9 fail
    // while 5.0 passes, and further parts are optional. A lone 4 has no second number and gets an
    // error of its own, as does a missing version.
    struct Case {
        const char* text;
        int result;
        int error;
        int detail;
    } cases[] = {
        {"4.04.00.0068", 0, kSndUnsupportedVersion, 4},
        {"4.05", 1, 0, 0},
        {"4.05.01.2", 1, 0, 0},
        {"5.0", 1, 0, 0},
        {"3.9.9", 0, kSndUnsupportedVersion, 0},
        {"4", 0, kSndBadVersionDetail, 1},
        {nullptr, 0, kSndNoDirectSound, 0},
    };
    for (const Case& c : cases) {
        CSoundDeviceProfile profile;
        profile.fileVersion = c.text;
        UseProfile(profile);
        // Each row has its own manager, built after UseProfile has registered the new device, so
        // no error carries over from the row before.
        SoundManager manager;
        EXPECT_EQ(manager.Open(kSoundManagerVersion, 1), c.result) << (c.text ? c.text : "none");
        EXPECT_EQ(manager.GetLastError(), c.error) << (c.text ? c.text : "none");
        EXPECT_EQ(manager.GetLastErrorDetail(), c.detail) << (c.text ? c.text : "none");
    }
}

TEST_F(SoundManagerTest, OpenDeviceChecksAndFailuresHoldNothing) {
    ASSERT_EQ(m_pManager->Open(kSoundManagerVersion, 1), 1);
    DeviceRecord* device = m_pManager->GetDevice(0);
    // Flag 1 opens for 3D and flag 2 for 2D, and exactly one of them must be set: 0 has neither
    // and 3 has both. The 5 used below is 3D with one more bit.
    for (int flags : {0, 3}) {
        EXPECT_EQ(m_pManager->OpenDevice(&g_SoundWindow, device, flags), 0);
        EXPECT_EQ(m_pManager->GetLastError(), kSndBadArgument);
    }
    EXPECT_EQ(m_pManager->OpenDevice(&g_SoundWindow, nullptr, 2), 0);
    EXPECT_EQ(m_pManager->CloseDevice(), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndNotOpenClose);

    ASSERT_EQ(m_pManager->OpenDevice(&g_SoundWindow, device, 5), 1);
    EXPECT_EQ(m_pManager->OpenDevice(&g_SoundWindow, device, 2), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndAlreadyOpen);
    EXPECT_TRUE(m_pManager->IsDeviceOpen());
    EXPECT_EQ(m_pManager->GetOpenFlags(), 5);
    EXPECT_EQ(m_pManager->CloseDevice(), 1);

    // Steps 4 to 7 failing: 0, the step's code, and nothing held (the device opens again).
    struct Case {
        bool CSoundDeviceProfile::*fault;
        int error;
    } cases[] = {
        {&CSoundDeviceProfile::failCooperativeLevel, kSndCooperativeLevel},
        {&CSoundDeviceProfile::failPrimaryBuffer, kSndPrimaryBuffer},
        {&CSoundDeviceProfile::failListener, kSndNoListener},
        {&CSoundDeviceProfile::failPrimaryFormat, kSndPrimaryFormat},
    };
    for (const Case& c : cases) {
        m_pDevice->Profile() = CSoundDeviceProfile();
        m_pDevice->Profile().*c.fault = true;
        EXPECT_EQ(m_pManager->OpenDevice(&g_SoundWindow, device, 1), 0);
        EXPECT_EQ(m_pManager->GetLastError(), c.error);
        EXPECT_NE(m_pManager->GetLastErrorDetail(), 0);
        EXPECT_FALSE(m_pManager->IsDeviceOpen());
        EXPECT_EQ(m_pManager->GetPrimaryBuffer(), nullptr);
        EXPECT_FALSE(m_pDevice->Advance(1)); // the DirectSound object is gone too
        m_pDevice->Profile() = CSoundDeviceProfile();
        ASSERT_EQ(m_pManager->OpenDevice(&g_SoundWindow, device, 1), 1);
        EXPECT_EQ(m_pManager->CloseDevice(), 1);
    }
}

TEST_F(SoundManagerTest, ErrorTextsAndTheErrorStaysWhenRead) {
    ASSERT_TRUE(OpenManager());
    EXPECT_EQ(m_pManager->ResumeBuffer(nullptr), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndBadArgument);
    EXPECT_EQ(m_pManager->GetLastError(), kSndBadArgument); // reading does not clear it
    // The text is the code, a tab and a description; a code without a description of its own gets
    // the undefined one.
    EXPECT_STREQ(m_pManager->GetErrorText(), "SoundManager Error -1360\tUndefined error.");
    EXPECT_STREQ(m_pManager->GetErrorText(), "SoundManager Error -1360\tUndefined error.");
    EXPECT_EQ(m_pManager->GetLastError(), kSndBadArgument);

    m_pDevice->Profile().failPrimaryBuffer = true;
    // Closed first, because an open device would make OpenDevice stop at kSndAlreadyOpen before it
    // reaches the primary buffer.
    m_pManager->CloseDevice();
    m_pManager->OpenDevice(&g_SoundWindow, m_pManager->GetDevice(0), 2);
    EXPECT_STREQ(m_pManager->GetErrorText(), "SoundManager Error -1090\tUndefined error.");
    m_pDevice->Profile().failPrimaryBuffer = false;
    m_pDevice->Profile().failCooperativeLevel = true;
    m_pManager->OpenDevice(&g_SoundWindow, m_pManager->GetDevice(0), 2);
    EXPECT_STREQ(m_pManager->GetErrorText(), "SoundManager Error -1040\tcannot set priority level "
                                             "for application and device (88780046).");
    m_pManager->SetCooperativeLevel(&g_SoundWindow, 3);
    EXPECT_STREQ(m_pManager->GetErrorText(), "SoundManager Error -1060\tSound manager not opened");
}

// Every format the open callback gives loads as it is; the device refuses what it cannot play
// when a buffer is created for it.
TEST_F(SoundManagerTest, LoadSoundUserTakesAnyFormatAndClosesOnce) {
    ASSERT_TRUE(OpenManager());
    struct Case {
        int bytes; // -1: the samples' own size
        int rate;
        int bits;
        int channels;
        bool failRead;
        int result;
        int error;
        int played; // 1, or the play's error
    } cases[] = {
        {-1, 22050, 16, 1, false, 1, 0, 1},     {-1, 11025, 8, 2, false, 1, 0, 1},
        {-1, 22050, 24, 1, false, 1, 0, 1},     {-1, 22050, 16, 3, false, 1, 0, 1},
        {0, 22050, 16, 1, false, 1, 0, -1180},  {-1, 0, 16, 1, false, 1, 0, -1180},
        {-1, 22050, 12, 1, false, 1, 0, -1180}, {-1, 22050, 16, 0, false, 1, 0, -1180},
        {-1, 22050, 16, 1, true, 0, -1380, 0},
    };
    for (const Case& c : cases) {
        CPcmSource source = CPcmSource::Samples({1, 2, 3, 4});
        if (c.bytes >= 0) source.bytes.resize(static_cast<size_t>(c.bytes));
        source.rate = c.rate;
        source.bits = c.bits;
        source.channels = c.channels;
        source.failRead = c.failRead;
        SoundSample& sample = NewSample();
        EXPECT_EQ(Load(sample, source) ? 1 : 0, c.result);
        EXPECT_EQ(m_pManager->GetLastError(), c.error);
        EXPECT_EQ(source.opens, 1);
        EXPECT_EQ(source.closes, 1);
        EXPECT_EQ(sample.marker, c.result ? kSampleMarker : 0);
        if (!c.result) continue;
        EXPECT_EQ(sample.format.wBitsPerSample, c.bits);
        EXPECT_EQ(sample.format.nChannels, c.channels);
        int instance = -1;
        const int played = m_pManager->PlaySound2D(&sample, 0, &instance);
        // Folds both outcomes into one number: 1 for a play that worked, otherwise the error.
        // Twelve bits, no channels, rate 0 and no data each load and then fail with -1180.
        EXPECT_EQ(played == 1 ? 1 : m_pManager->GetLastError(), c.played)
            << c.bits << " bits, " << c.channels << " channels, rate " << c.rate;
        // Playing what the device refuses again and again does not grow the pool.
        const int pool = m_pManager->GetPoolCount();
        if (played != 1)
            for (int i = 0; i < 3; ++i) m_pManager->PlaySound2D(&sample, 0, &instance);
        EXPECT_EQ(m_pManager->GetPoolCount(), pool);
        m_pManager->FreeSample(&sample);
    }
    SoundSample& sample = NewSample();
    EXPECT_EQ(LoadSoundUser(m_pManager.get(), "x", &sample, &CPcmSource::Open, &CPcmSource::Read,
                            nullptr, nullptr, 0),
              0);
    // Counted from the name, the missing close callback is the fifth argument.
    EXPECT_EQ(m_pManager->GetLastErrorDetail(), 5);
}

TEST_F(SoundManagerTest, PanAndFrequencyLaws) {
    ASSERT_TRUE(OpenManager());
    CPcmSource source = CPcmSource::Samples({1, 2, 3, 4});
    source.rate = 11025;
    SoundSample& sample = NewSample();
    ASSERT_TRUE(Load(sample, source));
    int instance = -1;
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, 0, &instance), 1);
    PoolBuffer* buffer = m_pManager->GetPoolBuffer(instance);
    // Pan 50 leaves 50 of 100 on the left side, which is -602, and the device takes it with the
    // sign turned, since a positive pan quiets the left. At 100 the quiet side falls to -10000.
    // Stereo inversion swaps the two signs.
    struct PanCase {
        int pan;
        int32_t direct;
        int32_t inverted;
    } pans[] = {
        {-100, -10000, 10000}, {100, 10000, -10000}, {50, 602, -602}, {-50, -602, 602}, {0, 0, 0}};
    for (const PanCase& c : pans) {
        m_pManager->SetStereoInvert(false);
        ASSERT_EQ(m_pManager->SetBufferPan(buffer, c.pan), 1);
        EXPECT_EQ(Pan(buffer), c.direct) << c.pan;
        m_pManager->SetStereoInvert(true);
        ASSERT_EQ(m_pManager->SetBufferPan(buffer, c.pan), 1);
        EXPECT_EQ(Pan(buffer), c.inverted) << c.pan;
    }
    EXPECT_EQ(m_pManager->SetBufferPan(buffer, 101), 0);
    EXPECT_EQ(m_pManager->GetLastErrorDetail(), 2);
    // Frequencies are kept between 100 and 100000 Hz, so 50 plays as 100 and 200000 as 100000,
    // while 0 means the sample's own rate, here 11025.
    struct FrequencyCase {
        int hz;
        uint32_t played;
    } frequencies[] = {{50, 100}, {200000, 100000}, {0, 11025}, {44100, 44100}};
    for (const FrequencyCase& c : frequencies) {
        ASSERT_EQ(m_pManager->SetBufferFrequency(buffer, c.hz), 1);
        uint32_t played = 0;
        buffer->buffer->GetFrequency(&played);
        EXPECT_EQ(played, c.played) << c.hz;
    }
    // Positions beyond the buffer are kept inside it.
    EXPECT_EQ(m_pManager->SetBufferPosition(buffer, 100), 1);
    uint32_t position = 0;
    buffer->buffer->GetCurrentPosition(&position, nullptr);
    // Four 16-bit samples are 8 bytes, so 100 is pulled back to 6, the start of the last sample,
    // and -3 becomes 0.
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(m_pManager->SetBufferPosition(buffer, -3), 1);
    buffer->buffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(position, 0u);
}

TEST_F(SoundManagerTest, PlaysWithTheNextPlayParameters) {
    ASSERT_TRUE(OpenManager());
    CPcmSource source = CPcmSource::Samples({10000, 10000, 10000, -8000});
    SoundSample& sample = NewSample();
    ASSERT_TRUE(Load(sample, source));
    // In order: pan, volume, frequency and start position in bytes. Frequency 0 keeps the sample's
    // rate, and byte 2 skips the first of the four samples.
    m_pManager->SetNextPlayParams(-100, 50, 0, 2);
    int instance = -1;
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, kPlayNextParams, &instance), 1);
    EXPECT_EQ(m_pManager->GetLastInstance(), instance);
    // Three samples remain, so the fourth frame is silent. Level 50 is -602, a factor of about
    // 0.50003: 10000 becomes 5000, and -8000 becomes about -4000.3, which is rounded down to
    // -4001.
    ASSERT_TRUE(m_pDevice->Advance(4));
    // From byte 2 at half level on the left only.
    EXPECT_EQ(m_pDevice->Output(), (std::vector<int16_t>{5000, 0, 5000, 0, -4001, 0, 0, 0}));
    EXPECT_EQ(m_pManager->IsSoundPlaying(instance), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndInstanceGone);
}

TEST_F(SoundManagerTest, InstancesEndTheirReservationWhenFoundFinished) {
    ASSERT_TRUE(OpenManager());
    CPcmSource source = CPcmSource::Samples({1, 2});
    SoundSample& sample = NewSample();
    ASSERT_TRUE(Load(sample, source));
    int first = -1;
    int second = -1;
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, 0, &first), 1);
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, 0, &second), 1);
    EXPECT_NE(first, second); // the first is reserved
    ASSERT_TRUE(m_pDevice->Advance(4));
    // Finished: still reserved until queried, so a third play takes a new buffer.
    int third = -1;
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, 0, &third), 1);
    EXPECT_EQ(m_pManager->GetPoolCount(), 3);
    // The call finds the sound finished, ends the reservation and reports the instance as gone.
    // IsSoundPlaying does the same for the second, after which both buffers can be taken again.
    EXPECT_EQ(m_pManager->PauseSound(first), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndInstanceGone);
    EXPECT_EQ(m_pManager->IsSoundPlaying(second), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndInstanceGone);
    int again = -1;
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, 0, &again), 1);
    EXPECT_EQ(again, first); // idle and free again
    EXPECT_EQ(m_pManager->SetSoundVolume(again, 101), 0);
    EXPECT_EQ(m_pManager->GetLastErrorDetail(), 2);
    EXPECT_EQ(m_pManager->StopSound(99), 0);
    EXPECT_EQ(m_pManager->GetLastErrorDetail(), 1);
    // Resume is meant for a paused buffer; one that is still playing is refused with kSndContinue.
    EXPECT_EQ(m_pManager->ResumeBuffer(m_pManager->GetPoolBuffer(again)), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndContinue);
    EXPECT_EQ(m_pManager->PauseSound(again), 1);
    EXPECT_EQ(m_pManager->ResumeSound(again), 1);
    EXPECT_EQ(m_pManager->StopSound(again), 1);
    // A caller that forgets its instance ends the reservation without stopping the sound.
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, kPlayLoop, &again), 1);
    EXPECT_EQ(m_pManager->EndReservation(again), 1);
    EXPECT_EQ(m_pManager->IsSoundPlaying(again), 1);
    EXPECT_FALSE(m_pManager->GetPoolBuffer(again)->flags & kBufferReserved);
    // Freeing the sample takes its looping buffer out of the pool too, so the slot gives null
    // afterwards.
    EXPECT_EQ(m_pManager->FreeSample(&sample), 1);
    EXPECT_EQ(m_pManager->GetPoolBuffer(again), nullptr);
}

TEST_F(SoundManagerTest, PoolReusesCreatesAndRecyclesPastTheBudget) {
    ASSERT_TRUE(OpenManager());
    // 800 KB samples: the third one passes 2 MB and recycles the idle one played longest ago.
    std::vector<CPcmSource> sources(3, CPcmSource::Samples(std::vector<int16_t>(400000, 5)));
    // These records are not from NewSample, so TearDown does not know them and the test frees them
    // itself before the array goes out of scope.
    SoundSample samples[3];
    int slots[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Load(samples[i], sources[static_cast<size_t>(i)]));
    for (int i = 0; i < 2; ++i) {
        // The clock moves between plays because recycling goes by play time. Sample 0 is last
        // played at 101 and sample 1, after its reuse below, at 103, so sample 0 is the oldest
        // when sample 2 plays at 104.
        m_Clock.m_Seconds += 1;
        ASSERT_EQ(m_pManager->PlaySound2D(&samples[i], 0, &slots[i]), 1);
        EXPECT_EQ(m_pManager->StopSound(slots[i]), 1);
    }
    // Two buffers of 400000 * 2 = 800000 bytes. A third would make 2400000, past the budget.
    EXPECT_EQ(m_pManager->GetCreatedBytes(), 1600000);
    // Reuse: the idle buffer of the same sample, nothing new.
    int reused = -1;
    m_Clock.m_Seconds += 1;
    ASSERT_EQ(m_pManager->PlaySound2D(&samples[1], 0, &reused), 1);
    EXPECT_EQ(reused, slots[1]);
    m_pManager->StopSound(reused);
    EXPECT_EQ(m_pManager->GetCreatedBytes(), 1600000);
    // Past the budget: sample 0's buffer (oldest play) goes to sample 2.
    m_Clock.m_Seconds += 1;
    ASSERT_EQ(m_pManager->PlaySound2D(&samples[2], 0, &slots[2]), 1);
    EXPECT_EQ(slots[2], slots[0]);
    EXPECT_EQ(m_pManager->GetCreatedBytes(), 1600000);
    EXPECT_EQ(samples[0].inUse, 0);
    // The list keeps its length: the entry of the lost buffer becomes -1 instead of being removed.
    EXPECT_EQ(samples[0].list, (std::vector<int>{-1}));
    EXPECT_EQ(m_pManager->GetPoolBuffer(slots[2])->owner, &samples[2]);
    // Below the budget a busy sample gets a new buffer.
    for (SoundSample& sample : samples) m_pManager->FreeSample(&sample);
    EXPECT_EQ(m_pManager->GetCreatedBytes(), 0);
}

TEST_F(SoundManagerTest, DuplicatesShareTheSampleAndAddNoBytes) {
    CSoundDeviceProfile profile;
    // With 32 hardware mixing buffers in the profile the manager reports software buffer mode. The
    // profile has to be in place before OpenManager.
    profile.hwMixingBuffers = 32;
    UseProfile(profile);
    ASSERT_TRUE(OpenManager());
    EXPECT_TRUE(m_pManager->IsSoftwareBufferMode());
    CPcmSource source = CPcmSource::Samples({100, 200, 300});
    SoundSample& sample = NewSample();
    ASSERT_TRUE(Load(sample, source));
    int first = -1;
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, kPlayLoop, &first), 1);
    m_pManager->EndReservation(first); // playing, held by nobody
    int second = -1;
    // The loop is still running, so its buffer is busy even without a reservation and the second
    // play needs another. That one duplicates the first, which is why the byte count stays at 3 *
    // 2 = 6.
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, 0, &second), 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(m_pManager->GetCreatedBytes(), 6);
    ASSERT_TRUE(m_pDevice->Advance(1));
    EXPECT_EQ(m_pDevice->Output()[0], 200); // both play the same memory
    EXPECT_EQ(sample.inUse, 2);
}

TEST_F(SoundManagerTest, ClosingTheDeviceEmptiesEverySamplesList) {
    ASSERT_TRUE(OpenManager());
    CPcmSource source = CPcmSource::Samples({7, 7});
    SoundSample& sample = NewSample();
    ASSERT_TRUE(Load(sample, source));
    int instance = -1;
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, 0, &instance), 1);
    ASSERT_EQ(m_pManager->CloseDevice(), 1);
    // The buffers are gone with the device but the sample data stays, so after reopening it plays
    // again without a load, and instances start over at 0.
    EXPECT_TRUE(sample.list.empty());
    EXPECT_EQ(m_pManager->PlaySound2D(&sample, 0, &instance), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndNotOpen);
    ASSERT_EQ(m_pManager->OpenDevice(&g_SoundWindow, m_pManager->GetDevice(0), 2), 1);
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, 0, &instance), 1);
    EXPECT_EQ(instance, 0);
    ASSERT_TRUE(m_pDevice->Advance(1));
    EXPECT_EQ(m_pDevice->Output()[0], 7);
    EXPECT_EQ(m_pManager->FreeSample(&sample), 1);
}

TEST_F(SoundManagerTest, ListenerConversionAndCommit) {
    ASSERT_TRUE(OpenManager(kOpen3D));
    // The test's own reference to the device's listener, used to tell what the device was given
    // from what the manager holds. It is released below before the device closes.
    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(m_pManager->GetPrimaryBuffer()->Get3DListener(&listener), DS_OK);
    DS3DLISTENER given;
    listener->GetAllParameters(&given);
    EXPECT_EQ(given.vOrientFront.z, 1.0f);
    EXPECT_EQ(given.flRolloffFactor, 1.0f);
    // Coordinate system 2 turns the sign of y on the way in, for the listener and for sources
    // alike: (1, 2, 3) is held with y = -2.
    m_pManager->SetCoordinateSystem(2, nullptr);
    ASSERT_EQ(m_pManager->SetListenerPosition({1, 2, 3}), 1);
    EXPECT_EQ(m_pManager->GetListener().vPosition.y, -2.0f);
    listener->GetAllParameters(&given);
    EXPECT_EQ(given.vPosition.y, 0.0f); // nothing audible before the commit
    ASSERT_EQ(m_pManager->CommitListener(), 1);
    listener->GetAllParameters(&given);
    EXPECT_EQ(given.vPosition.y, -2.0f);
    EXPECT_FALSE(m_pManager->IsListenerChanged());
    Source3D source;
    ASSERT_EQ(m_pManager->InitSource(&source), 1);
    EXPECT_EQ(source.params.flMaxDistance, 1000000000.0f);
    ASSERT_EQ(m_pManager->SetSourcePosition(&source, 1, 2, 3), 1);
    EXPECT_EQ(source.params.vPosition.y, -2.0f);
    // The cone's outside volume is given on the 0 to 100 scale and held in hundredths of a
    // decibel, so 50 becomes -602.
    m_pManager->SetSourceConeOutsideVolume(&source, 50);
    EXPECT_EQ(source.params.lConeOutsideVolume, -602);
    Source3D bad;
    EXPECT_EQ(m_pManager->SetSourceMinDistance(&bad, 1), 0);
    EXPECT_EQ(m_pManager->GetLastErrorDetail(), 1);
    StreamRecord notAStream;
    notAStream.marker = 0;
    EXPECT_EQ(m_pManager->SetStreamSource(&notAStream, &source), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndBadArgument);
    EXPECT_EQ(m_pManager->GetLastErrorDetail(), 1);
    // A 2D instance takes no source, without an error.
    CPcmSource pcm = CPcmSource::Samples({1, 1});
    SoundSample& sample = NewSample();
    ASSERT_TRUE(Load(sample, pcm));
    int instance = -1;
    ASSERT_EQ(m_pManager->PlaySound2D(&sample, kPlayLoop, &instance), 1);
    EXPECT_EQ(m_pManager->SetSoundSource(instance, &source), 0);
    EXPECT_EQ(m_pManager->GetLastError(), 0);
    listener->Release();
    m_pManager->CloseDevice();
    ASSERT_EQ(m_pManager->OpenDevice(&g_SoundWindow, m_pManager->GetDevice(0), 2), 1);
    EXPECT_EQ(m_pManager->SetListenerPosition({1, 2, 3}), 0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndNot3D);
}

TEST_F(SoundManagerTest, SoftwareThreeDVolumeAndPan) {
    // Flag 1 within 0x25 selects 3D. The buffers played below are marked kBufferSoftware3D, and
    // their place shows up as plain volume and pan.
    ASSERT_TRUE(OpenManager(0x25));
    CPcmSource pcm = CPcmSource::Samples({1000, 1000});
    SoundSample& sample = NewSample();
    ASSERT_TRUE(Load(sample, pcm));
    // Volume is 100 * minimum / distance, with the minimum set to 1: distance 2 gives 50, and 20
    // is held at the maximum of 10, giving 10. A sound half a unit behind loses 5 of its 100, a
    // maximum distance of 0 mutes, and a source straight to the side pans fully.
    struct Case {
        D3DVECTOR position;
        float maxDistance;
        int volume;
        int pan;
    } cases[] = {
        {{0, 0, 0}, 10, 100, 0},    {{0, 0, 2}, 10, 50, 0},     {{0, 0, 20}, 10, 10, 0},
        {{2, 0, 0}, 10, 50, 100},   {{0, 0, -0.5f}, 10, 95, 0}, {{0, 0, 3}, 0, 0, 0},
        {{-2, 0, 0}, 10, 50, -100},
    };
    for (const Case& c : cases) {
        Source3D source;
        ASSERT_EQ(m_pManager->InitSource(&source), 1);
        m_pManager->SetSourceMinDistance(&source, 1);
        m_pManager->SetSourceMaxDistance(&source, c.maxDistance);
        m_pManager->SetSourcePosition(&source, c.position.x, c.position.y, c.position.z);
        int instance = -1;
        ASSERT_EQ(m_pManager->PlaySound3D(&sample, &source, kPlayLoop, &instance), 1);
        PoolBuffer* buffer = m_pManager->GetPoolBuffer(instance);
        EXPECT_TRUE(buffer->flags & kBufferSoftware3D);
        EXPECT_EQ(Volume(buffer), SoundManager::ToHundredthsDb(0, 100, c.volume))
            << c.position.x << c.position.z;
        // Shifted to 0 to 200 so that each half can use the level law: pan 100 gives q = 200 and
        // -(-10000) = 10000, pan -100 gives q = 0 and -10000.
        const int q = c.pan + 100;
        const int32_t pan = q > 100   ? -SoundManager::ToHundredthsDb(0, 100, 200 - q)
                            : q < 100 ? SoundManager::ToHundredthsDb(0, 100, q)
                                      : 0;
        EXPECT_EQ(Pan(buffer), pan) << c.position.x << c.position.z;
        m_pManager->StopSound(instance);
    }
    // Moving the listener and committing recomputes every software-3D buffer.
    Source3D source;
    // No minimum distance is set here, and the default from InitSource acts as 1: distance 4 gives
    // 100 / 4 = 25.
    m_pManager->InitSource(&source);
    m_pManager->SetSourceMaxDistance(&source, 10);
    m_pManager->SetSourcePosition(&source, 0, 0, 4);
    int instance = -1;
    ASSERT_EQ(m_pManager->PlaySound3D(&sample, &source, kPlayLoop, &instance), 1);
    EXPECT_EQ(Volume(m_pManager->GetPoolBuffer(instance)),
              SoundManager::ToHundredthsDb(0, 100, 25));
    // The listener comes within 2 units of the source, so the level rises to 100 / 2 = 50. The
    // commit that follows is what carries the move to the buffer already playing.
    m_pManager->SetListenerPosition({0, 0, 2});
    ASSERT_EQ(m_pManager->CommitListener(), 1);
    EXPECT_EQ(Volume(m_pManager->GetPoolBuffer(instance)),
              SoundManager::ToHundredthsDb(0, 100, 50));
}

} // namespace
