/*
 * Plays compressed sound files as streams, each one held in a fixed slot. A stream object keeps
 * only its path and settings until Play asks the sound manager to open it; the manager then calls
 * back into OnOpen, OnRead, OnSeek and OnClose, which unpack the audio to 16-bit samples.
 * UpdateSoundStreams must be called regularly: it advances fades, carries out a pause or stop that
 * waited for a fade, and closes streams that have finished. The 3D variant adds a source
 * description and sends it to the manager at each update.
 */
#include "media/snd_stream.h"

#include "foundation/errors.h"
#include "foundation/task.h"
#include "media/sound_setup.h"
#include "open_manager.h"

#include <algorithm>
#include <cstring>

namespace {

struct CStreamSlots {
    CSndStream* slots[kSoundStreamSlots] = {};
    bool enabled = false;
    double lastTime = 0;
    // Negative until the first update has run, which makes that update pass 0 seconds instead of a
    // difference from a meaningless lastTime.
    double lastElapsed = -1.0;
};

CStreamSlots g_Streams;

} // namespace

CSndStream::CSndStream(const char* path, int loops, int volume, int flags)
    : m_BaseVolume(volume), m_Loops(loops), m_Flags(flags), m_Path(path ? path : "") {}

// The slots are searched for this object too, so deleting a stream directly leaves no dangling
// pointer behind for UpdateSoundStreams.
CSndStream::~CSndStream() {
    if (m_pStream)
        if (SoundManager* manager = GetSoundManager()) manager->CloseStream(m_pStream);
    m_pStream = nullptr;
    if (m_File.IsOpen()) m_File.Close();
    for (CSndStream*& slot : g_Streams.slots)
        if (slot == this) slot = nullptr;
}

// Touches no file: a missing or damaged one only shows when Play makes the manager call OnOpen.
bool CSndStream::Open() {
    m_State = kStreamOpen;
    return true;
}

// The fade starts from the volume heard now, so a new fade can replace a running one without a
// jump. Update compares start and target to choose the direction.
void CSndStream::StartFade(float target, int action) {
    m_FadeStart = m_CurrentVolume;
    m_FadeTarget = target;
    m_Action = action;
}

// The object passes itself as the user pointer, which the static callbacks cast back to reach
// their file and decoder. It must outlive the manager's stream.
int CSndStream::OpenManagerStream(SoundManager& manager, int flags) {
    return manager.OpenStream(m_Path.c_str(), flags, &m_pStream, &CSndStream::OnOpen,
                              &CSndStream::OnRead, &CSndStream::OnSeek, &CSndStream::OnClose, this);
}

bool CSndStream::Play(bool fadeIn) {
    if (m_State == kStreamPlaying) return false;
    SoundManager* manager = OpenManager();
    if (!manager) return false;
    // A paused stream still has its manager stream and decoder state, so it is resumed where it
    // was rather than opened again.
    if (m_State == kStreamPaused) {
        if (fadeIn) {
            StartFade(static_cast<float>(m_BaseVolume), kFadePlain);
        } else {
            m_Action = kFadeNone;
            m_CurrentVolume = static_cast<float>(m_BaseVolume);
        }
        if (m_pStream) {
            manager->SetStreamVolume(m_pStream, static_cast<int>(m_CurrentVolume));
            manager->ResumeStream(m_pStream);
        }
        m_State = kStreamPlaying;
        return true;
    }
    if (fadeIn) {
        m_CurrentVolume = m_FadeStart = 0;
        m_FadeTarget = static_cast<float>(m_BaseVolume);
        m_Action = kFadePlain;
    } else {
        m_Action = kFadeNone;
        m_CurrentVolume = static_cast<float>(m_BaseVolume);
    }
    // The starting volume has to be stored before the stream is opened, because kStreamNextParams
    // refers to these values. With a fade-in it is 0, so no full-volume burst comes first.
    manager->SetNextPlayParams(0, static_cast<int>(m_CurrentVolume), 0, 0);
    // Only a loop count of 1 plays once; 0 or 3 both set the loop flag.
    const int flags = kStreamNextParams | (m_Loops != 1 ? kStreamLoop : 0);
    if (!OpenManagerStream(*manager, flags)) {
        m_pStream = nullptr;
        return false;
    }
    m_State = kStreamPlaying;
    return true;
}

bool CSndStream::Pause(bool fade) {
    // Only a playing stream pauses: a paused or stopped one has nothing to pause.
    if (m_State != kStreamPlaying) return false;
    // The stream stays in the playing state during the fade; Update calls Pause(false) once the
    // volume reaches 0.
    if (fade) {
        StartFade(0, kFadePause);
        return true;
    }
    if (m_pStream)
        if (SoundManager* manager = OpenManager()) manager->PauseStream(m_pStream);
    m_State = kStreamPaused;
    return true;
}

// Ends playback and gives the manager stream back, so the next Play starts from the beginning. A
// paused stream is refused, as only the playing state is accepted.
bool CSndStream::Stop(bool fade) {
    if (m_State != kStreamPlaying) return false;
    if (fade) {
        StartFade(0, kFadeStop);
        return true;
    }
    if (m_pStream)
        if (SoundManager* manager = GetSoundManager()) {
            // With the device closed there is nothing left to stop, but the stream record must
            // still be closed to give up its file.
            if (manager->IsDeviceOpen()) manager->StopStream(m_pStream);
            manager->CloseStream(m_pStream);
        }
    m_pStream = nullptr;
    m_State = kStreamOpen;
    return true;
}

bool CSndStream::SetVolume(int volume, bool fade) {
    if (fade) {
        StartFade(static_cast<float>(volume), kFadePlain);
        return true;
    }
    // An immediate volume cancels the running fade along with any pause or stop waiting at its
    // end. m_BaseVolume is untouched, so a later Play goes back to the constructor's volume.
    m_Action = kFadeNone;
    m_CurrentVolume = static_cast<float>(volume);
    if (m_pStream)
        if (SoundManager* manager = OpenManager()) manager->SetStreamVolume(m_pStream, volume);
    return true;
}

bool CSndStream::Update(double elapsed) {
    // OnRead only raises m_bShortRead; the message is written here, once per object, even if the
    // stream has stopped meanwhile.
    if (m_bShortRead && !m_bWarned) {
        m_bWarned = true;
        DebugStream() << "CSndStream (" << m_Path.c_str()
                      << ") : fichier tronqué, la fin est jouée en "
                         "silence...\n";
    }
    if (m_State != kStreamPlaying) return true;
    SoundManager* manager = OpenManager();
    if (m_Action == kFadeNone) {
        // A stream that reached its end is noticed here. Stop closes it and returns the state to
        // open, so Play can start it again.
        if (!manager || !m_pStream || !manager->IsStreamPlaying(m_pStream)) Stop(false);
        return true;
    }
    // Fades move 50 volume units per second: an update of 0.02 s moves 1 unit, and going from 100
    // to 0 takes 2 s.
    const float step = static_cast<float>(elapsed * 50.0);
    bool ended;
    if (m_FadeTarget < m_FadeStart) {
        m_CurrentVolume -= step;
        ended = m_CurrentVolume <= m_FadeTarget;
    } else {
        m_CurrentVolume += step;
        ended = m_CurrentVolume >= m_FadeTarget;
    }
    if (ended) m_CurrentVolume = m_FadeTarget;
    if (manager && m_pStream)
        manager->SetStreamVolume(m_pStream, std::clamp(static_cast<int>(m_CurrentVolume), 0, 100));
    if (ended) {
        // The action is copied and cleared before it runs, so the next update no longer sees a
        // fade in progress.
        const int action = m_Action;
        m_Action = kFadeNone;
        if (action == kFadePause) Pause(false);
        if (action == kFadeStop) Stop(false);
    }
    return true;
}

// Reads the header and reports the unpacked size and format, returning 0 on any failure. A file
// that is still open is rewound instead of opened again.
int CSndStream::OnOpen(const char* path, int* bytes, int* rate, int* bits, int* channels,
                       void* user) {
    auto* self = static_cast<CSndStream*>(user);
    if (self->m_File.IsOpen())
        self->m_File.Seek(0, 0);
    else if (!self->m_File.Open(path, kVfRead | kVfShareRead))
        return 0;
    if (!self->m_File.Read(&self->m_Header, sizeof self->m_Header) ||
        self->m_File.GetBytesTransferred() != sizeof self->m_Header)
        return 0;
    int size = 0;
    int frequency = 0;
    int stereo = 0;
    if (Adpcm_GetInfo(&self->m_Header, &size, &frequency, &stereo) != kAdpcmOk) return 0;
    *bytes = size;
    *rate = frequency;
    *bits = 16;
    self->m_Channels = stereo ? 2 : 1;
    *channels = self->m_Channels;
    self->m_BytesPerFrame = stereo ? 4 : 2;
    self->m_Compressed.assign(4096, 0);
    // The decoder is set up at the first read, from the header kept here.
    self->m_bNeedsInit = true;
    return 1;
}

int CSndStream::OnRead(void* destination, int bytes, void* user) {
    auto* self = static_cast<CSndStream*>(user);
    if (self->m_bNeedsInit) {
        if (Adpcm_OpenStream(&self->m_Header, &self->m_Decoder) != kAdpcmOk) return 0;
        self->m_bNeedsInit = false;
    }
    // Only whole frames are produced: 10 bytes of stereo give 2 frames of 4 bytes. A request
    // smaller than one frame succeeds without writing.
    const int frames = bytes / self->m_BytesPerFrame;
    if (frames <= 0) return 1;
    // Mono bytes hold two frames; a low nibble left from the last read comes first.
    const int pending = self->m_Channels == 1 ? static_cast<int>(self->m_Decoder.phase & 1) : 0;
    // Stereo takes one byte per frame. Mono rounds up: 5 frames with nothing pending need 3 bytes,
    // while with one nibble pending they need 2. One mono frame with a pending nibble needs none.
    const int needed = self->m_Channels == 2 ? frames : (frames - pending + 1) / 2;
    if (static_cast<int>(self->m_Compressed.size()) < needed)
        self->m_Compressed.resize(static_cast<size_t>(needed));
    uint32_t got = 0;
    if (needed > 0) {
        self->m_File.Read(self->m_Compressed.data(), static_cast<uint32_t>(needed));
        got = self->m_File.GetBytesTransferred();
    }
    int covered = frames;
    if (got < static_cast<uint32_t>(needed)) {
        // The file ends before its header's promise: the rest plays as silence.
        std::memset(self->m_Compressed.data() + got, 0, static_cast<size_t>(needed) - got);
        // Counts the frames backed by real data: in mono, 100 frames need 50 bytes, and if only 20
        // arrive, 40 frames are covered.
        covered = self->m_Channels == 2 ? static_cast<int>(got)
                                        : std::min(frames, pending + 2 * static_cast<int>(got));
        self->m_bShortRead = true;
    }
    const uint8_t* saved = self->m_Decoder.data;
    // The decoder points at the read buffer only during this call, since a later resize could move
    // that buffer.
    self->m_Decoder.data = self->m_Compressed.data();
    auto* out = static_cast<int16_t*>(destination);
    int16_t* cursor = out;
    int shortBy = 0;
    const int code = Adpcm_Decode(&cursor, &self->m_Decoder, frames, &shortBy);
    self->m_Decoder.data = saved;
    if (code != kAdpcmOk || shortBy > 0) return 0;
    // The zero bytes keep the decoder's frame count advancing, but they need not decode to
    // silence, so the uncovered samples are overwritten.
    if (covered < frames)
        std::fill(out + covered * self->m_Channels, out + frames * self->m_Channels, int16_t{0});
    // Once all the frames are delivered, the next read sets the decoder up again from the header,
    // as a looping stream needs.
    if (self->m_Decoder.remainingFrames == 0) self->m_bNeedsInit = true;
    return 1;
}

int CSndStream::OnSeek(int offset, int origin, void* user) {
    auto* self = static_cast<CSndStream*>(user);
    int from;
    // Translates the caller's origin codes 1, 2 and 4 to the file's 0, 1 and 2; any other code
    // gives -1 without moving the file.
    switch (origin) {
    case 1:
        from = 0;
        break;
    case 2:
        from = 1;
        break;
    case 4:
        from = 2;
        break;
    default:
        return -1;
    }
    return static_cast<int>(self->m_File.Seek(offset, from));
}

int CSndStream::OnClose(void* user) {
    auto* self = static_cast<CSndStream*>(user);
    self->m_File.Close();
    // Assigning a new vector gives the memory back, which clear() would not promise.
    self->m_Compressed = std::vector<uint8_t>();
    return 1;
}

// CSndStream3D

CSndStream3D::CSndStream3D(const char* path, int loops, int volume, int flags,
                           const CVector3& position, float minDistance, float maxDistance)
    : CSndStream(path, loops, volume, flags) {
    SoundManager* manager = OpenManager();
    // Without 3D sound m_pSource stays null, and the object then behaves as a plain stream.
    if (!IsSound3DOn() || !manager || !(manager->GetOpenFlags() & kOpen3D)) return;
    m_pSource = std::make_unique<Source3D>();
    manager->InitSource(m_pSource.get());
    // A distance of -1 asks for the global default.
    manager->SetSourceMinDistance(m_pSource.get(),
                                  minDistance == -1.0f ? GetDefaultMinDistance() : minDistance);
    manager->SetSourceMaxDistance(m_pSource.get(),
                                  maxDistance == -1.0f ? GetDefaultMaxDistance() : maxDistance);
    manager->SetSourceConeAngles(m_pSource.get(), 0, 0);
    manager->SetSourceConeOrientation(m_pSource.get(), 0, 1, 0);
    // An outside volume of 100 means no attenuation, so the cone has no audible effect and the
    // sound carries equally in all directions.
    manager->SetSourceConeOutsideVolume(m_pSource.get(), 100);
    SetPosition(position, false);
}

CSndStream3D::~CSndStream3D() = default;

int CSndStream3D::OpenManagerStream(SoundManager& manager, int flags) {
    if (!m_pSource) return CSndStream::OpenManagerStream(manager, flags);
    return manager.OpenStream3D(m_Path.c_str(), m_pSource.get(), flags, &m_pStream,
                                &CSndStream::OnOpen, &CSndStream::OnRead, &CSndStream::OnSeek,
                                &CSndStream::OnClose, this);
}

// Sending the source at each update is what makes a SetPosition or SetDistances call with apply
// false audible.
bool CSndStream3D::Update(double elapsed) {
    CSndStream::Update(elapsed);
    Commit();
    return true;
}

// The position is stored even when the result is false because no stream is open; it takes effect
// once there is one.
bool CSndStream3D::SetPosition(const CVector3& position, bool apply) {
    SoundManager* manager = OpenManager();
    if (!m_pSource || !manager) return false;
    manager->SetSourcePosition(m_pSource.get(), position.x, position.y, position.z);
    if (!apply) return true;
    return m_pStream && manager->SetStreamSource(m_pStream, m_pSource.get()) == 1;
}

bool CSndStream3D::SetDistances(float minDistance, float maxDistance, bool apply) {
    SoundManager* manager = OpenManager();
    if (!m_pSource || !manager) return false;
    manager->SetSourceMinDistance(m_pSource.get(), minDistance);
    manager->SetSourceMaxDistance(m_pSource.get(), maxDistance);
    if (!apply) return true;
    return m_pStream && manager->SetStreamSource(m_pStream, m_pSource.get()) == 1;
}

bool CSndStream3D::Commit() {
    SoundManager* manager = OpenManager();
    if (!m_pSource || !m_pStream || !manager) return false;
    return manager->SetStreamSource(m_pStream, m_pSource.get()) == 1;
}

// The two slots

bool InitSoundStreams() {
    if (Adpcm_Init(kAdpcmLibraryVersion) != kAdpcmOk) return false;
    for (CSndStream*& slot : g_Streams.slots) {
        delete slot; // empties the slot itself
        slot = nullptr;
    }
    // Makes the first update after a restart count as 0 seconds.
    g_Streams.lastElapsed = -1.0;
    g_Streams.enabled = IsSoundOn();
    return g_Streams.enabled;
}

bool OpenSoundStream(int slot, const char* path, int loops, int volume, int flags,
                     const CVector3& position) {
    if (!g_Streams.enabled || slot < 0 || slot >= kSoundStreamSlots) return false;
    // A stream left in the slot would play on out of reach: it goes first.
    delete g_Streams.slots[slot];
    // Bit 0 of flags selects the 3D variant, with both distances left at their defaults.
    CSndStream* stream = (flags & 1)
                             ? new CSndStream3D(path, loops, volume, flags, position, -1.0f, -1.0f)
                             : new CSndStream(path, loops, volume, flags);
    g_Streams.slots[slot] = stream;
    stream->Open();
    return true;
}

bool UpdateSoundStreams() {
    if (!g_Streams.enabled) return false;
    const double now = GetClockTime();
    const double elapsed = g_Streams.lastElapsed < 0 ? 0.0 : now - g_Streams.lastTime;
    g_Streams.lastTime = now;
    g_Streams.lastElapsed = elapsed;
    for (CSndStream* stream : g_Streams.slots)
        if (stream) stream->Update(elapsed);
    return true;
}

void CloseSoundStreams() {
    if (!g_Streams.enabled) return;
    for (CSndStream*& slot : g_Streams.slots) {
        CSndStream* stream = slot;
        // The slot is emptied before the delete, so it never names an object being destroyed.
        slot = nullptr;
        delete stream;
    }
}

// The slot keeps ownership: the pointer is good only until the slot is reused or closed. A bad
// index gives null.
CSndStream* GetSoundStream(int slot) {
    return slot >= 0 && slot < kSoundStreamSlots ? g_Streams.slots[slot] : nullptr;
}

bool IsStreamingEnabled() {
    return g_Streams.enabled;
}

void SetStreamingEnabled(bool enabled) {
    g_Streams.enabled = enabled;
}
