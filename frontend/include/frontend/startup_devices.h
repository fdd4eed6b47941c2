#pragma once

#include "foundation/string.h"

struct SoundDriver;

// What the start-up screens read of the machine: the display devices and the sound drivers, with
// the ones in use. The default reads the platform's display list and the sound set-up; tests
// install lists of their own.
class CStartupDevices {
public:
    struct CDisplayEntry {
        CString m_Name;        // the value stored as "display drv"
        CString m_Description; // shown to the player
        bool m_bUsableHardware = false;
    };

    virtual ~CStartupDevices() = default;
    virtual int GetDisplayDeviceCount();
    // False for an index outside the list.
    virtual bool GetDisplayDevice(int index, CDisplayEntry& entry);
    // The driver the display was opened with.
    virtual CString GetCurrentDisplayName();
    virtual int GetSoundDriverCount();
    // Null for an index outside the list.
    virtual const SoundDriver* GetSoundDriver(int index);
    virtual CString GetSelectedSoundDriverName();
};

CStartupDevices& GetStartupDevices();
// Installs a list (not owned); null restores the machine's.
void SetStartupDevices(CStartupDevices* devices);
