/*
 * Plays one music file as a process that owns a stream slot. Begin claims a free slot and starts
 * it, Run services the streams, and Stop lets a fade finish before Run frees the slot, whereas
 * StopNow frees it at once.
 */
#include "shell/music_task.h"

#include "foundation/errors.h"
#include "shell/audio_link.h"

CMusicTask::CMusicTask(const char* folder, const char* name, int volume)
    : CProcess("MusicTask", -1, 100, 100), m_Volume(volume) {
    m_Path = folder ? folder : "";
    m_Path += name ? name : "";
    m_Path += ".QMS";
}

// Guards the slot calls: streaming can be off, no slot may have been claimed, or the slot may hold
// no stream.
bool CMusicTask::HoldsStream() const {
    CAudioLink& audio = GetAudioLink();
    return audio.IsStreaming() && m_Slot >= 0 && audio.HasStream(m_Slot);
}

bool CMusicTask::Begin() {
    CAudioLink& audio = GetAudioLink();
    if (audio.IsStreaming()) {
        m_Slot = -1;
        // Takes the lowest slot without a stream; the loop ends as soon as one is found.
        for (int slot = 0; slot < kSlots && m_Slot < 0; ++slot)
            if (!audio.HasStream(slot)) m_Slot = slot;
        if (m_Slot < 0) ThrowError("Impossible d'allouer un canal de stream !");
        audio.OpenSoundStream(m_Slot, m_Path.c_str(), 0, m_Volume, 0);
    }
    // Asks again because the open may have left the slot without a stream; the task then runs
    // silently.
    if (HoldsStream()) audio.PlayStream(m_Slot);
    return true;
}

int CMusicTask::Run() {
    CAudioLink& audio = GetAudioLink();
    audio.UpdateSoundStreams();
    if (m_bStopping) {
        if (HoldsStream() && audio.IsStreamPlaying(m_Slot)) return 1; // the fade goes on
        if (HoldsStream()) audio.DeleteStream(m_Slot);
        // Also reached when there was no stream to fade, so a stopping task still finishes.
        m_bFinished = true;
    }
    return 1;
}

void CMusicTask::Stop() {
    if (HoldsStream()) GetAudioLink().StopStream(m_Slot, true);
    m_bStopping = true;
}

bool CMusicTask::StopNow() {
    if (HoldsStream()) {
        GetAudioLink().StopStream(m_Slot, false);
        GetAudioLink().DeleteStream(m_Slot);
    }
    m_bFinished = true;
    return true;
}

bool CMusicTask::SetVolume(int volume, bool fade) {
    if (!HoldsStream()) return false;
    return GetAudioLink().SetStreamVolume(m_Slot, volume, fade);
}
