#pragma once

#include <memory>

// One voice of a sample bank.
class CSoundVoicePort {
public:
    virtual ~CSoundVoicePort() = default;
    virtual bool Play(bool loop) = 0;
    virtual void SetVolume(int volume) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
};

// A sample bank on a folder: loaded samples and their voices.
class CSoundBankPort {
public:
    virtual ~CSoundBankPort() = default;
    virtual CSoundVoicePort* AddVoice(const char* sample, unsigned id) = 0;
    virtual CSoundVoicePort* AddVoice3D(const char* sample, unsigned id) = 0;
    // Adds an empty named voice group; a plain voice of the sample in that group (none when the
    // group was never added or the sample cannot be loaded).
    virtual bool AddGroup(const char* name, int group) = 0;
    virtual CSoundVoicePort* AddGroupVoice(int group, const char* sample, unsigned id) = 0;
    // Removes that voice (not every voice of its id) and its buffer once no voice uses it.
    virtual void RemoveVoice(CSoundVoicePort* voice) = 0;
};

// What the engine asks of the sound system: the sound-available and streaming flags, the two
// streamed-sound slots (0 spoken lines, 1 the script stream) and the sample banks. The audio
// library implements it; tests use the fake with scripted stream states.
class CAudioServices {
public:
    static constexpr int kStreamPlaying = 2;

    virtual ~CAudioServices() = default;
    virtual bool SoundAvailable() = 0;
    virtual bool StreamingWorks() = 0;
    // The state of the slot's stream (0 new, 1 open, 2 playing, 3 paused), -1 when empty.
    virtual int StreamState(int slot) = 0;
    // Creates a plain stream in the slot and opens the file; false with the slot left empty.
    virtual bool OpenSoundStream(int slot, const char* path, int loops, int volume, int flags) = 0;
    virtual bool PlayStream(int slot) = 0;
    virtual bool StopStream(int slot, bool fade) = 0;
    virtual void DeleteStream(int slot) = 0;
    virtual bool SetStreamVolume(int slot, int volume, bool fade) = 0;
    virtual int GetStreamBaseVolume(int slot) = 0;
    virtual float GetStreamVolume(int slot) = 0;
    virtual std::unique_ptr<CSoundBankPort> CreateBank(const char* folder) = 0;
};
