/*
 * Plays a movie's sound through one looping DirectSound buffer that is refilled block by block.
 * CMovieSound holds the buffer and one event per block, which is set when playback reaches the
 * block's last byte. CMovieSoundBlocks walks the blocks in ring order: wait for the current one,
 * lock it, write, then finish it. The device and window must be set before the format, and the
 * format before the buffer is created.
 */
#include "media/movie_sound.h"

#include "media/movie_format.h"

#include <cstring>

namespace Tarrok {

void CMovieSound::Clear() {
    Release();
}

// A passed object stays the caller's and Release only forgets it. With null, one is created here
// and released there.
int CMovieSound::SetDirectSound(IDirectSound* directSound) {
    if (directSound) {
        m_pDirectSound = directSound;
        m_bOwnsDirectSound = false;
        return 0;
    }
    if (DirectSoundCreate(nullptr, &m_pDirectSound, nullptr) != DS_OK || !m_pDirectSound) {
        m_pDirectSound = nullptr;
        return kMovieDirectSound;
    }
    m_bOwnsDirectSound = true;
    return 0;
}

void CMovieSound::SetWindow(void* window) {
    m_pWindow = window;
    // A flag of its own, so that a null window still counts as set.
    m_bWindowSet = true;
}

int CMovieSound::SetFormat(int channels, int rate) {
    if (!m_pDirectSound) return kMovieNoDirectSound;
    if (!m_bWindowSet) return kMovieNoWindow;
    DSCAPS caps;
    if (m_pDirectSound->GetCaps(&caps) != DS_OK) return kMovieDirectSound;
    // A sound byte whose rate bits are 0 gives no rate to play at.
    if (rate <= 0 || channels < 1 || channels > 2) return kMovieDirectSound;
    m_Format = {};
    m_Format.wFormatTag = 1;
    m_Format.nChannels = uint16_t(channels);
    m_Format.nSamplesPerSec = uint32_t(rate);
    // 16-bit samples take 2 bytes each: stereo at 22050 gives an alignment of 4 bytes and 88200
    // bytes a second.
    m_Format.nBlockAlign = uint16_t(2 * channels);
    m_Format.nAvgBytesPerSec = m_Format.nBlockAlign * uint32_t(rate);
    m_Format.wBitsPerSample = 16;
    m_Format.cbSize = 0;
    if (m_pDirectSound->SetCooperativeLevel(m_pWindow, DSSCL_NORMAL) != DS_OK)
        return kMovieDirectSound;
    return 0;
}

int CMovieSound::CreateStreamingBuffer(int blockCount, uint32_t blockSize) {
    std::lock_guard lock(m_BufferMutex);
    if (!m_pDirectSound || blockCount < 1 || blockSize == 0) return kMovieDirectSound;
    DSBUFFERDESC description;
    description.dwFlags =
        DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME;
    description.dwBufferBytes = uint32_t(blockCount) * blockSize;
    description.lpwfxFormat = &m_Format;
    if (m_pDirectSound->CreateSoundBuffer(&description, &m_pBuffer, nullptr) != DS_OK) {
        m_pBuffer = nullptr;
        return kMovieDirectSound;
    }
    std::vector<DSBPOSITIONNOTIFY> positions(static_cast<size_t>(blockCount));
    m_Events.clear();
    for (int i = 0; i < blockCount; ++i) {
        auto event = std::make_unique<CSoundEvent>();
        // Events start set, so that the writer finds each block free for its first fill.
        event->Set();
        // The last byte of the block: with blocks of 4096, block 1 reports at 8191.
        positions[size_t(i)].dwOffset = uint32_t(i) * blockSize + blockSize - 1;
        // The raw pointer must stay valid while notifications are on, so Release clears the
        // positions before m_Events.
        positions[size_t(i)].hEventNotify = event.get();
        m_Events.push_back(std::move(event));
    }
    if (m_pBuffer->GetNotify(&m_pNotify) != DS_OK) {
        m_pNotify = nullptr;
        return kMovieDirectSound;
    }
    if (m_pNotify->SetNotificationPositions(uint32_t(blockCount), positions.data()) != DS_OK)
        return kMovieDirectSound;
    return 0;
}

int CMovieSound::Play() {
    std::lock_guard lock(m_BufferMutex);
    if (!m_pBuffer) return kMovieNoSoundBuffer;
    return m_pBuffer->Play(0, 0, DSBPLAY_LOOPING) == DS_OK ? 0 : kMovieDirectSound;
}

int CMovieSound::Stop() {
    std::lock_guard lock(m_BufferMutex);
    if (!m_pBuffer) return kMovieNoSoundBuffer;
    return m_pBuffer->Stop() == DS_OK ? 0 : kMovieDirectSound;
}

// DirectSound hands back two parts because a range may run past the buffer's end and go on at its
// start. The mutex covers this call only, not the time until Unlock.
int CMovieSound::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                      uint32_t* bytes2) {
    std::lock_guard lock(m_BufferMutex);
    if (!m_pBuffer) return kMovieNoSoundBuffer;
    return m_pBuffer->Lock(offset, bytes, part1, bytes1, part2, bytes2, 0) == DS_OK
               ? 0
               : kMovieDirectSound;
}

int CMovieSound::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    std::lock_guard lock(m_BufferMutex);
    if (!m_pBuffer) return kMovieNoSoundBuffer;
    return m_pBuffer->Unlock(part1, bytes1, part2, bytes2) == DS_OK ? 0 : kMovieDirectSound;
}

// Gives up notifications, buffer and events before the device, which is released only if it was
// created here. With nothing set up it returns 0.
int CMovieSound::Release() {
    int first = 0;
    std::unique_lock lock(m_BufferMutex);
    if (m_pBuffer) m_pBuffer->Stop();
    if (m_pNotify) {
        m_pNotify->SetNotificationPositions(0, nullptr);
        m_pNotify->Release();
        m_pNotify = nullptr;
    }
    if (m_pBuffer) {
        m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
    m_Events.clear();
    lock.unlock();
    if (m_pDirectSound && m_bOwnsDirectSound) {
        // Going on past a failure, so that nothing made here is left behind.
        if (m_pDirectSound->SetCooperativeLevel(m_pWindow, DSSCL_NORMAL) != DS_OK)
            first = kMovieDirectSound;
        m_pDirectSound->Release();
    }
    m_pDirectSound = nullptr;
    m_bOwnsDirectSound = false;
    m_pWindow = nullptr;
    m_bWindowSet = false;
    return first;
}

// With 4 blocks of 4096 the offsets are 0, 4096, 8192 and 12288, and m_Total is 16384. If the
// buffer cannot be created, the object stays empty.
int CMovieSoundBlocks::Create(CMovieSound& sound, int blockCount, uint32_t blockSize) {
    Free();
    if (int code = sound.CreateStreamingBuffer(blockCount, blockSize)) return code;
    m_pSound = &sound;
    m_Blocks.resize(size_t(blockCount));
    for (int i = 0; i < blockCount; ++i) {
        m_Blocks[size_t(i)].size = blockSize;
        m_Blocks[size_t(i)].offset = uint32_t(i) * blockSize;
    }
    m_Current = 0;
    m_Total = uint32_t(blockCount) * blockSize;
    return 0;
}

void CMovieSoundBlocks::Free() {
    // Only the current block can be locked, since FinishCurrent unlocks before it moves on. The
    // sound must still exist here.
    if (m_pSound && !m_Blocks.empty() && m_Blocks[size_t(m_Current)].locked) UnlockCurrent();
    m_Blocks.clear();
    m_pSound = nullptr;
    m_Current = 0;
    m_Total = 0;
}

int CMovieSoundBlocks::WaitCurrent(CMovieSync& sync, const CMovieEvent& stop, bool gated) {
    // The mixer's block events live outside the playback's sync: they are looked at every 2 ms
    // while the wait is for the stop event.
    CSoundEvent& event = m_pSound->BlockEvent(m_Current);
    for (;;) {
        // The gate is checked on each turn, so one that closes during the wait holds the writer
        // back too.
        if (gated && !PassGate(sync, stop)) return 1;
        if (event.IsSignalled()) return 0;
        if (WaitAny(sync, {&stop}, 2.0) == 0) return 1;
    }
}

uint32_t CMovieSoundBlocks::CurrentSize() const {
    return m_Blocks[size_t(m_Current)].size;
}

uint32_t CMovieSoundBlocks::CurrentOffset() const {
    return m_Blocks[size_t(m_Current)].offset;
}

// Until the block is unlocked, a second call returns the same pointer whatever its arguments. Only
// the first part is returned, so the range must stay inside the block.
uint8_t* CMovieSoundBlocks::LockCurrent(uint32_t offset, uint32_t bytes) {
    CBlock& block = m_Blocks[size_t(m_Current)];
    if (block.locked) return static_cast<uint8_t*>(block.part1);
    if (m_pSound->Lock(block.offset + offset, bytes, &block.part1, &block.bytes1, &block.part2,
                       &block.bytes2) != 0)
        return nullptr;
    block.locked = true;
    return static_cast<uint8_t*>(block.part1);
}

void CMovieSoundBlocks::UnlockCurrent() {
    CBlock& block = m_Blocks[size_t(m_Current)];
    if (!block.locked) return;
    m_pSound->Unlock(block.part1, block.bytes1, block.part2, block.bytes2);
    block.locked = false;
}

void CMovieSoundBlocks::FinishCurrent() {
    UnlockCurrent();
    m_Blocks[size_t(m_Current)].refilled = true;
    // Taking the event back marks the block as busy until playback reaches its end again.
    m_pSound->BlockEvent(m_Current).Reset();
    m_Current = (m_Current + 1) % int(m_Blocks.size());
}

// Returns 0 once each block was seen played and 1 on stop. The flags are needed because an event
// that was reset no longer tells.
int CMovieSoundBlocks::WaitAllPlayed(CMovieSync& sync, const CMovieEvent& stop) {
    // A block counts as played once its event was seen set; taking the event back at once
    // lets a virtual device that waits for each notification's handling mix on.
    std::vector<bool> played(m_Blocks.size(), false);
    for (;;) {
        bool all = true;
        for (size_t i = 0; i < m_Blocks.size(); ++i) {
            if (!played[i] && m_pSound->BlockEvent(int(i)).IsSignalled()) {
                // A played block is silenced before its event is taken back, so that the
                // buffer looping on until it is stopped repeats nothing.
                played[i] = true;
                Silence(i);
                m_pSound->BlockEvent(int(i)).Reset();
            }
            all = all && played[i];
        }
        if (all) return 0;
        if (WaitAny(sync, {&stop}, 2.0) == 0) return 1;
    }
}

// Zero is silence for the signed 16-bit samples chosen in SetFormat. If the lock fails, the block
// keeps its sound.
void CMovieSoundBlocks::Silence(size_t block) {
    void *part1 = nullptr, *part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    if (m_pSound->Lock(m_Blocks[block].offset, m_Blocks[block].size, &part1, &bytes1, &part2,
                       &bytes2) != 0)
        return;
    if (part1) std::memset(part1, 0, bytes1);
    if (part2) std::memset(part2, 0, bytes2);
    m_pSound->Unlock(part1, bytes1, part2, bytes2);
}

// The events are left set, unlike in WaitAllPlayed, so the writer still finds these blocks free.
void CMovieSoundBlocks::SilencePlayed() {
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        if (m_pSound->BlockEvent(int(i)).IsSignalled()) Silence(i);
}

} // namespace Tarrok
