/*
 * Plays sounds through the DirectSound interfaces and compares the mixed samples with values
 * worked out by hand. In the fixture's tests a virtual device stands in for the hardware: it mixes
 * as many frames as Advance is given and gathers them as interleaved 16-bit stereo, so timing
 * plays no part in the result. The device has to be set before DirectSoundCreate and stay set
 * until the buffers and the sound object are released. The last two tests do without the fixture,
 * one pulling the mixer through a headless host and one using a device that refuses creation.
 */
#include "platform/direct_sound.h"
#include "platform/headless_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Its address serves as the window handle for SetCooperativeLevel, and the value is not used.
int g_Window = 0;

// Owns the device, the sound object and a reference to each buffer registered in m_Buffers, and
// gives them up in the reverse order of their making.
class CDirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetVirtualSoundDevice(&m_Device);
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_pSound, nullptr), DS_OK);
    }
    void TearDown() override {
        for (IDirectSoundBuffer* buffer : m_Buffers) buffer->Release();
        // Google Test runs TearDown even when an assertion in SetUp has failed, so the pointer may
        // still be null.
        if (m_pSound) m_pSound->Release();
        SetVirtualSoundDevice(nullptr);
    }

    // A buffer holding the given 16-bit samples (or 8-bit bytes).
    IDirectSoundBuffer* Make(const std::vector<int16_t>& samples, int channels, int rate = kMixRate,
                             uint32_t flags = 0x100E2) {
        WAVEFORMATEX format;
        format.nChannels = static_cast<uint16_t>(channels);
        format.nSamplesPerSec = static_cast<uint32_t>(rate);
        format.wBitsPerSample = 16;
        // A frame holds one 2-byte sample per channel, so stereo gives 4 bytes, and the byte rate
        // below follows from it.
        format.nBlockAlign = static_cast<uint16_t>(2 * channels);
        format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
        DSBUFFERDESC description;
        description.dwFlags = flags;
        description.dwBufferBytes = static_cast<uint32_t>(2 * samples.size());
        description.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = nullptr;
        // An ASSERT macro returns without a value and cannot be used in a function that returns
        // one, hence the EXPECT and the null check after it.
        EXPECT_EQ(m_pSound->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
        if (!buffer) return nullptr;
        Write(buffer, 0, samples.data(), 2 * samples.size());
        // The fixture now holds the reference, so a test that gets a buffer from here must not
        // release it.
        m_Buffers.push_back(buffer);
        return buffer;
    }

    // A buffer of the given size in a format given field by field; the creation's result. A
    // buffer made is released with the test.
    HRESULT Create(uint16_t bits, uint16_t channels, uint16_t blockAlign, uint32_t rate,
                   uint32_t bytes, IDirectSoundBuffer** out) {
        // Unlike Make, this takes the block size from the caller, so that a test can pass one that
        // contradicts the bits and channels.
        WAVEFORMATEX format;
        format.nChannels = channels;
        format.nSamplesPerSec = rate;
        format.wBitsPerSample = bits;
        format.nBlockAlign = blockAlign;
        format.nAvgBytesPerSec = blockAlign * rate;
        DSBUFFERDESC description;
        description.dwFlags = 0x100E2;
        description.dwBufferBytes = bytes;
        description.lpwfxFormat = &format;
        *out = nullptr;
        const HRESULT result = m_pSound->CreateSoundBuffer(&description, out, nullptr);
        // The caller's pointer was cleared before the call, so a refused creation adds nothing to
        // release.
        if (*out) m_Buffers.push_back(*out);
        return result;
    }

    // Copies through Lock, which hands out two pieces when the range runs past the end of the
    // buffer. Writing 6 bytes at offset 6 of an 8-byte buffer gives n1 = 2 at the end and n2 = 4
    // at the start, and the second copy goes on from byte n1 of the source.
    static void Write(IDirectSoundBuffer* buffer, uint32_t offset, const void* bytes, size_t size) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0;
        uint32_t n2 = 0;
        ASSERT_EQ(buffer->Lock(offset, static_cast<uint32_t>(size), &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, bytes, n1);
        if (n2) std::memcpy(p2, static_cast<const uint8_t*>(bytes) + n1, n2);
        ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    }

    // The output alternates left and right samples, so the left side is at the even indexes.
    std::vector<int16_t> Left() const {
        std::vector<int16_t> left;
        for (size_t i = 0; i < m_Device.Output().size(); i += 2)
            left.push_back(m_Device.Output()[i]);
        return left;
    }
    std::vector<int16_t> Right() const {
        std::vector<int16_t> right;
        for (size_t i = 1; i < m_Device.Output().size(); i += 2)
            right.push_back(m_Device.Output()[i]);
        return right;
    }

    // Mutable because const members read it through Output, the same accessor the tests use to
    // clear it.
    mutable CVirtualSoundDevice m_Device;
    IDirectSound* m_pSound = nullptr;
    std::vector<IDirectSoundBuffer*> m_Buffers;
};

TEST_F(CDirectSoundTest, MixesVolumePanAndSaturates) {
    // Volume in hundredths of a dB scales linearly by 10^(v/2000); pan attenuates the far side.
    struct Case {
        // -602 gives 10^-0.301, about 0.5, so 10000 becomes 5000. -2000 gives a tenth, and -10000
        // leaves 0.1 of a step, which is heard as 0.
        int32_t volume;
        // A negative pan lowers the right side and a positive one the left.
        int32_t pan;
        int16_t left;
        int16_t right;
    } cases[] = {
        {0, 0, 10000, 10000}, {-602, 0, 5000, 5000},  {-10000, 0, 0, 0},     {0, -10000, 10000, 0},
        {0, 10000, 0, 10000}, {0, -602, 10000, 5000}, {0, 602, 5000, 10000}, {-2000, 0, 1000, 1000},
    };
    for (const Case& c : cases) {
        // Output accumulates over calls to Advance, and the checks below read it from index 0.
        m_Device.Output().clear();
        IDirectSoundBuffer* buffer = Make({10000, 10000}, 1);
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
        ASSERT_TRUE(m_Device.Advance(1));
        // The scale is a power that is not exact, so one step of rounding is allowed.
        EXPECT_NEAR(m_Device.Output()[0], c.left, 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(m_Device.Output()[1], c.right, 1) << c.volume << " " << c.pan;
        // One of the two frames is still to be played and the buffer lives until TearDown, so
        // without the stop it would sound in the next case.
        buffer->Stop();
    }
    // Two loud voices saturate instead of wrapping.
    m_Device.Output().clear();
    // The sum is 60000, which as a wrapped 16-bit value would read -5536. It is held at 32767, and
    // the second frame at -32768.
    Make({30000, -30000}, 1)->Play(0, 0, 0);
    Make({30000, -30000}, 1)->Play(0, 0, 0);
    ASSERT_TRUE(m_Device.Advance(2));
    EXPECT_EQ(m_Device.Output(), (std::vector<int16_t>{32767, 32767, -32768, -32768}));
}

TEST_F(CDirectSoundTest, StereoAndEightBitSources) {
    // Two stereo frames are played over three output frames, and the third is silence.
    Make({100, -200, 300, -400}, 2)->Play(0, 0, 0);
    ASSERT_TRUE(m_Device.Advance(3));
    EXPECT_EQ(m_Device.Output(), (std::vector<int16_t>{100, -200, 300, -400, 0, 0}));

    m_Device.Output().clear();
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(Create(8, 1, 1, kMixRate, 2, &buffer), DS_OK);
    // 8-bit samples are unsigned with silence at 0x80. The mixer takes the distance from there
    // times 256, so 0x81 gives 256 and 0x7E gives -512.
    const uint8_t bytes[] = {0x80 + 1, 0x80 - 2};
    Write(buffer, 0, bytes, 2);
    buffer->Play(0, 0, 0);
    ASSERT_TRUE(m_Device.Advance(2));
    EXPECT_EQ(Left(), (std::vector<int16_t>{256, -512}));
}

// The mixer takes 24 and 32-bit samples at their top 16 bits; channels past the first two go
// into both sides at half level. What it cannot take at all fails at creation.
TEST_F(CDirectSoundTest, WideSamplesAndExtraChannelsAreConverted) {
    // Stores each sample low byte first and keeps the low bytes when the width is under four:
    // 0x123456 in 24 bits becomes 56 34 12. The unsigned cast keeps the shift well defined for
    // negative samples.
    auto bytesOf = [](const std::vector<int32_t>& samples, int width) {
        std::vector<uint8_t> bytes;
        for (int32_t sample : samples)
            for (int i = 0; i < width; ++i)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(sample) >> (8 * i)));
        return bytes;
    };
    struct Case {
        const char* what;
        uint16_t bits, channels;
        std::vector<int32_t> samples; // as stored, interleaved
        std::vector<int16_t> mixed;   // interleaved stereo
    };
    // Dropping the low bits rounds downwards, so -0x123456 gives -0x1235 and not -0x1234. With
    // three channels the left side is 1000 + 400 / 2 = 1200, and in the second frame 30000 + 4000
    // is held at 32767. With six, the last four sum to 0x3C00 at 16 bits, and half of that,
    // 0x1E00, goes into both sides.
    const Case cases[] = {
        {"24-bit mono", 24, 1, {0x123456, -0x123456}, {0x1234, 0x1234, -0x1235, -0x1235}},
        {"32-bit stereo", 32, 2, {0x12345678, -0x10000}, {0x1234, -1}},
        {"three channels",
         16,
         3,
         {1000, -1000, 400, 30000, 30000, 8000},
         {1200, -800, 32767, 32767}},
        {"six channels of 24 bits",
         24,
         6,
         {0x010000, 0x020000, 0x040000, 0x080000, 0x100000, 0x200000},
         {0x100 + 0x1E00, 0x200 + 0x1E00}},
    };
    for (const Case& c : cases) {
        m_Device.Output().clear();
        const std::vector<uint8_t> bytes = bytesOf(c.samples, c.bits / 8);
        IDirectSoundBuffer* buffer = nullptr;
        ASSERT_EQ(Create(c.bits, c.channels, static_cast<uint16_t>(c.channels * (c.bits / 8)),
                         kMixRate, static_cast<uint32_t>(bytes.size()), &buffer),
                  DS_OK)
            << c.what;
        Write(buffer, 0, bytes.data(), bytes.size());
        buffer->Play(0, 0, 0);
        ASSERT_TRUE(m_Device.Advance(static_cast<int>(c.mixed.size() / 2)));
        EXPECT_EQ(m_Device.Output(), c.mixed) << c.what;
        buffer->Stop();
    }

    struct Refused {
        const char* what;
        uint16_t bits, channels, blockAlign;
        uint32_t rate;
    };
    // Each row breaks one rule, so the refusal can be put down to it. The block size fits the
    // channels and whole bytes per sample except in the fourth row, where two 24-bit channels need
    // 6 bytes and not 4.
    const Refused refused[] = {{"12 bits", 12, 1, 1, kMixRate},
                               {"no channel", 16, 0, 0, kMixRate},
                               {"19 channels", 16, 19, 38, kMixRate},
                               {"block of another size", 24, 2, 4, kMixRate},
                               {"rate 0", 16, 1, 2, 0}};
    for (const Refused& r : refused) {
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(Create(r.bits, r.channels, r.blockAlign, r.rate, 64, &buffer), DSERR_BADFORMAT)
            << r.what;
        EXPECT_EQ(buffer, nullptr) << r.what;
    }
}

TEST_F(CDirectSoundTest, FrequencyStepsThroughTheSource) {
    // Sample-and-hold: each output frame takes the source frame the cursor is on.
    const std::vector<int16_t> ramp = {1, 2, 3, 4, 5, 6, 7, 8};
    // At half the mixing rate the cursor moves half a source frame per output frame, so each
    // sample is heard twice.
    IDirectSoundBuffer* half = Make(ramp, 1, kMixRate / 2);
    half->Play(0, 0, 0);
    ASSERT_TRUE(m_Device.Advance(6));
    EXPECT_EQ(Left(), (std::vector<int16_t>{1, 1, 2, 2, 3, 3}));
    // Six output frames used up three of the eight samples, and the rest would mix into the next
    // part.
    half->Stop();

    m_Device.Output().clear();
    IDirectSoundBuffer* twice = Make(ramp, 1);
    ASSERT_EQ(twice->SetFrequency(2 * kMixRate), DS_OK);
    twice->Play(0, 0, 0);
    ASSERT_TRUE(m_Device.Advance(5));
    // Moving two frames at a time reads samples 1, 3, 5 and 7, then the buffer is over and the
    // fifth frame is silent.
    EXPECT_EQ(Left(), (std::vector<int16_t>{1, 3, 5, 7, 0}));
    EXPECT_EQ(twice->SetFrequency(50), DSERR_INVALIDPARAM);
    uint32_t frequency = 0;
    // Zero asks for the rate the buffer was created with, which undoes the doubling above.
    twice->SetFrequency(0);
    twice->GetFrequency(&frequency);
    EXPECT_EQ(frequency, static_cast<uint32_t>(kMixRate));
}

TEST_F(CDirectSoundTest, LoopsAndStopsAtTheEnd) {
    IDirectSoundBuffer* once = Make({1, 2, 3}, 1);
    once->Play(0, 0, 0);
    ASSERT_TRUE(m_Device.Advance(5));
    EXPECT_EQ(Left(), (std::vector<int16_t>{1, 2, 3, 0, 0}));
    // Starts at a value other than the expected 0, so that a call that wrote nothing would show.
    uint32_t status = 7;
    once->GetStatus(&status);
    EXPECT_EQ(status, 0u);

    m_Device.Output().clear();
    IDirectSoundBuffer* loop = Make({1, 2, 3}, 1);
    loop->Play(0, 0, DSBPLAY_LOOPING);
    ASSERT_TRUE(m_Device.Advance(7));
    EXPECT_EQ(Left(), (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));
    loop->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    uint32_t play = 0;
    loop->GetCurrentPosition(&play, nullptr);
    // Seven frames are two rounds of three and one more, which leaves the cursor on the second
    // frame, at byte 2.
    EXPECT_EQ(play, 2u);
    loop->SetCurrentPosition(5); // inside the last frame: its start
    loop->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4u);
}

TEST_F(CDirectSoundTest, LockHandsOutTheWrappedPart) {
    IDirectSoundBuffer* buffer = Make({0, 0, 0, 0}, 1);
    const int16_t values[] = {7, 8, 9};
    // The 8-byte buffer takes 7 at index 3, then 8 and 9 at indexes 0 and 1.
    Write(buffer, 6, values, sizeof values); // the last sample, then two at the start
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    ASSERT_EQ(buffer->Lock(0, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 8u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    int16_t read[4];
    std::memcpy(read, p1, 8);
    EXPECT_EQ(read[0], 8);
    EXPECT_EQ(read[1], 9);
    EXPECT_EQ(read[2], 0);
    EXPECT_EQ(read[3], 7);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DSERR_INVALIDPARAM); // no longer locked
    // Offset 8 is the size of the buffer, one past the last byte where a lock may begin.
    EXPECT_EQ(buffer->Lock(8, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
}

TEST_F(CDirectSoundTest, DuplicatesShareTheSoundWithControlsOfTheirOwn) {
    IDirectSoundBuffer* original = Make({1000, 1000}, 1);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(m_pSound->DuplicateSoundBuffer(original, &copy), DS_OK);
    // The copy did not come from Make, so it is handed to the fixture here to be released.
    m_Buffers.push_back(copy);
    const int16_t loud[] = {4000, 4000};
    // Written after the duplication, so hearing 4000 from both voices shows that they read the
    // same memory.
    Write(original, 0, loud, sizeof loud);
    copy->SetPan(-10000);
    original->Play(0, 0, 0);
    copy->Play(0, 0, 0);
    ASSERT_TRUE(m_Device.Advance(1));
    // The left side has both voices. The copy is panned fully left, so the right side has the
    // original alone.
    EXPECT_EQ(m_Device.Output(), (std::vector<int16_t>{8000, 4000}));
}

TEST_F(CDirectSoundTest, NotificationsFireWhenTheCursorPassesTheirOffset) {
    IDirectSoundBuffer* buffer = Make(std::vector<int16_t>(8, 1), 1);
    IDirectSoundNotify* notify = nullptr;
    EXPECT_EQ(buffer->GetNotify(&notify), DSERR_CONTROLUNAVAIL); // no notify control
    buffer = Make(std::vector<int16_t>(8, 1), 1, kMixRate, 0x100E2 | DSBCAPS_CTRLPOSITIONNOTIFY);
    ASSERT_EQ(buffer->GetNotify(&notify), DS_OK);
    CSoundEvent atStart;
    CSoundEvent atFive;
    const DSBPOSITIONNOTIFY entries[] = {{0, &atStart}, {5, &atFive}};
    ASSERT_EQ(notify->SetNotificationPositions(2, entries), DS_OK);
    // Eight 16-bit samples take bytes 0 to 15. The refused call leaves the two earlier entries in
    // force, and the steps below rely on them.
    const DSBPOSITIONNOTIFY outside[] = {{16, &atFive}};
    EXPECT_EQ(notify->SetNotificationPositions(1, outside), DSERR_INVALIDPARAM);

    // Moving the cursor fires nothing; a start at 0 fires offset 0 at once.
    buffer->SetCurrentPosition(10);
    buffer->SetCurrentPosition(0);
    EXPECT_FALSE(atStart.IsSignalled());
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_TRUE(atStart.IsSignalled());
    atStart.Reset();

    // Byte 5 lies in the third frame: the event fires once the cursor has reached byte 6.
    ASSERT_TRUE(m_Device.Advance(2));
    EXPECT_FALSE(atFive.IsSignalled());
    atFive.Reset();
    // Advance waits for Handled, so the answer has to come from a thread other than the one inside
    // Advance.
    std::thread handler([&] {
        atFive.Wait();
        uint32_t play = 0;
        buffer->GetCurrentPosition(&play, nullptr);
        EXPECT_EQ(play, 6u); // the device waits for the handler before it mixes on
        buffer->Stop();
        atFive.Handled();
    });
    ASSERT_TRUE(m_Device.Advance(4));
    handler.join();
    // The third frame was mixed before the event fired, so it is heard, and the stop silences the
    // other three of the four.
    EXPECT_EQ(Left(), (std::vector<int16_t>{1, 1, 1, 0, 0, 0}));

    // The wrap reaches offset 0 again.
    buffer->SetCurrentPosition(14);
    // This replaces the whole list with the entry for offset 0, so atFive can no longer hold up
    // the device.
    notify->SetNotificationPositions(1, entries);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_FALSE(atStart.IsSignalled());
    std::thread wrap([&] {
        atStart.Wait();
        atStart.Handled();
    });
    ASSERT_TRUE(m_Device.Advance(2));
    wrap.join();
    notify->Release();
}

TEST_F(CDirectSoundTest, ThreeDParametersAndListenerAreKept) {
    DSBUFFERDESC primaryDescription;
    // DirectSound wants a primary buffer described without a size or a format, so neither is
    // filled in. The format is given later through SetFormat.
    primaryDescription.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_pSound->CreateSoundBuffer(&primaryDescription, &primary, nullptr), DS_OK);
    m_Buffers.push_back(primary);
    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(primary->Get3DListener(&listener), DS_OK);
    DS3DLISTENER parameters;
    parameters.vPosition = {1, 2, 3};
    parameters.flRolloffFactor = 2;
    listener->SetAllParameters(&parameters, DS3D_IMMEDIATE);
    DS3DLISTENER read;
    listener->GetAllParameters(&read);
    EXPECT_EQ(read.vPosition.y, 2.0f);
    EXPECT_EQ(read.flRolloffFactor, 2.0f);
    // The listener is a reference of its own, apart from the buffer's, and the fixture does not
    // track it.
    listener->Release();
    WAVEFORMATEX format{1, 2, kMixRate, 4 * kMixRate, 4, 16, 0};
    EXPECT_EQ(primary->SetFormat(&format), DS_OK);

    IDirectSoundBuffer* buffer = Make({1, 2}, 1, kMixRate, 0x100E2 | DSBCAPS_CTRL3D);
    IDirectSound3DBuffer* source = nullptr;
    ASSERT_EQ(buffer->Get3DBuffer(&source), DS_OK);
    DS3DBUFFER block;
    block.flMaxDistance = 9;
    source->SetAllParameters(&block, DS3D_IMMEDIATE);
    DS3DBUFFER back;
    source->GetAllParameters(&back);
    EXPECT_EQ(back.flMaxDistance, 9.0f);
    source->Release();
    EXPECT_EQ(Make({1, 2}, 1)->Get3DBuffer(&source), DSERR_CONTROLUNAVAIL);
}

// The samples depend on how the threads interleave, so the test checks that the calls get through
// and that no frame is lost, and leaves the values alone.
TEST_F(CDirectSoundTest, CallsFromManyThreadsAtOnce) {
    IDirectSoundBuffer* buffer = Make(std::vector<int16_t>(64, 100), 1);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Volumes run from 0 down to -198 and pans from -1000 to 1000. The writes below
                // stay at offsets 0 to 126 of 128 bytes, so none of them wraps.
                buffer->SetVolume(-(i % 100) * t);
                buffer->SetPan((i % 21 - 10) * 100);
                uint32_t status = 0;
                buffer->GetStatus(&status);
                Write(buffer, static_cast<uint32_t>(i % 64) * 2, &i, 2);
            }
        });
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(m_Device.Advance(64));
    // The threads use this function's locals by reference, so they have to end before it returns.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(m_Device.Output().size(), 2u * 64 * 50);
}

TEST(DirectSoundHost, TheHeadlessSinkPullsTheMixer) {
    auto host = std::make_unique<CHeadlessHost>();
    host->SetAudioClock(false); // every sample is the test's to read
    // Ownership passes to SetHost on the next line, and this plain pointer keeps the way to
    // PullAudio.
    CHeadlessHost* headless = host.get();
    SetHost(std::move(host));
    IDirectSound* sound = nullptr;
    // No virtual device is set in this test, so the sound comes out through the host's sink.
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    EXPECT_EQ(sound->SetCooperativeLevel(&g_Window, DSSCL_EXCLUSIVE), DS_OK);
    WAVEFORMATEX format{1, 1, kMixRate, 2 * kMixRate, 2, 16, 0};
    DSBUFFERDESC description;
    description.dwFlags = 0x100E2;
    description.dwBufferBytes = 4;
    description.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    // A lock of the whole buffer from 0 cannot wrap, so the second piece is not asked for.
    ASSERT_EQ(buffer->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    const int16_t samples[] = {-5, 6};
    std::memcpy(p1, samples, 4);
    buffer->Unlock(p1, n1, nullptr, 0);
    buffer->Play(0, 0, 0);
    int16_t pulled[6] = {};
    // Three stereo frames fill the six values: each mono sample goes to both sides, and the frame
    // after the end is silent.
    ASSERT_TRUE(headless->PullAudio(pulled, 3));
    EXPECT_EQ(std::vector<int16_t>(pulled, pulled + 6), (std::vector<int16_t>{-5, -5, 6, 6, 0, 0}));
    buffer->Release();
    sound->Release();
    EXPECT_FALSE(headless->PullAudio(pulled, 1)); // the sink closed with DirectSound
}

TEST(DirectSoundHost, AProfileFailsWhereItSays) {
    CSoundDeviceProfile profile;
    profile.failCreate = true;
    CVirtualSoundDevice device(profile);
    SetVirtualSoundDevice(&device);
    IDirectSound* sound = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(sound, nullptr);
    EXPECT_FALSE(device.Advance(1)); // nothing to pull
    // The device is a local variable, so it has to be taken out of use before the test returns.
    SetVirtualSoundDevice(nullptr);
}

} // namespace
