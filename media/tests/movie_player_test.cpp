#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <random>
#include <thread>

#include "gfx2d/image_convert.h"
#include "media/decoder_library.h"
#include "media/zqv_decoder.h"
#include "movie_test_support.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "testing/qms_writer.h"

namespace movie_player_test {

using namespace Tarrok;

namespace {

// The program's instance as the player sees it, and the class of the client's window.
char g_Instance;
constexpr const char* kClientClass = "MovieClient";
// Registered classes outlive a single test, so the lookup comes first and a second call returns
// without registering again. The function must return void because ASSERT_TRUE leaves it with a
// plain return.
void EnsureClientClass() {
    CWindowClass windowClass;
    if (GetWindowClassInfo(&g_Instance, kClientClass, windowClass)) return;
    windowClass.m_pInstance = &g_Instance;
    windowClass.m_Name = kClientClass;
    // Eight extra bytes give room for two 4-byte window longs, at index 0 and 4. The tests that
    // expect index 6 or 8 to be refused depend on this number.
    windowClass.m_WindowExtraBytes = 8;
    ASSERT_TRUE(RegisterWindowClass(windowClass));
}

// One notification, copied while its callback runs. The pictures are copies because the player
// goes on using its surfaces after the callback returns. The frame is -1 if the record names no
// player, and both vectors stay empty for notices without a picture.
struct CNotice {
    int code;
    int frame;
    double time;
    std::vector<uint16_t> picture;
    std::vector<uint8_t> bytes; // the picture as it lies in memory, at any depth
};

// Records the four notifications as the game's shell receives them.
class CRecorder {
public:
    // Keeps a reference, so the time source must outlive the recorder.
    explicit CRecorder(CMovieTimeSource& time) : m_Time(time) {}
    void Install(CMoviePlayer& player) {
        // Each callback holds its own copy of this lambda, but the copies share the recorder
        // through the captured this. The recorder must therefore stay alive for as long as the
        // player can still notify.
        auto record = [this](int code, CMoviePlayer* p, CImage* picture) {
            CNotice notice{code, p ? p->GetFrameCounter() : -1, m_Time.NowMs(), {}, {}};
            if (picture) {
                // The lock covers both copies below and ends with this block, before the mutex is
                // taken. The copies treat the rows as lying one after another, without padding.
                CImageLock lock(*picture, kImageLockRead);
                // Reads width x height 16-bit values whatever the depth is, so this member is only
                // meaningful on a 16-bit display. On a 24-bit one it covers the first two thirds
                // of the picture's memory, and the byte copy below is the one to compare.
                const auto* pixels = reinterpret_cast<const uint16_t*>(picture->m_pPixels);
                notice.picture.assign(pixels,
                                      pixels + size_t(picture->m_Width) * picture->m_Height);
                const auto* bytes = static_cast<const uint8_t*>(picture->m_pPixels);
                notice.bytes.assign(bytes, bytes + size_t(picture->m_Width) * picture->m_Height *
                                                       picture->BytesPerPixel());
            }
            // The callbacks come while the test's thread may be reading the list, so both sides
            // take the mutex.
            std::lock_guard guard(m_Mutex);
            m_Notices.push_back(std::move(notice));
            // Set after the notice is stored, so a test that sees the flag also finds the end
            // notice in the list.
            if (code == kMovieEnd) m_bEnded = true;
        };
        // The order of the four arguments matters, as each one casts its record to a different
        // type: the first gets an end record, the third a frame record with the picture, the
        // second and fourth a start record. The code stored is the one the player passes, not one
        // assumed from the position.
        EXPECT_TRUE(player.SetCallbacks(
            [record](CMovieWindow*, int, int code, const void* r) {
                record(code, static_cast<const CMovieEndRecord*>(r)->player, nullptr);
            },
            [record](CMovieWindow*, int, int code, const void* r) {
                record(code, static_cast<const CMovieStartRecord*>(r)->player, nullptr);
            },
            [record, this](CMovieWindow*, int, int code, const void* r) {
                const auto* frame = static_cast<const CMovieFrameRecord*>(r);
                record(code, frame->player, frame->picture);
                // Runs after the notice is stored and with the mutex released, so the hook can
                // call Frames() or Count() without deadlock.
                if (m_OnFrame) m_OnFrame(*frame->player, frame->player->GetFrameCounter());
            },
            [record](CMovieWindow*, int, int code, const void* r) {
                record(code, static_cast<const CMovieStartRecord*>(r)->player, nullptr);
            }));
    }
    // Hands out a copy, so callers can walk it while the playback adds more.
    std::vector<CNotice> Notices() {
        std::lock_guard guard(m_Mutex);
        return m_Notices;
    }
    std::vector<CNotice> Frames() {
        std::vector<CNotice> frames;
        // The loop works on the temporary copy, so moving the pictures out of it leaves the
        // recorder's own list complete for later calls.
        for (CNotice& notice : Notices())
            if (notice.code == kMovieFrame) frames.push_back(std::move(notice));
        return frames;
    }
    int Count(int code) {
        int count = 0;
        for (const CNotice& notice : Notices()) count += notice.code == code;
        return count;
    }
    // Atomic because RunToEnd polls it without taking the mutex.
    std::atomic<bool> m_bEnded{false};
    // Read without a lock by the frame callback, so assign it before PlayFile. When empty it is
    // skipped.
    std::function<void(CMoviePlayer&, int)> m_OnFrame;

private:
    CMovieTimeSource& m_Time;
    std::mutex m_Mutex;
    std::vector<CNotice> m_Notices;
};

// Surrounds each test with the replaced sound device and DirectDraw, a client window and its
// environment, and checks at the end that no library stays loaded.
class MoviePlayerTest : public testing::Test {
protected:
    void SetUp() override {
        // A decoder library kept from an earlier test, or a DLL registered by it, would distort
        // the count taken next. That count is the baseline for the leak check in TearDown.
        FreeDecoderLibrary();
        ClearRegisteredDLLs();
        m_LoadedBefore = CountLoadedDLLs();
        SetVirtualSoundDevice(&m_Device);
        // Used when a test gives the player no DirectDraw of its own. The created object writes to
        // the same log as m_DirectDraw, so the test can inspect either through m_DrawLog.
        SetMovieDirectDrawFactory(
            [this] { return std::make_unique<CFakeMovieDirectDraw>(m_DrawLog); });
        // The screen has the 16-bit format of the test pictures, which lets most tests compare
        // recorded pixels with the originals without any conversion.
        m_Screen.Create(640, 480, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
        EnsureClientClass();
        m_Window.className = kClientClass;
        m_Env.instance = &g_Instance;
        m_Env.window = &m_Window;
        m_Env.message = 0x8000;
        m_Env.directDraw = &m_DirectDraw;
        m_Env.primary = &m_Screen;
        // Full screen and skipping of late pictures are the defaults of these tests; a test that
        // needs otherwise changes its own copy of the options.
        m_Options.fullScreen = 1;
        m_Options.skipLateFrames = 1;
    }
    void TearDown() override {
        // The device is a member and the factory captures this, so both are withdrawn before the
        // fixture is destroyed.
        SetVirtualSoundDevice(nullptr);
        SetMovieDirectDrawFactory(nullptr);
        ClearRegisteredDLLs();
        for (const std::string& path : m_Files) std::filesystem::remove(path);
        // Fails the test if a playback, whether it succeeded or was refused, left a library
        // loaded.
        EXPECT_EQ(CountLoadedDLLs(), m_LoadedBefore);
    }
    std::string Movie(const std::string& bytes) {
        // The number of files so far goes into the name, giving movie0, movie1 and so on, so
        // several movies in one test do not overwrite each other. The list is also what TearDown
        // deletes.
        m_Files.push_back(WriteTempMovie("movie" + std::to_string(m_Files.size()), bytes));
        return m_Files.back();
    }
    // Lets the movie run to its end notification, mixing sound as it goes.
    bool RunToEnd(CRecorder& recorder, double seconds = 30) {
        // The limit is measured on the real clock, because the fake one may be held or may jump. A
        // hung playback then gives false and a failed assertion instead of a test that never
        // returns.
        const auto limit =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!recorder.m_bEnded) {
            // When the device has nothing to advance, a short sleep gives the player's threads
            // time to run instead of spinning.
            if (!m_Device.Advance(441)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() > limit) return false;
        }
        return true;
    }
    std::vector<int16_t> MixedSound() {
        std::vector<int16_t> out = m_Device.Output();
        return out;
    }

    CVirtualSoundDevice m_Device;
    // Declared ahead of m_DirectDraw, whose initializer takes a reference to it. Members are built
    // in order of declaration and destroyed in reverse, so the log also outlives its user.
    CFakeMovieDirectDraw::CLog m_DrawLog;
    CFakeMovieDirectDraw m_DirectDraw{m_DrawLog};
    CMovieWindow m_Window;
    CMemoryImage m_Screen;
    CMovieEnv m_Env;
    CMovieOptions m_Options;
    std::vector<std::string> m_Files;
    int m_LoadedBefore = 0;
};

// Pictures are 512 x 4, which is 2048 pixels: wide enough for a real display mode but quick to
// encode and compare. The same seed gives the same pictures, so tests can use different ones by
// changing it.
CZqvMovieContent Pictures(int count, uint32_t seed = 1) {
    CZqvMovieContent content;
    content.pictures = MoviePictures(512, 4, count, seed);
    return content;
}

// The pictures as a 24-bit display gets them: the 16-bit ones widened.
std::vector<uint8_t> Widened(const std::vector<uint16_t>& picture, uint32_t width) {
    // The height follows from the pixel count: 2048 pixels at width 512 give 4 rows.
    const auto height = uint32_t(picture.size() / width);
    CMemoryImage narrow, wide;
    narrow.Create(width, height, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
    wide.Create(width, height, CPixelFormat::FromCode(CPixelFormat::CodeR8G8B8), 0, 1);
    // Two bytes per pixel go in and three come out below, so a 2048-pixel picture fills 4096 bytes
    // here and yields 6144. The result is copied into the vector before the two images are
    // destroyed.
    std::memcpy(narrow.m_pPixels, picture.data(), picture.size() * 2);
    CopyImage(wide, narrow);
    return {wide.m_pPixels, wide.m_pPixels + picture.size() * 3};
}

TEST_F(MoviePlayerTest, NotificationsAndPictureTimes) {
    // Ten days of uptime change nothing: the clock counts from the playback's start. A 24-bit
    // display gets the same pictures in its depth.
    struct Case {
        double start;
        uint32_t screenFormat;
    };
    for (const Case c :
         {Case{0.0, CPixelFormat::CodeR5G6B5}, Case{864000000.0, CPixelFormat::CodeR5G6B5},
          Case{0.0, CPixelFormat::CodeR8G8B8}}) {
        const CZqvMovieContent content = Pictures(6);
        const std::string path = Movie(BuildPlayableMovie(content).file);
        CMemoryImage screen;
        ASSERT_TRUE(screen.Create(640, 480, CPixelFormat::FromCode(c.screenFormat), 0, 1));
        // Replaces the fixture's 16-bit screen for this case. The screen is declared outside the
        // player's block, so it is still there when the player is destroyed.
        m_Env.primary = &screen;
        CFakeMovieTime time(c.start);
        CRecorder recorder(time);
        {
            // The player lives in its own block, so it is gone before the notices are examined and
            // nothing can be added to them.
            CMoviePlayer player;
            player.SetTimeSource(&time);
            player.SetOptions(&m_Options);
            recorder.Install(player);
            ASSERT_EQ(player.PlayFile(path.c_str(), &m_Env), 0);
            ASSERT_TRUE(RunToEnd(recorder));
            EXPECT_EQ(player.WaitEnd(), 0);
            EXPECT_FALSE(player.GetOptions().sound); // the movie has none
        }
        // Checks the order of the notifications: clear, then flip, before any picture, and a
        // single end notice in the last place.
        const std::vector<CNotice> notices = recorder.Notices();
        ASSERT_GE(notices.size(), 3u);
        EXPECT_EQ(notices[0].code, kMovieClear);
        EXPECT_EQ(notices[1].code, kMovieFlip);
        EXPECT_EQ(notices.back().code, kMovieEnd);
        EXPECT_EQ(recorder.Count(kMovieEnd), 1);
        const std::vector<CNotice> frames = recorder.Frames();
        ASSERT_EQ(frames.size(), 6u);
        for (size_t n = 0; n < frames.size(); ++n) {
            EXPECT_EQ(frames[n].frame, int(n));
            // Times are taken relative to the first picture, at 15 pictures per second: picture 5
            // is due after 333.333 ms. The tolerance cannot be much tighter, since near 864000000
            // neighbouring doubles lie about 1.2e-7 apart.
            EXPECT_NEAR(frames[n].time - frames[0].time, double(n) * 1000.0 / 15.0, 1e-6) << n;
            if (c.screenFormat == CPixelFormat::CodeR5G6B5)
                EXPECT_EQ(frames[n].picture, content.pictures[n]) << n;
            else
                EXPECT_EQ(frames[n].bytes, Widened(content.pictures[n], 512)) << n;
        }
    }
}

// A decoder that takes time: it moves the fake clock by the picture's cost.
CFakeMovieTime* g_pDecodeClock = nullptr;
// Milliseconds added for each decoding call, indexed by the number of calls so far. These are
// globals because a function looked up in a DLL is a plain pointer and cannot carry a test's
// state.
std::vector<double> g_DecodeCosts;
std::atomic<size_t> g_Decoded{0};
CDllModule* g_pBuiltin = nullptr;
// Passes the call to the built-in decoder, so the picture is really decoded, and moves the clock
// only afterwards. Calls past the end of the cost list take no time.
int SlowDecode(const void* payload, size_t size, const void* previous, void* destination) {
    auto decode =
        reinterpret_cast<ZqvDecodeFrameProc>(GetDLLFuncPtr(g_pBuiltin, "ZQVPI_DecodeFrame"));
    const int result = decode(payload, size, previous, destination);
    const size_t n = g_Decoded++;
    if (n < g_DecodeCosts.size()) g_pDecodeClock->Advance(g_DecodeCosts[n]);
    return result;
}
// Stands in for the library's function table: only the frame decoding call is replaced, and other
// names go to the built-in module. That module must be loaded before the first lookup.
void* SlowLookup(const char* name) {
    if (std::strcmp(name, "ZQVPI_DecodeFrame") == 0) return reinterpret_cast<void*>(&SlowDecode);
    return GetDLLFuncPtr(g_pBuiltin, name);
}

TEST_F(MoviePlayerTest, LatePictureIsDecodedNotShownAndPauseShiftsTheRest) {
    const CZqvMovieContent content = Pictures(6, 7);
    const std::string path = Movie(BuildPlayableMovie(content).file);
    CFakeMovieTime time(1000);
    g_pDecodeClock = &time;
    // Pictures are 66.667 ms apart, so picture 2 is due at 133.333 ms. Its decoding costs 100 ms,
    // and starting after picture 1 was shown at 66.667 ms it is ready only at 166.667 ms, too late
    // to be shown.
    g_DecodeCosts = {0, 0, 100, 0, 0, 0};
    g_Decoded = 0;
    // Held for the whole playback because SlowDecode and SlowLookup call into it, and released by
    // the test itself after the player is gone. Without that release the count in TearDown would
    // not match.
    g_pBuiltin = LoadDLL("KX6_512.DLL");
    RegisterDLL("KX6_512x16.DLL", &SlowLookup);
    CRecorder recorder(time);
    std::atomic<bool> pausedAtThree{false};
    {
        CMoviePlayer player;
        player.SetTimeSource(&time);
        player.SetOptions(&m_Options);
        recorder.Install(player);
        // Pauses from inside the frame callback, so the pause takes effect exactly at picture 3
        // and does not depend on how fast the test's thread reacts.
        recorder.m_OnFrame = [&](CMoviePlayer& p, int frame) {
            if (frame != 3) return;
            CMovieOptions paused = m_Options;
            paused.pause = 1;
            p.SetOptions(&paused);
            pausedAtThree = true;
        };
        ASSERT_EQ(player.PlayFile(path.c_str(), &m_Env), 0);
        while (!pausedAtThree) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Real time passes here so that a playback that ignored the pause would have a chance to
        // show another picture. Three are expected: 0, 1 and 3.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(recorder.Frames().size(), 3u); // nothing moves while paused
        // The clock moves on by 2000 ms before the pause is lifted. The remaining due times must
        // shift by that amount, otherwise pictures 4 and 5 would count as late and be skipped.
        time.Advance(2000);
        player.SetOptions(&m_Options);
        ASSERT_TRUE(RunToEnd(recorder));
        player.WaitEnd();
    }
    FreeDLL(g_pBuiltin);
    const std::vector<CNotice> frames = recorder.Frames();
    ASSERT_EQ(frames.size(), 5u);
    const int shown[] = {0, 1, 3, 4, 5};
    // Picture 3 keeps its regular time of 200 ms despite the late one before it. Pictures 4 and 5
    // are due at 266.667 and 333.333 ms, and the pause adds 2000 to each.
    const double due[] = {0, 66.667, 200, 2266.667, 2333.333};
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].frame, shown[i]);
        EXPECT_NEAR(frames[i].time - frames[0].time, due[i], 0.001) << i;
        // The late picture was still the next one's reference.
        EXPECT_EQ(frames[i].picture, content.pictures[size_t(shown[i])]) << i;
    }
}

// Builds a movie at 22050 Hz with a sound chunk in every frame. At 15 pictures per second one
// picture covers 1470 sample frames.
CZqvMovieContent SoundMovie(bool stereo, int pictures) {
    CZqvMovieContent content = Pictures(pictures, 3);
    content.stereo = stereo;
    content.soundInEveryFrame = true;
    const int channels = stereo ? 2 : 1;
    // 32 frames' worth and two and a half more, so the last block is a partial one.
    const int frames = 22050 * 32 / 15 + 22050 * 5 / 2 / 15;
    // The count is 47040 + 3675 = 50715 sample frames. The channels differ in phase by one radian,
    // so swapped or merged channels would show up in a comparison, and the wave starts at 4050
    // rather than 0, which helps to find its beginning in the mixer's output.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            content.pcm.push_back(int16_t(4000 * std::cos(i * 0.03 + c) + 50));
    return content;
}

TEST_F(MoviePlayerTest, SoundBlocksAndEveryDecodedSampleReachesTheMixer) {
    struct Case {
        bool stereo;
        uint32_t firstPayload, blockBytes, totalBytes, blockSize, firstPcm;
    };
    // The first chunk carries 47040 sample frames at 4 bits per sample: 47040 bytes in stereo,
    // 23520 in mono, plus 32 bytes in front. Decoded to 16 bits that is 188160 or 94080 bytes. In
    // both cases the total is twice the block and the block size a quarter of it; the first chunk
    // fills one block in stereo and two in mono.
    const Case cases[] = {{true, 32 + 47040, 188160, 376320, 47040, 188160},
                          {false, 32 + 23520, 47040, 94080, 11760, 94080}};
    for (const Case& c : cases) {
        // Drops the sound of the previous case, which would otherwise be taken for the start of
        // this one.
        m_Device.Output().clear();
        const CZqvMovieContent content = SoundMovie(c.stereo, 6);
        const CZqvMovie movie = BuildPlayableMovie(content);
        EXPECT_EQ(movie.firstSoundPayload, c.firstPayload);
        const std::string path = Movie(movie.file);
        CFakeMovieTime time;
        CRecorder recorder(time);
        CMoviePlayer player;
        player.SetTimeSource(&time);
        player.SetOptions(&m_Options);
        recorder.Install(player);
        ASSERT_EQ(player.PlayFile(path.c_str(), &m_Env), 0);
        ASSERT_TRUE(RunToEnd(recorder)) << c.stereo;
        player.WaitEnd();
        EXPECT_EQ(player.GetSoundBlockBytes(), c.blockBytes);
        EXPECT_EQ(player.GetSoundTotalBytes(), c.totalBytes);
        EXPECT_EQ(player.GetSoundBlockSize(), c.blockSize);
        EXPECT_FLOAT_EQ(player.GetSoundFramesPerSecond(), 15.0f);
        // Every later chunk of p bytes gives 4 p bytes, silence once the stream is used up (a
        // stereo chunk of 1470 bytes gives 5880).
        uint64_t later = 0;
        {
            // Walks the same file a second time with a reader of its own, so the expected byte
            // count comes from the chunks themselves and not from the player's counters.
            std::FILE* file = std::fopen(path.c_str(), "rb");
            CMovieReader reader;
            ASSERT_EQ(reader.OpenMovieStream(file, CMovieOptions{}), 0);
            bool first = true;
            WalkMovieChunks(reader, [&](uint16_t tag, const uint8_t*, size_t length) {
                if (tag != kTagSoundA && tag != kTagSoundB) return;
                // A 4-bit sample becomes 16 bits, hence the factor 4. The first chunk is left out
                // because its decoded size is already in firstPcm.
                if (!first) later += 4 * length;
                first = false;
            });
            reader.Close();
            std::fclose(file);
        }
        // Guards against a walk that found too few chunks, which would weaken the next check. Four
        // later chunks give at least 23520 bytes in stereo or 11760 in mono.
        EXPECT_GE(later, 4u * 5880u / (c.stereo ? 1 : 2));
        EXPECT_EQ(player.GetSoundBytesQueued(), c.firstPcm + later);
        EXPECT_EQ(recorder.Frames().size(), 6u);
        // The mixer heard the whole decoded stream, its tail included, then silence.
        const std::vector<int16_t> mixed = MixedSound();
        // The device may have mixed silence before the sound began, so the comparison starts at
        // the first sample that is not 0.
        size_t first = 0;
        while (first < mixed.size() && mixed[first] == 0) ++first;
        const int channels = c.stereo ? 2 : 1;
        const size_t frames = movie.sound.size() / size_t(channels);
        // The mixer's output has two samples per frame even for a mono movie, hence the factor 2.
        // This must hold before the loop below indexes up to that length.
        ASSERT_GE(mixed.size(), first + frames * 2) << c.stereo;
        size_t mismatches = 0;
        // A mono sample is expected unchanged in both output channels, while stereo samples are
        // compared channel by channel. Mismatches are counted so that a failure gives one number,
        // not thousands of messages.
        for (size_t f = 0; f < frames; ++f)
            for (int ch = 0; ch < 2; ++ch)
                mismatches += mixed[first + f * 2 + size_t(ch)] !=
                              movie.sound[f * size_t(channels) + size_t(c.stereo ? ch : 0)];
        EXPECT_EQ(mismatches, 0u) << c.stereo;
        size_t loud = 0;
        for (size_t i = first + frames * 2; i < mixed.size(); ++i) loud += mixed[i] != 0;
        EXPECT_EQ(loud, 0u) << c.stereo;
    }
}

TEST_F(MoviePlayerTest, MovieAnnouncingSoundWithoutSoundChunksEnds) {
    // The six pictures fit in a ring of 64 slots, but one of 2 fills up before the file has been
    // read to its end. In both cases the playback must get going without waiting for sound that
    // does not come.
    for (const int videoSlots : {64, 2}) {
        CZqvMovieContent content = Pictures(6, 5);
        content.soundByteWithoutChunks = true;
        const std::string path = Movie(BuildPlayableMovie(content).file);
        CFakeMovieTime time;
        CRecorder recorder(time);
        CMoviePlayer player;
        player.SetTimeSource(&time);
        CMovieOptions options = m_Options;
        options.videoRingSlots = videoSlots;
        player.SetOptions(&options);
        recorder.Install(player);
        ASSERT_EQ(player.PlayFile(path.c_str(), &m_Env), 0);
        ASSERT_TRUE(RunToEnd(recorder, 10)) << videoSlots;
        player.WaitEnd();
        EXPECT_EQ(recorder.Frames().size(), 6u) << videoSlots;
        // Thread 0 is not started if no sound chunk arrives, even though the header announces
        // sound.
        EXPECT_FALSE(player.ThreadStarted(0));
    }
}

TEST_F(MoviePlayerTest, StopReturnsWhereverThePlaybackWaits) {
    // A movie whose first sound chunk comes after three pictures.
    const auto pictures = MoviePictures(512, 4, 6, 2);
    const CZqvMovie withSound = BuildPlayableMovie(SoundMovie(true, 12));
    std::vector<CZqvMovieFrame> lateSound;
    for (size_t n = 0; n < 6; ++n) {
        const auto bytes = ZqvKeyPicture::Encode(512, 4, pictures[n]);
        lateSound.push_back({{{"IV", std::string(bytes.begin(), bytes.end())}}});
    }
    // The sound goes in front of the last picture, so five pictures precede it. The 47072 bytes
    // are the first sound payload of the other movie, cut out at offset 76.
    lateSound[5].chunks.insert(lateSound[5].chunks.begin(),
                               {"AA", withSound.file.substr(64 + 4 + 8, 32 + 47040)});
    CZqvMovieHeader header;
    header.sound = MovieSoundByte(22050, true);
    // The three places where a playback can be waiting when Stop is called: before any sound chunk
    // was reached, for a picture's due time, and in a pause.
    enum class Where { BeforeFirstSound, PictureWait, Pause };
    for (const Where where : {Where::BeforeFirstSound, Where::PictureWait, Where::Pause}) {
        const std::string path = Movie(
            where == Where::BeforeFirstSound ? BuildZqvMovie(header, lateSound) : withSound.file);
        CFakeMovieTime time;
        CRecorder recorder(time);
        // Held by pointer so that the player can be destroyed before the end notices are counted.
        auto player = std::make_unique<CMoviePlayer>();
        player->SetTimeSource(&time);
        CMovieOptions options = m_Options;
        if (where != Where::Pause) {
            // With a single slot, reading stalls soon after the first picture, well before the
            // chunk with the late sound.
            options.videoRingSlots = 1;
            time.m_bHold = true; // the second picture is never due
        } else {
            options.pause = 1;
        }
        player->SetOptions(&options);
        recorder.Install(*player);
        ASSERT_EQ(player->PlayFile(path.c_str(), &m_Env), 0);
        // The first picture is shown, then the playback waits where the case puts it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (where != Where::Pause && recorder.Frames().empty() &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Leaves the threads some real time to settle into the wait, and in the paused case to
        // reveal a picture that should not appear.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const size_t shownBeforeStop = recorder.Frames().size();
        const auto begin = std::chrono::steady_clock::now();
        player->Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        // The end notice has already been delivered when Stop returns; no further waiting is
        // needed to see it.
        EXPECT_TRUE(recorder.m_bEnded);
        if (where == Where::BeforeFirstSound) {
            EXPECT_FALSE(player->ThreadStarted(0));
        }
        EXPECT_EQ(player->WaitEnd(), 0);
        // Destroying a player that has already been stopped must not send a second end notice, so
        // the count is taken after this.
        player.reset();
        EXPECT_EQ(recorder.Count(kMovieEnd), 1);
        EXPECT_EQ(shownBeforeStop, where == Where::Pause ? 0u : 1u);
    }
}

TEST_F(MoviePlayerTest, SeededPlayAndStopCyclesEnd) {
    const std::string path = Movie(BuildPlayableMovie(SoundMovie(true, 8)).file);
    // The fixed seed gives the same delays in each run, so the cycle number in a failure message
    // identifies the delay to repeat.
    std::mt19937 random(20261214);
    for (int cycle = 0; cycle < 200; ++cycle) {
        const int delay = int(random() % 4000);
        // Runs on another thread so that the test can notice a hang. The delay is captured by
        // value; the rest is used by reference, which works because the test waits for the result
        // before going on.
        auto run = std::async(std::launch::async, [&, delay] {
            CFakeMovieTime time;
            CRecorder recorder(time);
            CMoviePlayer player;
            player.SetTimeSource(&time);
            CMovieOptions options = m_Options;
            // About a third of the cycles start paused, so stops also fall into the pause as well
            // as into startup and running playback.
            options.pause = delay % 3 == 0 ? 1 : 0;
            player.SetOptions(&options);
            recorder.Install(player);
            if (player.PlayFile(path.c_str(), &m_Env) != 0) return -1;
            // Stops after 0 to 3999 microseconds of real time, mixing sound in small steps until
            // then.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay);
            while (std::chrono::steady_clock::now() < until) m_Device.Advance(64);
            player.Stop();
            player.WaitEnd();
            return recorder.Count(kMovieEnd);
        });
        if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "cycle " << cycle << " hangs";
            // Leaving the test normally is not possible here: the destructor of a future from
            // std::async waits for its thread, so a hung cycle would block there for good.
            std::abort();
        }
        // The result is the number of end notices, which must be exactly 1, or -1 if PlayFile
        // refused the movie.
        ASSERT_EQ(run.get(), 1) << "cycle " << cycle;
    }
}

TEST_F(MoviePlayerTest, RefusedChunksAndForeignPictures) {
    const auto pictures = MoviePictures(512, 4, 3, 9);
    auto key = [&](size_t n) {
        const auto bytes = ZqvKeyPicture::Encode(512, 4, pictures[n]);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string foreign = "\x00\x00\x01\xB3 not one of ours";
    // The number of pictures shown is exact when the movie runs out of data (status 2) and an
    // upper bound when a chunk is refused (status 5).
    struct Case {
        const char* what;
        std::vector<CZqvMovieFrame> frames;
        int status;
        size_t shown;
        bool logged;
    };
    CZqvMovieChunk tiny{"IV", "abcd"};
    // Writes 6 as the chunk's size although its payload has 4 bytes. A size below 8 must be
    // refused.
    tiny.sizeWord = 6;
    const Case cases[] = {
        {"unknown tag last", {{{{"IV", key(0)}}}, {{{"IV", key(1)}, {"QQ", "x"}}}}, 5, 2, false},
        {"chunk below 8", {{{{"IV", key(0)}, tiny}}}, 5, 1, false},
        {"cut by the file", {{{{"IV", key(0)}}}, {{{"IV", key(1)}}}}, 2, 1, false},
        {"foreign pictures",
         {{{{"IV", foreign}}}, {{{"IV", key(1)}}}, {{{"IV", foreign}}}},
         2,
         3,
         true},
    };
    for (const Case& c : cases) {
        std::string bytes = BuildZqvMovie({}, c.frames);
        // Removes the end of the last picture's chunk. The incomplete picture is not shown, so one
        // of two remains, and the status is the same 2 as for a movie that ends in the regular
        // way.
        if (std::string(c.what) == "cut by the file") bytes.resize(bytes.size() - 10);
        const std::string path = Movie(bytes);
        // Empties the log, so that the messages counted after the playback belong to this case.
        TakeMovieLog();
        CFakeMovieTime time;
        CRecorder recorder(time);
        CMoviePlayer player;
        player.SetTimeSource(&time);
        player.SetOptions(&m_Options);
        recorder.Install(player);
        ASSERT_EQ(player.PlayFile(path.c_str(), &m_Env), 0) << c.what;
        ASSERT_TRUE(RunToEnd(recorder, 10)) << c.what;
        player.WaitEnd();
        EXPECT_EQ(player.GetStatus(), c.status) << c.what;
        EXPECT_EQ(recorder.Count(kMovieEnd), 1) << c.what;
        // A refused chunk abandons what is queued; the end of the data shows it.
        const std::vector<CNotice> frames = recorder.Frames();
        // How many queued pictures get shown before the refusal takes effect depends on the timing
        // of the threads, so only the upper limit can be checked.
        if (c.status == 5)
            EXPECT_LE(frames.size(), c.shown) << c.what;
        else
            EXPECT_EQ(frames.size(), c.shown) << c.what;
        const std::vector<std::string> log = TakeMovieLog();
        // Two pictures of that movie are foreign, yet a single message is expected for the whole
        // playback.
        EXPECT_EQ(log.size(), c.logged ? 1u : 0u) << c.what;
        if (c.logged && log.size() == 1) {
            EXPECT_NE(log[0].find(path), std::string::npos) << log[0];
            ASSERT_EQ(frames.size(), 3u);
            // The first picture has no predecessor to fall back on and comes out black, and the
            // key picture after it decodes as usual.
            EXPECT_EQ(frames[0].picture, std::vector<uint16_t>(512 * 4, 0));
            EXPECT_EQ(frames[1].picture, pictures[1]);
        }
    }
}

TEST_F(MoviePlayerTest, PlaysByItselfOnItsOwnDisplay) {
    const CZqvMovieContent content = Pictures(4, 11);
    const std::string path = Movie(BuildPlayableMovie(content).file);
    CFakeMovieTime time;
    CMoviePlayer player;
    player.SetTimeSource(&time);
    player.SetOptions(&m_Options);
    CMovieEnv env; // no window, no notifications, DirectDraw of its own
    env.instance = &g_Instance;
    ASSERT_EQ(player.PlayFile(path.c_str(), &env), 0); // blocks until the end
    EXPECT_EQ(player.WaitEnd(), 0);
    // The log is shared with the fake display, so it is read under its mutex even though the
    // playback has ended.
    std::lock_guard lock(m_DrawLog.mutex);
    ASSERT_EQ(m_DrawLog.modesTried.size(), 1u);
    // A 512 x 4 picture gets the mode 512 x 384, the height being far less than the mode offers.
    EXPECT_EQ(m_DrawLog.modesTried[0], std::make_pair(512u, 384u));
    EXPECT_EQ(m_DrawLog.shows, 1 + 4); // the cleared screen, then each picture
    // The last picture is centred in the 512 x 384 back buffer.
    ASSERT_EQ(m_DrawLog.lastShown.size(), 512u * 384u);
    // The picture's 4 rows leave 380 free, 190 of them above it, so row 190 holds its first line
    // and row 189 must still be black.
    EXPECT_EQ(m_DrawLog.lastShown[size_t(190) * 512], content.pictures[3][0]);
    EXPECT_EQ(m_DrawLog.lastShown[size_t(189) * 512], 0);
}

// Presenting by itself, the player waits for the vertical blank before each picture's flip only
// when asked to.
TEST_F(MoviePlayerTest, TheOwnPresentationWaitsForTheVerticalBlankWhenAsked) {
    const std::string path = Movie(BuildPlayableMovie(Pictures(4, 11)).file);
    for (const int wait : {0, 1}) {
        SCOPED_TRACE(wait);
        {
            // The log is shared by both cases, so the counter starts again at 0. The block
            // releases the mutex before the playback begins, since the fake display would need it.
            std::lock_guard lock(m_DrawLog.mutex);
            m_DrawLog.verticalBlankWaits = 0;
        }
        CFakeMovieTime time;
        CMoviePlayer player;
        player.SetTimeSource(&time);
        CMovieOptions options = m_Options;
        options.waitVerticalBlank = wait;
        player.SetOptions(&options);
        CMovieEnv env;
        env.instance = &g_Instance;
        ASSERT_EQ(player.PlayFile(path.c_str(), &env), 0);
        EXPECT_EQ(player.WaitEnd(), 0);
        std::lock_guard lock(m_DrawLog.mutex);
        // One wait for each of the four pictures. The cleared screen shown at the start is not
        // counted.
        EXPECT_EQ(m_DrawLog.verticalBlankWaits, wait ? 4 : 0);
    }
}

// Playing by itself in its own window, the player stops on Escape and when the window is closed;
// the movie would otherwise never end (its clock is held).
TEST_F(MoviePlayerTest, TheOwnWindowEndsThePlaybackOnEscapeOrClose) {
    const std::string path = Movie(BuildPlayableMovie(Pictures(3)).file);
    CHeadlessHost* host = GetHeadlessHost();
    ASSERT_NE(host, nullptr);
    struct Case {
        const char* what;
        CHostEvent event;
    };
    CHostEvent escape;
    escape.kind = CHostEventKind::Key;
    escape.down = true;
    escape.scanCode = 1;
    CHostEvent close;
    close.kind = CHostEventKind::Quit;
    for (const Case& c : {Case{"Escape", escape}, Case{"window closed", close}}) {
        SCOPED_TRACE(c.what);
        CHostEvent pending;
        // Events left by an earlier test or case could end this playback for the wrong reason, so
        // the queue is emptied first.
        while (GetHost().PollEvent(pending)) {
        }
        // The event is queued in advance because PlayFile does not return until the playback is
        // over, and this thread would have no later chance to send it.
        host->PushEvent(c.event);
        CFakeMovieTime time;
        time.m_bHold = true;
        CMoviePlayer player;
        player.SetTimeSource(&time);
        CMovieOptions options = m_Options;
        options.fullScreen = 0;
        player.SetOptions(&options);
        // Should the event be lost, the playback is ended from here rather than left to hang.
        std::atomic<bool> returned{false};
        std::atomic<bool> forced{false};
        // Watches from a second thread, as this one is blocked in PlayFile. It sets forced before
        // stopping the player, which lets the test tell a rescue from a proper end.
        std::thread guard([&] {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!returned && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!returned) {
                forced = true;
                player.Stop();
            }
        });
        CMovieEnv env;
        env.instance = &g_Instance;
        // An EXPECT and not an ASSERT: returning from here with the guard thread still joinable
        // would terminate the program.
        EXPECT_EQ(player.PlayFile(path.c_str(), &env), 0);
        // Tells the guard to finish, after which join takes a few milliseconds at most. The join
        // must come before the locals the guard refers to are destroyed.
        returned = true;
        guard.join();
        EXPECT_FALSE(forced);
        EXPECT_EQ(player.WaitEnd(), 0);
    }
}

// The window's class: the player registers "_DMWC_" for a window of its own (a second playback
// takes the class already there) and reads a client window's class by name.
TEST_F(MoviePlayerTest, WindowClassesOfTheOwnAndTheClientsWindow) {
    const std::string path = Movie(BuildPlayableMovie(Pictures(2)).file);
    CWindowClass longName;
    longName.m_pInstance = &g_Instance;
    // The name has 39 characters. The player looks for the first 38 only, finds no class of that
    // name and returns -32.
    longName.m_Name = std::string(38, 'W') + "X"; // found only under its 38 first characters
    if (!GetWindowClassInfo(&g_Instance, longName.m_Name, longName)) {
        ASSERT_TRUE(RegisterWindowClass(longName));
    }
    CMovieWindow stranger;
    struct Case {
        const char* what;
        bool instance;
        const char* clientClass; // null: the player's own window
        int code;
    };
    // The order matters at the end: "own window" leaves its class registered, and "own window
    // again" has to accept finding it there. A missing instance gives -31 even when the client's
    // class exists, so it is checked before the class.
    const Case cases[] = {
        {"own window, no instance", false, nullptr, -31},
        {"client window, no instance", false, kClientClass, -31},
        {"client window of an unknown class", true, "NoSuchClass", -32},
        {"client window of a class named past 38 characters", true, longName.m_Name.c_str(), -32},
        {"client window, class without case", true, "movieclient", 0},
        {"own window", true, nullptr, 0},
        {"own window again", true, nullptr, 0},
    };
    for (const Case& c : cases) {
        CFakeMovieTime time;
        CMoviePlayer player;
        player.SetTimeSource(&time);
        player.SetOptions(&m_Options);
        CMovieEnv env;
        env.instance = c.instance ? &g_Instance : nullptr;
        // A client that brings its window also supplies DirectDraw and the primary surface.
        // Otherwise the environment holds the instance alone.
        if (c.clientClass) {
            stranger.className = c.clientClass;
            env.window = &stranger;
            env.directDraw = &m_DirectDraw;
            env.primary = &m_Screen;
        }
        EXPECT_EQ(player.PlayFile(path.c_str(), &env), c.code) << c.what;
        // WaitEnd returns 0 after a refused movie too, as there is no playback to wait for.
        EXPECT_EQ(player.WaitEnd(), 0) << c.what;
    }
    CWindowClass own;
    // The class stays registered after the players that used it are gone.
    ASSERT_TRUE(GetWindowClassInfo(&g_Instance, kMovieWindowClass, own));
    EXPECT_EQ(own.m_Style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(own.m_Background, 2);
    EXPECT_EQ(CountLoadedDLLs(), m_LoadedBefore);
}

// The own window's procedure: a move or a new size in a window moves the destination, Escape
// stops the playback; a full-screen display and a client window keep theirs.
TEST_F(MoviePlayerTest, TheOwnWindowsProcedureFollowsMovesAndStopsOnEscape) {
    const std::string path = Movie(BuildPlayableMovie(Pictures(3)).file);
    CFakeMovieTime time;
    time.m_bHold = true; // the second picture is never due: the playback waits for the key
    CRecorder recorder(time);
    CMoviePlayer player;
    player.SetTimeSource(&time);
    CMovieOptions options = m_Options;
    options.fullScreen = 0;
    player.SetOptions(&options);
    recorder.Install(player);
    CMovieEnv env;
    env.instance = &g_Instance;
    // With a message set, PlayFile returns while the movie is still playing, and the test can send
    // window messages from here.
    env.message = 0x8000;
    env.directDraw = &m_DirectDraw;
    ASSERT_EQ(player.PlayFile(path.c_str(), &env), 0);
    CMovieWindow* window = player.Display().Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->className, kMovieWindowClass);
    EXPECT_EQ(window->caption, kMovieWindowCaption);
    // The window procedure receives only the window, so the player's address stored in it is the
    // link from one to the other.
    EXPECT_EQ(window->userData, intptr_t(&player));
    // Each pass shifts the left edge by 10 and widens the window by 2, so the right edge of the
    // destination moves by 12. Changing both for each message shows that either one makes the
    // display read the whole client area again.
    for (const uint32_t message : {uint32_t(WM_MOVE), uint32_t(WM_SIZE)}) {
        window->clientLeft += 10;
        window->clientWidth += 2;
        EXPECT_EQ(MovieWindowProc(*window, message, 0, 0), 0);
        EXPECT_EQ(player.Display().m_DestLeft, window->clientLeft) << message;
        EXPECT_EQ(player.Display().m_DestRight, window->clientLeft + window->clientWidth);
    }
    EXPECT_EQ(MovieWindowProc(*window, WM_SETCURSOR, 0, 0), 1);
    // Another key is accepted without effect, which shows that it is Escape and not any key press
    // that ends the movie.
    EXPECT_EQ(MovieWindowProc(*window, WM_KEYDOWN, 'A', 0), 0);
    EXPECT_FALSE(recorder.m_bEnded);
    EXPECT_EQ(MovieWindowProc(*window, WM_KEYDOWN, 0x1B, 0), 0);
    // The end notice has arrived by the time the procedure returns, so Escape stops the playback
    // within the call.
    EXPECT_TRUE(recorder.m_bEnded);
    EXPECT_EQ(player.WaitEnd(), 0);

    // Full screen, the destination is the back buffer whatever the window does.
    CFakeMovieDirectDraw::CLog log;
    CFakeMovieDirectDraw directDraw(log);
    CMovieDisplay display;
    display.SetInstance(&g_Instance);
    display.SetPictureSize(320, 200, 16);
    ASSERT_EQ(display.SetDirectDraw(&directDraw), 0);
    EXPECT_EQ(display.AttachWindow(nullptr), -32); // no class taken yet
    // For a window of its own, the display needs a class taken first; only then does AttachWindow
    // with null succeed.
    ASSERT_EQ(display.TakeClass(kMovieWindowClass), 0);
    ASSERT_EQ(display.AttachWindow(nullptr), 0);
    ASSERT_EQ(display.FullScreenSetUp(), 0);
    // Remembered before the window is moved, so that the check below compares against the set-up
    // destination.
    const int right = display.m_DestRight;
    display.Window()->clientLeft += 50;
    display.WindowMoved(display.Window());
    EXPECT_EQ(display.m_DestLeft, 0);
    EXPECT_EQ(display.m_DestRight, right);
    // A client window is the client's to follow.
    CMovieWindow client;
    client.className = kClientClass;
    client.clientWidth = 320;
    client.clientHeight = 200;
    CMovieDisplay windowed;
    windowed.SetInstance(&g_Instance);
    windowed.SetPictureSize(320, 200, 16);
    // A client's window brings its own class, so this display attaches it without TakeClass.
    ASSERT_EQ(windowed.AttachWindow(&client), 0);
    client.clientLeft = 40;
    windowed.WindowMoved(&client);
    EXPECT_EQ(windowed.m_DestLeft, 0);
}

TEST_F(MoviePlayerTest, EarlyFailuresReleaseEverything) {
    const std::string path = Movie(BuildPlayableMovie(Pictures(2)).file);
    // The same player goes through all the failures below and must still work at the end, so each
    // refusal has to leave it ready for another PlayFile.
    CMoviePlayer player;
    EXPECT_EQ(player.WaitEnd(), 0);
    EXPECT_EQ(player.PlayFile(path.c_str(), nullptr), kMovieNoEnvironment);
    // Callbacks are set as a group: three with the fourth missing are refused, while four nulls
    // are accepted and leave the player without any.
    EXPECT_FALSE(player.SetCallbacks([](CMovieWindow*, int, int, const void*) {},
                                     [](CMovieWindow*, int, int, const void*) {},
                                     [](CMovieWindow*, int, int, const void*) {}, nullptr));
    EXPECT_TRUE(player.SetCallbacks(nullptr, nullptr, nullptr, nullptr));
    player.SetOptions(&m_Options);
    // A 32-bit display with alpha is refused, and nothing stays loaded.
    m_DrawLog.alpha32 = true;
    CMovieEnv own;
    own.instance = &g_Instance;
    own.message = 0x8000;
    EXPECT_EQ(player.PlayFile(path.c_str(), &own), kMovieBadDepth);
    m_DrawLog.alpha32 = false;
    // A window long index outside the class's extra bytes.
    CMovieEnv env = m_Env;
    // A 4-byte value at index 6 would reach byte 10, beyond the 8 extra bytes of the class, and 6
    // is not a multiple of 4 either.
    env.windowLongIndex = 6;
    EXPECT_EQ(player.PlayFile(path.c_str(), &env), kMovieBadWindowLong);
    EXPECT_EQ(player.PlayFile("/nonexistent.zqv", &m_Env), kMovieCannotOpen);
    // Compared before the successful playback, so a library left by one of the refusals is not
    // hidden by what happens later.
    EXPECT_EQ(CountLoadedDLLs(), m_LoadedBefore);
    // The player plays after all that.
    CFakeMovieTime time;
    // Declared after the player and therefore destroyed before it, as is the clock. WaitEnd below
    // has to finish the playback before the test returns.
    CRecorder recorder(time);
    player.SetTimeSource(&time);
    recorder.Install(player);
    ASSERT_EQ(player.PlayFile(path.c_str(), &m_Env), 0);
    ASSERT_TRUE(RunToEnd(recorder));
    player.WaitEnd();
    EXPECT_EQ(recorder.Frames().size(), 2u);
}

TEST(MovieDisplayTest, ModesFormatsWindowLongsAndCentring) {
    struct Mode {
        uint32_t width, height, modeWidth, modeHeight;
    };
    // Sizes that match a mode get exactly that mode. The one that does not, 300 x 200, gets 320 x
    // 200, in which it fits.
    for (const Mode& m :
         {Mode{640, 480, 640, 480}, Mode{640, 400, 640, 400}, Mode{1024, 768, 1024, 768},
          Mode{300, 200, 320, 200}, Mode{320, 240, 320, 240}, Mode{400, 300, 400, 300},
          Mode{512, 384, 512, 384}, Mode{800, 600, 800, 600}}) {
        uint32_t w = 0, h = 0;
        ChooseMovieDisplayMode(m.width, m.height, w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(m.modeWidth, m.modeHeight)) << m.width;
    }
    // When 512 x 384 is refused, 640 x 480 is used.
    CFakeMovieDirectDraw::CLog log;
    log.refusedModes = {{512, 384}};
    CFakeMovieDirectDraw directDraw(log);
    {
        CMovieDisplay display;
        display.SetInstance(&g_Instance);
        display.SetPictureSize(512, 4, 16);
        ASSERT_EQ(display.SetDirectDraw(&directDraw), 0);
        EnsureClientClass();
        ASSERT_EQ(display.TakeClass(kClientClass), 0);
        ASSERT_EQ(display.AttachWindow(nullptr), 0);
        ASSERT_EQ(display.FullScreenSetUp(), 0);
        // The order of the attempts is part of the check: 512 x 384 suits the 512 x 4 picture and
        // is tried first, and 640 x 480 follows only because it was refused.
        EXPECT_EQ(log.modesTried,
                  (std::vector<std::pair<uint32_t, uint32_t>>{{512, 384}, {640, 480}}));
        EXPECT_EQ(display.Depth(), 16u);
        // Releasing goes on past a failure and reports the first.
        log.refuseLevel = true;
        // The refused cooperative level gives -23, yet the surface and the window are gone
        // afterwards. The second Release has nothing left to do and returns 0.
        EXPECT_EQ(display.Release(), -23);
        EXPECT_EQ(display.Primary(), nullptr);
        EXPECT_EQ(display.Window(), nullptr);
        EXPECT_EQ(display.Release(), 0);
        log.refuseLevel = false;
    }
    struct Format {
        uint32_t flags, r, g, b, a;
        bool accepted;
        uint32_t bits, bytes;
    };
    // The bit count follows from the masks, and the bytes are rounded up: 5 + 5 + 5 bits make 15,
    // stored in 2 bytes. The alpha mask counts only with its flag, which separates the 32-bit
    // entry from the 24-bit one with the same masks. Of the palette formats, only 8 bits are
    // accepted.
    const Format formats[] = {
        {DDPF_RGB, 0x7C00, 0x03E0, 0x001F, 0, true, 15, 2},
        {DDPF_RGB, 0xF800, 0x07E0, 0x001F, 0, true, 16, 2},
        {DDPF_RGB, 0xFF0000, 0xFF00, 0xFF, 0, true, 24, 3},
        {DDPF_RGB | DDPF_ALPHAPIXELS, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, true, 32, 4},
        {DDPF_RGB, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, true, 24, 3}, // alpha mask unflagged
        {DDPF_PALETTEINDEXED8, 0, 0, 0, 0, true, 8, 1},
        {DDPF_PALETTEINDEXED4, 0, 0, 0, 0, false, 0, 0},
        {DDPF_PALETTEINDEXED1, 0, 0, 0, 0, false, 0, 0},
    };
    for (const Format& f : formats) {
        DDPIXELFORMAT format;
        format.dwFlags = f.flags;
        format.dwRBitMask = f.r;
        format.dwGBitMask = f.g;
        format.dwBBitMask = f.b;
        format.dwRGBAlphaBitMask = f.a;
        CMoviePixelFormat analysed;
        EXPECT_EQ(AnalysePixelFormat(format, analysed), f.accepted) << f.flags;
        // For a refused format only the return value counts, so its remaining fields are not
        // compared.
        if (!f.accepted) continue;
        EXPECT_EQ(analysed.bitCount, f.bits) << f.r;
        EXPECT_EQ(analysed.bytesPerPixel, f.bytes) << f.r;
    }
    // Window longs: GWL_USERDATA, or a multiple of 4 inside the class's extra bytes.
    CMovieWindow window;
    window.className = kClientClass;
    window.clientWidth = 800;
    window.clientHeight = 600;
    CMovieDisplay display;
    display.SetInstance(&g_Instance);
    display.SetPictureSize(640, 480, 16);
    ASSERT_EQ(display.AttachWindow(&window), 0);
    struct Long {
        int index, code;
    };
    // With 8 extra bytes, 0 and 4 are the valid positions: the value at 4 ends exactly at byte 8.
    // Index 8 lies past the end, 6 is not a multiple of 4, and -4 is negative without being
    // GWL_USERDATA.
    for (const Long& l :
         {Long{GWL_USERDATA, 0}, Long{6, -36}, Long{0, 0}, Long{4, 0}, Long{8, -36}, Long{-4, -36}})
        EXPECT_EQ(display.StoreInWindow(l.index, 7), l.code) << l.index;
    window.refusesLongs = true;
    // A valid index that the window itself refuses gives its own code, distinct from the -36 for a
    // bad index.
    EXPECT_EQ(display.StoreInWindow(GWL_USERDATA, 7), -37);
    // A 640 x 480 picture in an 800 x 600 back buffer lands at (80, 60).
    const CPixelFormat rgb565 = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
    CMemoryImage primary, back, picture;
    primary.Create(800, 600, rgb565, 0, 1);
    back.Create(800, 600, rgb565, 0, 1);
    picture.Create(640, 480, rgb565, 0, 1);
    // Black behind and white in front, so a single pixel tells whether the picture covers it.
    FillImage(back, 0);
    FillImage(picture, 0xFFFFFFFF);
    ASSERT_EQ(display.SetDirectDraw(&directDraw), 0);
    display.SetSurfaces(&primary, &back);
    display.ClientOwnsCooperativeLevel();
    ASSERT_EQ(display.SetPixelFormat(nullptr), 0);
    ASSERT_EQ(display.FullScreenSetUp(), 0);
    ASSERT_EQ(display.PresentPicture(&picture, 0), 0);
    EXPECT_EQ(display.PresentPicture(nullptr, 0), -6);
    CImageLock lock(back, kImageLockRead);
    auto at = [&](int x, int y) { return *reinterpret_cast<uint16_t*>(back.PixelAddress(x, y)); };
    // The margins are (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60, so the picture covers columns
    // 80 to 719 and rows 60 to 539. Its two opposite corners must be white and the pixels just
    // outside them still black.
    EXPECT_EQ(at(80, 60), 0xFFFF);
    EXPECT_EQ(at(719, 539), 0xFFFF);
    EXPECT_EQ(at(79, 60), 0);
    EXPECT_EQ(at(80, 59), 0);
    EXPECT_EQ(at(720, 539), 0);
}

} // namespace

namespace {

TEST_F(MoviePlayerTest, SoundThatGivesNoRateOrFrameRateIsRefused) {
    const auto pictures = MoviePictures(512, 4, 2, 4);
    const auto key = ZqvKeyPicture::Encode(512, 4, pictures[0]);
    const std::string picture(key.begin(), key.end());
    // A sound byte whose rate bits are 0 is refused when the sound is set up.
    CZqvMovieHeader noRate;
    noRate.sound = 0x80;
    const std::string noRatePath = Movie(BuildZqvMovie(noRate, {{{{"IV", picture}}}}));
    {
        CMoviePlayer player;
        player.SetOptions(&m_Options);
        // This failure is found before playback starts, so PlayFile itself returns it. The short
        // payload below is found only during playback: there PlayFile returns 0 and the failure
        // appears in the status.
        EXPECT_EQ(player.PlayFile(noRatePath.c_str(), &m_Env), kMovieDirectSound);
    }
    // A first sound payload under 64 bytes gives no frame rate: -29, logged, and the playback
    // ends as a sound failure.
    CZqvMovieHeader header;
    header.sound = MovieSoundByte(22050, true);
    // A valid encoded stream is cut to its first 40 bytes, so the payload is too short rather than
    // malformed from the start.
    const std::string qms = EncodeQms(std::vector<int16_t>(64, 100), 22050, true).file;
    const std::string path =
        Movie(BuildZqvMovie(header, {{{{"AA", qms.substr(0, 40)}, {"IV", picture}}}}));
    TakeMovieLog();
    CFakeMovieTime time;
    CRecorder recorder(time);
    CMoviePlayer player;
    player.SetTimeSource(&time);
    player.SetOptions(&m_Options);
    recorder.Install(player);
    ASSERT_EQ(player.PlayFile(path.c_str(), &m_Env), 0);
    ASSERT_TRUE(RunToEnd(recorder, 10));
    player.WaitEnd();
    EXPECT_EQ(player.GetStatus(), 5);
    EXPECT_EQ(recorder.Count(kMovieEnd), 1);
    // Comparing the whole log checks both the text and that nothing else was logged.
    EXPECT_EQ(TakeMovieLog(), std::vector<std::string>{"adpcm error in SendFirstSoundBlock()"});
}

} // namespace

namespace {

TEST_F(MoviePlayerTest, APictureWhoseSurfaceCannotBeLockedIsSkipped) {
    const CZqvMovieContent content = Pictures(4, 13);
    const std::string path = Movie(BuildPlayableMovie(content).file);
    CFakeMovieTime time;
    CRecorder recorder(time);
    CImage* held = nullptr;
    {
        CMoviePlayer player;
        player.SetTimeSource(&time);
        player.SetOptions(&m_Options);
        // Install sets the recorder's own callbacks, which the next call replaces. From then on
        // the recorder serves only through m_bEnded, which RunToEnd watches, and m_OnFrame.
        recorder.Install(player);
        // The client keeps the first picture's surface locked: the pictures that would be
        // decoded into it are skipped, the one decoded into the other surface is shown.
        player.SetCallbacks([&](CMovieWindow*, int, int, const void*) { recorder.m_bEnded = true; },
                            [](CMovieWindow*, int, int, const void*) {},
                            [&](CMovieWindow*, int, int, const void* record) {
                                const auto* frame = static_cast<const CMovieFrameRecord*>(record);
                                // Only the first picture's surface is locked. The lock is
                                // deliberately kept after the callback returns and released at the
                                // end of the test.
                                if (!held) {
                                    held = frame->picture;
                                    held->Lock(0);
                                }
                                recorder.m_OnFrame(*frame->player,
                                                   frame->player->GetFrameCounter());
                            },
                            [](CMovieWindow*, int, int, const void*) {});
        std::atomic<int> frames{0};
        // Has to be set before PlayFile, because the callback above calls it without a check and
        // an empty std::function throws.
        recorder.m_OnFrame = [&](CMoviePlayer&, int) { ++frames; };
        ASSERT_EQ(player.PlayFile(path.c_str(), &m_Env), 0);
        ASSERT_TRUE(RunToEnd(recorder, 10));
        player.Stop();
        // Of four pictures two are reported: the first one and the one that went into the other
        // surface. Stop comes before this, so the counter no longer changes.
        EXPECT_EQ(frames.load(), 2);
        ASSERT_NE(held, nullptr);
        // The surface belongs to the player, so it is unlocked while the player still exists.
        held->Unlock();
        player.WaitEnd();
    }
}

} // namespace

} // namespace movie_player_test
