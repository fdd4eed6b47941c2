/*
 * Stands in for the machine's display devices and sound drivers with plain lists that a test fills
 * before it builds a controller. Lookups outside a list fail with false or null.
 */
#pragma once

#include "frontend/startup_devices.h"
#include "frontend_fixture.h"
#include "media/sound_setup.h"

// Display devices and sound drivers of the tests' own.
class CListedDevices : public CStartupDevices {
public:
    int GetDisplayDeviceCount() override { return static_cast<int>(m_Displays.size()); }
    bool GetDisplayDevice(int index, CDisplayEntry& entry) override {
        if (index < 0 || index >= GetDisplayDeviceCount()) return false;
        entry = m_Displays[static_cast<size_t>(index)];
        return true;
    }
    CString GetCurrentDisplayName() override { return m_CurrentDisplay; }
    int GetSoundDriverCount() override { return static_cast<int>(m_Drivers.size()); }
    const SoundDriver* GetSoundDriver(int index) override {
        if (index < 0 || index >= GetSoundDriverCount()) return nullptr;
        // Points into the vector itself, so it is valid only until m_Drivers is assigned again or
        // grows.
        return &m_Drivers[static_cast<size_t>(index)];
    }
    CString GetSelectedSoundDriverName() override { return m_SelectedDriver; }

    std::vector<CDisplayEntry> m_Displays;
    CString m_CurrentDisplay;
    std::vector<SoundDriver> m_Drivers;
    CString m_SelectedDriver;
};

// Sets just these three fields; the others stay as SoundDriver itself leaves them.
inline SoundDriver Driver(const char* description, bool hardware3D, bool certified) {
    SoundDriver driver;
    driver.description = description;
    driver.hardware3D = hardware3D;
    driver.certified = certified;
    return driver;
}
