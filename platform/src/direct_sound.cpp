/*
 * Implements the DirectSound interfaces in software. IDirectSound creates buffers whose state is
 * shared between the caller's IDirectSoundBuffer and a CSoundMixer, under the mixer's mutex. The
 * mixer turns the playing buffers into 16-bit stereo, pulled either by the host's audio sink
 * through PullFromMixer or by CVirtualSoundDevice::Advance. When a cursor reaches a notification
 * position the mixer fires its CSoundEvent, rendering pauses, and a CNotifyTracker lets the puller
 * wait until the handler has reported back with Handled or Reset.
 */
#include "platform/direct_sound.h"

#include "platform/host.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

// Counts the notifications fired and not yet handled.
class CNotifyTracker {
public:
    // Each Add needs exactly one Done. CSoundEvent keeps the pairing by holding the tracker from
    // Add until it passes it to Done.
    void Add() {
        std::lock_guard lock(m_Mutex);
        ++m_Outstanding;
    }
    void Done() {
        std::lock_guard lock(m_Mutex);
        if (--m_Outstanding == 0) m_Idle.notify_all();
    }
    bool WaitIdle(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_Mutex);
        // Returns true at once if nothing is outstanding, and false if the limit passes first.
        return m_Idle.wait_for(lock, limit, [this] { return m_Outstanding == 0; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Idle;
    int m_Outstanding = 0;
};

CSoundEvent::~CSoundEvent() {
    // Settles a notification still due, so that no puller goes on waiting for an event that is
    // gone.
    Reset();
}

// Signals without a tracker, so the mixer does not wait for this one to be handled.
void CSoundEvent::Set() {
    std::lock_guard lock(m_Mutex);
    m_bSignalled = true;
    m_Signal.notify_all();
}

// Signals the event and counts it as outstanding. Firing again before it is handled adds nothing
// to the count, since m_pPending is already set. The mixer calls this with its own mutex held, so
// locks are taken in the order mixer, event, tracker.
void CSoundEvent::Fire(const std::shared_ptr<CNotifyTracker>& tracker) {
    std::lock_guard lock(m_Mutex);
    if (!m_pPending && tracker) {
        m_pPending = tracker;
        tracker->Add();
    }
    m_bSignalled = true;
    m_Signal.notify_all();
}

void CSoundEvent::Reset() {
    std::shared_ptr<CNotifyTracker> pending;
    {
        std::lock_guard lock(m_Mutex);
        m_bSignalled = false;
        // The tracker is moved out under the lock and told after it is released; moving leaves
        // m_pPending empty, so Done cannot be called twice for one Add.
        pending = std::move(m_pPending);
    }
    if (pending) pending->Done();
}

// Consumes the signal, so one waiter gets each. The notification stays outstanding until Handled
// or Reset.
void CSoundEvent::Wait() {
    std::unique_lock lock(m_Mutex);
    m_Signal.wait(lock, [this] { return m_bSignalled; });
    m_bSignalled = false;
}

// To be called after the work that followed Wait. In the sequence Fire, Wait, Fire, Handled the
// event is still due; a further Wait and Handled settle it.
void CSoundEvent::Handled() {
    std::shared_ptr<CNotifyTracker> pending;
    {
        std::lock_guard lock(m_Mutex);
        if (m_bSignalled) return; // fired again before the handler ran: still due
        pending = std::move(m_pPending);
    }
    if (pending) pending->Done();
}

bool CSoundEvent::IsSignalled() {
    std::lock_guard lock(m_Mutex);
    return m_bSignalled;
}

namespace {

// Linear gains in 1/65536 for attenuations of 0 to -100 dB in hundredths of a decibel; -100 dB
// is silence.
const std::array<int32_t, 10001>& GainTable() {
    // Built once, at the first use. Entry i is 65536 * 10^(-i / 2000): 600, which is -6 dB, gives
    // 32846, about half.
    static const std::array<int32_t, 10001> table = [] {
        std::array<int32_t, 10001> gains{};
        for (int i = 0; i < 10000; ++i)
            gains[i] = static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, -i / 2000.0)));
        gains[10000] = 0;
        return gains;
    }();
    return table;
}

int32_t Gain(int32_t hundredths) {
    // Attenuations are zero or negative, so the sign is turned to get an index. A positive value
    // is clamped to full level and anything below -10000 to silence.
    return GainTable()[static_cast<size_t>(std::clamp(-hundredths, 0, 10000))];
}

int16_t Saturate(int32_t value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// More channels than the speaker positions a channel mask names are not taken.
constexpr uint16_t kMaxChannels = 18;

// The block size must be exactly channels times bytes per sample, as MixFrame finds each channel's
// sample by that layout.
bool MixableFormat(const WAVEFORMATEX& format) {
    const uint16_t bits = format.wBitsPerSample;
    return format.nChannels >= 1 && format.nChannels <= kMaxChannels &&
           (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
           format.nSamplesPerSec >= DSBFREQUENCY_MIN && format.nSamplesPerSec <= DSBFREQUENCY_MAX &&
           format.nBlockAlign == format.nChannels * (bits / 8);
}

// One sample in the mixer's 16 bits: 8-bit samples are unsigned, 24 and 32-bit ones give their
// top 16 bits.
int32_t Sample16(const uint8_t* sample, uint32_t bytes) {
    switch (bytes) {
    case 1:
        // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        return (sample[0] - 128) * 256;
    case 2:
        // Low byte first; the cast brings back the sign, so FF FF reads as -1.
        return static_cast<int16_t>(sample[0] | sample[1] << 8);
    case 3:
        return static_cast<int16_t>(sample[1] | sample[2] << 8);
    default:
        return static_cast<int16_t>(sample[2] | sample[3] << 8);
    }
}

// Guards the pointer below, which does not own its device. Where the device's own mutex is needed
// too, this one is taken first.
std::mutex g_DeviceMutex;
CVirtualSoundDevice* g_pVirtualDevice = nullptr;

} // namespace

// What a buffer handle and the mixer share. Flags and primary are fixed at creation; the changing
// parts are guarded by the mixer's m_Mutex.
struct CSoundBufferState {
    bool primary = false;
    uint32_t flags = 0;
    WAVEFORMATEX format;
    std::shared_ptr<std::vector<uint8_t>> data; // shared with duplicates
    uint32_t size = 0;
    bool playing = false;
    bool looping = false;
    // Byte offset of the next frame to play, always at the start of a frame.
    uint32_t position = 0;
    uint32_t fraction = 0; // in output frames: a source frame is due at every kMixRate
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = 0; // 0: the format's rate
    int32_t gainLeft = 65536;
    int32_t gainRight = 65536;
    // The 3D settings are stored and handed back; MixFrame does not use them.
    DS3DBUFFER params3D;
    DS3DLISTENER listener;
    std::vector<DSBPOSITIONNOTIFY> notifications;

    // Must follow each change of volume or pan. Pan lowers the opposite side only: volume 0 with
    // pan -600 leaves the left at 65536 and sets the right to 32846. The product can pass 2^31,
    // hence the 64-bit arithmetic.
    void UpdateGains() {
        gainLeft = gainRight = Gain(volume);
        if (pan < 0) gainRight = static_cast<int32_t>((int64_t{gainRight} * Gain(pan)) >> 16);
        if (pan > 0) gainLeft = static_cast<int32_t>((int64_t{gainLeft} * Gain(-pan)) >> 16);
    }
    uint32_t Rate() const { return frequency ? frequency : format.nSamplesPerSec; }
};

class CSoundMixer {
public:
    explicit CSoundMixer(const CSoundDeviceProfile& profile)
        : m_Profile(profile), m_pTracker(std::make_shared<CNotifyTracker>()) {}

    // Guards the buffer list, the states in it and the handles' reference counts.
    std::mutex m_Mutex;
    CSoundDeviceProfile m_Profile;
    std::shared_ptr<CNotifyTracker> m_pTracker;
    std::vector<std::shared_ptr<CSoundBufferState>> m_Buffers; // secondary buffers alive

    // Mixes up to frames frames; with stopAtNotify ends after the first frame that fired a
    // notification. Returns the frames mixed and whether one fired.
    int Render(int16_t* out, int frames, bool stopAtNotify, bool& fired) {
        // Held for the whole call. Handlers need this mutex to lock and refill a buffer, so
        // returning after a notification is what lets them in.
        std::lock_guard lock(m_Mutex);
        fired = false;
        for (int f = 0; f < frames; ++f) {
            int32_t left = 0;
            int32_t right = 0;
            for (const auto& buffer : m_Buffers) {
                if (!buffer->playing) continue;
                MixFrame(*buffer, left, right);
                // Every playing buffer takes its step before the early return below, so all of
                // them stay on the same output frame.
                fired |= Step(*buffer);
            }
            // Buffers are summed in 32 bits and clipped once at the end, so loud ones may cancel
            // out before clipping.
            out[2 * f] = Saturate(left);
            out[2 * f + 1] = Saturate(right);
            if (fired && stopAtNotify) return f + 1;
        }
        return frames;
    }

    // Adds the frame at the cursor to the sums. Needs a whole frame at position, which
    // CreateSoundBuffer, SetCurrentPosition and Step see to.
    static void MixFrame(const CSoundBufferState& buffer, int32_t& left, int32_t& right) {
        const uint8_t* frame = buffer.data->data() + buffer.position;
        const uint32_t bytes = buffer.format.wBitsPerSample / 8u;
        const uint32_t channels = buffer.format.nChannels;
        int32_t l = Sample16(frame, bytes);
        int32_t r = channels >= 2 ? Sample16(frame + bytes, bytes) : l;
        // Channels past the first two (a centre, the rear ones) go into both sides at half level.
        if (channels > 2) {
            for (uint32_t c = 2; c < channels; ++c) {
                // With channels 1000, 2000, 400 and 600 the left becomes 1000 + 200 + 300 = 1500
                // and the right 2500.
                const int32_t half = Sample16(frame + c * bytes, bytes) / 2;
                l += half;
                r += half;
            }
            l = Saturate(l);
            r = Saturate(r);
        }
        // Samples are within 16 bits and gains at most 65536, so the product is no lower than
        // -2^31 and fits; this is why the sides are saturated above.
        left += (l * buffer.gainLeft) >> 16;
        right += (r * buffer.gainRight) >> 16;
    }

    // Moves the play cursor over the source frames due in one output frame.
    bool Step(CSoundBufferState& buffer) {
        bool fired = false;
        // Converts the rate by repeating or skipping source frames, without interpolation. At half
        // of kMixRate the cursor moves on every second output frame; at twice the rate it moves
        // two frames each time.
        buffer.fraction += buffer.Rate();
        const uint32_t block = buffer.format.nBlockAlign;
        while (buffer.fraction >= static_cast<uint32_t>(kMixRate)) {
            buffer.fraction -= kMixRate;
            const uint32_t from = buffer.position;
            const uint32_t to = from + block;
            // True when no whole frame is left after this one. With a size of 10 and a block of 4,
            // the step from 4 to 8 wraps, since 8 + 4 exceeds 10; the last 2 bytes are not played.
            const bool wraps = to + block > buffer.size;
            // The cursor wrapping at the end reaches offset 0 of the next pass.
            for (const DSBPOSITIONNOTIFY& entry : buffer.notifications) {
                const uint32_t offset = entry.dwOffset == 0 && wraps ? to : entry.dwOffset;
                // The range leaves out from and includes to, so an offset on a frame boundary
                // fires in the step that reaches it and not again in the next.
                if (offset > from && offset <= to && entry.hEventNotify) {
                    entry.hEventNotify->Fire(m_pTracker);
                    fired = true;
                }
            }
            buffer.position = to;
            if (wraps) {
                buffer.position = 0;
                // A buffer played once stops with its cursor back at 0, ready for the next Play.
                // Source frames still due in this output frame are dropped.
                if (!buffer.looping) {
                    buffer.playing = false;
                    buffer.fraction = 0;
                    break;
                }
            }
        }
        return fired;
    }
};

// IDirectSound3DListener, IDirectSound3DBuffer, IDirectSoundNotify: views of their buffer.

IDirectSound3DListener::IDirectSound3DListener(IDirectSoundBuffer* primary) : m_pPrimary(primary) {
    // The view holds a reference to its buffer and gives it back in Release, so the buffer
    // outlives the view even if the caller lets go of it first.
    m_pPrimary->AddRef();
}

uint32_t IDirectSound3DListener::AddRef() {
    return ++m_References;
}

uint32_t IDirectSound3DListener::Release() {
    const uint32_t left = --m_References;
    if (left == 0) {
        m_pPrimary->Release();
        delete this;
    }
    return left;
}

// The second parameter is ignored: the settings are stored at once and not deferred.
HRESULT IDirectSound3DListener::SetAllParameters(const DS3DLISTENER* parameters, uint32_t) {
    if (!parameters) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pPrimary->m_pMixer->m_Mutex);
    m_pPrimary->m_pState->listener = *parameters;
    return DS_OK;
}

HRESULT IDirectSound3DListener::GetAllParameters(DS3DLISTENER* parameters) {
    if (!parameters) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pPrimary->m_pMixer->m_Mutex);
    *parameters = m_pPrimary->m_pState->listener;
    return DS_OK;
}

IDirectSound3DBuffer::IDirectSound3DBuffer(IDirectSoundBuffer* buffer) : m_pBuffer(buffer) {
    // As with the listener, this reference keeps the buffer alive until the view's last Release.
    m_pBuffer->AddRef();
}

uint32_t IDirectSound3DBuffer::AddRef() {
    return ++m_References;
}

uint32_t IDirectSound3DBuffer::Release() {
    const uint32_t left = --m_References;
    if (left == 0) {
        m_pBuffer->Release();
        delete this;
    }
    return left;
}

// Stores the settings at once, whatever the second parameter says.
HRESULT IDirectSound3DBuffer::SetAllParameters(const DS3DBUFFER* parameters, uint32_t) {
    if (!parameters) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pBuffer->m_pMixer->m_Mutex);
    m_pBuffer->m_pState->params3D = *parameters;
    return DS_OK;
}

HRESULT IDirectSound3DBuffer::GetAllParameters(DS3DBUFFER* parameters) {
    if (!parameters) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pBuffer->m_pMixer->m_Mutex);
    *parameters = m_pBuffer->m_pState->params3D;
    return DS_OK;
}

IDirectSoundNotify::IDirectSoundNotify(IDirectSoundBuffer* buffer) : m_pBuffer(buffer) {
    m_pBuffer->AddRef();
}

uint32_t IDirectSoundNotify::AddRef() {
    return ++m_References;
}

uint32_t IDirectSoundNotify::Release() {
    const uint32_t left = --m_References;
    if (left == 0) {
        m_pBuffer->Release();
        delete this;
    }
    return left;
}

// Replaces the whole list; a count of 0 clears it.
HRESULT IDirectSoundNotify::SetNotificationPositions(uint32_t count,
                                                     const DSBPOSITIONNOTIFY* positions) {
    if (count > 0 && !positions) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pBuffer->m_pMixer->m_Mutex);
    CSoundBufferState& state = *m_pBuffer->m_pState;
    // Every entry is checked before anything is stored, so a bad one leaves the old list in force.
    // Play relies on the check that events are not null.
    for (uint32_t i = 0; i < count; ++i)
        if (positions[i].dwOffset >= state.size || !positions[i].hEventNotify)
            return DSERR_INVALIDPARAM;
    state.notifications.assign(positions, positions + count);
    return DS_OK;
}

// IDirectSoundBuffer

IDirectSoundBuffer::IDirectSoundBuffer(std::shared_ptr<CSoundMixer> mixer,
                                       std::shared_ptr<CSoundBufferState> state)
    : m_pMixer(std::move(mixer)), m_pState(std::move(state)) {}

// Takes the state off the mixer's list, so it is no longer rendered. Duplicates keep the sample
// data through their own shared pointers. A primary buffer was not listed, and nothing is erased
// for it.
IDirectSoundBuffer::~IDirectSoundBuffer() {
    std::lock_guard lock(m_pMixer->m_Mutex);
    std::erase(m_pMixer->m_Buffers, m_pState);
}

uint32_t IDirectSoundBuffer::AddRef() {
    std::lock_guard lock(m_pMixer->m_Mutex);
    return ++m_References;
}

uint32_t IDirectSoundBuffer::Release() {
    uint32_t left;
    {
        // The lock must end before the delete: the destructor takes the same mutex, and destroying
        // the last handle may destroy the mixer with it.
        std::lock_guard lock(m_pMixer->m_Mutex);
        left = --m_References;
    }
    if (left == 0) delete this;
    return left;
}

HRESULT IDirectSoundBuffer::GetCaps(DSBCAPS* caps) {
    if (!caps) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    caps->dwFlags = m_pState->flags;
    caps->dwBufferBytes = m_pState->size;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(uint32_t* status) {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    *status = 0;
    if (m_pState->playing)
        *status = DSBSTATUS_PLAYING | (m_pState->looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

// A primary buffer must be played looping. Calling this on a playing buffer changes only its
// looping flag; a stopped one goes on from its cursor.
HRESULT IDirectSoundBuffer::Play(uint32_t, uint32_t, uint32_t flags) {
    if (m_pState->primary && !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    CSoundBufferState& state = *m_pState;
    const bool starting = !state.playing;
    state.playing = true;
    state.looping = (flags & DSBPLAY_LOOPING) != 0;
    // Step leaves out the offset a step starts from, so a notification at offset 0 has to be fired
    // here when playback begins there.
    if (starting && !state.primary && state.position == 0)
        for (const DSBPOSITIONNOTIFY& entry : state.notifications)
            if (entry.dwOffset == 0) entry.hEventNotify->Fire(m_pMixer->m_pTracker);
    return DS_OK;
}

// The cursor keeps its place, so a later Play resumes from it.
HRESULT IDirectSoundBuffer::Stop() {
    std::lock_guard lock(m_pMixer->m_Mutex);
    m_pState->playing = false;
    return DS_OK;
}

// Both cursors are reported at the same place, the next frame to be mixed. Either pointer may be
// null.
HRESULT IDirectSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    std::lock_guard lock(m_pMixer->m_Mutex);
    if (play) *play = m_pState->position;
    if (write) *write = m_pState->position;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(uint32_t position) {
    std::lock_guard lock(m_pMixer->m_Mutex);
    CSoundBufferState& state = *m_pState;
    if (state.primary) return DSERR_INVALIDCALL;
    if (position >= state.size) return DSERR_INVALIDPARAM;
    const uint32_t block = state.format.nBlockAlign;
    // Rounds down to a whole frame: with a block of 4, position 10 becomes 8.
    state.position = position - position % block;
    // With a size of 10, position 8 has no whole frame left, so the cursor goes to (10 / 4 - 1) *
    // 4 = 4. The size is at least one block, so this cannot go below zero.
    if (state.position + block > state.size) state.position = (state.size / block - 1) * block;
    state.fraction = 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(int32_t volume) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    // The control must have been requested when the buffer was created; the same goes for pan and
    // frequency.
    if (!(m_pState->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    m_pState->volume = volume;
    m_pState->UpdateGains();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(int32_t* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    *volume = m_pState->volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(int32_t pan) {
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    if (!(m_pState->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    m_pState->pan = pan;
    m_pState->UpdateGains();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(int32_t* pan) {
    if (!pan) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    *pan = m_pState->pan;
    return DS_OK;
}

// DSBFREQUENCY_ORIGINAL returns to the format's own rate through Rate. Other values take effect
// from the next output frame and leave the cursor alone.
HRESULT IDirectSoundBuffer::SetFrequency(uint32_t frequency) {
    if (frequency != DSBFREQUENCY_ORIGINAL &&
        (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    if (!(m_pState->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    m_pState->frequency = frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(uint32_t* frequency) {
    if (!frequency) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    *frequency = m_pState->Rate();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    std::lock_guard lock(m_pMixer->m_Mutex);
    if (!m_pState->primary) return DSERR_INVALIDCALL;
    // Format tag 1 is PCM. Unlike secondary buffers, the primary takes one or two channels of 8 or
    // 16 bits and nothing more.
    if (!format || format->wFormatTag != 1 || format->nChannels < 1 || format->nChannels > 2 ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) ||
        format->nSamplesPerSec < DSBFREQUENCY_MIN || format->nSamplesPerSec > DSBFREQUENCY_MAX)
        return DSERR_BADFORMAT;
    if (m_pMixer->m_Profile.failPrimaryFormat) return DSERR_BADFORMAT;
    // The mixer itself always renders its own format; the primary keeps what it was given.
    m_pState->format = *format;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format) {
    if (!format) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    *format = m_pState->format;
    return DS_OK;
}

// Gives the caller a copy of the range rather than the buffer's own memory; the mixer goes on
// playing the old data until Unlock writes the copy back.
HRESULT IDirectSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                                 void** part2, uint32_t* bytes2, uint32_t) {
    if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
    std::lock_guard lock(m_pMixer->m_Mutex);
    const CSoundBufferState& state = *m_pState;
    if (state.primary || !state.data || offset >= state.size || bytes == 0 || bytes > state.size)
        return DSERR_INVALIDPARAM;
    // A range past the end continues at the start. With a size of 100, offset 80 and 50 bytes, the
    // first part has 20 bytes and the second the 30 from offset 0.
    const uint32_t first = std::min(bytes, state.size - offset);
    auto range = std::make_unique<CLockedRange>();
    range->offset = offset;
    range->bytes.assign(state.data->begin() + offset, state.data->begin() + offset + first);
    range->bytes.insert(range->bytes.end(), state.data->begin(),
                        state.data->begin() + (bytes - first));
    *part1 = range->bytes.data();
    *bytes1 = first;
    // Both parts lie one after the other in a single copy, so Unlock can write back the whole
    // range knowing only the first pointer.
    if (part2) *part2 = first < bytes ? range->bytes.data() + first : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    m_Locked.push_back(std::move(range));
    return DS_OK;
}

// Finds the range by its first pointer and writes all of it back; the byte counts passed in are
// ignored. A pointer that is unknown or already unlocked is refused.
HRESULT IDirectSoundBuffer::Unlock(void* part1, uint32_t, void*, uint32_t) {
    std::lock_guard lock(m_pMixer->m_Mutex);
    auto found = std::find_if(m_Locked.begin(), m_Locked.end(),
                              [part1](const auto& range) { return range->bytes.data() == part1; });
    if (!part1 || found == m_Locked.end()) return DSERR_INVALIDPARAM;
    const CLockedRange& range = **found;
    std::vector<uint8_t>& data = *m_pState->data;
    const uint32_t bytes = static_cast<uint32_t>(range.bytes.size());
    // The same split as in Lock, since the buffer's size does not change. Duplicates share this
    // data and play the new samples as well.
    const uint32_t first = std::min(bytes, m_pState->size - range.offset);
    std::memcpy(data.data() + range.offset, range.bytes.data(), first);
    std::memcpy(data.data(), range.bytes.data() + first, bytes - first);
    m_Locked.erase(found);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore() {
    // The samples are in ordinary memory and are not lost, so there is nothing to bring back.
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Get3DBuffer(IDirectSound3DBuffer** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // Secondary buffers give out 3D settings and the primary gives out the listener; both must
    // have been created with DSBCAPS_CTRL3D.
    if (m_pState->primary || !(m_pState->flags & DSBCAPS_CTRL3D)) return DSERR_CONTROLUNAVAIL;
    *out = new IDirectSound3DBuffer(this);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Get3DListener(IDirectSound3DListener** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!m_pState->primary || !(m_pState->flags & DSBCAPS_CTRL3D) ||
        m_pMixer->m_Profile.failListener)
        return DSERR_CONTROLUNAVAIL;
    *out = new IDirectSound3DListener(this);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetNotify(IDirectSoundNotify** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!(m_pState->flags & DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_CONTROLUNAVAIL;
    *out = new IDirectSoundNotify(this);
    return DS_OK;
}

// IDirectSound

namespace {

// The host's audio sink pulls here; it waits for the handlers of what it fired, within a
// bound, so that refills land before the cursor reaches them.
void PullFromMixer(void* user, int16_t* samples, int frameCount) {
    // A plain pointer that keeps nothing alive: the mixer stays valid because ~IDirectSound closes
    // the audio output first.
    auto* mixer = static_cast<CSoundMixer*>(user);
    while (frameCount > 0) {
        bool fired = false;
        // Renders up to the next notification, waits, then goes on with the rest. Samples are
        // stereo pairs, so the pointer moves by two for each frame.
        const int done = mixer->Render(samples, frameCount, true, fired);
        samples += 2 * done;
        frameCount -= done;
        // The result is ignored: after 100 ms mixing continues, so that a slow handler cannot hold
        // up the output for good.
        if (fired) mixer->m_pTracker->WaitIdle(std::chrono::milliseconds(100));
    }
}

} // namespace

IDirectSound::IDirectSound(std::shared_ptr<CSoundMixer> mixer, bool hostOutput)
    : m_pMixer(std::move(mixer)), m_bHostOutput(hostOutput) {}

IDirectSound::~IDirectSound() {
    // The sink stops pulling before the mixer can go.
    if (m_bHostOutput) GetHost().CloseAudio();
    std::lock_guard lock(g_DeviceMutex);
    if (!g_pVirtualDevice) return;
    std::lock_guard deviceLock(g_pVirtualDevice->m_Mutex);
    // Cleared only if the device still points to this mixer, as a later DirectSoundCreate may have
    // put another in its place.
    if (g_pVirtualDevice->m_pMixer.lock() == m_pMixer) g_pVirtualDevice->m_pMixer.reset();
}

uint32_t IDirectSound::AddRef() {
    return ++m_References;
}

uint32_t IDirectSound::Release() {
    const uint32_t left = --m_References;
    if (left == 0) delete this;
    return left;
}

HRESULT IDirectSound::SetCooperativeLevel(void* window, uint32_t level) {
    if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    if (m_pMixer->m_Profile.failCooperativeLevel) return DSERR_PRIOLEVELNEEDED;
    return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** out,
                                        void*) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!description || description->dwSize != 36) return DSERR_INVALIDPARAM;
    auto state = std::make_shared<CSoundBufferState>();
    state->flags = description->dwFlags;
    // The primary is not added to the mixer's list and has no data: it carries a format and the
    // listener's settings, and Lock refuses it.
    if (description->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (m_pMixer->m_Profile.failPrimaryBuffer) return DSERR_GENERIC;
        state->primary = true;
        state->format.nChannels = 2;
        state->format.nSamplesPerSec = kMixRate;
        state->format.wBitsPerSample = 8;
        state->format.nBlockAlign = 2;
        state->format.nAvgBytesPerSec = 2 * kMixRate;
        *out = new IDirectSoundBuffer(m_pMixer, std::move(state));
        return DS_OK;
    }
    const WAVEFORMATEX* format = description->lpwfxFormat;
    if (!format || !MixableFormat(*format)) return DSERR_BADFORMAT;
    // At least one whole frame, which the cursor arithmetic needs; the upper limit keeps sums of
    // offset and block within 32 bits.
    if (description->dwBufferBytes < format->nBlockAlign || description->dwBufferBytes > 0x0FFFFFFF)
        return DSERR_INVALIDPARAM;
    // 3D control is given to mono buffers only.
    if ((description->dwFlags & DSBCAPS_CTRL3D) && format->nChannels != 1)
        return DSERR_INVALIDPARAM;
    state->format = *format;
    // The copy has no extra format bytes behind it, so none may be announced.
    state->format.cbSize = 0;
    state->size = description->dwBufferBytes;
    state->data = std::make_shared<std::vector<uint8_t>>(state->size);
    state->UpdateGains();
    {
        std::lock_guard lock(m_pMixer->m_Mutex);
        // From here on Render can see the buffer, but it skips it until Play.
        m_pMixer->m_Buffers.push_back(state);
    }
    *out = new IDirectSoundBuffer(m_pMixer, std::move(state));
    return DS_OK;
}

HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // The original must belong to the same mixer, because the shared samples are guarded by that
    // mixer's mutex.
    if (!original || original->m_pMixer != m_pMixer || original->m_pState->primary)
        return DSERR_INVALIDPARAM;
    auto state = std::make_shared<CSoundBufferState>();
    {
        std::lock_guard lock(m_pMixer->m_Mutex);
        // The duplicate shares the samples but starts stopped at position 0, with the original's
        // volume, pan and frequency. Notifications and 3D settings are not carried over.
        const CSoundBufferState& from = *original->m_pState;
        state->flags = from.flags;
        state->format = from.format;
        state->data = from.data;
        state->size = from.size;
        state->volume = from.volume;
        state->pan = from.pan;
        state->frequency = from.frequency;
        state->UpdateGains();
        m_pMixer->m_Buffers.push_back(state);
    }
    *out = new IDirectSoundBuffer(m_pMixer, std::move(state));
    return DS_OK;
}

HRESULT IDirectSound::GetCaps(DSCAPS* caps) {
    if (!caps) return DSERR_INVALIDPARAM;
    *caps = DSCAPS();
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT |
                    DSCAPS_PRIMARY16BIT | DSCAPS_CERTIFIED;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    // The mixing limits come from the device profile; the other values are the same for every
    // device.
    caps->dwMaxHwMixingAllBuffers = m_pMixer->m_Profile.hwMixingBuffers;
    caps->dwMaxHwMixingStaticBuffers = m_pMixer->m_Profile.hwMixingBuffers;
    caps->dwMaxHwMixingStreamingBuffers = m_pMixer->m_Profile.hwMixingStreamingBuffers;
    return DS_OK;
}

HRESULT IDirectSound::GetSpeakerConfig(uint32_t* config) {
    if (!config) return DSERR_INVALIDPARAM;
    *config = DSSPEAKER_STEREO;
    return DS_OK;
}

HRESULT DirectSoundEnumerate(LPDSENUMCALLBACK callback, void* context) {
    if (!callback) return DSERR_INVALIDPARAM;
    // Reports one device, with a null GUID; DirectSoundCreate ignores the GUID it is given.
    callback(nullptr, "Primary Sound Driver", "", context);
    return DS_OK;
}

HRESULT DirectSoundCreate(const GUID*, IDirectSound** out, void*) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // Held to the end, so the virtual device cannot be withdrawn or replaced halfway through.
    std::lock_guard lock(g_DeviceMutex);
    const CSoundDeviceProfile profile =
        g_pVirtualDevice ? g_pVirtualDevice->m_Profile : CSoundDeviceProfile();
    if (profile.failCreate) return DSERR_NODRIVER;
    auto mixer = std::make_shared<CSoundMixer>(profile);
    // A virtual device replaces the host's output and pulls through Advance. It does not keep the
    // mixer alive: that is up to the IDirectSound and its buffers.
    if (g_pVirtualDevice) {
        std::lock_guard deviceLock(g_pVirtualDevice->m_Mutex);
        g_pVirtualDevice->m_pMixer = mixer;
        ++g_pVirtualDevice->m_Created;
    } else if (!GetHost().OpenAudio(kMixRate, 2, &PullFromMixer, mixer.get())) {
        return DSERR_NODRIVER;
    }
    *out = new IDirectSound(std::move(mixer), g_pVirtualDevice == nullptr);
    return DS_OK;
}

const char* GetDirectSoundFileVersion() {
    std::lock_guard lock(g_DeviceMutex);
    return g_pVirtualDevice ? g_pVirtualDevice->m_Profile.fileVersion
                            : CSoundDeviceProfile().fileVersion;
}

// CVirtualSoundDevice

CVirtualSoundDevice::CVirtualSoundDevice(const CSoundDeviceProfile& profile) : m_Profile(profile) {}

CVirtualSoundDevice::~CVirtualSoundDevice() {
    std::lock_guard lock(g_DeviceMutex);
    // Withdraws only itself, in case another device has been set meanwhile.
    if (g_pVirtualDevice == this) g_pVirtualDevice = nullptr;
}

// Renders the given number of frames and appends them to m_Output. Returns false if no mixer
// exists or a handler takes longer than the limit.
bool CVirtualSoundDevice::Advance(int frames) {
    std::shared_ptr<CSoundMixer> mixer;
    {
        std::lock_guard lock(m_Mutex);
        // This shared pointer keeps the mixer alive for the rest of the call, so m_Mutex need not
        // be held while rendering.
        mixer = m_pMixer.lock();
    }
    if (!mixer) return false;
    constexpr auto kLimit = std::chrono::seconds(10);
    // Notifications fired earlier, such as the one Play sends at offset 0, must be handled before
    // anything is mixed.
    if (!mixer->m_pTracker->WaitIdle(kLimit)) return false;
    std::vector<int16_t> block(2 * static_cast<size_t>(std::max(frames, 0)));
    int done = 0;
    while (done < frames) {
        bool fired = false;
        const int count = mixer->Render(block.data() + 2 * done, frames - done, true, fired);
        done += count;
        if (fired && !mixer->m_pTracker->WaitIdle(kLimit)) {
            // Keeps the frames mixed so far and leaves out the part of the block not yet rendered.
            m_Output.insert(m_Output.end(), block.begin(), block.begin() + 2 * done);
            return false;
        }
    }
    m_Output.insert(m_Output.end(), block.begin(), block.end());
    return true;
}

// The device is borrowed, not owned; null sends later DirectSoundCreate calls to the host's
// output. Objects already created keep the output they have.
void SetVirtualSoundDevice(CVirtualSoundDevice* device) {
    std::lock_guard lock(g_DeviceMutex);
    g_pVirtualDevice = device;
}

CVirtualSoundDevice* GetVirtualSoundDevice() {
    std::lock_guard lock(g_DeviceMutex);
    return g_pVirtualDevice;
}
