/*
 * Declares the sound manager and the plain records it works on. A play takes a PoolBuffer from the
 * pool, hands the caller its index as the instance, and every later call on that sound finds the
 * buffer again through the index. A stream owns one such buffer as a ring, and the notification
 * handlers called from that buffer's thread refill it through the read callback. Pool, last error,
 * next-play values and listener are shared by everything that uses the manager, while m_Lock
 * covers what callers and notification threads have in common.
 */
#pragma once

#include "platform/direct_sound.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The game's sound library over DirectSound: the device list, one open device with its primary
// buffer and 3D listener, a pool of secondary buffers shared by every sample, playing instances
// named by their pool index, and streams through a ring refilled by notification threads.
// Operations report failure by a 0 result and a last error code and detail; none throws.

using HWND = void*;

constexpr int kSoundManagerVersion = 108017;

// Record markers.
enum : int {
    // Each record kind has its own value, so a pointer to the wrong kind of record fails the Is...
    // tests at the end of the class.
    kDeviceMarker = 24,
    kSourceMarker = 68,
    kStreamMarker = 84,
    kSampleMarker = 96,
    kPoolBufferMarker = 120,
};

// Open flags.
enum : int {
    kOpen3D = 1,
    kOpen2D = 2,
    kOpenAccepted = 4,
    kOpenNoInstanceTest = 0x10,
    kOpenSoftware3D = 0x20,
};

// Pool-buffer flags.
enum : uint32_t {
    kBufferLooping = 0x1,
    kBufferStop = 0x4,
    kBufferStreamLoop = 0x8,
    kBufferRing = 0x10,
    kBufferPaused = 0x40,
    // Keeps an idle buffer with its instance, so that the index does not pass to another sound;
    // EndReservation lifts this.
    kBufferReserved = 0x80,
    kBufferNotified = 0x100,
    kBufferSoftware3D = 0x100000,
};

// Buffer kinds, play flags, stream flags.
enum : int { kKind3D = 1, kKind2D = 2, kKindNotify = 8, kKindSoftware3D = 0x20 };
// Kinds, play flags and stream flags are separate sets whose bits overlap: 0x20 is kKindSoftware3D
// in a kind but kStreamDefaults in stream flags, and 2 is kKind2D, kPlayNextParams or
// kStreamNextParams. A value must not be passed on from one set to another unchanged.
enum : int { kPlayLoop = 1, kPlayNextParams = 2 };
enum : int { kStreamLoop = 1, kStreamNextParams = 2, kStreamDefaults = 0x20 };

// Error codes.
enum : int {
    kSndAlreadyOpen = -1010,
    kSndNotOpenClose = -1020,
    kSndCreateDirectSound = -1030,
    kSndCooperativeLevel = -1040,
    kSndPrimaryFormat = -1050,
    kSndNotOpen = -1060,
    kSndNoPrimary = -1070,
    kSndEnumerate = -1080,
    kSndPrimaryBuffer = -1090,
    kSndReadFile = -1110,
    kSndAllocate = -1120,
    kSndFatal = -1130,
    kSndLock = -1140,
    kSndUnlock = -1150,
    kSndGetStatus = -1160,
    kSndBufferLost = -1170,
    kSndCreateBuffer = -1180,
    kSndPlay = -1190,
    kSndStop = -1210,
    kSndSetVolume = -1220,
    kSndSetPan = -1230,
    kSndSetFrequency = -1240,
    kSndSetPosition = -1250,
    kSndGetCaps = -1270,
    kSndSpeakerConfig = -1280,
    kSnd3DInterface = -1290,
    kSndNot3D = -1320,
    kSndNotifyInterface = -1330,
    kSndNotifyPositions = -1340,
    kSndBadArgument = -1360,
    kSndUserInfo = -1370,
    kSndUserRead = -1380,
    kSndNoListener = -1390,
    kSndUnsupportedVersion = -1410,
    kSndWindowError = -1420,
    kSndNoDirectSound = -1430,
    kSndBadVersionDetail = -1440,
    kSndPercentNotify = -1450,
    kSndCriticalSection = -1460,
    kSndContinue = -1470,
    kSndPause = -1480,
    kSndInstanceGone = -1510,
    kSndIoProcedure = -1520,
};

// Has no destructor or copy of its own, so a copied record shares the guid and caps pointers with
// the first.
struct DeviceRecord {
    int marker = kDeviceMarker;
    GUID* guid = nullptr; // none for the default device
    std::string description;
    std::string module;
    DSCAPS* caps = nullptr;
    uint32_t speakerConfig = 0;
};

// Only a set of parameters, tied to no buffer: a change here is not heard until SetSoundSource,
// SetStreamSource or ApplySourceToBuffer passes it on. The marker starts at 0, so IsSource refuses
// a source that has not been initialised.
struct Source3D {
    int marker = 0;
    DS3DBUFFER params;
};

class SoundManager;
struct PoolBuffer;

using SoundOpenCallback = int (*)(const char* name, int* bytes, int* rate, int* bits, int* channels,
                                  void* user);
using SoundReadCallback = int (*)(void* destination, int bytes, void* user);
// Origin 1 from the beginning, 2 from the current position, 4 from the end.
using SoundSeekCallback = int (*)(int offset, int origin, void* user);
using SoundCloseCallback = int (*)(void* user);
using NotifyHandler = void (*)(SoundManager* manager, PoolBuffer* buffer, int offset);

// One set of sound data that several pool buffers can play at once. Like Source3D it starts with
// marker 0 and fails IsSample until the marker is written.
struct SoundSample {
    int marker = 0;
    std::string name;
    std::vector<uint8_t> data;
    DSBUFFERDESC description;
    WAVEFORMATEX format;
    int listLength = 0;
    int inUse = 0;
    // Freed entries stay in place, so a walk must skip them: {3, -1, 7} names pool buffers 3 and 7
    // with a hole between.
    std::vector<int> list; // pool indices; -1 marks a freed entry
    SoundOpenCallback open = nullptr;
    SoundReadCallback read = nullptr;
    SoundCloseCallback close = nullptr;
    void* user = nullptr;
};

enum : int { kNotifyPercent = 1, kNotifyBytes = 2 };

// The position is a percentage or a byte offset according to flags. A percentage has to be turned
// into bytes before installation, because PoolBuffer::entries holds byte offsets.
struct NotifyEntry {
    int flags = kNotifyBytes;
    int position = 0;
    NotifyHandler handler = nullptr;
    // NotifyHandler has no parameter for this, so a handler that needs it must reach it through
    // the buffer it is given.
    void* context = nullptr;
};

// The atomic and the thread make this type impossible to copy, so the pool holds pointers and a
// buffer keeps its address when the pool grows.
struct PoolBuffer {
    int marker = kPoolBufferMarker;
    // This and the two other interface pointers are raw COM references. The struct has no
    // destructor, so deleting it does not release them; that must be done explicitly first.
    IDirectSoundBuffer* buffer = nullptr;
    // Changed by the main thread, read by the buffer's notification thread (kBufferStop and
    // kBufferLooping): atomic, so that a play or a pause never races the thread's reads.
    std::atomic<uint32_t> flags = 0;
    SoundSample* owner = nullptr;
    IDirectSound3DBuffer* buffer3D = nullptr;
    IDirectSoundNotify* notify = nullptr;
    int cursor = 0;
    int count = 0;
    std::vector<NotifyEntry> entries; // byte offsets once installed
    std::vector<CSoundEvent*> events;
    // Must be joined before the struct is destroyed, since destroying a joinable std::thread ends
    // the program.
    std::thread thread;
    bool threadRunning = false; // under the manager lock
    Source3D source;            // software 3D
    uint32_t lastPlay = 0;
    uint32_t bytes = 0; // the size the pool counted for it
    // The manager's number of the buffer's last play: a caller's instance is still its own
    // while the slot's buffer has the number of the caller's play.
    uint32_t play = 0;
};

struct StreamRecord {
    int marker = kStreamMarker;
    PoolBuffer* ring = nullptr;
    int dataStart = 0;
    int total = 0;
    int delivered = 0;
    int passesLeft = 0;
    int chunkCount = 0;
    int chunkSize = 0;
    std::vector<uint8_t> staging;
    int flags = 0;
    SoundSample* wholeSample = nullptr;
    SoundOpenCallback open = nullptr;
    SoundReadCallback read = nullptr;
    SoundSeekCallback seek = nullptr;
    SoundCloseCallback close = nullptr;
    // Handed back to the callbacks, so the object behind it must outlive the stream. CSndStream
    // therefore closes its manager stream before the rest of it is destroyed.
    void* user = nullptr;
    void (*endHandler)(StreamRecord*) = nullptr;
    void (*loopHandler)(StreamRecord*) = nullptr;
    void (*chunkHandler)(StreamRecord*) = nullptr;
    uint32_t ringDuration = 0;
    // Compare 32-bit millisecond times by unsigned subtraction, which stays right when the clock
    // wraps: from 4294967290 to 5 gives 11.
    uint32_t lastChunkTime = 0;
    int blockAlign = 0;
};

using CoordinateFunction = void (*)(D3DVECTOR* vector);

// Loads a sample through the caller's callbacks (open, read, close), kept in memory.
int LoadSoundUser(SoundManager* manager, const char* path, SoundSample* sample,
                  SoundOpenCallback open, SoundReadCallback read, SoundCloseCallback close,
                  void* user, int loadFlags);

// Cannot be copied, as it holds raw device, pool and stream pointers that two managers would
// otherwise share.
class SoundManager {
public:
    // The DirectSound object of the open device (the movie player plays through it too).
    IDirectSound* GetDirectSound() const { return m_pDirectSound; }
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    int Open(int version, int checkDirectSound);
    int Close();
    int GetDeviceCount();
    DeviceRecord* GetDevice(int index);
    int OpenDevice(HWND window, DeviceRecord* device, int flags);
    int CloseDevice();
    int SetCooperativeLevel(HWND window, int level);
    // DirectSound refuses a new primary format at the normal cooperative level, so the priority
    // level or a higher one has to be set first.
    int SetPrimaryFormat(int rate, int bits, int channels);
    int GetLastError();
    int GetLastErrorDetail() const { return m_LastDetail; }
    const char* GetErrorText();
    // DirectSound measures volume in hundredths of a decibel, from -10000 for silence to 0 for
    // full, so a value on a linear scale from lo to hi must be converted before it is passed on.
    static int ToHundredthsDb(int lo, int hi, int value);
    void SetTrace(bool on) { m_bTrace = on; }

    // Samples and instances.
    int FreeSample(SoundSample* sample);
    int StopSample(SoundSample* sample);
    int PauseSample(SoundSample* sample);
    int ResumeSample(SoundSample* sample);
    int SetSampleVolume(SoundSample* sample, int volume);
    int IsSamplePlaying(SoundSample* sample);
    int PlaySound2D(SoundSample* sample, int playFlags, int* instance);
    int PlaySound3D(SoundSample* sample, Source3D* source, int playFlags, int* instance);
    // The values are kept in the manager and not with a sample, so set them directly before the
    // play or stream meant to use them; another play in between could take them.
    int SetNextPlayParams(int pan, int volume, int frequency, int position);
    // The index alone does not prove that the sound is still the caller's, since the slot may have
    // been given to a later play. CSndVoice compares the play number as well before it acts on an
    // instance.
    int StopSound(int index);
    int PauseSound(int index);
    int ResumeSound(int index);
    int SetSoundVolume(int index, int volume);
    int IsSoundPlaying(int index);
    int SetSoundSource(int index, Source3D* source);
    // Lets the pool hand the instance's buffer out again once it is idle, without stopping it.
    int EndReservation(int index);

    // Pool buffers.
    int StopBuffer(PoolBuffer* buffer);
    int PauseBuffer(PoolBuffer* buffer);
    int ResumeBuffer(PoolBuffer* buffer);
    int SetBufferVolume(PoolBuffer* buffer, int volume);
    int SetBufferPan(PoolBuffer* buffer, int pan);
    int SetBufferFrequency(PoolBuffer* buffer, int hz);
    int SetBufferPosition(PoolBuffer* buffer, int position);
    int IsBufferIdle(PoolBuffer* buffer);
    int IsBufferPlaying(PoolBuffer* buffer);
    int ReleaseBuffer(PoolBuffer* buffer);
    PoolBuffer* CreateStreamBuffer(int bytes, int rate, int bits, int channels, int kind);
    PoolBuffer* GetBufferForSample(SoundSample* sample, int kind);
    int CreateBuffer(DSBUFFERDESC* description, PoolBuffer* buffer, int kind);
    int WriteBuffer(PoolBuffer* buffer, int offset, int bytes, const void* source);
    int PlayBuffer(PoolBuffer* buffer, int playFlags, int keep);

    // Notifications and streams.
    int SetNotifications(PoolBuffer* buffer, int count, NotifyEntry* entries);
    int StopNotifications(PoolBuffer* buffer);
    int SetStreamDefaults(int count, int size);
    // The read callback can run on the ring's notification thread, so whatever it shares with the
    // game thread needs protection; CSndStream uses an atomic flag to report a short read.
    int OpenStream(const char* path, int flags, StreamRecord** out, SoundOpenCallback open,
                   SoundReadCallback read, SoundSeekCallback seek, SoundCloseCallback close,
                   void* user);
    int OpenStream3D(const char* path, Source3D* source, int flags, StreamRecord** out,
                     SoundOpenCallback open, SoundReadCallback read, SoundSeekCallback seek,
                     SoundCloseCallback close, void* user);
    int CloseStream(StreamRecord* stream);
    int StopStream(StreamRecord* stream);
    int PauseStream(StreamRecord* stream);
    int ResumeStream(StreamRecord* stream);
    int SetStreamVolume(StreamRecord* stream, int volume);
    int IsStreamPlaying(StreamRecord* stream);

    // 3D.
    int SetDistanceFactor(float factor);
    int SetRolloffFactor(float factor);
    int SetListenerPosition(const D3DVECTOR& position);
    int SetListenerOrientation(const D3DVECTOR& front, const D3DVECTOR& top);
    // Lets position and orientation be changed separately and then reach DirectSound in one step,
    // so that no half-moved listener is heard.
    int CommitListener();
    int SetCoordinateSystem(int type, CoordinateFunction function);
    int InitSource(Source3D* source);
    int SetSourcePosition(Source3D* source, float x, float y, float z);
    int SetSourceConeOrientation(Source3D* source, float x, float y, float z);
    int SetSourceConeAngles(Source3D* source, int inside, int outside);
    int SetSourceMinDistance(Source3D* source, float distance);
    int SetSourceMaxDistance(Source3D* source, float distance);
    int SetSourceConeOutsideVolume(Source3D* source, int volume);
    int ApplySourceToBuffer(PoolBuffer* buffer, Source3D* source);
    int SetStreamSource(StreamRecord* stream, Source3D* source);

    void SetStereoInvert(bool invert) { m_bStereoInvert = invert; }
    bool GetStereoInvert() const { return m_bStereoInvert; }

    // What tests and the game set-up read.
    bool IsDeviceOpen() const { return m_bDeviceOpen; }
    int GetOpenFlags() const { return m_OpenFlags; }
    bool IsSoftwareBufferMode() const { return m_bSoftwareBuffers; }
    int64_t GetCreatedBytes() const { return m_CreatedBytes; }
    int64_t GetMemoryBudget() const { return m_MemoryBudget; }
    int GetPoolCount() const { return static_cast<int>(m_Pool.size()); }
    PoolBuffer* GetPoolBuffer(int index) const;
    int GetLastInstance() const { return m_LastInstance; }
    const DS3DLISTENER& GetListener() const { return m_Listener; }
    bool IsListenerChanged() const { return m_bListenerChanged; }
    const std::vector<int>& GetVersion() const { return m_Version; }
    const char* GetIdentification() const { return m_pIdentification; }
    IDirectSoundBuffer* GetPrimaryBuffer() const { return m_pPrimary; }
    // The mutex is not recursive: a thread holding it must not call a method that locks it again.
    std::mutex& GetLock() { return m_Lock; }

private:
    // Returns int so that an operation can record its code and detail and leave in one return
    // statement.
    int Fail(int code, int detail = 0);
    int Succeed();
    // The hidden this counts as argument 1, so the format string is argument 2 and the values
    // checked against it start at 3.
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ResetDeviceFields();
    void ReleaseDevice();
    bool CheckInstance(int index, PoolBuffer*& buffer, bool& empty);
    int EndInstance(PoolBuffer* buffer);
    void AddToList(SoundSample* sample, int index);
    void RemoveFromList(SoundSample* sample, int index);
    int SlotOf(const PoolBuffer* buffer) const;
    int PutInSlot(PoolBuffer* buffer);
    void FreeSlot(PoolBuffer* buffer);
    // Changes the vector in place. Setters that take a const reference must convert a copy, and a
    // vector must not be converted twice.
    void Convert(D3DVECTOR& vector) const;
    void ComputeSoftware3D(PoolBuffer* buffer);
    int ReadDirectSoundVersion();
    void NotificationThread(PoolBuffer* buffer);
    // Must not run on the buffer's own thread, which cannot join itself, nor with m_Lock held,
    // since the thread may be waiting for that lock and would then never finish.
    void JoinThread(PoolBuffer* buffer);
    int OpenStreamCommon(const char* path, Source3D* source, int flags, StreamRecord** out,
                         SoundOpenCallback open, SoundReadCallback read, SoundSeekCallback seek,
                         SoundCloseCallback close, void* user);
    void FreeStream(StreamRecord* stream);
    // Static, because NotifyHandler is a plain function pointer; the manager arrives as an
    // argument instead of as this.
    static void OnChunk(SoundManager* manager, PoolBuffer* buffer, int offset);
    static void OnEnd(SoundManager* manager, PoolBuffer* buffer, int offset);
    // Turns away null and records of another kind, but reads the marker through the pointer, so
    // the record must still exist.
    static bool IsSample(const SoundSample* sample) {
        return sample && sample->marker == kSampleMarker;
    }
    static bool IsSource(const Source3D* source) {
        return source && source->marker == kSourceMarker;
    }
    static bool IsPoolBuffer(const PoolBuffer* buffer) {
        return buffer && buffer->marker == kPoolBufferMarker;
    }
    static bool IsStream(const StreamRecord* stream) {
        return stream && stream->marker == kStreamMarker;
    }
    // A free function that needs friendship to reach the private members, such as those that
    // record an error.
    friend int LoadSoundUser(SoundManager*, const char*, SoundSample*, SoundOpenCallback,
                             SoundReadCallback, SoundCloseCallback, void*, int);

    const char* m_pIdentification = nullptr;
    std::string m_VersionText;
    std::vector<int> m_Version;
    std::mutex m_Lock; // notification threads and the callers that stop them
    bool m_bLockCreated = false;
    HWND m_Window = nullptr;
    bool m_bDeviceOpen = false;
    bool m_bTrace = false;
    int m_LastError = 0;
    int m_LastDetail = 0;
    int64_t m_CreatedBytes = 0;
    int m_CoordinateSystem = 1;
    CoordinateFunction m_pConvert = nullptr;
    int m_OpenFlags = 2;
    bool m_bListenerChanged = false;
    bool m_bStereoInvert = false;
    IDirectSound* m_pDirectSound = nullptr;
    IDirectSoundBuffer* m_pPrimary = nullptr;
    IDirectSound3DListener* m_pListener = nullptr;
    DS3DLISTENER m_Listener;
    std::vector<DeviceRecord*> m_Devices;
    // Instances are positions in this vector, so a slot is emptied and not erased: erasing slot 2
    // would turn instance 5 into instance 4.
    std::vector<PoolBuffer*> m_Pool;
    int m_LastInstance = -1;
    // Numbers the plays so that a reused slot can be told apart. A voice holding instance 5 with
    // play 12 finds 13 there after a later play and knows that its own is over.
    uint32_t m_PlayCount = 0;
    int m_NextPan = 0;
    int m_NextVolume = 100;
    int m_NextFrequency = 0;
    int m_NextPosition = 0;
    int m_StreamChunkSize = 8192;
    // With these defaults the chunks come to 32 * 8192 = 262144 bytes, about 1.5 seconds of 16-bit
    // stereo at 44100 Hz (176400 bytes a second).
    int m_StreamChunkCount = 32;
    int64_t m_MemoryBudget = 2097152;
    bool m_bSoftwareBuffers = false;
    bool m_bIoProcedure = false;
    std::vector<StreamRecord*> m_Streams; // open, so that closing the device can drop their rings
};

// The manager's millisecond clock (the scheduler's clock source).
uint32_t SoundTimeMs();
