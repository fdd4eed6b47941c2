/*
 * Plays one sample and one stream through the sound manager twice, first on a virtual device and
 * then through SDL's disk driver, and compares what each mixed. The virtual run is stepped by
 * hand, while the disk run goes at its own pace and is waited for through an end handler that
 * signals a condition variable. Leading silence is cut off before the comparison, since the two
 * runs need not start at the same frame.
 */
#include "sound_fixture.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::mutex g_EndMutex;
std::condition_variable g_EndSignal;
bool g_bEnded = false;

// May run on the mixing thread with the manager's lock held, so the order is manager lock first,
// then g_EndMutex. The test must not call into the manager while it holds g_EndMutex.
void OnStreamEnd(StreamRecord*) {
    std::lock_guard lock(g_EndMutex);
    g_bEnded = true;
    g_EndSignal.notify_all();
}

// Values stay within 1 to 30000 for a start and step that are not negative, so no sample is zero
// and Channel cannot mistake one for leading silence. With step 7 and start 5 the ramp begins 6,
// 13, 20 and is back at 1 at index 4285, where 5 + 29995 is 30000.
std::vector<int16_t> Ramp(size_t frames, int step, int start) {
    std::vector<int16_t> ramp(frames);
    for (size_t i = 0; i < frames; ++i)
        ramp[i] = static_cast<int16_t>((start + static_cast<int>(i) * step) % 30000 + 1);
    return ramp;
}

// One channel from its first non-zero sample on.
std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, int channel, size_t frames) {
    // Starting at 0 or 1 and moving by 2 keeps to one side of the interleaved pairs. An all-zero
    // channel gives an empty result.
    size_t first = static_cast<size_t>(channel);
    while (first < stereo.size() && stereo[first] == 0) first += 2;
    std::vector<int16_t> out;
    for (size_t i = first; i < stereo.size() && out.size() < frames; i += 2)
        out.push_back(stereo[i]);
    return out;
}

// The sample on the left, the stream on the right: the channels do not depend on when the
// host's thread happens to mix between the two calls.
class CSoundCalls {
public:
    CSoundCalls()
        : sample(CPcmSource::Samples(Ramp(3000, 3, 11))),
          stream(CPcmSource::Samples(Ramp(50000, 7, 5))) {}

    bool Run(SoundManager& manager) {
        if (!LoadSoundUser(&manager, "sample", &loaded, &CPcmSource::Open, &CPcmSource::Read,
                           &CPcmSource::Close, &sample, 0))
            return false;
        int instance = -1;
        manager.SetNextPlayParams(-100, 100, 0, 0);
        if (!manager.PlaySound2D(&loaded, kPlayNextParams, &instance)) return false;
        manager.SetNextPlayParams(100, 100, 0, 0);
        if (!manager.OpenStream("stream", kStreamNextParams, &record, &CPcmSource::Open,
                                &CPcmSource::Read, &CPcmSource::Seek, &CPcmSource::Close, &stream))
            return false;
        // Under the lock the ring's thread holds while it handles the end: either the handler is
        // in place before the end, or the end is already recorded.
        std::lock_guard lock(manager.GetLock());
        record->endHandler = &OnStreamEnd;
        // An end that came before the handler was set would otherwise never be signalled, and the
        // wait would run out.
        if (record->passesLeft < 0) OnStreamEnd(record);
        return true;
    }

    CPcmSource sample;
    CPcmSource stream;
    SoundSample loaded;
    StreamRecord* record = nullptr;
};

TEST(SdlAudio, ASampleAndAStreamReachTheDiskDriverAsTheVirtualDeviceMixesThem) {
    // The same calls on a virtual device first.
    std::vector<int16_t> virtualOutput;
    {
        CVirtualSoundDevice device;
        SetVirtualSoundDevice(&device);
        SoundManager manager;
        ASSERT_EQ(manager.Open(kSoundManagerVersion, 1), 1);
        ASSERT_EQ(manager.OpenDevice(&g_SoundWindow, manager.GetDevice(0), kOpen2D), 1);
        CSoundCalls calls;
        ASSERT_TRUE(calls.Run(manager));
        // 2000 frames more than the stream holds, so all of it is in the output.
        ASSERT_TRUE(device.Advance(52000));
        virtualOutput = device.Output();
        // The sources live in calls, which is destroyed before the manager, so the stream and the
        // sample are given back first.
        manager.CloseStream(calls.record);
        manager.FreeSample(&calls.loaded);
        SetVirtualSoundDevice(nullptr);
    }
    {
        // The virtual run can have set the flag already; left set, it would end the wait below at
        // once.
        std::lock_guard lock(g_EndMutex);
        g_bEnded = false;
    }

    const fs::path file =
        fs::temp_directory_path() / ("oathvale_disk_audio_" + std::to_string(::getpid()) + ".raw");
    // SDL picks its audio driver from the environment when its audio starts, so both variables are
    // set before the host is made.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    SetHost(CreateHost("sdl"));
    {
        SoundManager manager;
        ASSERT_EQ(manager.Open(kSoundManagerVersion, 1), 1) << "no SDL disk audio";
        ASSERT_EQ(manager.OpenDevice(&g_SoundWindow, manager.GetDevice(0), kOpen2D), 1);
        CSoundCalls calls;
        ASSERT_TRUE(calls.Run(manager));
        {
            std::unique_lock lock(g_EndMutex);
            ASSERT_TRUE(g_EndSignal.wait_for(lock, std::chrono::seconds(60), [] {
                return g_bEnded;
            })) << "the stream's end did not reach the disk driver within a minute";
        }
        manager.CloseStream(calls.record);
        manager.FreeSample(&calls.loaded);
        manager.CloseDevice(); // the sink stops here
    }
    SetHost(CreateHost("headless"));
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> disk;
    int16_t value;
    while (in.read(reinterpret_cast<char*>(&value), sizeof value)) disk.push_back(value);
    fs::remove(file);
    // The file holds interleaved stereo, so 50000 frames are 100000 values.
    ASSERT_GE(disk.size(), 2u * 50000);
    EXPECT_EQ(Channel(disk, 0, 3000), Channel(virtualOutput, 0, 3000));
    EXPECT_EQ(Channel(disk, 1, 50000), Channel(virtualOutput, 1, 50000));
    // Ties both runs to the source: the right channel must carry the stream unchanged, not merely
    // be equal in both outputs.
    EXPECT_EQ(Channel(virtualOutput, 1, 50000), Ramp(50000, 7, 5));
}

} // namespace
