#include "sound_fixture.h"

#include <limits>

namespace {

// 22050 Hz 16-bit mono: chunks of 1380 bytes, a ring of 44160 bytes (22080 frames), 1001 ms.
constexpr int kRingFrames = 22080;

std::vector<int16_t> Ramp(size_t frames) {
    std::vector<int16_t> ramp(frames);
    for (size_t i = 0; i < frames; ++i)
        ramp[i] = static_cast<int16_t>(static_cast<int>(i * 7 % 60000) - 30000);
    return ramp;
}

class SoundStreamingTest : public CSoundFixture {
protected:
    StreamRecord* Open(CPcmSource& source, int flags) {
        StreamRecord* stream = nullptr;
        EXPECT_EQ(m_pManager->OpenStream("ramp", flags, &stream, &CPcmSource::Open,
                                         &CPcmSource::Read, &CPcmSource::Seek, &CPcmSource::Close,
                                         &source),
                  1);
        return stream;
    }
    // A ring stream a thousand frames under way.
    StreamRecord* OpenUnderway(CPcmSource& source) {
        StreamRecord* stream = Open(source, 0);
        return stream && m_pDevice->Advance(1000) ? stream : nullptr;
    }
};

TEST_F(SoundStreamingTest, ChunkingOfTheRing) {
    ASSERT_TRUE(OpenManager());
    // Three rings and a little: a total of whole rings would end at offset 0, whose notification
    // fires as the ring starts and counts a pass on the notification thread.
    CPcmSource source = CPcmSource::Samples(Ramp(3 * kRingFrames + 100));
    StreamRecord* stream = Open(source, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->chunkSize, 1380);
    EXPECT_EQ(stream->chunkCount, 32);
    EXPECT_EQ(stream->ringDuration, 1001u);
    EXPECT_EQ(stream->passesLeft, 3);
    EXPECT_EQ(stream->dataStart, 0);
    EXPECT_TRUE(stream->ring->flags & (kBufferRing | kBufferReserved));
    EXPECT_EQ(m_pManager->CloseStream(stream), 1);
    EXPECT_EQ(source.closes, 1);
}

TEST_F(SoundStreamingTest, PlaysExactlyTheTotalAndStops) {
    ASSERT_TRUE(OpenManager());
    // 2.5 rings: the rest of the last chunk is zeros and the ring stops at the total.
    for (size_t frames :
         {size_t{kRingFrames} * 5 / 2, size_t{kRingFrames} * 2, size_t{kRingFrames} + 1}) {
        m_pDevice->Output().clear();
        const std::vector<int16_t> ramp = Ramp(frames);
        CPcmSource source = CPcmSource::Samples(ramp);
        StreamRecord* stream = Open(source, 0);
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(m_pDevice->Advance(static_cast<int>(frames) + 3000));
        std::vector<int16_t> expected = ramp;
        expected.resize(frames + 3000, 0);
        EXPECT_EQ(Left(), expected) << frames;
        EXPECT_EQ(m_pManager->IsStreamPlaying(stream), 0);
        EXPECT_EQ(m_pManager->CloseStream(stream), 1);
        EXPECT_EQ(source.opens, source.closes);
    }
}

TEST_F(SoundStreamingTest, ALoopContinuesWithoutASeam) {
    ASSERT_TRUE(OpenManager());
    const size_t frames = kRingFrames * 5 / 2 + 7;
    const std::vector<int16_t> ramp = Ramp(frames);
    CPcmSource source = CPcmSource::Samples(ramp);
    StreamRecord* stream = Open(source, kStreamLoop);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(m_pDevice->Advance(static_cast<int>(3 * frames)));
    std::vector<int16_t> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), ramp.begin(), ramp.end());
    EXPECT_EQ(Left(), expected);
    EXPECT_EQ(m_pManager->IsStreamPlaying(stream), 1);
    // Pausing keeps the thread; resuming goes on from the same frame.
    ASSERT_EQ(m_pManager->PauseStream(stream), 1);
    ASSERT_TRUE(m_pDevice->Advance(100));
    ASSERT_EQ(m_pManager->ResumeStream(stream), 1);
    ASSERT_TRUE(m_pDevice->Advance(5));
    const std::vector<int16_t> left = Left(3 * frames);
    EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + 100), std::vector<int16_t>(100, 0));
    EXPECT_EQ(std::vector<int16_t>(left.begin() + 100, left.end()),
              std::vector<int16_t>(ramp.begin(), ramp.begin() + 5));
    EXPECT_EQ(m_pManager->CloseStream(stream), 1); // while playing
    EXPECT_EQ(source.closes, source.opens);
}

TEST_F(SoundStreamingTest, AShortSoundPlaysAsOneSample) {
    ASSERT_TRUE(OpenManager());
    const std::vector<int16_t> ramp = Ramp(1000);
    CPcmSource source = CPcmSource::Samples(ramp);
    StreamRecord* stream = Open(source, kStreamLoop);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->ring, nullptr);
    ASSERT_NE(stream->wholeSample, nullptr);
    const int reads = source.reads;
    ASSERT_TRUE(m_pDevice->Advance(2500));
    EXPECT_EQ(source.reads, reads); // looping reads nothing again
    std::vector<int16_t> expected;
    while (expected.size() < 2500) expected.insert(expected.end(), ramp.begin(), ramp.end());
    expected.resize(2500);
    EXPECT_EQ(Left(), expected);
    EXPECT_EQ(m_pManager->IsStreamPlaying(stream), 1);
    // It pauses and resumes as the sample: silence while paused, then on from where it stopped.
    ASSERT_EQ(m_pManager->PauseStream(stream), 1);
    EXPECT_EQ(m_pManager->IsStreamPlaying(stream), 0);
    ASSERT_TRUE(m_pDevice->Advance(100));
    ASSERT_EQ(m_pManager->ResumeStream(stream), 1);
    EXPECT_EQ(m_pManager->IsStreamPlaying(stream), 1);
    ASSERT_TRUE(m_pDevice->Advance(5));
    const std::vector<int16_t> left = Left(2500);
    EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + 100), std::vector<int16_t>(100, 0));
    EXPECT_EQ(std::vector<int16_t>(left.begin() + 100, left.end()),
              std::vector<int16_t>(ramp.begin() + 500, ramp.begin() + 505));
    EXPECT_EQ(m_pManager->SetStreamVolume(stream, 0), 1);
    EXPECT_EQ(m_pManager->CloseStream(stream), 1);
    EXPECT_EQ(source.opens, 2);
    EXPECT_EQ(source.closes, 2);
}

// Data that cannot be read while streaming ends the stream at the chunk it was wanted for,
// without an error.
TEST_F(SoundStreamingTest, AReadFailingWhileStreamingStopsTheStream) {
    ASSERT_TRUE(OpenManager());
    CPcmSource source = CPcmSource::Samples(Ramp(3 * kRingFrames));
    StreamRecord* stream = OpenUnderway(source);
    ASSERT_NE(stream, nullptr);
    source.failRead = true;
    ASSERT_TRUE(m_pDevice->Advance(kRingFrames));
    EXPECT_EQ(m_pManager->IsStreamPlaying(stream), 0);
    EXPECT_EQ(m_pManager->GetLastError(), 0);
    const std::vector<int16_t> played = Left();
    // It stops at the boundary where the failed chunk was wanted (the second chunk's end,
    // 1380 frames): what it played was read before, then silence.
    std::vector<int16_t> expected = Ramp(1380);
    expected.resize(played.size(), 0);
    EXPECT_EQ(played, expected);
    EXPECT_EQ(m_pManager->CloseStream(stream), 1);
    EXPECT_EQ(source.closes, source.opens);
}

TEST_F(SoundStreamingTest, AStalledCallerMovesThePlayCursorToTheNotification) {
    ASSERT_TRUE(OpenManager());
    const std::vector<int16_t> ramp = Ramp(4 * kRingFrames);
    CPcmSource source = CPcmSource::Samples(ramp);
    StreamRecord* stream = OpenUnderway(source);
    ASSERT_NE(stream, nullptr);
    // Longer than the ring since the last chunk: the next chunk notification puts the cursor
    // right after its chunk and playback goes on with fresh data.
    m_Clock.m_Seconds += 2.0;
    ASSERT_TRUE(m_pDevice->Advance(380));
    uint32_t position = 0;
    stream->ring->buffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(position, 2760u);
    EXPECT_EQ(stream->lastChunkTime, SoundTimeMs());
    ASSERT_TRUE(m_pDevice->Advance(2 * kRingFrames));
    EXPECT_EQ(Left(), std::vector<int16_t>(ramp.begin(), ramp.begin() + 1380 + 2 * kRingFrames));
    m_pManager->CloseStream(stream);
}

TEST_F(SoundStreamingTest, OpenFailuresCloseWhatWasOpened) {
    ASSERT_TRUE(OpenManager());
    CPcmSource source = CPcmSource::Samples(Ramp(2 * kRingFrames));
    source.rate = 0;
    StreamRecord* stream = reinterpret_cast<StreamRecord*>(1);
    EXPECT_EQ(m_pManager->OpenStream("x", 0, &stream, &CPcmSource::Open, &CPcmSource::Read,
                                     &CPcmSource::Seek, &CPcmSource::Close, &source),
              0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndUserInfo);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(source.closes, 1);
    source.rate = kMixRate;
    source.failRead = true;
    EXPECT_EQ(m_pManager->OpenStream("x", 0, &stream, &CPcmSource::Open, &CPcmSource::Read,
                                     &CPcmSource::Seek, &CPcmSource::Close, &source),
              0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndReadFile);
    EXPECT_EQ(source.closes, 2);
    EXPECT_EQ(m_pManager->GetPoolBuffer(0), nullptr); // the ring is gone again
    EXPECT_EQ(m_pManager->OpenStream("x", 0, &stream, nullptr, &CPcmSource::Read, &CPcmSource::Seek,
                                     &CPcmSource::Close, &source),
              0);
    EXPECT_EQ(m_pManager->GetLastErrorDetail(), 4);
}

// The ring is 32 chunks of a 32nd of the bytes a second, each rounded up to 4 bytes: a header
// whose ring would not count in an int is refused as a header that gives no rate is.
TEST_F(SoundStreamingTest, ARingTooLargeToCountIsRefused) {
    ASSERT_TRUE(OpenManager());
    constexpr int kLargest = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        int perSecond;
        int flags;
        bool refused;
    };
    const Case cases[] = {
        {"the largest accepted: chunks of 2^26 - 4 bytes", kLargest - 127, 0, false},
        {"one more: chunks of 2^26 bytes, a ring of 2^31", kLargest - 126, 0, true},
        {"the 32nd rounded up passes an int", kLargest - 30, 0, true},
        {"the largest rate", kLargest, 0, true},
        {"the manager's defaults make the ring", 8000, kStreamDefaults, true},
    };
    m_pManager->SetStreamDefaults(32, 1 << 26);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPcmSource source = CPcmSource::Samples(std::vector<int16_t>(8));
        source.bits = 8;
        source.rate = c.perSecond;
        StreamRecord* stream = reinterpret_cast<StreamRecord*>(1);
        const int result =
            m_pManager->OpenStream("x", c.flags, &stream, &CPcmSource::Open, &CPcmSource::Read,
                                   &CPcmSource::Seek, &CPcmSource::Close, &source);
        EXPECT_EQ(m_pManager->GetLastError() == kSndUserInfo, c.refused);
        EXPECT_EQ(source.open, false);
        if (c.refused) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(stream, nullptr);
            EXPECT_EQ(source.closes, 1);
        } else if (result == 1) {
            m_pManager->CloseStream(stream);
        }
    }
}

// The header's format goes to the ring as it stands: a 24-bit stream plays through the mixer's
// conversion, and one the mixer cannot take fails at the ring's creation, not at the open.
TEST_F(SoundStreamingTest, TheRingTakesTheFormatTheHeaderGives) {
    ASSERT_TRUE(OpenManager());
    const std::vector<int16_t> ramp = Ramp(2 * kRingFrames);
    CPcmSource wide;
    wide.bits = 24;
    for (int16_t sample : ramp) {
        const auto value = static_cast<uint16_t>(sample);
        wide.bytes.insert(wide.bytes.end(), {uint8_t{0x5A}, static_cast<uint8_t>(value & 0xFF),
                                             static_cast<uint8_t>(value >> 8)});
    }
    StreamRecord* stream = Open(wide, 0);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream->ring, nullptr);
    ASSERT_TRUE(m_pDevice->Advance(1000));
    EXPECT_EQ(Left(), std::vector<int16_t>(ramp.begin(), ramp.begin() + 1000));
    m_pManager->CloseStream(stream);

    CPcmSource odd = CPcmSource::Samples(ramp);
    odd.bits = 12;
    EXPECT_EQ(m_pManager->OpenStream("x", 0, &stream, &CPcmSource::Open, &CPcmSource::Read,
                                     &CPcmSource::Seek, &CPcmSource::Close, &odd),
              0);
    EXPECT_EQ(m_pManager->GetLastError(), kSndCreateBuffer);
    EXPECT_EQ(odd.closes, 1);
}

TEST_F(SoundStreamingTest, ClosingTheDeviceUnderAnOpenStream) {
    ASSERT_TRUE(OpenManager());
    CPcmSource source = CPcmSource::Samples(Ramp(3 * kRingFrames));
    StreamRecord* stream = Open(source, kStreamLoop);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(m_pDevice->Advance(3000));
    ASSERT_EQ(m_pManager->CloseDevice(), 1);
    EXPECT_EQ(stream->ring, nullptr);
    EXPECT_EQ(m_pManager->CloseStream(stream), 1);
    EXPECT_EQ(source.closes, source.opens);
}

TEST_F(SoundStreamingTest, NotificationsOnASample) {
    ASSERT_TRUE(OpenManager());
    CPcmSource source = CPcmSource::Samples(std::vector<int16_t>(100, 3));
    SoundSample sample;
    ASSERT_TRUE(Load(sample, source));
    PoolBuffer* buffer = m_pManager->GetBufferForSample(&sample, kKind2D | kKindNotify);
    ASSERT_NE(buffer, nullptr);
    static std::vector<int> offsets;
    offsets.clear();
    auto handler = [](SoundManager*, PoolBuffer*, int offset) { offsets.push_back(offset); };
    NotifyEntry entries[] = {{kNotifyPercent, 50, handler, nullptr},
                             {kNotifyBytes, 10, handler, nullptr},
                             {kNotifyBytes, 0, handler, nullptr}};
    ASSERT_EQ(m_pManager->SetNotifications(buffer, 3, entries), 1);
    EXPECT_EQ(entries[0].position, 0); // sorted in place
    ASSERT_EQ(m_pManager->PlayBuffer(buffer, 0, 0), 1);
    ASSERT_TRUE(m_pDevice->Advance(120));
    EXPECT_EQ(offsets, (std::vector<int>{0, 10, 98})); // 50 % of 200 bytes, less a frame
    EXPECT_EQ(m_pManager->SetNotifications(buffer, 0, entries), 0);
    EXPECT_EQ(m_pManager->GetLastErrorDetail(), 2);
    m_pManager->FreeSample(&sample);
}

} // namespace
