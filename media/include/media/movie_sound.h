#pragma once

#include "media/movie_sync.h"
#include "platform/direct_sound.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Tarrok {

// The movie's own looping sound buffer on DirectSound (not the game's sound manager), cut into
// blocks whose events are set when the play cursor passes each block's end.
class CMovieSound {
public:
    CMovieSound() = default;
    CMovieSound(const CMovieSound&) = delete;
    CMovieSound& operator=(const CMovieSound&) = delete;
    ~CMovieSound() { Release(); }

    void Clear();
    int SetDirectSound(IDirectSound* directSound);
    void SetWindow(void* window);
    // -38 without DirectSound, -24 without the window, -25 for a format nothing can play.
    int SetFormat(int channels, int rate);
    int CreateStreamingBuffer(int blockCount, uint32_t blockSize);
    int Play();
    int Stop();
    int Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
             uint32_t* bytes2);
    int Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
    int Release();

    bool HasBuffer() const {
        std::lock_guard lock(m_BufferMutex);
        return m_pBuffer != nullptr;
    }
    CSoundEvent& BlockEvent(int block) { return *m_Events[size_t(block)]; }
    const WAVEFORMATEX& Format() const { return m_Format; }

private:
    IDirectSound* m_pDirectSound = nullptr;
    bool m_bOwnsDirectSound = false;
    void* m_pWindow = nullptr;
    bool m_bWindowSet = false;
    WAVEFORMATEX m_Format;
    // The buffer is made on the demultiplexer thread, played and stopped from the video
    // thread, the demultiplexer and the caller of Stop, and filled by the sound thread.
    mutable std::mutex m_BufferMutex;
    IDirectSoundBuffer* m_pBuffer = nullptr;
    IDirectSoundNotify* m_pNotify = nullptr;
    std::vector<std::unique_ptr<CSoundEvent>> m_Events;
};

class CMovieSoundBlocks {
public:
    int Create(CMovieSound& sound, int blockCount, uint32_t blockSize);
    void Free();
    // 0 once the current block is free, 1 when the stop event is set first.
    int WaitCurrent(CMovieSync& sync, const CMovieEvent& stop, bool gated);
    uint32_t CurrentSize() const;
    uint32_t CurrentOffset() const;
    // Locks bytes of the current block from offset (unless already locked); its address.
    uint8_t* LockCurrent(uint32_t offset, uint32_t bytes);
    void UnlockCurrent();
    // Unlocks, marks the block refilled, resets its event and moves to the next block.
    void FinishCurrent();
    // 0 once every block has been played, 1 when the stop event is set first.
    int WaitAllPlayed(CMovieSync& sync, const CMovieEvent& stop);
    // Zeroes the blocks already played (those whose events are set), so that a buffer looping
    // past the last sound plays silence.
    void SilencePlayed();
    int Count() const { return int(m_Blocks.size()); }
    int Current() const { return m_Current; }
    uint32_t Total() const { return m_Total; }

private:
    void Silence(size_t block);
    struct CBlock {
        void* part1 = nullptr;
        uint32_t bytes1 = 0;
        void* part2 = nullptr;
        uint32_t bytes2 = 0;
        bool refilled = false;
        uint32_t size = 0;
        uint32_t offset = 0;
        bool locked = false;
    };
    CMovieSound* m_pSound = nullptr;
    std::vector<CBlock> m_Blocks;
    int m_Current = 0;
    uint32_t m_Total = 0;
};

} // namespace Tarrok
