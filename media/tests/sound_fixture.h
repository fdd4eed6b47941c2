/*
 * Runs sound tests without a sound card: a hand-moved clock, a sample source held in memory and a
 * fixture that puts a manager on a virtual device. SetUp leaves the manager closed, so a test
 * first picks a profile if it needs one, then calls OpenManager, Load and a play method, and reads
 * the mixed result from the device. Records from NewSample belong to the fixture and are freed in
 * TearDown.
 */
#pragma once

#include "foundation/task.h"
#include "media/sound_manager.h"
#include "platform/direct_sound.h"
#include "platform/headless_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

// A clock the test moves by hand.
class CTestClock : public CClockSource {
public:
    double Now() override { return m_Seconds; }
    double m_Seconds = 100.0;
};

// PCM held in memory and served through the manager's callbacks.
struct CPcmSource {
    std::vector<uint8_t> bytes;
    int rate = kMixRate;
    int bits = 16;
    int channels = 1;
    size_t position = 0;
    int opens = 0;
    int closes = 0;
    int reads = 0;
    bool failRead = false;
    bool open = false;

    static CPcmSource Samples(const std::vector<int16_t>& samples, int channels = 1) {
        CPcmSource source;
        source.channels = channels;
        source.bytes.resize(samples.size() * 2);
        std::memcpy(source.bytes.data(), samples.data(), source.bytes.size());
        return source;
    }

    static int Open(const char*, int* bytes, int* rate, int* bits, int* channels, void* user) {
        auto* self = static_cast<CPcmSource*>(user);
        ++self->opens;
        self->open = true;
        // Starting over at 0 lets one source be opened more than once.
        self->position = 0;
        *bytes = static_cast<int>(self->bytes.size());
        *rate = self->rate;
        *bits = self->bits;
        *channels = self->channels;
        return 1;
    }
    static int Read(void* destination, int bytes, void* user) {
        auto* self = static_cast<CPcmSource*>(user);
        ++self->reads;
        // All or nothing: with 8 bytes held and position 6, a request for 4 copies nothing, leaves
        // the position and returns 0, yet still counts in reads.
        if (self->failRead || self->position + static_cast<size_t>(bytes) > self->bytes.size())
            return 0;
        if (bytes > 0) // an empty sample's data has no address
            std::memcpy(destination, self->bytes.data() + self->position,
                        static_cast<size_t>(bytes));
        self->position += static_cast<size_t>(bytes);
        return 1;
    }
    // Origins 1, 2 and 4 count from the start, the current position and the end. A negative offset
    // works through unsigned wraparound: 8 bytes, origin 4 and offset -2 give 6.
    static int Seek(int offset, int origin, void* user) {
        auto* self = static_cast<CPcmSource*>(user);
        if (origin == 1)
            self->position = static_cast<size_t>(offset);
        else if (origin == 2)
            self->position += static_cast<size_t>(offset);
        else if (origin == 4)
            self->position = self->bytes.size() + static_cast<size_t>(offset);
        else
            return -1;
        return static_cast<int>(self->position);
    }
    static int Close(void* user) {
        auto* self = static_cast<CPcmSource*>(user);
        ++self->closes;
        self->open = false;
        return 1;
    }
};

// Only its address matters: it serves as the window handle when a device is opened.
inline int g_SoundWindow = 0;

// A manager opened on a virtual device.
class CSoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto host = std::make_unique<CHeadlessHost>();
        // Kept because ownership moves to SetHost; tests read the shown messages through it.
        m_pHost = host.get();
        SetHost(std::move(host));
        SetClockSource(&m_Clock);
        m_pDevice = std::make_unique<CVirtualSoundDevice>(m_Profile);
        SetVirtualSoundDevice(m_pDevice.get());
        m_pManager = std::make_unique<SoundManager>();
    }
    void TearDown() override {
        // Samples go while the manager still exists, and the manager goes before the virtual
        // device it plays on. The marker check skips records that hold no loaded sample.
        for (SoundSample& sample : m_Samples)
            if (sample.marker == kSampleMarker) m_pManager->FreeSample(&sample);
        m_pManager.reset();
        SetVirtualSoundDevice(nullptr);
        m_pDevice.reset();
        SetClockSource(nullptr);
    }

    // Re-creates the device with another profile (before OpenManager).
    void UseProfile(const CSoundDeviceProfile& profile) {
        m_Profile = profile;
        m_pDevice = std::make_unique<CVirtualSoundDevice>(profile);
        SetVirtualSoundDevice(m_pDevice.get());
    }

    bool OpenManager(int flags = kOpen2D) {
        return m_pManager->Open(kSoundManagerVersion, 1) == 1 &&
               m_pManager->OpenDevice(&g_SoundWindow, m_pManager->GetDevice(0), flags) == 1;
    }

    // A sample record that lives until the manager has freed it.
    SoundSample& NewSample() { return m_Samples.emplace_back(); }

    bool Load(SoundSample& sample, CPcmSource& source, const char* name = "sound") {
        return LoadSoundUser(m_pManager.get(), name, &sample, &CPcmSource::Open, &CPcmSource::Read,
                             &CPcmSource::Close, &source, 0) == 1;
    }

    std::vector<int16_t> Left(size_t from = 0) const {
        std::vector<int16_t> left;
        const std::vector<int16_t>& out = m_pDevice->Output();
        // The output is interleaved stereo, so frame 3 starts at index 6. A start past the end
        // gives an empty list.
        for (size_t i = 2 * from; i < out.size(); i += 2) left.push_back(out[i]);
        return left;
    }

    int32_t Volume(PoolBuffer* buffer) {
        int32_t value = 0;
        buffer->buffer->GetVolume(&value);
        return value;
    }
    int32_t Pan(PoolBuffer* buffer) {
        int32_t value = 0;
        buffer->buffer->GetPan(&value);
        return value;
    }

    CTestClock m_Clock;
    CSoundDeviceProfile m_Profile;
    CHeadlessHost* m_pHost = nullptr;
    std::unique_ptr<CVirtualSoundDevice> m_pDevice;
    std::unique_ptr<SoundManager> m_pManager;
    // A deque, because emplace_back leaves references to earlier records valid, and pool buffers
    // point back at the sample that owns them.
    std::deque<SoundSample> m_Samples;
};
