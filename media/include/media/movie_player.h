#pragma once

#include "media/adpcm.h"
#include "media/movie_display.h"
#include "media/movie_format.h"
#include "media/movie_options.h"
#include "media/movie_reader.h"
#include "media/movie_sound.h"
#include "media/movie_sync.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDirectDrawSurface;

// The movie player ("Tarrok 0.2"): plays one ".zqv" movie at a time from a file or an archive
// member, on a reader, a demultiplexer, a video and a sound thread of its own, presenting the
// pictures itself or handing each to the client through notifications. Results are 0 or a
// negative code of movie_format.h; nothing throws.
namespace Tarrok {

struct CMovieEnv {
    void* instance = nullptr;
    int windowLongIndex = GWL_USERDATA;
    CMovieWindow* window = nullptr;
    int message = -1;
    CMovieDirectDraw* directDraw = nullptr;
    CMovieDirectDraw* directDraw2 = nullptr;
    CImage* primary = nullptr;
    CImage* backBuffer = nullptr;
    const DDPIXELFORMAT* pixelFormat = nullptr;
    IDirectSound* directSound = nullptr;
};

class CMoviePlayer;
enum : int { kMovieFlip = 0, kMovieClear = 1, kMovieFrame = 2, kMovieEnd = 3 };
struct CMovieStartRecord {
    CMoviePlayer* player;
    CImage* primary;
    CImage* back;
};
struct CMovieFrameRecord {
    CMoviePlayer* player;
    CImage* primary;
    CImage* back;
    CImage* picture;
    uint32_t payloadLength;
};
struct CMovieEndRecord {
    CMoviePlayer* player;
};
// Called as (window, message, code, record); the result is not used.
using CMovieCallback =
    std::function<void(CMovieWindow* window, int message, int code, const void* record)>;

// The clock that pictures are timed by, in milliseconds. Tests give one of their own.
class CMovieTimeSource {
public:
    virtual ~CMovieTimeSource() = default;
    virtual double NowMs() = 0;
    // Returns once NowMs has reached due, or at once when the event is set.
    virtual void WaitUntil(CMovieSync& sync, const CMovieEvent& abort, double dueMs) = 0;
};
CMovieTimeSource& SteadyMovieTime();

// Log lines (the sound decoder's failures, an undecodable picture) go to the debug output while
// a playback counts for the log; tests read the last ones here.
void MovieLog(const char* format, ...);
std::vector<std::string> TakeMovieLog();

class CMoviePlayer {
public:
    CMoviePlayer();
    CMoviePlayer(const CMoviePlayer&) = delete;
    CMoviePlayer& operator=(const CMoviePlayer&) = delete;
    ~CMoviePlayer();

    int SetOptions(const CMovieOptions* options);
    bool SetCallbacks(CMovieCallback end, CMovieCallback flip, CMovieCallback frame,
                      CMovieCallback clear);
    int PlayFile(const char* fileName, CMovieEnv* environment);
    int PlayStream(std::FILE* stream, CMovieEnv* environment);
    // Returns once the sound, video and demultiplexer threads have ended; from any thread.
    void Stop();
    int WaitEnd();

    int GetFrameCounter() const { return m_FrameCounter.load(); }
    CMovieDisplay& Display() { return m_Display; }
    int GetStatus() const { return m_Status.load(); }
    const CMovieOptions& GetOptions() const { return m_Options; }
    float GetSoundFramesPerSecond() const { return m_SoundFramesPerSecond.load(); }
    // Bytes of decoded sound handed to the sound thread so far.
    uint64_t GetSoundBytesQueued() const { return m_SoundBytesQueued.load(); }
    uint32_t GetSoundBlockBytes() const { return m_BlockBytes; }
    uint32_t GetSoundTotalBytes() const { return m_TotalBytes; }
    uint32_t GetSoundBlockSize() const { return m_BlockSize; }
    void SetTimeSource(CMovieTimeSource* time) { m_pTime = time ? time : &SteadyMovieTime(); }
    bool ThreadStarted(int which) const; // 0 sound, 1 video, 2 demultiplexer

    // The movie's own window procedure (Escape and closing stop the movie).
    void OnWindowKey(int scanCode);
    void OnWindowClose();

    // The sound steps, with the chunk in the audio chunk buffer (public for tests).
    int SendFirstSoundBlock();
    int SendNextSoundBlock();

private:
    enum class CDemuxState { Start, FrameHeader, ChunkHeader, PictureChunk, Finish };
    int Play(CMovieEnv& environment);
    int AllocRings();
    void ReleasePlayback();
    void Notify(int code, const void* record);
    void DemuxThread();
    int DemuxStep();
    int DemuxReadSoundChunk();
    int DemuxFinish();
    void SetFinish(int status);
    void VideoThread();
    void SoundThread();
    bool StartThread(std::thread& thread, std::atomic<bool>& started, const CMovieEvent& stop,
                     void (CMoviePlayer::*body)());
    bool StartVideoThread();
    bool StartSoundThread();
    void Present(CImage* picture, uint32_t payloadLength);
    void AdvanceSurfaces();
    double ClockNow() const;
    void StopThreadsAfterFailure();

    CMovieDisplay m_Display;
    CMovieSound m_Sound;
    CMovieWindow* m_pWindow = nullptr;
    CImage* m_pPrimary = nullptr;
    CImage* m_pBack = nullptr;
    CMovieOptions m_Options{};
    std::atomic<int> m_Pause{0};
    std::atomic<int> m_SkipLate{0};
    bool m_bPlaying = false;

    std::atomic<CDemuxState> m_State{CDemuxState::Start};
    std::atomic<int> m_Status{0};
    CMovieEvent m_End;
    CMovieReader m_Reader;
    std::string m_Name;
    int m_Message = -1;
    uint32_t m_BlitFlags = 0;
    std::atomic<int> m_FrameCounter{0};
    std::atomic<bool> m_bPaused{false};
    CMovieEvent m_Resume;

    CMovieChunk m_AudioChunk;
    CMovieChunkRing m_SoundRing;
    CMovieSoundBlocks m_Blocks;
    bool m_bHasSound = false;
    bool m_bPlaySound = false;
    bool m_bFirstSoundSent = false;
    AdpcmStream m_Adpcm{};
    uint32_t m_BlockBytes = 0;
    uint32_t m_BlockBytes32 = 0;
    uint32_t m_TotalBytes = 0;
    uint32_t m_BlockSize = 0;
    std::atomic<float> m_SoundFramesPerSecond{0.0f};
    std::atomic<uint64_t> m_SoundBytesQueued{0};

    CMovieChunkRing m_VideoRing;
    std::vector<std::unique_ptr<CDirectDrawSurface>> m_Surfaces;
    int m_CurrentSurface = 1;
    int m_PreviousSurface = 0;
    std::atomic<bool> m_bUnsupportedReported{false};

    std::mutex m_ThreadMutex; // guards the thread objects, started from three threads
    std::thread m_SoundThread;
    std::thread m_VideoThread;
    std::thread m_DemuxThread;
    std::atomic<bool> m_bSoundStarted{false};
    std::atomic<bool> m_bVideoStarted{false};
    std::atomic<bool> m_bDemuxStarted{false};
    CMovieEvent m_SoundStop, m_VideoStop, m_VideoAbort, m_DemuxStop;
    CMovieEvent m_SoundDone, m_VideoDone, m_DemuxDone;
    CMovieEvent m_SoundDataEnd, m_SoundTailDone;
    bool m_bSoundDrained = false;

    bool m_bCallbacks = false;
    CMovieCallback m_Callbacks[4];

    CMovieTimeSource* m_pTime;
    double m_ClockOrigin = 0;
    double m_PausedTotal = 0;
    double m_PauseStart = 0;
};

} // namespace Tarrok
