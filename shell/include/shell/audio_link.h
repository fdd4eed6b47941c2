#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

class CImage;

// The movie player's options and parameters, passed through unchanged: their fixed values
// belong to the player.
struct CMovieOptions {
    bool m_bSound = false;
    bool m_bFullScreen = true;
    int m_Fixed[5] = {1, 2, 0, 0, 1};
};
struct CMovieParams {
    void* m_pInstance = nullptr;
    int m_Mode = -21;
    void* m_pWindow = nullptr;
    int m_Flags = 0x8000;
    void* m_pDirectDraw = nullptr;
    CImage* m_pScreen = nullptr;
    void* m_pSoundDevice = nullptr;
};
// Called on the player's own threads.
struct CMovieCallbacks {
    std::function<void()> m_End;
    std::function<void()> m_Flip;
    // The decoded frame and the player's current frame number.
    std::function<void(CImage& frame, int frameNumber)> m_FrameDrawn;
    std::function<void(CImage& surface)> m_Clear;
};

// One movie's player, made per movie: decodes on threads of its own and calls back to present.
class CMoviePlayer {
public:
    virtual ~CMoviePlayer() = default;
    virtual void SetOptions(const CMovieOptions& options) = 0;
    virtual void SetCallbacks(const CMovieCallbacks& callbacks) = 0;
    // 0 when playback started.
    virtual int PlayFile(const char* path, const CMovieParams& params) = 0;
    // A file of the caller's own, positioned at the movie data; the caller closes it after
    // WaitEnd.
    virtual int PlayStream(std::FILE* file, const CMovieParams& params) = 0;
    virtual void Stop() = 0;
    // Returns once the player's threads have ended.
    virtual void WaitEnd() = 0;
};

// What the shell's processes use of the audio and video services, which sit above the shell and
// install themselves when linked into the game. Without them streaming is off and no movie
// opens.
class CAudioLink {
public:
    virtual ~CAudioLink() = default;
    // The streaming flag: streams were opened with sound on.
    virtual bool IsStreaming() { return false; }
    virtual bool IsSoundOn() { return false; }
    // The two streamed-sound slots (0 and 1).
    virtual bool HasStream(int) { return false; }
    // Loop count 0 loops for ever; false with the slot left empty when the file does not open.
    virtual bool OpenSoundStream(int, const char*, int, int, int) { return false; }
    virtual bool PlayStream(int) { return false; }
    virtual bool IsStreamPlaying(int) { return false; }
    virtual bool StopStream(int, bool) { return false; }
    virtual bool SetStreamVolume(int, int, bool) { return false; }
    // Closes the slot's stream and empties the slot.
    virtual void DeleteStream(int) {}
    // Once a frame: fades and end detection.
    virtual void UpdateSoundStreams() {}
    virtual std::unique_ptr<CMoviePlayer> CreateMoviePlayer() { return nullptr; }
};

CAudioLink& GetAudioLink();
// Installs the link (not owned); null restores the silent one.
void SetAudioLink(CAudioLink* link);
