#pragma once

#include "adventure/link.h"

class CSoundBankPort;
class CSoundVoicePort;
class CWorldServices;

// A sound of the scripts: plain (kept per scope) or positional (kept per area, heard only while
// its area is current). Its voice comes from the bank of its scope, when sound is on.
class AdvSound : public AdvLink {
public:
    AdvSound(unsigned scope, CSoundBankPort* bank, const char* sample, unsigned id, unsigned area,
             unsigned box, bool positional, CWorldServices& world);
    ~AdvSound() override;

    bool Attach();
    bool Detach();
    bool Play(int volume, bool loop);
    bool Stop();
    CSoundVoicePort* GetVoice() const { return m_pVoice; }

private:
    unsigned m_Box;
    bool m_Positional;
    CWorldServices& m_World;
    CSoundBankPort* m_pBank;
    CSoundVoicePort* m_pVoice = nullptr;
};
