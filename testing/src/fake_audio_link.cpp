/*
 * Keeps sound streams and movie playback in memory so that tests can follow them without a device.
 * Stream commands are written to a text log and change the state of two slots, numbered 0 and 1; a
 * fade runs down through repeated UpdateSoundStreams calls. The movie player plays a list of frame
 * numbers on its own thread, calling the callbacks it was given, and leaves what happened in a
 * record shared with the test and guarded by that record's lock.
 */
#include "testing/fake_audio_link.h"

#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"

#include <chrono>

namespace {

bool ValidSlot(int slot) {
    return slot == 0 || slot == 1;
}

} // namespace

bool CFakeAudioLink::HasStream(int slot) {
    return ValidSlot(slot) && m_Slots[slot].open;
}

bool CFakeAudioLink::OpenSoundStream(int slot, const char* path, int loops, int volume, int) {
    // The call is logged before the checks, so refused attempts show up in the log too.
    m_Calls.push_back("open " + std::to_string(slot) + " " + (path ? path : ""));
    if (!m_bStreaming || !ValidSlot(slot) || m_bOpenFails) return false;
    // Opening replaces whatever the slot held. The new stream is not playing until PlayStream, and
    // a fade count of -1 means that no fade is pending.
    m_Slots[slot] = CSlot{true, path ? path : "", volume, loops, false, -1};
    return true;
}

bool CFakeAudioLink::PlayStream(int slot) {
    m_Calls.push_back("play " + std::to_string(slot));
    if (!HasStream(slot)) return false;
    m_Slots[slot].playing = true;
    return true;
}

bool CFakeAudioLink::IsStreamPlaying(int slot) {
    return HasStream(slot) && m_Slots[slot].playing;
}

bool CFakeAudioLink::StopStream(int slot, bool fade) {
    m_Calls.push_back(std::string(fade ? "fade " : "stop ") + std::to_string(slot));
    if (!HasStream(slot)) return false;
    if (fade)
        m_Slots[slot].fadeLeft = m_FadeUpdates;
    else
        m_Slots[slot].playing = false;
    return true;
}

bool CFakeAudioLink::SetStreamVolume(int slot, int volume, bool fade) {
    m_Calls.push_back("volume " + std::to_string(slot) + " " + std::to_string(volume) +
                      (fade ? " fade" : ""));
    if (!HasStream(slot)) return false;
    // The new volume takes effect at once even when a fade is asked for; the fade shows in the log
    // alone.
    m_Slots[slot].volume = volume;
    return true;
}

void CFakeAudioLink::DeleteStream(int slot) {
    m_Calls.push_back("delete " + std::to_string(slot));
    if (ValidSlot(slot)) m_Slots[slot] = CSlot();
}

void CFakeAudioLink::UpdateSoundStreams() {
    ++m_UpdateCount;
    for (CSlot& slot : m_Slots) {
        if (slot.fadeLeft < 0) continue;
        // With fadeLeft at 2 the stream still plays after two updates and stops on the third,
        // which leaves the count at -1 so that later updates skip the slot.
        if (slot.fadeLeft-- == 0) slot.playing = false;
    }
}

std::unique_ptr<CMoviePlayer> CFakeAudioLink::CreateMoviePlayer() {
    return m_MakePlayer ? m_MakePlayer() : nullptr;
}

CFakeMoviePlayer::CFakeMoviePlayer(std::shared_ptr<CFakeMovieRecord> record,
                                   std::vector<int> frames, uint32_t width, uint32_t height,
                                   uint32_t formatCode)
    : m_pRecord(std::move(record)), m_Frames(std::move(frames)) {
    m_Frame.Create(width, height, CPixelFormat::FromCode(formatCode), 0, 1);
    ClearImage(m_Frame, 0xFF102030);
}

CFakeMoviePlayer::~CFakeMoviePlayer() {
    m_bStop = true;
    // A std::thread that is destroyed while joinable ends the program, so the thread is joined
    // here; the stop flag raised first lets it leave its hold loop.
    if (m_Thread.joinable()) m_Thread.join();
}

void CFakeMoviePlayer::SetOptions(const CMovieOptions& options) {
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->options = options;
}

void CFakeMoviePlayer::SetCallbacks(const CMovieCallbacks& callbacks) {
    // The player thread reads the callbacks without a lock, so they must be set before PlayFile or
    // PlayStream.
    m_Callbacks = callbacks;
}

int CFakeMoviePlayer::PlayFile(const char* path, const CMovieParams& params) {
    {
        std::lock_guard<std::mutex> guard(m_pRecord->lock);
        m_pRecord->path = path ? path : "";
        m_pRecord->params = params;
    }
    if (m_bStartFails) return -1;
    Start();
    return 0;
}

int CFakeMoviePlayer::PlayStream(std::FILE* file, const CMovieParams& params) {
    char start[8] = {};
    // Takes up to 8 bytes and moves the file position by as many; a shorter or null file gives a
    // shorter streamStart.
    const size_t count = file ? std::fread(start, 1, sizeof start, file) : 0;
    {
        std::lock_guard<std::mutex> guard(m_pRecord->lock);
        m_pRecord->streamStart.assign(start, count);
        m_pRecord->params = params;
    }
    if (m_bStartFails) return -1;
    Start();
    return 0;
}

void CFakeMoviePlayer::Start() {
    m_Thread = std::thread([this] {
        CMemoryImage surface;
        surface.Create(4, 2, m_Frame.m_Format, 0, 1);
        ClearImage(surface, 0xFFFFFFFF);
        if (m_Callbacks.m_Clear) m_Callbacks.m_Clear(surface);
        for (int frame : m_Frames) {
            // Leaving here skips m_End, so that callback tells of a movie that ran out, not of one
            // that was stopped.
            if (m_bStop) return;
            if (m_Callbacks.m_FrameDrawn) m_Callbacks.m_FrameDrawn(m_Frame, frame);
            // The lock is taken after the m_FrameDrawn callback has returned, so the callback may
            // itself lock the record.
            std::lock_guard<std::mutex> guard(m_pRecord->lock);
            ++m_pRecord->framesShown;
        }
        while (m_bHoldAtEnd && !m_bStop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!m_bStop && m_Callbacks.m_End) m_Callbacks.m_End();
    });
}

void CFakeMoviePlayer::Stop() {
    // This raises the flag without waiting; joining the thread is left to WaitEnd or the
    // destructor.
    m_bStop = true;
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->stopped = true;
}

void CFakeMoviePlayer::WaitEnd() {
    // The join must come before the lock, since the thread takes the same lock to count its frames
    // and would otherwise never finish.
    if (m_Thread.joinable()) m_Thread.join();
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->waited = true;
}
