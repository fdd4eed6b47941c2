#pragma once

#include "foundation/process.h"
#include "foundation/string.h"

// Background music: one looping stream in a free streamed-sound slot until the owner stops it,
// with or without a fade. The owner adds the task, polls it and deletes it.
class CMusicTask final : public CProcess {
public:
    static constexpr int kSlots = 2;

    // Plays folder + name + ".QMS" (joined as given).
    CMusicTask(const char* folder, const char* name, int volume);

    // Throws "Impossible d'allouer un canal de stream !" when both slots are taken.
    bool Begin() override;
    int Run() override;
    bool Draw() override { return true; }

    void Stop();
    bool IsFinished() const { return m_bFinished; }
    bool StopNow();
    bool SetVolume(int volume, bool fade);

    CString m_Path;
    int m_Volume;
    int m_Slot = -1;
    bool m_bStopping = false;
    bool m_bFinished = false;

private:
    bool HoldsStream() const;
};
