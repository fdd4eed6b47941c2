/*
 * Ties a sound link to a voice in a sound bank: Attach makes the voice, Play and Stop fail without
 * one, and Detach gives it back.
 */
#include "adventure/sound.h"

#include "adventure/audio_services.h"
#include "adventure/world_services.h"

AdvSound::AdvSound(unsigned scope, CSoundBankPort* bank, const char* sample, unsigned id,
                   unsigned area, unsigned box, bool positional, CWorldServices& world)
    : AdvLink(scope, id, area, sample), m_Box(box), m_Positional(positional), m_World(world),
      m_pBank(bank) {
    m_Active = true;
}

// The bank must still exist at this point, since Detach calls it to remove the voice.
AdvSound::~AdvSound() {
    Detach();
}

bool AdvSound::Attach() {
    if (!m_pBank) return m_pVoice != nullptr;
    const char* sample = GetName() ? GetName() : "";
    if (m_Positional) {
        m_pVoice = m_pBank->AddVoice3D(sample, GetID());
        if (m_pVoice) m_World.PlaceSound3D(m_pVoice, m_Box, true);
    } else {
        m_pVoice = m_pBank->AddVoice(sample, GetID());
    }
    return m_pVoice != nullptr;
}

bool AdvSound::Detach() {
    if (!m_pBank || !m_pVoice) return false;
    // The voice itself, not the bank's first voice of this id: another sound may share the id.
    m_pBank->RemoveVoice(m_pVoice);
    // Cleared so that a second Detach, such as the destructor's, returns false instead of removing
    // the voice twice.
    m_pVoice = nullptr;
    return true;
}

bool AdvSound::Play(int volume, bool loop) {
    if (!m_pVoice) return false;
    m_pVoice->Play(loop);
    m_pVoice->SetVolume(volume);
    return true;
}

bool AdvSound::Stop() {
    if (!m_pVoice) return false;
    m_pVoice->Stop();
    return true;
}
