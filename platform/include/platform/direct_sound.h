#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The stand-in DirectSound: a software mixer with DirectSound's buffers, cursors, controls,
// 3D parameters and position notifications. Secondary buffers are mixed with integer arithmetic
// and saturation into 22050 Hz, 16-bit stereo, pulled by the host's audio sink or, in tests, by a
// CVirtualSoundDevice. Every call is safe from any thread: one lock per DirectSound object guards
// its buffers, and notification events are fired outside it.

using HRESULT = int32_t;
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001E);

constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_STATIC = 0x2;
constexpr uint32_t DSBCAPS_LOCHARDWARE = 0x4;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x8;
constexpr uint32_t DSBCAPS_CTRL3D = 0x10;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr uint32_t DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000;

constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x2;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 100000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;

constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSSCL_EXCLUSIVE = 3;
constexpr uint32_t DSSCL_WRITEPRIMARY = 4;

constexpr uint32_t DSCAPS_PRIMARYMONO = 0x1;
constexpr uint32_t DSCAPS_PRIMARYSTEREO = 0x2;
constexpr uint32_t DSCAPS_PRIMARY8BIT = 0x4;
constexpr uint32_t DSCAPS_PRIMARY16BIT = 0x8;
constexpr uint32_t DSCAPS_CERTIFIED = 0x40;
constexpr uint32_t DSSPEAKER_STEREO = 4;

constexpr uint32_t DS3D_IMMEDIATE = 0;
constexpr uint32_t DS3D_DEFERRED = 1;

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};

struct WAVEFORMATEX {
    uint16_t wFormatTag = 1;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};

struct DSBUFFERDESC {
    uint32_t dwSize = 36;
    uint32_t dwFlags = 0;
    uint32_t dwBufferBytes = 0;
    uint32_t dwReserved = 0;
    WAVEFORMATEX* lpwfxFormat = nullptr;
    GUID guid3DAlgorithm;
};

struct DSCAPS {
    uint32_t dwSize = 96;
    uint32_t dwFlags = 0;
    uint32_t dwMinSecondarySampleRate = 0;
    uint32_t dwMaxSecondarySampleRate = 0;
    uint32_t dwPrimaryBuffers = 0;
    uint32_t dwMaxHwMixingAllBuffers = 0;
    uint32_t dwMaxHwMixingStaticBuffers = 0;
    uint32_t dwMaxHwMixingStreamingBuffers = 0;
    uint32_t dwFreeHwMixingAllBuffers = 0;
    uint32_t dwFreeHwMixingStaticBuffers = 0;
    uint32_t dwFreeHwMixingStreamingBuffers = 0;
    uint32_t dwMaxHw3DAllBuffers = 0;
    uint32_t dwMaxHw3DStaticBuffers = 0;
    uint32_t dwMaxHw3DStreamingBuffers = 0;
};

struct DSBCAPS {
    uint32_t dwSize = 20;
    uint32_t dwFlags = 0;
    uint32_t dwBufferBytes = 0;
};

struct D3DVECTOR {
    float x = 0;
    float y = 0;
    float z = 0;
};

struct DS3DBUFFER {
    uint32_t dwSize = 64;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    uint32_t dwInsideConeAngle = 0;
    uint32_t dwOutsideConeAngle = 0;
    D3DVECTOR vConeOrientation;
    int32_t lConeOutsideVolume = 0;
    float flMinDistance = 0;
    float flMaxDistance = 0;
    uint32_t dwMode = 0;
};

struct DS3DLISTENER {
    uint32_t dwSize = 64;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    D3DVECTOR vOrientFront;
    D3DVECTOR vOrientTop;
    float flDistanceFactor = 0;
    float flRolloffFactor = 0;
    float flDopplerFactor = 0;
};

class CNotifyTracker;

// An auto-reset event. The mixer fires it when a buffer's play cursor passes its offset; the
// thread that waits on it calls Handled once it has acted on it, so that a virtual device can
// wait for the handling before it mixes on.
class CSoundEvent {
public:
    CSoundEvent() = default;
    CSoundEvent(const CSoundEvent&) = delete;
    CSoundEvent& operator=(const CSoundEvent&) = delete;
    ~CSoundEvent();

    void Set();
    void Reset();
    void Wait();
    void Handled();
    bool IsSignalled();

    // The mixer's side.
    void Fire(const std::shared_ptr<CNotifyTracker>& tracker);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Signal;
    bool m_bSignalled = false;
    std::shared_ptr<CNotifyTracker> m_pPending; // fired and not yet handled
};

struct DSBPOSITIONNOTIFY {
    uint32_t dwOffset = 0;
    CSoundEvent* hEventNotify = nullptr;
};

class CSoundMixer;
struct CSoundBufferState;

// Objects are reference-counted as the DirectSound interfaces are: Release deletes at zero.
class IDirectSoundBuffer;

class IDirectSound3DListener {
public:
    uint32_t AddRef();
    uint32_t Release();
    HRESULT SetAllParameters(const DS3DLISTENER* parameters, uint32_t apply);
    HRESULT GetAllParameters(DS3DLISTENER* parameters);

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSound3DListener(IDirectSoundBuffer* primary);
    IDirectSoundBuffer* m_pPrimary;
    uint32_t m_References = 1;
};

class IDirectSound3DBuffer {
public:
    uint32_t AddRef();
    uint32_t Release();
    HRESULT SetAllParameters(const DS3DBUFFER* parameters, uint32_t apply);
    HRESULT GetAllParameters(DS3DBUFFER* parameters);

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSound3DBuffer(IDirectSoundBuffer* buffer);
    IDirectSoundBuffer* m_pBuffer;
    uint32_t m_References = 1;
};

class IDirectSoundNotify {
public:
    uint32_t AddRef();
    uint32_t Release();
    // Offsets must lie inside the buffer; a count of 0 clears the positions.
    HRESULT SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* positions);

private:
    friend class IDirectSoundBuffer;
    explicit IDirectSoundNotify(IDirectSoundBuffer* buffer);
    IDirectSoundBuffer* m_pBuffer;
    uint32_t m_References = 1;
};

class IDirectSoundBuffer {
public:
    uint32_t AddRef();
    uint32_t Release();
    HRESULT GetCaps(DSBCAPS* caps);
    HRESULT GetStatus(uint32_t* status);
    HRESULT Play(uint32_t reserved1, uint32_t priority, uint32_t flags);
    HRESULT Stop();
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write);
    // Moves the play cursor; fires no notification.
    HRESULT SetCurrentPosition(uint32_t position);
    HRESULT SetVolume(int32_t volume);
    HRESULT GetVolume(int32_t* volume);
    HRESULT SetPan(int32_t pan);
    HRESULT GetPan(int32_t* pan);
    HRESULT SetFrequency(uint32_t frequency);
    HRESULT GetFrequency(uint32_t* frequency);
    HRESULT SetFormat(const WAVEFORMATEX* format);
    HRESULT GetFormat(WAVEFORMATEX* format);
    // The range from offset, wrapped at the end of the buffer into a second part. The parts are
    // a copy that Unlock writes back under the mixer's lock; several ranges may be locked.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                 uint32_t* bytes2, uint32_t flags);
    HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
    HRESULT Restore();
    // The interfaces DirectSound reaches through QueryInterface.
    HRESULT Get3DBuffer(IDirectSound3DBuffer** out);
    HRESULT Get3DListener(IDirectSound3DListener** out);
    HRESULT GetNotify(IDirectSoundNotify** out);

private:
    friend class IDirectSound;
    friend class IDirectSound3DBuffer;
    friend class IDirectSound3DListener;
    friend class IDirectSoundNotify;
    IDirectSoundBuffer(std::shared_ptr<CSoundMixer> mixer,
                       std::shared_ptr<CSoundBufferState> state);
    ~IDirectSoundBuffer();
    std::shared_ptr<CSoundMixer> m_pMixer;
    std::shared_ptr<CSoundBufferState> m_pState;
    uint32_t m_References = 1;
    struct CLockedRange {
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<std::unique_ptr<CLockedRange>> m_Locked; // the copies handed out by Lock
};

class IDirectSound {
public:
    uint32_t AddRef();
    uint32_t Release();
    HRESULT SetCooperativeLevel(void* window, uint32_t level);
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** out,
                              void* outer);
    // A buffer that shares the original's sound data, with controls of its own.
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out);
    HRESULT GetCaps(DSCAPS* caps);
    HRESULT GetSpeakerConfig(uint32_t* config);

private:
    friend HRESULT DirectSoundCreate(const GUID* guid, IDirectSound** out, void* outer);
    IDirectSound(std::shared_ptr<CSoundMixer> mixer, bool hostOutput);
    ~IDirectSound();
    std::shared_ptr<CSoundMixer> m_pMixer;
    bool m_bHostOutput; // the host's audio sink pulls this object's mixer
    uint32_t m_References = 1;
};

// One device record of the enumeration (guid null for the default device).
using LPDSENUMCALLBACK = bool (*)(const GUID* guid, const char* description, const char* module,
                                  void* context);
HRESULT DirectSoundEnumerate(LPDSENUMCALLBACK callback, void* context);
HRESULT DirectSoundCreate(const GUID* guid, IDirectSound** out, void* outer);
// The FileVersion text of the sound library, or null when none is installed.
const char* GetDirectSoundFileVersion();

// What a stand-in device offers and where it fails; a virtual device takes one to play
// another machine's sound card.
struct CSoundDeviceProfile {
    const char* fileVersion = "4.07.00.0700";
    uint32_t hwMixingBuffers = 0; // more than 0 (and no streaming ones) allows duplicates
    uint32_t hwMixingStreamingBuffers = 0;
    bool failCreate = false;
    bool failCooperativeLevel = false;
    bool failPrimaryBuffer = false;
    bool failListener = false;
    bool failPrimaryFormat = false;
};

// A sound device for tests, made the output of every DirectSound object created while it is
// installed. Nothing plays until Advance mixes: each call renders frames into Output(), stopping
// after every frame in which a notification fired until its handler has run, so what the mixer
// produces does not depend on thread timing.
class CVirtualSoundDevice {
public:
    explicit CVirtualSoundDevice(const CSoundDeviceProfile& profile = {});
    ~CVirtualSoundDevice();
    CVirtualSoundDevice(const CVirtualSoundDevice&) = delete;
    CVirtualSoundDevice& operator=(const CVirtualSoundDevice&) = delete;

    // Mixes frames; false when a fired notification was not handled within a few seconds, or
    // no DirectSound object is open.
    bool Advance(int frames);
    // Interleaved stereo samples mixed so far.
    std::vector<int16_t>& Output() { return m_Output; }
    const CSoundDeviceProfile& GetProfile() const { return m_Profile; }
    CSoundDeviceProfile& Profile() { return m_Profile; }
    // The DirectSound objects created while installed.
    int GetCreatedCount() const { return m_Created; }

private:
    friend class CSoundMixer;
    friend class IDirectSound;
    friend const char* GetDirectSoundFileVersion();
    friend HRESULT DirectSoundCreate(const GUID* guid, IDirectSound** out, void* outer);
    CSoundDeviceProfile m_Profile;
    std::vector<int16_t> m_Output;
    std::mutex m_Mutex;
    std::weak_ptr<CSoundMixer> m_pMixer;
    int m_Created = 0;
};

// The installed virtual device (null: DirectSound plays through the host's audio sink).
void SetVirtualSoundDevice(CVirtualSoundDevice* device);
CVirtualSoundDevice* GetVirtualSoundDevice();
// Primary format of the mixer.
constexpr int kMixRate = 22050;
