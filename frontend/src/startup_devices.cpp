/*
 * Gives the start-up screens one interface for listing display devices and sound drivers, backed
 * by the global device list and the sound setup functions. Callers go through GetStartupDevices,
 * which returns a replacement object if one was set and the machine's own otherwise.
 */
#include "frontend/startup_devices.h"

#include "media/sound_setup.h"
#include "platform/display.h"

namespace {

CStartupDevices g_MachineDevices;
CStartupDevices* g_pDevices = nullptr;

} // namespace

int CStartupDevices::GetDisplayDeviceCount() {
    return DisplayDevices.GetCount();
}

bool CStartupDevices::GetDisplayDevice(int index, CDisplayEntry& entry) {
    if (index < 0) return false;
    // A missing entry and one of another type both fail the cast and are refused, leaving entry
    // untouched.
    const auto* device = dynamic_cast<const CDisplayDevice*>(DisplayDevices.GetAt(index));
    if (!device) return false;
    entry.m_Name = device->GetName() ? device->GetName() : "";
    entry.m_Description = device->m_Description;
    entry.m_bUsableHardware = device->m_bUsableHardware;
    return true;
}

CString CStartupDevices::GetCurrentDisplayName() {
    return DisplayDeviceName;
}

int CStartupDevices::GetSoundDriverCount() {
    return ::GetSoundDriverCount();
}

const SoundDriver* CStartupDevices::GetSoundDriver(int index) {
    // The index is checked at both ends, so -1 for no driver gives null.
    return index < 0 || index >= ::GetSoundDriverCount() ? nullptr : ::GetSoundDriver(index);
}

CString CStartupDevices::GetSelectedSoundDriverName() {
    return GetSelectedSoundDriver();
}

CStartupDevices& GetStartupDevices() {
    return g_pDevices ? *g_pDevices : g_MachineDevices;
}

// The pointer is kept without taking ownership: the object must outlive its use, and null brings
// the machine's devices back.
void SetStartupDevices(CStartupDevices* devices) {
    g_pDevices = devices;
}
