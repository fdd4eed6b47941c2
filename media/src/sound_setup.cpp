/*
 * Keeps the module's single sound state, g_Sound, and puts plain functions in front of the sound
 * manager it owns. SetupSound stores the 3D defaults, opens the manager and lists its devices;
 * SelectSoundDriver then opens one of them by its place in that list. The rolloff, listener and
 * commit functions return false unless a device is on and was selected for 3D. CloseSoundDevice
 * closes the device but keeps the manager and the list, while ShutdownSound gives up both.
 */
#include "media/sound_setup.h"

#include "engine3d/frame.h"

#include <memory>
#include <vector>

namespace {

struct CSoundSetup {
    std::unique_ptr<SoundManager> manager;
    bool soundOn = false;
    bool sound3D = false;
    bool emulated3D = false;
    bool stereoInvert = false;
    float minDistance = 3.0f;
    float maxDistance = 30.0f;
    float rolloff = 1.0f;
    std::vector<SoundDriver> drivers;
    CString selected;
};

CSoundSetup g_Sound;

D3DVECTOR ToVector(const CVector3& v) {
    return {v.x, v.y, v.z};
}

// The frame's local axis in world space, normalised unless it is zero.
CVector3 WorldAxis(CFrame& frame, const CVector3& axis) {
    CFrame& root = RootFrame();
    // Both rotations are brought up to date before they are read: the axis goes out through the
    // frame's world rotation and back through the inverse of the root's, so the result is relative
    // to the root frame.
    frame.UpdateWorld();
    root.UpdateWorld();
    CVector3 v = root.GetWorldRotation().InvRotate(frame.GetWorldRotation().Rotate(axis));
    if (v.LengthSq() != 0) v = v.Normalize();
    return v;
}

} // namespace

// With a device already on, the call just replaces the stored defaults. The new rolloff then
// reaches the manager with SetSoundRolloff(-1) or the next 3D selection.
bool SetupSound(float minDistance, float maxDistance, float rolloff) {
    g_Sound.minDistance = minDistance;
    g_Sound.maxDistance = maxDistance;
    g_Sound.rolloff = rolloff;
    if (g_Sound.soundOn) return true;
    if (!g_Sound.manager) g_Sound.manager = std::make_unique<SoundManager>();
    // Emptied before Open, so that after a failed Open the list is empty and SelectSoundDriver
    // refuses any index.
    g_Sound.drivers.clear();
    if (!g_Sound.manager->Open(kSoundManagerVersion, 1)) return false;
    const int count = g_Sound.manager->GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const DeviceRecord* device = g_Sound.manager->GetDevice(i);
        SoundDriver driver;
        driver.description = device->description.c_str();
        driver.module = device->module.c_str();
        // A device without caps keeps the flags a new SoundDriver starts with. It is listed all
        // the same, because SelectSoundDriver uses the list index as the manager's device index.
        if (device->caps) {
            driver.hardware3D = device->caps->dwMaxHw3DAllBuffers > 0;
            driver.certified = device->caps->dwFlags & DSCAPS_CERTIFIED;
            driver.primary16 = device->caps->dwFlags & DSCAPS_PRIMARY16BIT;
            driver.primaryStereo = device->caps->dwFlags & DSCAPS_PRIMARYSTEREO;
        }
        g_Sound.drivers.push_back(driver);
    }
    return true;
}

bool SelectSoundDriver(HWND window, int index, bool want3D) {
    if (!g_Sound.manager || index < 0 || index >= static_cast<int>(g_Sound.drivers.size()))
        return false;
    DeviceRecord* device = g_Sound.manager->GetDevice(index);
    if (!device) return false;
    const SoundDriver& driver = g_Sound.drivers[static_cast<size_t>(index)];
    // A 3D request on a driver without 3D hardware buffers adds the 0x20 bit: 0x25 instead of 5.
    const int flags = want3D ? (driver.hardware3D ? 5 : 0x25) : 2;
    g_Sound.emulated3D = !driver.hardware3D;
    if (g_Sound.manager->OpenDevice(window, device, flags) != 1) return false;
    g_Sound.soundOn = true;
    g_Sound.sound3D = want3D;
    g_Sound.selected = driver.description;
    if (want3D) {
        SoundManager& manager = *g_Sound.manager;
        manager.SetPrimaryFormat(kMixRate, 16, 2);
        manager.SetCoordinateSystem(2, nullptr);
        manager.SetDistanceFactor(1.0f);
        manager.SetRolloffFactor(g_Sound.rolloff);
        manager.CommitListener();
    }
    return true;
}

void SetStereoInvert(bool invert) {
    g_Sound.stereoInvert = invert;
    if (g_Sound.manager) g_Sound.manager->SetStereoInvert(invert);
}

// A rolloff of exactly -1 picks the default from SetupSound. With commit false the change waits,
// so several settings can go out with one CommitSound3D.
bool SetSoundRolloff(float rolloff, bool commit) {
    if (!g_Sound.sound3D || !g_Sound.soundOn) return false;
    g_Sound.manager->SetRolloffFactor(rolloff == -1.0f ? g_Sound.rolloff : rolloff);
    return commit ? g_Sound.manager->CommitListener() == 1 : true;
}

bool SetSoundListener(CFrame& camera, bool commit) {
    if (!g_Sound.sound3D || !g_Sound.soundOn) return false;
    const CVector3 position = camera.GetPosition(RootFrame());
    // The camera's up is its local -Y and its forward is +Z.
    const CVector3 top = WorldAxis(camera, CVector3(0, -1, 0));
    const CVector3 front = WorldAxis(camera, CVector3(0, 0, 1));
    g_Sound.manager->SetListenerPosition(ToVector(position));
    g_Sound.manager->SetListenerOrientation(ToVector(front), ToVector(top));
    return commit ? g_Sound.manager->CommitListener() == 1 : true;
}

bool CommitSound3D() {
    if (!g_Sound.sound3D || !g_Sound.soundOn) return false;
    return g_Sound.manager->CommitListener() == 1;
}

void CloseSoundDevice() {
    if (g_Sound.manager) g_Sound.manager->CloseDevice();
    g_Sound.soundOn = false;
}

void ShutdownSound() {
    if (g_Sound.manager) {
        g_Sound.manager->Close();
        g_Sound.manager.reset();
    }
    g_Sound.drivers.clear();
    g_Sound.selected = "";
    g_Sound.soundOn = false;
}

// Null before SetupSound and after ShutdownSound. g_Sound keeps the ownership, so a caller must
// not delete the manager.
SoundManager* GetSoundManager() {
    return g_Sound.manager.get();
}
bool IsSoundOn() {
    return g_Sound.soundOn;
}
bool IsSound3DOn() {
    return g_Sound.sound3D;
}
bool IsSoundEmulated3D() {
    return g_Sound.emulated3D;
}
bool IsStereoInverted() {
    return g_Sound.stereoInvert;
}
float GetDefaultMinDistance() {
    return g_Sound.minDistance;
}
float GetDefaultMaxDistance() {
    return g_Sound.maxDistance;
}
float GetDefaultRolloff() {
    return g_Sound.rolloff;
}
int GetSoundDriverCount() {
    return static_cast<int>(g_Sound.drivers.size());
}
// The pointer leads into the drivers vector, so it lasts until SetupSound lists the devices again
// or ShutdownSound clears them.
const SoundDriver* GetSoundDriver(int index) {
    if (index < 0 || index >= static_cast<int>(g_Sound.drivers.size())) return nullptr;
    return &g_Sound.drivers[static_cast<size_t>(index)];
}
const CString& GetSelectedSoundDriver() {
    return g_Sound.selected;
}
