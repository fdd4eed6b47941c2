/*
 * Plays a movie with up to three threads joined by two rings. The demux thread reads chunks,
 * queues pictures in the video ring and decodes sound into the sound ring; the sound thread copies
 * that into the blocks of the playing buffer; the video thread decodes pictures into rotating
 * surfaces and shows them on time. Play sets everything up in order and either returns with the
 * threads running or, when the message is -1, handles host events until the end. The demux thread
 * ends last and sets m_End, after which WaitEnd joins the threads and releases what they used.
 */
#include "media/movie_player.h"

#include "foundation/errors.h"
#include "media/decoder_library.h"
#include "media/zqv_decoder.h"
#include "platform/host.h"
#include "platform/surface.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <utility>

namespace Tarrok {

namespace {

// Uses the steady clock because due times are differences between readings: a change of the
// system's wall clock must not make pictures late or early.
class CSteadyMovieTime final : public CMovieTimeSource {
public:
    double NowMs() override {
        using namespace std::chrono;
        return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    }
    void WaitUntil(CMovieSync& sync, const CMovieEvent& abort, double dueMs) override {
        // The time left is worked out again after each wait, so a wait that returns early is
        // simply continued. A due time already past returns at once. The caller is not told which
        // way the wait ended and has to test the abort event itself.
        for (double left = dueMs - NowMs(); left > 0; left = dueMs - NowMs())
            if (WaitAny(sync, {&abort}, left) == 0) return;
    }
};

// The log: on while a playback counts for it.
std::mutex g_LogMutex;
// Guarded by g_LogMutex like the lines. It is a count and not a flag, so that one player ending
// its log does not silence another that is still playing.
int g_LogCount = 0;
std::vector<std::string> g_LogLines;

void MovieLogBegin() {
    std::lock_guard lock(g_LogMutex);
    ++g_LogCount;
}
void MovieLogEnd() {
    std::lock_guard lock(g_LogMutex);
    --g_LogCount;
}

// Locks a surface for the decoder; null when it cannot be locked.
uint16_t* LockSurface(CDirectDrawSurface& surface) {
    try {
        if (!surface.Lock(0)) return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return reinterpret_cast<uint16_t*>(surface.m_pPixels);
}

} // namespace

CMovieTimeSource& SteadyMovieTime() {
    static CSteadyMovieTime time;
    return time;
}

// Formatting happens before the lock is taken, so the mutex is held just for storing and printing.
// Text beyond 4095 characters is cut off, and a line that arrives while the count is zero is
// dropped.
void MovieLog(const char* format, ...) {
    char line[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::lock_guard lock(g_LogMutex);
    if (g_LogCount <= 0) return;
    g_LogLines.emplace_back(line);
    DebugStream() << line << '\n';
}

// Swaps in an empty list under the lock, so a line is handed out once and a thread logging at the
// same moment lands either in this result or in the next.
std::vector<std::string> TakeMovieLog() {
    std::lock_guard lock(g_LogMutex);
    return std::exchange(g_LogLines, {});
}

CMoviePlayer::CMoviePlayer() : m_pTime(&SteadyMovieTime()) {
    // Zeroed options have a surfaceCount of 0, which AllocRings refuses, so SetOptions has to
    // supply real values before a playback.
    std::memset(static_cast<void*>(&m_Options), 0, sizeof m_Options);
}

// m_bPlaying stays true after a movie has run to its own end, until WaitEnd clears it, so this
// path also cleans up after a finished playback nobody waited for.
CMoviePlayer::~CMoviePlayer() {
    if (m_bPlaying) {
        // A player destroyed while playing stops first: its threads use everything below.
        Stop();
        WaitEnd();
    }
    ReleasePlayback();
    m_Reader.Close();
}

// While a movie plays, the other options in the call are dropped, not kept for the next playback.
// A null pointer changes nothing and still returns 0.
int CMoviePlayer::SetOptions(const CMovieOptions* options) {
    if (!options) return 0;
    const bool wasPaused = m_Pause.load() != 0;
    if (!m_bPlaying) m_Options = *options;
    // During a playback the threads read the pause request and the late-frame switch live.
    m_Pause = options->pause;
    m_SkipLate = options->skipLateFrames;
    if (m_bPlaying && wasPaused && options->pause == 0) m_Resume.Set();
    return 0;
}

// Takes all four callbacks or none. The old ones are cleared first, so a call with, say, three of
// the four returns false and leaves the player with no callbacks, falling back to the window
// procedure.
bool CMoviePlayer::SetCallbacks(CMovieCallback end, CMovieCallback flip, CMovieCallback frame,
                                CMovieCallback clear) {
    const int given = int(bool(end)) + int(bool(flip)) + int(bool(frame)) + int(bool(clear));
    for (CMovieCallback& callback : m_Callbacks) callback = nullptr;
    m_bCallbacks = false;
    if (given == 0) return true;
    if (given != 4) return false;
    m_Callbacks[kMovieEnd] = std::move(end);
    m_Callbacks[kMovieFlip] = std::move(flip);
    m_Callbacks[kMovieFrame] = std::move(frame);
    m_Callbacks[kMovieClear] = std::move(clear);
    m_bCallbacks = true;
    return true;
}

// Callbacks take precedence over the window procedure. The call runs on the notifying thread:
// Play's caller for clear and flip, the video thread for a frame, the demux thread for the end.
// The records are locals of the caller, so a receiver must copy what it wants to keep.
void CMoviePlayer::Notify(int code, const void* record) {
    if (m_bCallbacks) {
        m_Callbacks[code](m_pWindow, m_Message, code, record);
    } else if (m_pWindow && m_pWindow->procedure) {
        m_pWindow->procedure(m_Message, code, record);
    }
}

int CMoviePlayer::PlayFile(const char* fileName, CMovieEnv* environment) {
    if (!environment) return kMovieNoEnvironment;
    if (m_bPlaying) return kMovieNoThread;
    MovieLogBegin();
    m_Name = fileName ? fileName : "";
    int code = m_Reader.OpenMovieFile(fileName, m_Options);
    if (code == kMovieOk) code = Play(*environment);
    // A failed start gives back the log count taken above. When Play has blocked until the end, it
    // gives the count back itself.
    if (code != kMovieOk) {
        m_Reader.Close();
        MovieLogEnd();
    }
    return code;
}

int CMoviePlayer::PlayStream(std::FILE* stream, CMovieEnv* environment) {
    if (!environment) return kMovieNoEnvironment;
    if (m_bPlaying) return kMovieNoThread;
    MovieLogBegin();
    m_Name = "(stream)";
    int code = m_Reader.OpenMovieStream(stream, m_Options);
    if (code == kMovieOk) code = Play(*environment);
    if (code != kMovieOk) {
        m_Reader.Close();
        MovieLogEnd();
    }
    return code;
}

// Returns 0 with the threads running when there is a client message, or after the movie has ended
// when the message is -1. The steps build on each other: the window comes before the surfaces, the
// display depth before the decoder, and the rings and events before the first thread.
int CMoviePlayer::Play(CMovieEnv& env) {
    CMovieSync& sync = m_Reader.Sync();
    // 1. Per-playback state.
    m_State = CDemuxState::Start;
    m_bFirstSoundSent = false;
    m_bSoundDrained = false;
    m_bSoundStarted = m_bVideoStarted = m_bDemuxStarted = false;
    m_bUnsupportedReported = false;
    m_FrameCounter = 0;
    m_Sound.Clear();
    // A video thread stopped during a pause leaves its loop without reopening the gate, so a new
    // playback does not rely on the state the last one left.
    sync.OpenGate();
    // 2.
    if (!env.window) env.windowLongIndex = GWL_USERDATA;
    // The value -1 means there is no client to notify: the player then presents pictures itself
    // and Play blocks. Other values travel to the client with each notification.
    m_Message = env.message;
    // 3.
    const CMovieHeaderFields header = ReadMovieHeader(m_Reader.Header());
    m_Display.Reset();
    m_Display.SetInstance(env.instance);
    m_Display.SetPictureSize(uint32_t(header.width), uint32_t(header.height), header.bitsPerPixel);
    // 4. The player's own window needs its class. A class an earlier playback registered for
    // the instance is the same class and is taken as it stands.
    if (!env.window) {
        CWindowClass windowClass;
        windowClass.m_Style = CS_HREDRAW | CS_VREDRAW;
        windowClass.m_pInstance = env.instance;
        windowClass.m_Background = 2;
        windowClass.m_Name = kMovieWindowClass;
        CWindowClass registered;
        if (!GetWindowClassInfo(env.instance, kMovieWindowClass, registered) &&
            !RegisterWindowClass(windowClass))
            return -32;
        if (const int code = m_Display.TakeClass(kMovieWindowClass)) return code;
    }
    // 5. The display output, in order; whatever it made is released on a failure.
    auto fail = [this](int code) {
        m_Display.Release();
        m_Sound.Release();
        return code;
    };
    // Each step runs only while code is still 0, so the first failure is the one returned and the
    // later steps are skipped.
    int code = m_Display.SetDirectDraw(env.directDraw);
    if (code == 0) code = m_Display.AttachWindow(env.window);
    if (code == 0) code = m_Display.StoreInWindow(env.windowLongIndex, intptr_t(this));
    if (code == 0) code = m_Display.SetSurfaces(env.primary, env.backBuffer);
    if (code == 0 && env.primary) m_Display.ClientOwnsCooperativeLevel();
    if (code == 0) code = m_Display.SetPixelFormat(env.pixelFormat);
    if (code != 0) return fail(code);
    // 6.
    m_pWindow = m_Display.Window();
    if (m_Options.fullScreen) {
        if ((code = m_Display.FullScreenSetUp()) != 0) return fail(code);
        m_pPrimary = m_Display.Primary();
        m_pBack = m_Display.Back();
        if (m_Message != -1) {
            const CMovieStartRecord start{this, m_pPrimary, m_pBack};
            Notify(kMovieClear, &start);
            Notify(kMovieFlip, &start);
        } else if (m_pBack) {
            // Clearing on both sides of the flip blacks out both buffers of a two-buffer chain, so
            // the first flip during the movie does not bring up old pixels.
            FillImage(*m_pBack, 0);
            m_Display.Flip();
            FillImage(*m_pBack, 0);
        }
    } else {
        if ((code = m_Display.WindowedSetUp()) != 0) return fail(code);
        m_pPrimary = m_Display.Primary();
        m_pBack = m_Display.Back();
    }
    // 7, 8.
    m_BlitFlags = m_Options.waitBlit ? DDBLTFAST_WAIT : 0;
    // Asked after the set-up above because the decoder is chosen for the depth of the display,
    // which may differ from the bits per pixel in the movie header.
    const uint32_t depth = m_Display.Depth();
    if (depth == 0) return fail(kMovieBadDepth);
    // 9.
    code = LoadDecoderLibrary(m_Reader.Header(), int(depth));
    // kMovieLibraryKept is accepted as success alongside kMovieOk. From here on failures go
    // through failLoaded, which also frees the decoder library.
    if (code != kMovieOk && code != kMovieLibraryKept) return fail(code);
    auto failLoaded = [&](int failure) {
        FreeDecoderLibrary();
        return fail(failure);
    };
    // 10.
    m_bHasSound = header.sound != 0;
    if (m_bHasSound && m_Options.sound) {
        if ((code = m_Sound.SetDirectSound(env.directSound)) != 0) return failLoaded(code);
        m_Sound.SetWindow(m_pWindow);
        if ((code = m_Sound.SetFormat(m_Reader.Channels(), m_Reader.SampleRate())) != 0)
            return failLoaded(code);
    }
    // 12, 13.
    if ((code = AllocRings()) != 0) {
        ReleasePlayback();
        return failLoaded(code);
    }
    // 14 to 17.
    m_State = CDemuxState::Start;
    m_Status = 0;
    // The end event doubles as the mark that a playback exists: Stop, WaitEnd and ReleasePlayback
    // return at once when it is not created. It must exist before a thread starts.
    m_End.Create(sync, false);
    if (!m_bHasSound) m_Options.sound = 0;
    // The threads go by this flag. A movie with sound that is not to be played still has its sound
    // chunks read, but DemuxReadSoundChunk drops them.
    m_bPlaySound = m_bHasSound && m_Options.sound;
    m_bPaused = false;
    m_Pause = m_Options.pause;
    m_SkipLate = m_Options.skipLateFrames;
    for (CMovieEvent* event :
         {&m_SoundStop, &m_VideoStop, &m_VideoAbort, &m_DemuxStop, &m_Resume, &m_SoundDone,
          &m_VideoDone, &m_DemuxDone, &m_SoundDataEnd, &m_SoundTailDone})
        event->Create(sync, false);
    m_Reader.SetGated(true);
    m_Reader.SetConsumerStop(&m_DemuxStop);
    // Sets the zero point of ClockNow. The picture schedule does not start here but at the first
    // picture shown, so slow loading does not make the opening pictures late.
    m_ClockOrigin = m_pTime->NowMs();
    m_PausedTotal = 0;
    m_bPlaying = true;
    // 18.
    {
        // The new thread may soon start others through StartThread, which takes the same mutex.
        // Holding it here means the demux handle and its flag are settled before that can happen.
        std::lock_guard lock(m_ThreadMutex);
        try {
            m_DemuxThread = std::thread(&CMoviePlayer::DemuxThread, this);
            m_bDemuxStarted = true;
        } catch (const std::exception&) {
            code = kMovieNoThread;
        }
    }
    // Without sound to play, the pictures start at once. With sound, the sound thread starts them
    // after its first pass, or the demux thread does so when the picture ring fills or the data
    // end first.
    if (code == 0 && !m_bPlaySound && !StartVideoThread()) code = kMovieNoThread;
    if (code != 0) {
        // Stop ends whichever threads did start, and ReleasePlayback joins them before the reader
        // they use is closed.
        Stop();
        m_bPlaying = false;
        ReleasePlayback();
        m_Reader.Close();
        return failLoaded(code);
    }
    // 19.
    if (m_Message != -1) return 0;
    // Waits in steps of a millisecond so that keys and window closing are handled on this thread
    // while the movie runs. A stop request blocks in Stop, after which m_End is set and the loop
    // ends.
    while (WaitAny(sync, {&m_End}, 1.0) != 0) {
        CHostEvent event;
        while (GetHost().PollEvent(event)) {
            if (event.kind == CHostEventKind::Key && event.down) OnWindowKey(int(event.scanCode));
            if (event.kind == CHostEventKind::Quit) OnWindowClose();
        }
    }
    // The joined state is not reached yet: the thread handles and surfaces still exist, and
    // WaitEnd or the destructor has to release them.
    MovieLogEnd();
    return 0;
}

void CMoviePlayer::OnWindowKey(int scanCode) {
    if (scanCode == 1) Stop();
}

void CMoviePlayer::OnWindowClose() {
    Stop();
}

// All or nothing: after a failure the surfaces, both rings and the sound chunk buffer are emptied
// again before the code is returned. The sound ring is created just when sound will be played.
int CMoviePlayer::AllocRings() {
    CMovieSync& sync = m_Reader.Sync();
    m_AudioChunk.Create(sync);
    int code = m_VideoRing.Create(sync, m_Options.videoRingSlots);
    if (code == 0 && m_bHasSound && m_Options.sound)
        code = m_SoundRing.Create(sync, m_Options.soundRingSlots);
    // The decoder gets the previous and the current picture as two separate surfaces, so fewer
    // than two cannot work.
    if (code == 0 && m_Options.surfaceCount < 2) code = kMovieNoMemory;
    const CMovieHeaderFields header = ReadMovieHeader(m_Reader.Header());
    for (int i = 0; code == 0 && i < m_Options.surfaceCount; ++i) {
        // This image serves as a pattern for size and format and is freed at the end of the pass.
        // The decoder writes into the memory image made to match it.
        std::unique_ptr<CImage> image =
            m_Display.CreatePictureSurface(uint32_t(header.width), uint32_t(header.height), &code);
        if (!image) break;
        auto object = std::make_shared<CSurfaceObject>();
        CMemoryImage& memory = object->memory;
        if (!memory.Create(image->m_Width, image->m_Height, image->m_Format, 0, 1)) {
            code = kMovieNoMemory;
            break;
        }
        // The first picture is decoded with a previous surface nothing was decoded into yet;
        // filling gives it defined pixels.
        FillImage(memory, 0);
        auto surface = std::make_unique<CDirectDrawSurface>();
        surface->Initialize(object);
        m_Surfaces.push_back(std::move(surface));
    }
    m_PreviousSurface = 0;
    m_CurrentSurface = 1;
    // Starting sizes, grown later when a chunk needs more. The two sound sizes match: 1740 bytes
    // of 4-bit samples decode to 3480 samples of 2 bytes, which is 6960 bytes.
    if (code == 0 && m_bHasSound) code = m_AudioChunk.Grow(1740);
    if (code == 0 && m_bHasSound && m_Options.sound) code = m_SoundRing.Allocate(6960);
    if (code == 0) code = m_VideoRing.Allocate(12288);
    if (code != 0) {
        m_Surfaces.clear();
        m_VideoRing.Destroy();
        m_SoundRing.Destroy();
        m_AudioChunk.Destroy();
    }
    return code;
}

// Takes 0 for sound and 1 for video; another value means the demux thread.
bool CMoviePlayer::ThreadStarted(int which) const {
    return which == 0   ? m_bSoundStarted.load()
           : which == 1 ? m_bVideoStarted.load()
                        : m_bDemuxStarted.load();
}

// Both the sound and the demux thread may ask for the video thread, so the flag is tested and set
// under the mutex. False means that creating the thread failed; an earlier start or a stopping
// playback counts as success, so callers may ask repeatedly.
bool CMoviePlayer::StartThread(std::thread& thread, std::atomic<bool>& started,
                               const CMovieEvent& stop, void (CMoviePlayer::*body)()) {
    std::lock_guard lock(m_ThreadMutex);
    // Started once, and never once the playback is stopping.
    if (started || stop.IsSet()) return true;
    try {
        thread = std::thread(body, this);
    } catch (const std::exception&) {
        return false;
    }
    started = true;
    return true;
}

bool CMoviePlayer::StartVideoThread() {
    return StartThread(m_VideoThread, m_bVideoStarted, m_VideoStop, &CMoviePlayer::VideoThread);
}

bool CMoviePlayer::StartSoundThread() {
    return StartThread(m_SoundThread, m_bSoundStarted, m_SoundStop, &CMoviePlayer::SoundThread);
}

// Blocks until the started threads report done but frees nothing; WaitEnd does that. It must not
// be called from a frame or end callback: those run on the video and demux threads, and Stop would
// wait for a done event that the same thread has yet to set.
void CMoviePlayer::Stop() {
    if (!m_End.IsCreated()) return;
    CMovieSync& sync = m_Reader.Sync();
    // 1. Paused threads run again; a pause the video thread acts on later cannot hold them,
    // since each gate also opens on its thread's stop event.
    m_Pause = 0;
    if (m_bPaused) m_Resume.Set();
    // 2 to 4, waiting only for threads that started.
    if (m_bPlaySound) {
        m_Sound.Stop();
        m_SoundStop.Set();
        if (m_bSoundStarted) WaitAny(sync, {&m_SoundDone});
    }
    // Two events are needed because the video thread waits in different places: the abort ends its
    // wait for a picture's due time, the stop ends its waits for a resume or for the next picture.
    m_VideoAbort.Set();
    m_VideoStop.Set();
    if (m_bVideoStarted) WaitAny(sync, {&m_VideoDone});
    // The demux thread goes last. With the other stop events already set, StartThread refuses to
    // bring the sound or video thread up again while it winds down.
    m_DemuxStop.Set();
    if (m_bDemuxStarted) WaitAny(sync, {&m_DemuxDone});
    sync.OpenGate();
}

// Waits for the movie to end by itself unless Stop was called before, then releases everything.
// Without a playback it returns 0 at once.
int CMoviePlayer::WaitEnd() {
    if (!m_End.IsCreated()) return 0;
    if (m_bDemuxStarted) WaitAny(m_Reader.Sync(), {&m_End});
    // Closing before the join is possible because m_End is set after the demux thread's last read,
    // when the other two threads have already finished.
    m_Reader.Close();
    // Every thread has ended (ReleasePlayback joins them) before the sound they use goes.
    ReleasePlayback();
    int code = 0;
    if (m_bPlaySound) code = m_Sound.Release();
    const int display = m_Display.Release();
    if (code == 0) code = display;
    // Has to follow the join in ReleasePlayback, since the video thread holds a pointer to the
    // library's decode function for its whole run.
    FreeDecoderLibrary();
    m_bPlaying = false;
    return 0;
}

// Leaves the playback without threads, events or buffers. It does not ask the threads to stop, so
// without a Stop beforehand it waits until the movie is over.
void CMoviePlayer::ReleasePlayback() {
    if (!m_End.IsCreated()) return;
    if (m_bDemuxStarted) WaitAny(m_Reader.Sync(), {&m_End});
    // The handles are moved out under the mutex but joined outside it: a thread still finishing
    // may be about to take that mutex in StartThread, and joining while holding it would lock both
    // up.
    std::thread threads[3];
    {
        std::lock_guard lock(m_ThreadMutex);
        threads[0] = std::move(m_SoundThread);
        threads[1] = std::move(m_VideoThread);
        threads[2] = std::move(m_DemuxThread);
    }
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
    // Closed after the joins because the threads wait on these events and set them up to their
    // last statement.
    for (CMovieEvent* event :
         {&m_End, &m_SoundStop, &m_VideoStop, &m_VideoAbort, &m_DemuxStop, &m_Resume, &m_SoundDone,
          &m_VideoDone, &m_DemuxDone, &m_SoundDataEnd, &m_SoundTailDone})
        event->Close();
    m_Blocks.Free();
    m_Surfaces.clear();
    m_VideoRing.Destroy();
    m_AudioChunk.Destroy();
    m_SoundRing.Destroy();
    m_bSoundStarted = m_bVideoStarted = m_bDemuxStarted = false;
}

// Milliseconds since Play, less the completed pauses. With a reading of 9000, an origin of 1000
// and 2000 paused, the result is 6000.
double CMoviePlayer::ClockNow() const {
    return m_pTime->NowMs() - m_ClockOrigin - m_PausedTotal;
}

// Status 2 lets the queued pictures and sound play out through DemuxFinish, while status 5 ends
// the loop in DemuxThread and abandons them. The sound thread calls this too when it cannot start
// the pictures.
void CMoviePlayer::SetFinish(int status) {
    m_State = CDemuxState::Finish;
    m_Status = status;
}

// Other non-zero codes from DemuxStep do not end the loop: they come with the Finish state, which
// the next step then works through.
void CMoviePlayer::DemuxThread() {
    int result = 0;
    do {
        result = DemuxStep();
    } while (result != kMovieStopped && m_Status != 5);
    if (m_Status == 5) StopThreadsAfterFailure();
    // Waiters on m_End are released before the client is told. m_DemuxDone follows the
    // notification, so a Stop on another thread returns only after the end callback has finished.
    m_End.Set();
    if (m_Message != -1) {
        const CMovieEndRecord end{this};
        Notify(kMovieEnd, &end);
    }
    m_DemuxDone.Set();
}

// A fatal failure abandons what is queued: the other threads end before the end event, so that
// WaitEnd frees nothing they still use.
void CMoviePlayer::StopThreadsAfterFailure() {
    CMovieSync& sync = m_Reader.Sync();
    // Does the same as the first part of Stop, which cannot be called here: it would wait for
    // m_DemuxDone, and this is the thread that sets it.
    if (m_bPlaySound) {
        m_Sound.Stop();
        m_SoundStop.Set();
        if (m_bSoundStarted) WaitAny(sync, {&m_SoundDone});
    }
    m_VideoAbort.Set();
    m_VideoStop.Set();
    if (m_bVideoStarted) WaitAny(sync, {&m_VideoDone});
}

// Makes one move of the state machine per call. The normal path goes from frame header to chunk
// header to picture chunk, then back to the chunk header while the frame has chunks left, or on to
// the next frame header. Sound chunks are handled whole inside the chunk header state.
int CMoviePlayer::DemuxStep() {
    switch (m_State.load()) {
    case CDemuxState::Start:
        m_State = CDemuxState::FrameHeader;
        m_Status = 0;
        return 0;
    case CDemuxState::FrameHeader: {
        if (m_Reader.DataEnd()) {
            SetFinish(2);
            return 0;
        }
        const int code = m_Reader.ReadFrameHeader();
        if (code != 0) {
            SetFinish(2);
            return code;
        }
        m_State = CDemuxState::ChunkHeader;
        return 0;
    }
    case CDemuxState::ChunkHeader: {
        const int code = m_Reader.ReadChunkHeader();
        // A bad tag is fatal and drops what is queued; other failures here count as the end of the
        // data, so what was read before still plays.
        if (code == kMovieBadTag) {
            SetFinish(5);
            return code;
        }
        if (code != 0) {
            SetFinish(2);
            return code;
        }
        // A payload the rest of the file cannot hold is not handed on: the data end here.
        if (!m_Reader.PayloadAvailable()) {
            m_Reader.SetEnd();
            SetFinish(2);
            return kMovieDataEnd;
        }
        const uint16_t tag = m_Reader.Tag();
        if (tag == kTagSoundA || tag == kTagSoundB) return DemuxReadSoundChunk();
        // A movie announcing sound may hold no sound chunk: a full picture ring before the
        // first one starts the pictures anyway.
        if (m_bPlaySound && !m_bFirstSoundSent && !m_VideoRing.WriteSlotFree() &&
            !StartVideoThread()) {
            SetFinish(5);
            return kMovieNoThread;
        }
        // This wait holds reading back to the speed of showing: with the ring full, the demux
        // thread sleeps until the video thread releases a slot or the playback stops.
        if (m_VideoRing.WaitWriteSlot(m_DemuxStop, true)) return kMovieStopped;
        if (m_VideoRing.GrowWriteSlot(m_Reader.PaddedLength()) != 0) {
            SetFinish(5);
            return kMovieNoMemory;
        }
        m_State = CDemuxState::PictureChunk;
        return 0;
    }
    case CDemuxState::PictureChunk: {
        const int code = m_VideoRing.FillWriteSlot(m_Reader);
        if (code != 0) {
            if (code == kMovieCutShort) m_Reader.SetEnd();
            SetFinish(2);
            return kMovieDataEnd;
        }
        // Hands the slot to the video thread, so it comes after the payload has been read
        // completely. A failed fill leaves above without queuing a partial picture.
        m_VideoRing.AdvanceWrite();
        m_State = m_Reader.FrameDone() ? CDemuxState::FrameHeader : CDemuxState::ChunkHeader;
        return 0;
    }
    case CDemuxState::Finish:
        return DemuxFinish();
    }
    return 0;
}

// The payload is read even when sound is off, because that moves the reader on to the next chunk.
// The first chunk takes its own route since it carries the stream header and sets the buffer
// sizes.
int CMoviePlayer::DemuxReadSoundChunk() {
    if (m_AudioChunk.Grow(m_Reader.PaddedLength()) != 0) {
        SetFinish(5);
        return kMovieNoMemory;
    }
    const int code = m_Reader.Fill(m_AudioChunk);
    if (code != 0) {
        // A sound chunk that ends the data is read but not decoded.
        if (code == kMovieCutShort) m_Reader.SetEnd();
        SetFinish(2);
        return kMovieDataEnd;
    }
    if (m_bPlaySound) {
        int result;
        if (!m_bFirstSoundSent) {
            result = SendFirstSoundBlock();
            m_bFirstSoundSent = true;
        } else {
            result = SendNextSoundBlock();
        }
        m_AudioChunk.MarkEmpty();
        // After a fatal failure the state must stay at Finish; going on would overwrite it with
        // the next header state below.
        if (m_Status == 5) return result;
        if (result == kMovieStopped) return result;
    } else {
        m_AudioChunk.MarkEmpty();
    }
    m_State = m_Reader.FrameDone() ? CDemuxState::FrameHeader : CDemuxState::ChunkHeader;
    return 0;
}

// Called again and again until the video and sound threads have ended. Repeated requests for the
// video thread do no harm, and m_bSoundDrained makes the sound's tail run just once.
int CMoviePlayer::DemuxFinish() {
    CMovieSync& sync = m_Reader.Sync();
    // Before any sound chunk nothing else starts the pictures.
    if (!m_bSoundStarted && !StartVideoThread()) {
        m_Status = 5;
        return kMovieNoThread;
    }
    // 1. The sound's tail: the sound thread plays out what is queued, finishes its last block
    // and silences the rest; then every block is let play.
    if (m_bPlaySound && m_bSoundStarted && !m_bSoundDrained) {
        m_SoundDataEnd.Set();
        // Also wakes on a stop or on the end of the sound thread, as in those cases the tail event
        // may never come.
        WaitAny(sync, {&m_SoundTailDone, &m_SoundStop, &m_SoundDone});
        if (!m_SoundStop.IsSet()) m_Blocks.WaitAllPlayed(sync, m_SoundStop);
        m_SoundStop.Set();
        m_Sound.Stop();
        m_bSoundDrained = true;
    }
    // 2.
    if (!m_VideoDone.IsSet() && !m_VideoRing.Pending() && m_Reader.Drained()) m_VideoStop.Set();
    // 3.
    const bool videoEnded = !m_bVideoStarted || m_VideoDone.IsSet();
    // A thread that was not started counts as ended, because nothing would set its done event.
    // When both have ended, kMovieStopped ends the demux loop for a movie that played through
    // normally, too.
    const bool soundEnded = !m_bPlaySound || !m_bSoundStarted || m_SoundDone.IsSet();
    if (videoEnded && soundEnded) return kMovieStopped;
    // Looks again when a thread ends, a picture is taken, or every few milliseconds.
    WaitAny(sync, {&m_DemuxStop, &m_VideoDone, &m_SoundDone}, 4.0);
    return 0;
}

// The picture just decoded becomes the reference for the next one. With three surfaces, previous
// and current go from 0 and 1 to 1 and 2, then to 2 and 0.
void CMoviePlayer::AdvanceSurfaces() {
    m_PreviousSurface = m_CurrentSurface;
    m_CurrentSurface = (m_CurrentSurface + 1) % int(m_Surfaces.size());
}

// Advancing changes the indices alone, so the picture stays valid during the call. A client must
// be done with it when the callback returns: with two surfaces it is decoded over two pictures
// later.
void CMoviePlayer::Present(CImage* picture, uint32_t payloadLength) {
    if (m_Message == -1) {
        m_Display.PresentPicture(picture, m_BlitFlags);
        AdvanceSurfaces();
        if (m_Options.waitVerticalBlank) m_Display.WaitVerticalBlank();
        m_Display.Flip();
    } else {
        const CMovieFrameRecord frame{this, m_pPrimary, m_pBack, picture, payloadLength};
        Notify(kMovieFrame, &frame);
        AdvanceSurfaces();
    }
}

// Each pass decodes one picture before waiting for its due time, so decoding time does not add to
// the delay. The surfaces are used by this thread alone while it runs.
void CMoviePlayer::VideoThread() {
    CMovieSync& sync = m_Reader.Sync();
    double framesPerSecond = m_Options.framesPerSecond;
    // A movie whose sound gave no rate (no sound chunk came) keeps the rate without sound.
    if (m_bPlaySound && m_SoundFramesPerSecond.load() > 0)
        framesPerSecond = m_SoundFramesPerSecond.load();
    // Written as a negated test so that a rate that is not a number also falls back to 15, along
    // with zero and negative rates.
    if (!(framesPerSecond > 0)) framesPerSecond = 15.0;
    double start = ClockNow();
    int counter = 0;
    bool started = false;
    const ZqvDecodeFrameProc decode = GetDecodeFrameProc();
    for (;;) {
        // 1. The pause.
        if (m_Pause.load() && !m_bPaused) {
            m_bPaused = true;
            m_PauseStart = m_pTime->NowMs();
            if (m_bPlaySound) m_Sound.Stop();
            sync.CloseGate();
        }
        if (m_bPaused) {
            // Index 1 is the stop event, which ends the thread even during a pause. After a resume
            // the loop starts over and looks at the pause request again before taking a picture.
            if (WaitAny(sync, {&m_Resume, &m_VideoStop}) == 1) break;
            m_Resume.Reset();
            // The length of the pause is taken out of ClockNow, so after 3 seconds paused the
            // remaining pictures all come 3 seconds later instead of being treated as late.
            m_PausedTotal += m_pTime->NowMs() - m_PauseStart;
            sync.OpenGate();
            if (m_bPlaySound && started) m_Sound.Play();
            m_bPaused = false;
            continue;
        }
        // 2, 3.
        if (m_VideoRing.WaitReadSlot(m_VideoStop, false)) break;
        const uint32_t payload = uint32_t(m_VideoRing.ReadSize());
        CDirectDrawSurface& current = *m_Surfaces[size_t(m_CurrentSurface)];
        CDirectDrawSurface& previous = *m_Surfaces[size_t(m_PreviousSurface)];
        uint16_t* currentPixels = LockSurface(current);
        if (!currentPixels) {
            // Nowhere to decode this picture: it is skipped, and counted as a late one is, so
            // that the later pictures keep their times and the movie still ends.
            m_VideoRing.ReleaseRead();
            ++m_Reader.m_FramesShown;
            if (started) m_FrameCounter = ++counter;
            continue;
        }
        uint16_t* previousPixels = LockSurface(previous);
        const uint8_t* data = m_VideoRing.ReadData();
        const int decoded = decode ? decode(data, payload, previousPixels, currentPixels) : 0;
        // Black is used just for an encoding neither picture class recognises. A recognised
        // picture that fails to decode keeps whatever the surface holds.
        if (decoded != 1) {
            const std::span bytes(data, payload);
            if (!ZqvKeyPicture::IsOurs(bytes) && !ZqvDeltaPicture::IsOurs(bytes)) {
                if (!m_bUnsupportedReported.exchange(true))
                    MovieLog("%s: picture encoding not supported; shown black", m_Name.c_str());
                std::memset(currentPixels, 0,
                            size_t(current.m_Height) * size_t(std::abs(current.m_Pitch)) *
                                current.BytesPerPixel());
            }
        }
        if (previousPixels) previous.Unlock();
        current.Unlock();
        // Released after decoding because data points into the slot, which the demux thread may
        // refill from now on.
        m_VideoRing.ReleaseRead();
        // 4. The first picture starts the sound and the clock.
        if (!started) {
            if (m_bPlaySound) m_Sound.Play();
            start = ClockNow();
            started = true;
            ++m_Reader.m_FramesShown;
            counter = 0;
            m_FrameCounter = 0;
            Present(&current, payload);
            continue;
        }
        // 5.
        ++m_Reader.m_FramesShown;
        ++counter;
        m_FrameCounter = counter;
        // Worked out from the picture count and not by adding up intervals, so rounding does not
        // build up. At 15 pictures a second with start at 200, picture 3 is due at 3 * 1000 / 15 +
        // 200 = 400.
        const double due = counter * 1000.0 / framesPerSecond + start;
        if (m_SkipLate.load() && ClockNow() > due) {
            // A late picture is still decoded and takes its turn in the rotation, because the next
            // one may build on it.
            AdvanceSurfaces();
            continue;
        }
        // The due time is on the scale of ClockNow; adding the origin and the paused time turns it
        // back into a reading of the time source.
        m_pTime->WaitUntil(sync, m_VideoAbort, due + m_ClockOrigin + m_PausedTotal);
        if (m_VideoAbort.IsSet()) break;
        Present(&current, payload);
    }
    m_VideoDone.Set();
}

// The first payload is a 32-byte header followed by d bytes of samples, and the sizes of the ring
// slots and buffer blocks follow from it. The sound thread is started last, once the blocks exist
// and the first samples are queued, because it uses both from its first pass.
int CMoviePlayer::SendFirstSoundBlock() {
    if (!m_bHasSound) return 0;
    const uint32_t payload = uint32_t(m_AudioChunk.Size());
    auto failed = [this](const char* message) {
        MovieLog("%s", message);
        SetFinish(5);
        return kMovieSoundDecoding;
    };
    if (Adpcm_Init(kAdpcmLibraryVersion) != kAdpcmOk)
        return failed("wrong adpcm version in SendFirstSoundBlock()");
    // Under 64 bytes there is not one thirty-second of a frame to time the pictures by.
    if (payload < 64 || Adpcm_OpenStream(reinterpret_cast<const QmsHeader*>(m_AudioChunk.Data()),
                                         &m_Adpcm) != kAdpcmOk)
        return failed("adpcm error in SendFirstSoundBlock()");
    const int channels = m_Reader.Channels();
    const uint32_t d = payload - 32;
    m_BlockBytes = 2 * uint32_t(channels) * d;
    m_BlockBytes32 = m_BlockBytes / 32;
    m_SoundFramesPerSecond = float(SoundFramesPerSecond(m_Reader.SampleRate(), channels, payload));
    int code = m_SoundRing.GrowWriteSlot(m_BlockBytes);
    if (code == 0) code = m_SoundRing.GrowAll(m_BlockBytes32);
    m_TotalBytes = uint32_t(std::max(m_Options.soundBufferChunks, 1)) * m_BlockBytes;
    const int blocks = std::max(m_Options.soundBlocks, 1);
    // The division may leave part of a sample frame: 94080 bytes of stereo in 9 blocks give 10453,
    // which the step below lowers to 10452, a multiple of 4.
    m_BlockSize = m_TotalBytes / uint32_t(blocks);
    // Blocks hold whole sample frames.
    m_BlockSize -= m_BlockSize % (2 * uint32_t(channels));
    if (code == 0) code = m_Blocks.Create(m_Sound, blocks, m_BlockSize);
    if (code != 0) {
        SetFinish(5);
        return code;
    }
    const int frames = int(2 * d / uint32_t(channels));
    const size_t bytes = size_t(channels) * size_t(frames) * 2;
    // For stereo this equals m_BlockBytes, but for mono it is twice as much: d = 23520 gives 47040
    // there and 94080 here, so the slot is grown again before decoding.
    if (m_SoundRing.GrowWriteSlot(bytes) != 0) {
        SetFinish(5);
        return kMovieNoMemory;
    }
    int16_t* out = reinterpret_cast<int16_t*>(m_SoundRing.WriteSlotData());
    int16_t* begin = out;
    int shortBy = 0;
    m_Adpcm.data = m_AudioChunk.Data() + 32;
    if (Adpcm_Decode(&out, &m_Adpcm, frames, &shortBy) != kAdpcmOk)
        return failed("adpcm error in SendFirstSoundBlock()");
    // A stream shorter than the chunk claims leaves silence, as later chunks do.
    const size_t written = size_t(out - begin) * sizeof(int16_t);
    std::memset(reinterpret_cast<uint8_t*>(begin) + written, 0, bytes - written);
    m_SoundRing.CommitWrite(bytes);
    m_SoundBytesQueued = bytes;
    if (!StartSoundThread()) {
        // Without a sound thread nothing would start the pictures.
        SetFinish(5);
        return kMovieNoThread;
    }
    return 0;
}

// Later chunks have no header, so the whole payload is samples: 1740 bytes become 6960. The
// decoder state in m_Adpcm carries over from chunk to chunk, which is why they must be decoded in
// order.
int CMoviePlayer::SendNextSoundBlock() {
    if (m_SoundRing.WaitWriteSlot(m_DemuxStop, true)) return kMovieStopped;
    const int channels = m_Reader.Channels();
    const uint32_t payload = uint32_t(m_AudioChunk.Size());
    const int frames = int(2 * payload / uint32_t(channels));
    const size_t bytes = size_t(channels) * size_t(frames) * 2;
    if (m_SoundRing.GrowWriteSlot(bytes) != 0) {
        SetFinish(5);
        return kMovieNoMemory;
    }
    uint8_t* slot = m_SoundRing.WriteSlotData();
    size_t written = 0;
    // Once the stream has delivered its frames, the chunk becomes silence of the same length, so
    // the sound keeps its place against the pictures.
    if (m_Adpcm.remainingFrames > 0) {
        int16_t* out = reinterpret_cast<int16_t*>(slot);
        int shortBy = 0;
        m_Adpcm.data = m_AudioChunk.Data();
        if (Adpcm_Decode(&out, &m_Adpcm, frames, &shortBy) != kAdpcmOk) {
            SetFinish(5);
            return kMovieSoundDecoding;
        }
        written = size_t(reinterpret_cast<uint8_t*>(out) - slot);
    }
    std::memset(slot + written, 0, bytes - written);
    m_SoundRing.CommitWrite(bytes);
    m_SoundBytesQueued += bytes;
    return 0;
}

// Each pass of the outer loop fills one block of the playing buffer, drawing on as many ring slots
// as that takes. Slots and blocks need not match in size.
void CMoviePlayer::SoundThread() {
    CMovieSync& sync = m_Reader.Sync();
    bool firstPass = true;
    bool stopped = false;
    bool tail = false;
    while (!stopped && !tail) {
        if (m_Blocks.WaitCurrent(sync, m_SoundStop, true)) break;
        uint32_t need = m_Blocks.CurrentSize();
        uint32_t written = 0;
        while (need > 0) {
            const int woken =
                WaitAny(sync, {&m_SoundStop, &m_SoundRing.ReadFull(), &m_SoundDataEnd});
            if (woken == 0 || !PassGate(sync, m_SoundStop)) {
                stopped = true;
                break;
            }
            if (woken == 2) {
                // The data ended: the last block is finished with silence and every block
                // already played is silenced, so the tail plays whole and nothing repeats.
                uint8_t* out = m_Blocks.LockCurrent(written, need);
                if (out) std::memset(out, 0, need);
                m_Blocks.FinishCurrent();
                m_Blocks.SilencePlayed();
                tail = true;
                break;
            }
            // With 10000 bytes needed and slots of 4000, two slots are used up, leaving 2000 to
            // fill; the third gives 2000 and keeps its other 2000 for the next block.
            const uint32_t avail = uint32_t(m_SoundRing.ReadRemaining());
            if (avail >= need) {
                uint8_t* out = m_Blocks.LockCurrent(written, need);
                if (out) m_SoundRing.CopyOut(need, out);
                m_Blocks.FinishCurrent();
                if (avail == need) m_SoundRing.ReleaseRead();
                break;
            }
            if (avail > 0) {
                uint8_t* out = m_Blocks.LockCurrent(written, avail);
                if (out) m_SoundRing.CopyOut(avail, out);
                m_Blocks.UnlockCurrent();
                written += avail;
                need -= avail;
            }
            m_SoundRing.ReleaseRead();
        }
        // The pictures wait for this first pass so that sound is already in the buffer when the
        // first picture starts it playing.
        if (firstPass) {
            firstPass = false;
            if (!StartVideoThread()) {
                SetFinish(5);
                break;
            }
        }
    }
    // Reports the tail as written and then stays until the stop event, which DemuxFinish sets
    // after the blocks have played out. Setting m_SoundDone earlier would make the sound count as
    // ended while it is still heard.
    if (tail) {
        m_SoundTailDone.Set();
        WaitAny(sync, {&m_SoundStop});
    }
    m_SoundDone.Set();
}

} // namespace Tarrok
