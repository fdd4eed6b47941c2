#pragma once

#include "foundation/string.h"
#include "media/sound_manager.h"

class CFrame;

// The game's side of the sound manager: the one manager, the sound drivers the options screens
// offer, and the values every owner of sounds reads first (sound on, 3D on, emulated 3D, the
// default distances and rolloff).

struct SoundDriver {
    CString description;
    CString module;
    bool hardware3D = false;
    bool certified = false;
    bool primary16 = false;
    bool primaryStereo = false;
};

bool SetupSound(float minDistance, float maxDistance, float rolloff);
bool SelectSoundDriver(HWND window, int index, bool want3D);
void SetStereoInvert(bool invert);
bool SetSoundRolloff(float rolloff, bool commit);
bool SetSoundListener(CFrame& camera, bool commit);
bool CommitSound3D();
void CloseSoundDevice();
void ShutdownSound();

// None before SetupSound and after ShutdownSound.
SoundManager* GetSoundManager();
bool IsSoundOn();
bool IsSound3DOn();
// The chosen driver lacks hardware 3D: scripts read their "_E" sound keys.
bool IsSoundEmulated3D();
bool IsStereoInverted();
float GetDefaultMinDistance();
float GetDefaultMaxDistance();
float GetDefaultRolloff();
int GetSoundDriverCount();
const SoundDriver* GetSoundDriver(int index);
const CString& GetSelectedSoundDriver();
