#pragma once

#include "gfx2d/memory_image.h"
#include "shell/audio_link.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The two streamed-sound slots in memory, every call written to a log. A fading stop keeps the
// stream playing for m_FadeUpdates more updates.
class CFakeAudioLink final : public CAudioLink {
public:
    struct CSlot {
        bool open = false;
        std::string path;
        int volume = 0;
        int loops = -1;
        bool playing = false;
        int fadeLeft = -1;
    };

    bool IsStreaming() override { return m_bStreaming; }
    bool IsSoundOn() override { return m_bSoundOn; }
    bool HasStream(int slot) override;
    bool OpenSoundStream(int slot, const char* path, int loops, int volume, int flags) override;
    bool PlayStream(int slot) override;
    bool IsStreamPlaying(int slot) override;
    bool StopStream(int slot, bool fade) override;
    bool SetStreamVolume(int slot, int volume, bool fade) override;
    void DeleteStream(int slot) override;
    void UpdateSoundStreams() override;
    std::unique_ptr<CMoviePlayer> CreateMoviePlayer() override;

    bool m_bStreaming = true;
    bool m_bSoundOn = true;
    bool m_bOpenFails = false;
    int m_FadeUpdates = 2;
    CSlot m_Slots[2];
    std::vector<std::string> m_Calls;
    int m_UpdateCount = 0;
    // Makes the players; none: no movie opens.
    std::function<std::unique_ptr<CMoviePlayer>()> m_MakePlayer;
};

// What a fake movie player was given and did.
struct CFakeMovieRecord {
    std::mutex lock;
    CMovieOptions options;
    CMovieParams params;
    std::string path;        // PlayFile's
    std::string streamStart; // the first bytes PlayStream's file held at its position
    bool stopped = false;
    bool waited = false;
    int framesShown = 0;
};

// A player that, from a thread of its own, clears a surface, then presents each chosen frame
// number (frame-drawn, then flip) and calls the end callback. With m_bHoldAtEnd it keeps going
// until stopped instead of ending.
class CFakeMoviePlayer final : public CMoviePlayer {
public:
    CFakeMoviePlayer(std::shared_ptr<CFakeMovieRecord> record, std::vector<int> frames,
                     uint32_t width, uint32_t height, uint32_t formatCode);
    ~CFakeMoviePlayer() override;

    void SetOptions(const CMovieOptions& options) override;
    void SetCallbacks(const CMovieCallbacks& callbacks) override;
    int PlayFile(const char* path, const CMovieParams& params) override;
    int PlayStream(std::FILE* file, const CMovieParams& params) override;
    void Stop() override;
    void WaitEnd() override;

    bool m_bStartFails = false;
    bool m_bHoldAtEnd = false;

private:
    void Start();

    std::shared_ptr<CFakeMovieRecord> m_pRecord;
    std::vector<int> m_Frames;
    CMemoryImage m_Frame;
    CMovieCallbacks m_Callbacks;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};
