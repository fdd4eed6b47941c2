#pragma once

#include "adventure/audio_services.h"

class CSndVoice;

// The adventure engine's sound over the sound library: the sound-on and streaming flags, the two
// stream slots and sample banks on folders. The flags are read live, so a driver changed on the
// home screen shows at once.
class CMediaAudioServices final : public CAudioServices {
public:
    bool SoundAvailable() override;
    bool StreamingWorks() override;
    int StreamState(int slot) override;
    bool OpenSoundStream(int slot, const char* path, int loops, int volume, int flags) override;
    bool PlayStream(int slot) override;
    bool StopStream(int slot, bool fade) override;
    void DeleteStream(int slot) override;
    bool SetStreamVolume(int slot, int volume, bool fade) override;
    int GetStreamBaseVolume(int slot) override;
    float GetStreamVolume(int slot) override;
    // None while sound is off: banks exist only while a device is open.
    std::unique_ptr<CSoundBankPort> CreateBank(const char* folder) override;
};

CMediaAudioServices& GetMediaAudioServices();
// The sound library's voice behind a voice of these services' banks; null for any other voice.
// The world places positional voices through it.
CSndVoice* GetMediaVoice(CSoundVoicePort* voice);
// Fills the game links' audio entry: these services while sound is on, none otherwise.
void InstallAudioServices();
