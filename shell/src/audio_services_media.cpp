#include "shell/audio_services_media.h"

#include "engine3d/vector3.h"
#include "foundation/virtual_file.h"
#include "media/snd_bank.h"
#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "shell/game_links.h"

#include <algorithm>
#include <vector>

namespace {

// One voice of a bank, as the engine holds it. The bank owns the sound library's voice.
class CMediaVoice final : public CSoundVoicePort {
public:
    explicit CMediaVoice(CSndVoice* voice) : m_pVoice(voice) {}

    bool Play(bool loop) override {
        m_bLooping = loop;
        return m_pVoice->Play(loop ? 1 : 0);
    }
    void SetVolume(int volume) override { m_pVoice->SetVolume(volume); }
    void Stop() override {
        m_bLooping = false;
        m_pVoice->Stop();
    }
    bool IsPlaying() override { return m_pVoice->IsPlaying(); }

    CSndVoice* GetVoice() const { return m_pVoice; }
    bool IsLooping() const { return m_bLooping; }

private:
    CSndVoice* m_pVoice;
    // Played in a loop and not stopped since: its instance is still its own, however long ago
    // it started (a stopped one's may since play another voice of the sample).
    bool m_bLooping = false;
};

class CMediaBank final : public CSoundBankPort {
public:
    explicit CMediaBank(const char* folder) : m_Bank(folder, "") {}

    CSoundVoicePort* AddVoice(const char* sample, unsigned id) override {
        return Keep(m_Bank.AddVoice(sample, static_cast<int>(id), false));
    }
    CSoundVoicePort* AddVoice3D(const char* sample, unsigned id) override {
        return Keep(m_Bank.AddVoice3D(sample, static_cast<int>(id), false));
    }
    bool AddGroup(const char* name, int group) override {
        return m_Bank.AddGroup(name ? name : "", group);
    }
    CSoundVoicePort* AddGroupVoice(int group, const char* sample, unsigned id) override {
        return Keep(m_Bank.AddGroupVoice(group, sample, static_cast<int>(id), false));
    }
    void RemoveVoice(CSoundVoicePort* voice) override {
        auto found = std::find_if(m_Voices.begin(), m_Voices.end(),
                                  [voice](const auto& held) { return held.get() == voice; });
        if (found == m_Voices.end()) return;
        CSndVoice* removed = (*found)->GetVoice();
        // Once removed nothing could stop a loop that shares its sample with another voice.
        if ((*found)->IsLooping()) removed->Stop();
        m_Voices.erase(found);
        m_Bank.ReleaseVoice(removed);
    }

private:
    CSoundVoicePort* Keep(CSndVoice* voice) {
        if (!voice) return nullptr;
        m_Voices.push_back(std::make_unique<CMediaVoice>(voice));
        return m_Voices.back().get();
    }

    CSndBank m_Bank;
    // Declared after the bank, so they go before it deletes the voices they point at.
    std::vector<std::unique_ptr<CMediaVoice>> m_Voices;
};

} // namespace

bool CMediaAudioServices::SoundAvailable() {
    return IsSoundOn();
}

bool CMediaAudioServices::StreamingWorks() {
    return IsStreamingEnabled();
}

int CMediaAudioServices::StreamState(int slot) {
    const CSndStream* stream = GetSoundStream(slot);
    return stream ? stream->GetState() : -1;
}

bool CMediaAudioServices::OpenSoundStream(int slot, const char* path, int loops, int volume,
                                          int flags) {
    if (!IsStreamingEnabled() || slot < 0 || slot >= kSoundStreamSlots) return false;
    // The stream reads its file only once it plays: a file that cannot be opened is found here,
    // and the slot is left empty.
    CVirtualFile file;
    if (!path || !file.Open(path, kVfRead | kVfShareRead)) {
        DeleteStream(slot);
        return false;
    }
    file.Close();
    // The engine's streams are plain ones: the positional bit has no position to go with it.
    return ::OpenSoundStream(slot, path, loops, volume, flags & ~1, CVector3());
}

bool CMediaAudioServices::PlayStream(int slot) {
    CSndStream* stream = GetSoundStream(slot);
    return stream && stream->Play(false);
}

bool CMediaAudioServices::StopStream(int slot, bool fade) {
    CSndStream* stream = GetSoundStream(slot);
    return stream && stream->Stop(fade);
}

void CMediaAudioServices::DeleteStream(int slot) {
    // A stream empties its slot as it goes.
    delete GetSoundStream(slot);
}

bool CMediaAudioServices::SetStreamVolume(int slot, int volume, bool fade) {
    CSndStream* stream = GetSoundStream(slot);
    return stream && stream->SetVolume(volume, fade);
}

int CMediaAudioServices::GetStreamBaseVolume(int slot) {
    const CSndStream* stream = GetSoundStream(slot);
    return stream ? stream->GetBaseVolume() : 0;
}

float CMediaAudioServices::GetStreamVolume(int slot) {
    const CSndStream* stream = GetSoundStream(slot);
    return stream ? stream->GetCurrentVolume() : 0.0f;
}

std::unique_ptr<CSoundBankPort> CMediaAudioServices::CreateBank(const char* folder) {
    if (!IsSoundOn()) return nullptr;
    return std::make_unique<CMediaBank>(folder ? folder : "");
}

CMediaAudioServices& GetMediaAudioServices() {
    static CMediaAudioServices services;
    return services;
}

CSndVoice* GetMediaVoice(CSoundVoicePort* voice) {
    auto* media = dynamic_cast<CMediaVoice*>(voice);
    return media ? media->GetVoice() : nullptr;
}

void InstallAudioServices() {
    GetGameLinks().GetAudioServices = []() -> CAudioServices* {
        return IsSoundOn() ? &GetMediaAudioServices() : nullptr;
    };
}
