#pragma once

#include "media/sound_setup.h"

// The manager while a device is open, else none.
inline SoundManager* OpenManager() {
    SoundManager* manager = GetSoundManager();
    return manager && manager->IsDeviceOpen() ? manager : nullptr;
}
