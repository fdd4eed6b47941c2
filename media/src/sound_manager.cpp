/*
 * Plays samples and 3D sounds through DirectSound from one pool of secondary buffers. Open lists
 * the devices and OpenDevice prepares one of them; playing a sample then finds or makes a pool
 * buffer, sets its parameters, starts it and returns its slot number as the instance that later
 * calls use. Freed slots become null instead of being removed, so the other instance numbers stay
 * valid. Results are mostly 1 or 0, with the reason for a failure kept in the last error and
 * detail. Listener and source settings are stored first and reach the buffers when applied or
 * committed, through DirectSound's 3D interfaces or through volume and pan computed here.
 */
#include "media/sound_manager.h"

#include "foundation/errors.h"
#include "foundation/task.h"
#include "platform/message_box.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kIdentification = "Dral Sound Library Version 1.08.1 (DX7 SDK compiled)";

struct CErrorText {
    int code;
    const char* text;
};

// GetErrorText depends on the shape of these texts: each starts with %s, which it skips, and the
// ones with a detail hold it as (%x).
constexpr CErrorText kErrorTexts[] = {
    {-1010, "%sSound Manager already Opened. Can't open twice."},
    {-1020, "%sSound Manager is not Opened. Can't close."},
    {-1030, "%scannot create direct sound object (%x)."},
    {-1040, "%scannot set priority level for application and device (%x)."},
    {-1050, "%scannot set format for primary buffer (%x)."},
    {-1060, "%sSound manager not opened"},
    {-1070, "%sPrimary buffer not allocated"},
    {-1080, "%sEnumarate device failed (%x)."},
    {-1100, "%scant open given sound file."},
    {-1110, "%serror while reading sound file (%x)."},
    {-1120, "%scannot allocate memory for sound (%x)."},
    {-1130, "%sReally fatal error (%x)."},
    {-1140, "%serror locking secondary buffer (%x)."},
    {-1150, "%serror unlocking secondary buffer (%x)."},
    {-1160, "%sget status failed (%x)."},
    {-1170, "%sbuffer lost (%x)."},
    {-1180, "%scan't allocate buffer (%x)."},
    {-1190, "%scan't play sound (%x)."},
    {-1200, "%sDialog box failed"},
    {-1210, "%sstop sound failed (%x)."},
    {-1220, "%sset volume failed (%x)."},
    {-1230, "%sset pan failed (%x)."},
    {-1240, "%sset frequency failed (%x)."},
    {-1250, "%sset position failed (%x)."},
    {-1260, "%sset position failed (%x)."},
    {-1270, "%sdirectsound object getcaps failed (%x)."},
    {-1280, "%sgetspeaker config failed (%x)."},
    {-1290, "%sget 3d buffer interface failed (%x)."},
    {-1300, "%sget property set interface failed (%x)."},
    {-1310, "%sget property set interface failed (%x)."},
    {-1320, "%sSound manager was not opened in 3D mode"},
    {-1330, "%sget sound notify interface failed (%x)."},
    {-1340, "%sset notify positions failed (%x)."},
    {-1350, "%sDirectSound Not initialized."},
    {-1370, "%sLoadSoundUser user info failed."},
    {-1380, "%sLoadSoundUser user read failed."},
    {-1390, "%sNo listener exist."},
    {-1400, "%sBad system coordinates (%x)."},
    {-1410, "%sUnsupported DirectSound Version (%x)."},
    {-1420, "%sWindow error (%x)."},
    {-1430, "%sNo DirectSound Installed (%x)."},
    {-1440, "%sBad DirectSoundVersion detail (%x)."},
    {-1450, "%scannot use percent notification (%x)."},
    {-1460, "%scannot create critical section object (%x)."},
    {-1470, "%scannot continue the sound (%x)."},
    {-1480, "%scannot pause the sound (%x)."},
    {-1490, "%scannot get sound buffer format (%x)."},
    {-1500, "%scannot get sound buffer caps (%x)."},
    {-1510, "%sGiven instance is now unavailable (%x)."},
};

// The strings and the GUID are copied, so the record does not depend on the caller's memory.
// DirectSound passes a null GUID for the default device. Returning true continues the enumeration.
bool EnumerateDevice(const GUID* guid, const char* description, const char* module, void* context) {
    auto* devices = static_cast<std::vector<DeviceRecord*>*>(context);
    auto* record = new DeviceRecord;
    if (guid) record->guid = new GUID(*guid);
    record->description = description ? description : "";
    record->module = module ? module : "";
    devices->push_back(record);
    return true;
}

void FreeDevice(DeviceRecord* record) {
    delete record->guid;
    delete record->caps;
    delete record;
}

// A paused buffer also looks idle, because pausing stops it; callers that care must test
// kBufferPaused as well.
bool IsIdleStatus(uint32_t status) {
    return !(status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
}

} // namespace

// Goes through a 64-bit integer so that only the low 32 bits are kept. The value wraps after about
// 49.7 days, so times must be compared by unsigned subtraction.
uint32_t SoundTimeMs() {
    return static_cast<uint32_t>(static_cast<int64_t>(GetClockTime() * 1000.0));
}

SoundManager::SoundManager() {
    ResetDeviceFields();
    // The archive I/O procedure of the original serves no file the game opens: none is needed.
    m_bIoProcedure = true;
}

SoundManager::~SoundManager() {
    // Streams nobody closed close their files now, before their rings go.
    while (!m_Streams.empty()) CloseStream(m_Streams.back());
    // The device goes before the records are freed, and after the streams are closed. The loop
    // above relies on CloseStream taking its record out of m_Streams.
    if (m_bDeviceOpen) CloseDevice();
    for (DeviceRecord* record : m_Devices) FreeDevice(record);
    m_Devices.clear();
}

// Returning 0 lets callers record an error and leave in one statement.
int SoundManager::Fail(int code, int detail) {
    m_LastError = code;
    m_LastDetail = detail;
    return 0;
}

int SoundManager::Succeed() {
    m_LastError = 0;
    m_LastDetail = 0;
    return 1;
}

void SoundManager::Trace(const char* format, ...) {
    if (!m_bTrace) return;
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The size passed to strncat leaves room for the final zero, so a message that already fills
    // the buffer just loses its newline.
    std::strncat(text, "\n", sizeof text - std::strlen(text) - 1);
    DebugOutput(text);
}

int SoundManager::GetLastError() {
    return m_LastError;
}

// The text lives in a static buffer that the next call overwrites, so a caller that wants to keep
// it must copy it. An unknown code, 0 included, gives the undefined-error text.
const char* SoundManager::GetErrorText() {
    static char text[512];
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "SoundManager Error %4d\t", m_LastError);
    const char* pattern = "%sUndefined error.";
    for (const CErrorText& entry : kErrorTexts)
        if (entry.code == m_LastError) pattern = entry.text;
    std::string body = pattern + 2; // after its "%s"
    if (const size_t hex = body.find("(%x)"); hex != std::string::npos) {
        char detail[16];
        std::snprintf(detail, sizeof detail, "%x", static_cast<unsigned>(m_LastDetail));
        // Replaces only the %x between the parentheses. With code -1190 and detail 10 the text
        // ends in: can't play sound (a).
        body.replace(hex + 1, 2, detail);
    }
    std::snprintf(text, sizeof text, "%s%s", prefix, body.c_str());
    return text;
}

// Turns a linear level into DirectSound's hundredths of a decibel. On the range 0 to 100, 50 gives
// -2000 * log10(100 / 50), which is -602, or about -6 dB; 1 gives -4000. The lowest value returns
// -10000 before the division, so it cannot divide by zero.
int SoundManager::ToHundredthsDb(int lo, int hi, int value) {
    value = std::clamp(value, lo, hi);
    if (value == lo) return -10000;
    if (value == hi) return 0;
    return static_cast<int>(-2000.0 * std::log10(static_cast<double>(lo + hi) / value));
}

// The interface pointers are set to null without being released, so this may run only while no
// device is held: in the constructor, and in OpenDevice after its check. The device list and the
// streams are left alone.
void SoundManager::ResetDeviceFields() {
    m_Window = nullptr;
    m_bDeviceOpen = false;
    m_CreatedBytes = 0;
    m_CoordinateSystem = 1;
    m_pConvert = nullptr;
    m_OpenFlags = 2;
    m_bListenerChanged = false;
    m_bStereoInvert = false;
    m_pDirectSound = nullptr;
    m_pPrimary = nullptr;
    m_pListener = nullptr;
    m_Listener = DS3DLISTENER();
    m_Listener.vOrientFront = {0, 0, 1};
    m_Listener.vOrientTop = {0, 1, 0};
    m_Listener.flDistanceFactor = 1.0f;
    m_Listener.flRolloffFactor = 1.0f;
    m_Listener.flDopplerFactor = 1.0f;
    m_Pool.clear();
    m_LastInstance = -1;
    m_NextPan = 0;
    m_NextVolume = 100;
    m_NextFrequency = 0;
    m_NextPosition = 0;
    m_StreamChunkCount = 32;
    m_StreamChunkSize = 8192;
    m_bSoftwareBuffers = false;
}

int SoundManager::ReadDirectSoundVersion() {
    const char* text = GetDirectSoundFileVersion();
    if (!text) return Fail(kSndNoDirectSound);
    m_VersionText = text;
    m_Version.clear();
    size_t start = 0;
    int fields = 0;
    while (true) {
        const size_t dot = m_VersionText.find('.', start);
        const std::string field =
            m_VersionText.substr(start, dot == std::string::npos ? dot : dot - start);
        ++fields;
        // Fields after the fourth are counted but not stored.
        if (m_Version.size() < 4) m_Version.push_back(std::atoi(field.c_str()));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (fields < 2) {
        m_Version.resize(4, 0);
        return Fail(kSndBadVersionDetail, fields);
    }
    m_Version.resize(4, 0);
    if (m_Version[0] < 4) return Fail(kSndUnsupportedVersion, 0);
    // The minor number matters only for major version 4: 4.4 is refused with 4 as the detail,
    // while 5.0 passes.
    if (m_Version[0] == 4 && m_Version[1] < 5) return Fail(kSndUnsupportedVersion, m_Version[1]);
    return 1;
}

int SoundManager::Open(int version, int checkDirectSound) {
    Succeed();
    // A version mismatch only shows a warning; opening goes on.
    if (version != kSoundManagerVersion) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "DRALSND.H reports to be at version %d\nand LIBRARY indicates version "
                      "%d.\nCheck out for updated library\nat technical direction offices.",
                      version, kSoundManagerVersion);
        ErrorBoxCaption("WARNING...", text);
    }
    m_pIdentification = kIdentification;
    if (checkDirectSound && !ReadDirectSoundVersion()) return 0;
    // Frees the records of an earlier Open, so pointers obtained from GetDevice no longer hold
    // after this call.
    for (DeviceRecord* record : m_Devices) FreeDevice(record);
    m_Devices.clear();
    if (const HRESULT result = DirectSoundEnumerate(&EnumerateDevice, &m_Devices); result != DS_OK)
        return Fail(kSndEnumerate, result);
    for (size_t i = 0; i < m_Devices.size();) {
        DeviceRecord* record = m_Devices[i];
        IDirectSound* sound = nullptr;
        // Each device is opened briefly to learn whether it works and what it can do. One that
        // cannot be created is dropped from the list, and i stays put because the next record has
        // moved into its place.
        if (DirectSoundCreate(record->guid, &sound, nullptr) != DS_OK) {
            FreeDevice(record);
            m_Devices.erase(m_Devices.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        record->caps = new DSCAPS;
        // A failed query keeps the device and still lets Open return 1, but it leaves its code as
        // the last error.
        if (const HRESULT result = sound->GetCaps(record->caps); result != DS_OK)
            Fail(kSndGetCaps, result);
        if (const HRESULT result = sound->GetSpeakerConfig(&record->speakerConfig); result != DS_OK)
            Fail(kSndSpeakerConfig, result);
        sound->Release();
        ++i;
    }
    m_bLockCreated = true;
    return 1;
}

int SoundManager::Close() {
    Succeed();
    m_bIoProcedure = false;
    m_VersionText.clear();
    m_Version.clear();
    for (DeviceRecord* record : m_Devices) FreeDevice(record);
    m_Devices.clear();
    m_bLockCreated = false;
    // With no device open this is a success, whereas CloseDevice would report an error.
    if (!m_bDeviceOpen) return 1;
    return CloseDevice();
}

int SoundManager::GetDeviceCount() {
    Succeed();
    return static_cast<int>(m_Devices.size());
}

// An index out of range gives null with no error recorded. The manager owns the record, which
// lasts until the next Open or Close.
DeviceRecord* SoundManager::GetDevice(int index) {
    Succeed();
    if (index < 0 || index >= static_cast<int>(m_Devices.size())) return nullptr;
    return m_Devices[static_cast<size_t>(index)];
}

// Accepts a partly opened device, since each pointer is checked. The listener and the primary
// buffer go before the DirectSound object they came from.
void SoundManager::ReleaseDevice() {
    if (m_pListener) m_pListener->Release();
    if (m_pPrimary) m_pPrimary->Release();
    if (m_pDirectSound) m_pDirectSound->Release();
    m_pListener = nullptr;
    m_pPrimary = nullptr;
    m_pDirectSound = nullptr;
    m_Window = nullptr;
    m_bDeviceOpen = false;
}

int SoundManager::OpenDevice(HWND window, DeviceRecord* device, int flags) {
    Succeed();
    if (m_bDeviceOpen) return Fail(kSndAlreadyOpen);
    // Exactly one of the 2D and 3D flags must be set: with both or with neither, the two tests are
    // equal and the call is refused.
    if (!device || device->marker != kDeviceMarker ||
        ((flags & kOpen3D) != 0) == ((flags & kOpen2D) != 0))
        return Fail(kSndBadArgument, 0);
    // Starts from defaults, so nothing set for an earlier device carries over, such as its
    // coordinate system, listener or next-play values.
    ResetDeviceFields();
    if (const HRESULT result = DirectSoundCreate(device->guid, &m_pDirectSound, nullptr);
        result != DS_OK) {
        m_pDirectSound = nullptr;
        return Fail(kSndCreateDirectSound, result);
    }
    m_Window = window;
    // Set before the setup is complete because SetCooperativeLevel, CommitListener and
    // SetPrimaryFormat refuse to work on a closed device. CommitListener also reads m_OpenFlags.
    m_bDeviceOpen = true;
    m_OpenFlags = flags;
    // Every failure from here leaves the device closed with nothing held.
    if (!SetCooperativeLevel(window, DSSCL_EXCLUSIVE)) {
        const int code = m_LastError;
        const int detail = m_LastDetail;
        ReleaseDevice();
        return Fail(code, detail);
    }
    DSBUFFERDESC description;
    description.dwFlags = DSBCAPS_PRIMARYBUFFER | ((flags & kOpen3D) ? DSBCAPS_CTRL3D : 0);
    HRESULT result = m_pDirectSound->CreateSoundBuffer(&description, &m_pPrimary, nullptr);
    // A primary buffer that loops keeps the mixer running while no sound plays.
    if (result == DS_OK) result = m_pPrimary->Play(0, 0, DSBPLAY_LOOPING);
    if (result != DS_OK) {
        ReleaseDevice();
        return Fail(kSndPrimaryBuffer, result);
    }
    if (flags & kOpen3D) {
        if (result = m_pPrimary->Get3DListener(&m_pListener); result != DS_OK) {
            m_pListener = nullptr;
            ReleaseDevice();
            return Fail(kSndNoListener, result);
        }
        // Marked as changed so that CommitListener really sends the default listener; otherwise it
        // would skip the call.
        m_bListenerChanged = true;
        CommitListener();
    }
    // Must follow the cooperative level: DirectSound lets an application change the primary format
    // only at priority level or above.
    if (!SetPrimaryFormat(kMixRate, 16, 2)) {
        const int code = m_LastError;
        const int detail = m_LastDetail;
        ReleaseDevice();
        return Fail(code, detail);
    }
    DSCAPS caps;
    // A card that mixes buffers in hardware but has no hardware streaming buffers gets all its
    // buffers in software. If the query fails, the flag keeps its default of false.
    if (m_pDirectSound->GetCaps(&caps) == DS_OK)
        m_bSoftwareBuffers =
            caps.dwMaxHwMixingAllBuffers > 0 && caps.dwMaxHwMixingStreamingBuffers == 0;
    return Succeed();
}

int SoundManager::CloseDevice() {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpenClose);
    // Open streams lose their rings with the pool; closing them later only closes their files.
    for (StreamRecord* stream : m_Streams) {
        // The ring's thread must have ended before the pool below deletes the buffer it works on.
        if (stream->ring) JoinThread(stream->ring);
        stream->ring = nullptr;
    }
    // The pool goes: no sample may name its slots any more.
    for (PoolBuffer* buffer : m_Pool)
        if (buffer && IsSample(buffer->owner)) {
            // The sample's own data stays in memory, so it can be played again after another
            // OpenDevice without being reloaded.
            buffer->owner->list.clear();
            buffer->owner->listLength = 0;
            buffer->owner->inUse = 0;
        }
    for (PoolBuffer* buffer : m_Pool) {
        if (!buffer) continue;
        ReleaseBuffer(buffer);
        delete buffer;
    }
    m_Pool.clear();
    m_bListenerChanged = false;
    // Comes last, since the pool's buffers belong to the DirectSound object released here.
    ReleaseDevice();
    return Succeed();
}

int SoundManager::SetCooperativeLevel(HWND window, int level) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!window) return Fail(kSndBadArgument, 1);
    if (level < 1 || level > 4) return Fail(kSndBadArgument, 2);
    if (const HRESULT result =
            m_pDirectSound->SetCooperativeLevel(window, static_cast<uint32_t>(level));
        result != DS_OK)
        return Fail(kSndCooperativeLevel, result);
    return 1;
}

int SoundManager::SetPrimaryFormat(int rate, int bits, int channels) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!m_pPrimary) return Fail(kSndNoPrimary);
    WAVEFORMATEX format;
    format.nChannels = static_cast<uint16_t>(channels);
    format.nSamplesPerSec = static_cast<uint32_t>(rate);
    format.wBitsPerSample = static_cast<uint16_t>(bits);
    // 16 bits in 2 channels make a block of 4 bytes, so 22050 Hz would give 88200 bytes per
    // second.
    format.nBlockAlign = static_cast<uint16_t>(channels * (bits / 8));
    format.nAvgBytesPerSec = static_cast<uint32_t>(rate) * format.nBlockAlign;
    if (const HRESULT result = m_pPrimary->SetFormat(&format); result != DS_OK)
        return Fail(kSndPrimaryFormat, result);
    return 1;
}

// Samples

int LoadSoundUser(SoundManager* manager, const char* path, SoundSample* sample,
                  SoundOpenCallback open, SoundReadCallback read, SoundCloseCallback close,
                  void* user, int) {
    // Loads a whole sound into memory through the caller's callbacks. No DirectSound buffer is
    // made here; the first play does that from the stored format and data, so loading works
    // without an open device.
    manager->Succeed();
    if (!path) return manager->Fail(kSndBadArgument, 1);
    if (!sample) return manager->Fail(kSndBadArgument, 2);
    if (!open) return manager->Fail(kSndBadArgument, 3);
    if (!read) return manager->Fail(kSndBadArgument, 4);
    if (!close) return manager->Fail(kSndBadArgument, 5);
    sample->marker = kSampleMarker;
    sample->name = path;
    sample->open = open;
    sample->read = read;
    sample->close = close;
    sample->user = user;
    // The list is emptied without releasing its buffers, so a sample that is already loaded must
    // go through FreeSample first.
    sample->list.clear();
    sample->listLength = 0;
    sample->inUse = 0;
    // Undoes the setup above before reporting, so a sample that failed to load is not left marked
    // as a loaded one.
    auto fail = [&](int code, int detail) {
        sample->marker = 0;
        sample->name.clear();
        sample->data = std::vector<uint8_t>();
        return manager->Fail(code, detail);
    };
    int bytes = 0;
    int rate = 0;
    int bits = 0;
    int channels = 0;
    // When open fails, close is not called. Once open has succeeded, every way out calls close
    // once.
    if (!open(sample->name.c_str(), &bytes, &rate, &bits, &channels, user))
        return fail(kSndUserInfo, 0);
    // The format is taken as the header gives it: one the mixer cannot play fails when a buffer
    // is created for it. A negative size is an allocation that cannot be made.
    if (bytes < 0) {
        close(user);
        return fail(kSndAllocate, 0);
    }
    sample->format = WAVEFORMATEX();
    sample->format.nChannels = static_cast<uint16_t>(channels);
    sample->format.nSamplesPerSec = static_cast<uint32_t>(rate);
    sample->format.wBitsPerSample = static_cast<uint16_t>(bits);
    sample->format.nBlockAlign = static_cast<uint16_t>(channels * (bits / 8));
    sample->format.nAvgBytesPerSec = sample->format.nSamplesPerSec * sample->format.nBlockAlign;
    sample->format.cbSize = 18;
    sample->description = DSBUFFERDESC();
    sample->description.dwFlags = 0x100E2;
    sample->description.dwBufferBytes = static_cast<uint32_t>(bytes);
    // Points into the sample itself, so a loaded sample that is copied or moved would carry a
    // pointer to the old object's format.
    sample->description.lpwfxFormat = &sample->format;
    // The size comes from the sound's own header, so it may be more than can be allocated; that
    // becomes an ordinary load error instead of an exception.
    try {
        sample->data.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        close(user);
        return fail(kSndAllocate, 0);
    }
    const int readOk = read(sample->data.data(), bytes, user);
    // Closed before the read result is looked at, so both outcomes release the source.
    close(user);
    if (!readOk) return fail(kSndUserRead, 2);
    return 1;
}

// Ends all the sample's sounds, since their buffers are destroyed. Their slots are set to null and
// not erased, which keeps the instance numbers of other sounds valid.
int SoundManager::FreeSample(SoundSample* sample) {
    Succeed();
    if (!IsSample(sample)) return Fail(kSndBadArgument, 1);
    for (int index : sample->list) {
        // The list can hold -1 where a buffer was taken away; such entries are skipped.
        if (index < 0 || index >= static_cast<int>(m_Pool.size()) ||
            !m_Pool[static_cast<size_t>(index)])
            continue;
        PoolBuffer* buffer = m_Pool[static_cast<size_t>(index)];
        ReleaseBuffer(buffer);
        delete buffer;
        m_Pool[static_cast<size_t>(index)] = nullptr;
    }
    sample->list.clear();
    sample->listLength = 0;
    sample->inUse = 0;
    sample->data = std::vector<uint8_t>();
    sample->name.clear();
    sample->marker = 0;
    return 1;
}

// Runs body for each live buffer of the sample, under the name buffer, skipping freed entries. A
// return inside body leaves the whole calling method, so the first failure ends the walk and the
// remaining buffers are not touched.
#define SND_FOR_SAMPLE_BUFFERS(sample, body)                                                       \
    for (int index : (sample)->list) {                                                             \
        PoolBuffer* buffer = GetPoolBuffer(index);                                                 \
        if (!buffer) continue;                                                                     \
        body                                                                                       \
    }

// A sample without buffers counts as success.
int SoundManager::StopSample(SoundSample* sample) {
    Succeed();
    if (!IsSample(sample)) return Fail(kSndBadArgument, 1);
    SND_FOR_SAMPLE_BUFFERS(sample, if (!StopBuffer(buffer)) return 0;)
    return 1;
}

// Finished buffers are marked paused as well, which keeps GetBufferForSample from taking them
// until they are resumed or stopped.
int SoundManager::PauseSample(SoundSample* sample) {
    Succeed();
    if (!IsSample(sample)) return Fail(kSndBadArgument, 1);
    SND_FOR_SAMPLE_BUFFERS(sample, if (!PauseBuffer(buffer)) return 0;)
    return 1;
}

// ResumeBuffer refuses a buffer that is not paused, and that refusal ends the walk.
int SoundManager::ResumeSample(SoundSample* sample) {
    Succeed();
    if (!IsSample(sample)) return Fail(kSndBadArgument, 1);
    SND_FOR_SAMPLE_BUFFERS(sample, if (!ResumeBuffer(buffer)) return 0;)
    return 1;
}

// Affects the buffers that exist now; a later play sets the volume again in PlayBuffer.
int SoundManager::SetSampleVolume(SoundSample* sample, int volume) {
    Succeed();
    if (!IsSample(sample)) return Fail(kSndBadArgument, 1);
    SND_FOR_SAMPLE_BUFFERS(sample, if (!SetBufferVolume(buffer, volume)) return 0;)
    return 1;
}

// One playing buffer is enough for 1. Paused buffers do not count as playing.
int SoundManager::IsSamplePlaying(SoundSample* sample) {
    Succeed();
    if (!IsSample(sample)) return Fail(kSndBadArgument, 1);
    SND_FOR_SAMPLE_BUFFERS(sample, if (IsBufferPlaying(buffer)) return 1;)
    return 0;
}

#undef SND_FOR_SAMPLE_BUFFERS

// Gives null for a freed slot and for any bad index, including the -1 that marks a freed list
// entry.
PoolBuffer* SoundManager::GetPoolBuffer(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Pool.size())) return nullptr;
    return m_Pool[static_cast<size_t>(index)];
}

// The slot number is what callers hold as the instance; -1 means the buffer is not in the pool.
int SoundManager::SlotOf(const PoolBuffer* buffer) const {
    for (size_t i = 0; i < m_Pool.size(); ++i)
        if (m_Pool[i] == buffer) return static_cast<int>(i);
    return -1;
}

// Fills the first hole before growing, so a pool of A, null, C puts the new buffer at 1. Existing
// entries do not move.
int SoundManager::PutInSlot(PoolBuffer* buffer) {
    for (size_t i = 0; i < m_Pool.size(); ++i)
        if (!m_Pool[i]) {
            m_Pool[i] = buffer;
            return static_cast<int>(i);
        }
    m_Pool.push_back(buffer);
    return static_cast<int>(m_Pool.size() - 1);
}

// Only empties the slot; the caller still owns the record and has to delete it.
void SoundManager::FreeSlot(PoolBuffer* buffer) {
    const int slot = SlotOf(buffer);
    if (slot >= 0) m_Pool[static_cast<size_t>(slot)] = nullptr;
}

// Reuses a freed entry first: adding 9 to 4, -1, 7 gives 4, 9, 7 with inUse 3. listLength counts
// freed entries too, while inUse counts live ones.
void SoundManager::AddToList(SoundSample* sample, int index) {
    auto freed = std::find(sample->list.begin(), sample->list.end(), -1);
    if (freed != sample->list.end())
        *freed = index;
    else
        sample->list.push_back(index);
    sample->listLength = static_cast<int>(sample->list.size());
    ++sample->inUse;
    Trace("Adding buffer %d for sound %s (current=%d,max=%d)", index, sample->name.c_str(),
          sample->inUse, sample->listLength);
}

void SoundManager::RemoveFromList(SoundSample* sample, int index) {
    auto found = std::find(sample->list.begin(), sample->list.end(), index);
    if (found == sample->list.end()) return;
    *found = -1;
    // The entry stays in the list as -1, so listLength does not shrink and only the live count
    // drops.
    --sample->inUse;
    Trace("Suppressing buffer %d for sound %s (current=%d,max=%d)", index, sample->name.c_str(),
          sample->inUse, sample->listLength);
}

int SoundManager::CreateBuffer(DSBUFFERDESC* description, PoolBuffer* buffer, int kind) {
    // The description usually belongs to a sample and serves again for buffers of other kinds, so
    // the flags added below must not stay in it.
    const uint32_t original = description->dwFlags;
    if (kind & kKind3D) description->dwFlags |= DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;
    // A buffer forced into software cannot also ask for static placement, so that flag is removed.
    if (m_bSoftwareBuffers)
        description->dwFlags = (description->dwFlags & ~DSBCAPS_STATIC) | DSBCAPS_LOCSOFTWARE;
    if (kind & kKindNotify) description->dwFlags |= DSBCAPS_CTRLPOSITIONNOTIFY;
    const HRESULT result = m_pDirectSound->CreateSoundBuffer(description, &buffer->buffer, nullptr);
    description->dwFlags = original;
    if (result != DS_OK) {
        // A failed creation leaves the record without a buffer, a state in which
        // GetBufferForSample can take it again.
        buffer->buffer = nullptr;
        return Fail(kSndCreateBuffer, result);
    }
    if (kind & kKind3D) {
        if (const HRESULT got = buffer->buffer->Get3DBuffer(&buffer->buffer3D); got != DS_OK) {
            buffer->buffer3D = nullptr;
            buffer->buffer->Release();
            buffer->buffer = nullptr;
            return Fail(kSnd3DInterface, got);
        }
    }
    if (kind & kKindNotify) buffer->flags |= kBufferNotified;
    if (kind & kKindSoftware3D) buffer->flags |= kBufferSoftware3D;
    // The same number is kept in the record and added to the total, so ReleaseBuffer can subtract
    // exactly what was added.
    buffer->bytes = description->dwBufferBytes;
    m_CreatedBytes += description->dwBufferBytes;
    return 1;
}

// Copies data into a buffer that DirectSound treats as circular. A range that passes the end comes
// back in two parts: 300 bytes at offset 900 of a 1000-byte buffer are 100 bytes at the end, then
// 200 at the start.
int SoundManager::WriteBuffer(PoolBuffer* buffer, int offset, int bytes, const void* source) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    HRESULT result =
        buffer->buffer->Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes), &part1,
                             &bytes1, &part2, &bytes2, 0);
    if (result != DS_OK) {
        // A lost buffer cannot be locked until its memory is restored, so a failed lock is retried
        // once after Restore.
        buffer->buffer->Restore();
        result = buffer->buffer->Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes),
                                      &part1, &bytes1, &part2, &bytes2, 0);
        if (result != DS_OK) return Fail(kSndLock, result);
    }
    std::memcpy(part1, source, bytes1);
    if (part2 && bytes2) std::memcpy(part2, static_cast<const uint8_t*>(source) + bytes1, bytes2);
    if (const HRESULT unlocked = buffer->buffer->Unlock(part1, bytes1, part2, bytes2);
        unlocked != DS_OK)
        return Fail(kSndUnlock, unlocked);
    return 1;
}

// Finds a buffer ready to play the sample. It tries, in order, an idle buffer the sample already
// has, a duplicate of one of its busy buffers, the longest unused buffer of the pool if memory is
// short, and a new one. Returns null with the error set when creation or filling fails.
PoolBuffer* SoundManager::GetBufferForSample(SoundSample* sample, int kind) {
    auto matches = [&](const PoolBuffer* buffer) {
        // A reserved buffer still belongs to an instance some caller holds, even if its sound has
        // ended, and a paused one is waiting to be resumed.
        if (buffer->flags & (kBufferPaused | kBufferReserved)) return false;
        if (((buffer->flags & kBufferNotified) != 0) != ((kind & kKindNotify) != 0)) return false;
        // The kind must match in both directions: a 3D buffer is not used for a 2D sound, and a
        // software 3D buffer only serves software 3D.
        if (kind & kKind3D) return buffer->buffer3D != nullptr;
        if (buffer->buffer3D) return false;
        const bool software3D = (buffer->flags & kBufferSoftware3D) != 0;
        return software3D == ((kind & kKindSoftware3D) != 0);
    };
    PoolBuffer* firstMatch = nullptr;
    for (int index : sample->list) {
        PoolBuffer* buffer = GetPoolBuffer(index);
        if (!buffer || !matches(buffer)) continue;
        // Kept even when busy, since a duplicate can be made from it while it plays.
        if (!firstMatch) firstMatch = buffer;
        if (IsBufferIdle(buffer)) return buffer;
    }
    Trace("Can't find ready DSM buffer of specified type with that sound");
    if (firstMatch && m_bSoftwareBuffers) {
        auto* copy = new PoolBuffer;
        // A duplicate shares the sample memory of the first buffer, so nothing is copied and no
        // bytes are added to m_CreatedBytes.
        HRESULT result = m_pDirectSound->DuplicateSoundBuffer(firstMatch->buffer, &copy->buffer);
        if (result != DS_OK) {
            delete copy;
            Fail(kSndCreateBuffer, result);
            return nullptr;
        }
        if (kind & kKind3D) {
            if (result = copy->buffer->Get3DBuffer(&copy->buffer3D); result != DS_OK) {
                copy->buffer->Release();
                delete copy;
                Fail(kSnd3DInterface, result);
                return nullptr;
            }
        }
        // Only the flags that describe the kind are taken over; a reserved, paused or looping
        // state belongs to the other sound.
        copy->flags = firstMatch->flags & (kBufferNotified | kBufferSoftware3D);
        const int slot = PutInSlot(copy);
        Trace("Duplicating similar buffer.");
        copy->owner = sample;
        AddToList(sample, slot);
        return copy;
    }
    PoolBuffer* buffer = nullptr;
    int slot = -1;
    // When the new buffer would reach the budget, one idle buffer is given up, whichever sample
    // owns it. If none is idle, a new buffer is made all the same.
    if (m_CreatedBytes + sample->description.dwBufferBytes >= m_MemoryBudget) {
        uint32_t oldest = 0;
        const uint32_t now = SoundTimeMs();
        for (size_t i = 0; i < m_Pool.size(); ++i) {
            PoolBuffer* candidate = m_Pool[i];
            if (!candidate || !candidate->buffer ||
                (candidate->flags & (kBufferPaused | kBufferReserved)) || !IsBufferIdle(candidate))
                continue;
            // Unsigned subtraction stays right when the clock wraps: now 5 and lastPlay 4294967290
            // give an age of 11.
            const uint32_t age = now - candidate->lastPlay;
            if (!buffer || age > oldest) {
                buffer = candidate;
                oldest = age;
                slot = static_cast<int>(i);
            }
        }
        if (buffer) {
            Trace("Founded other DSM 2D/3D buffer no more used %p", static_cast<void*>(buffer));
            // The old owner must forget the slot, or its next stop or volume call would act on
            // another sample's sound.
            if (buffer->owner) RemoveFromList(buffer->owner, slot);
            ReleaseBuffer(buffer);
            buffer->owner = nullptr;
        }
    }
    if (!buffer) {
        Trace("cannot find another DSM 2D/3D buffer");
        // A record that a failed creation left without a buffer and an owner is taken again, so
        // that a sample the device refuses does not grow the pool at every play.
        for (size_t i = 0; i < m_Pool.size() && !buffer; ++i)
            if (m_Pool[i] && !m_Pool[i]->buffer && !m_Pool[i]->owner) {
                buffer = m_Pool[i];
                slot = static_cast<int>(i);
            }
        if (!buffer) buffer = new PoolBuffer;
        // A recycled record keeps the slot it already had; only a new one needs a place.
        if (slot < 0) slot = PutInSlot(buffer);
        Trace("Creating new DSM buffer of specified type at %p (%d)", static_cast<void*>(buffer),
              slot);
    }
    // A failed creation leaves the record in its slot with no buffer and no owner, where the
    // search above finds it next time.
    if (!CreateBuffer(&sample->description, buffer, kind)) return nullptr;
    Trace("DS Sound buffer of specified type created at %p", static_cast<void*>(buffer));
    if (!WriteBuffer(buffer, 0, static_cast<int>(sample->data.size()), sample->data.data()))
        return nullptr;
    // Ownership is recorded only after the data is in place, so the sample does not list a buffer
    // that was never filled.
    buffer->owner = sample;
    AddToList(sample, slot);
    return buffer;
}

// Starts a buffer with either the stored next-play values or the defaults. Bit 1 of keep preserves
// the pan and bit 2 the volume; both count only for the defaults. Results of the setters are not
// passed on: the final result depends on Play alone.
int SoundManager::PlayBuffer(PoolBuffer* buffer, int playFlags, int keep) {
    // The loop bit tells how the buffer was last started.
    buffer->flags = (buffer->flags & ~kBufferLooping) | static_cast<uint32_t>(playFlags);
    if (playFlags & kPlayNextParams) {
        SetBufferPan(buffer, m_NextPan);
        SetBufferVolume(buffer, m_NextVolume);
        SetBufferFrequency(buffer, m_NextFrequency);
        SetBufferPosition(buffer, m_NextPosition);
    } else {
        if (!(keep & 1)) SetBufferPan(buffer, 0);
        if (!(keep & 2)) SetBufferVolume(buffer, 100);
        SetBufferFrequency(buffer, 0);
        // Each start sets the position, because a stopped DirectSound buffer keeps the place where
        // it stopped.
        SetBufferPosition(buffer, 0);
    }
    if (const HRESULT result =
            buffer->buffer->Play(0, 0, (playFlags & kPlayLoop) ? DSBPLAY_LOOPING : 0);
        result != DS_OK)
        return Fail(kSndPlay, result);
    // This time decides which idle buffer is recycled first.
    buffer->lastPlay = SoundTimeMs();
    buffer->play = ++m_PlayCount;
    return Succeed();
}

// Plays the sample from a buffer of its own, so the same sample can sound several times at once.
// On failure the instance is 0, but slot 0 is also a valid instance, so only the return value
// tells the two apart.
int SoundManager::PlaySound2D(SoundSample* sample, int playFlags, int* instance) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!IsSample(sample)) return Fail(kSndBadArgument, 1);
    if (!instance) return Fail(kSndBadArgument, 3);
    *instance = 0;
    Trace("Playing 2D sound %s", sample->name.c_str());
    PoolBuffer* buffer = GetBufferForSample(sample, kKind2D);
    if (!buffer) return 0;
    // The reservation ties the slot to this instance until StopSound or EndReservation is called,
    // or a later call finds that the sound has ended.
    if (!PlayBuffer(buffer, playFlags | static_cast<int>(kBufferReserved), 0)) return 0;
    m_LastInstance = *instance = SlotOf(buffer);
    Trace("Playing DS 2D sound buffer at %p. Sound instance=%d", static_cast<void*>(buffer),
          *instance);
    return 1;
}

// Has the same instance rules as PlaySound2D, but needs a device opened for 3D and a source
// prepared by InitSource.
int SoundManager::PlaySound3D(SoundSample* sample, Source3D* source, int playFlags, int* instance) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!(m_OpenFlags & kOpen3D)) return Fail(kSndNot3D);
    if (!IsSample(sample)) return Fail(kSndBadArgument, 1);
    if (!IsSource(source)) return Fail(kSndBadArgument, 2);
    if (!instance) return Fail(kSndBadArgument, 4);
    *instance = 0;
    Trace("Playing 3D sound %s", sample->name.c_str());
    const bool software = (m_OpenFlags & kOpenSoftware3D) != 0;
    // Software 3D uses a plain 2D buffer carrying its own mark; ComputeSoftware3D then places the
    // sound through volume and pan.
    PoolBuffer* buffer = GetBufferForSample(sample, software ? kKind2D | kKindSoftware3D : kKind3D);
    if (!buffer) return 0;
    // The source and any pending listener change are applied before the start, so the sound does
    // not begin in the wrong place.
    ApplySourceToBuffer(buffer, source);
    CommitListener();
    // In software mode the value 3 keeps the pan and volume just computed, which PlayBuffer would
    // otherwise reset to the centre and full level.
    if (!PlayBuffer(buffer, playFlags | static_cast<int>(kBufferReserved), software ? 3 : 0))
        return 0;
    m_LastInstance = *instance = SlotOf(buffer);
    Trace("Playing DS 3D sound buffer at %p. Sound instance=%d", static_cast<void*>(buffer),
          *instance);
    return 1;
}

// Stores values for plays started with kPlayNextParams. Nothing is checked here, only by the
// setters at play time, and the values stay for later plays until replaced.
int SoundManager::SetNextPlayParams(int pan, int volume, int frequency, int position) {
    Succeed();
    m_NextPan = pan;
    m_NextVolume = volume;
    m_NextFrequency = frequency;
    m_NextPosition = position;
    return 1;
}

// Instances

bool SoundManager::CheckInstance(int index, PoolBuffer*& buffer, bool& empty) {
    // Two failures are told apart: an index out of range records an error, while an empty slot
    // sets empty and records none.
    empty = false;
    if (index < 0 || index >= static_cast<int>(m_Pool.size())) {
        Fail(kSndBadArgument, 1);
        return false;
    }
    buffer = m_Pool[static_cast<size_t>(index)];
    if (!buffer || !buffer->buffer) {
        empty = true;
        return false;
    }
    return true;
}

// Used when an instance turns out to have finished: it gives up the reservation, so the buffer can
// serve again, and returns 0 with kSndInstanceGone.
int SoundManager::EndInstance(PoolBuffer* buffer) {
    buffer->flags &= ~kBufferReserved;
    return Fail(kSndInstanceGone, 0);
}

int SoundManager::StopSound(int index) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    PoolBuffer* buffer = nullptr;
    bool empty = false;
    if (!CheckInstance(index, buffer, empty)) return 0;
    const int result = StopBuffer(buffer);
    // Stopping ends the instance and frees the buffer for reuse. A ring keeps its reservation,
    // because its stream still needs it after a stop.
    if (!(m_OpenFlags & kOpenNoInstanceTest) && !(buffer->flags & kBufferRing))
        buffer->flags &= ~kBufferReserved;
    return result;
}

// Lets a sound play on without anyone tracking it. Its buffer can be reused once it is idle, after
// which the instance number may name another sound.
int SoundManager::EndReservation(int index) {
    Succeed();
    PoolBuffer* buffer = nullptr;
    bool empty = false;
    if (!CheckInstance(index, buffer, empty)) return 0;
    if (!(buffer->flags & kBufferRing)) buffer->flags &= ~kBufferReserved;
    return 1;
}

// Common body of the instance calls. The operation runs if the instance is playing or paused;
// paused is tested apart because such a buffer reports itself as not playing. Otherwise the sound
// has ended and the instance is given up, unless kOpenNoInstanceTest turns the test off.
#define SND_INSTANCE_OPERATION(call)                                                               \
    PoolBuffer* buffer = nullptr;                                                                  \
    bool empty = false;                                                                            \
    if (!CheckInstance(index, buffer, empty)) return 0;                                            \
    if ((m_OpenFlags & kOpenNoInstanceTest) || (buffer->flags & kBufferPaused) ||                  \
        IsBufferPlaying(buffer))                                                                   \
        return call;                                                                               \
    return EndInstance(buffer);

int SoundManager::PauseSound(int index) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    SND_INSTANCE_OPERATION(PauseBuffer(buffer))
}

int SoundManager::ResumeSound(int index) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    // An instance that is playing and not paused passes the test but is refused by ResumeBuffer
    // with kSndContinue.
    SND_INSTANCE_OPERATION(ResumeBuffer(buffer))
}

int SoundManager::SetSoundVolume(int index, int volume) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    // Checked before the instance, so a bad volume is reported even for a sound that has ended.
    if (volume < 0 || volume > 100) return Fail(kSndBadArgument, 2);
    SND_INSTANCE_OPERATION(SetBufferVolume(buffer, volume))
}

#undef SND_INSTANCE_OPERATION

// Also acts as clean-up: asking about a finished sound releases its reservation. A paused sound
// gives 0 as well but keeps its buffer.
int SoundManager::IsSoundPlaying(int index) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    PoolBuffer* buffer = nullptr;
    bool empty = false;
    if (!CheckInstance(index, buffer, empty)) return 0;
    if (IsBufferPlaying(buffer)) return 1;
    // Drops a status error left by IsBufferPlaying, so that only EndInstance can set one.
    Succeed();
    if (!(m_OpenFlags & kOpenNoInstanceTest) && !(buffer->flags & kBufferPaused))
        EndInstance(buffer);
    return 0;
}

// Pool buffers

int SoundManager::StopBuffer(PoolBuffer* buffer) {
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    if (const HRESULT result = buffer->buffer->Stop(); result != DS_OK)
        return Fail(kSndStop, result);
    // Clearing the paused mark is what separates a stop from a pause: the buffer may now be reused
    // and can no longer be resumed.
    buffer->flags &= ~kBufferPaused;
    if (buffer->notify || buffer->thread.joinable()) StopNotifications(buffer);
    return Succeed();
}

// DirectSound has no pause, so the buffer is stopped, which keeps its position, and is marked for
// ResumeBuffer.
int SoundManager::PauseBuffer(PoolBuffer* buffer) {
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    if (const HRESULT result = buffer->buffer->Stop(); result != DS_OK)
        return Fail(kSndPause, result);
    buffer->flags |= kBufferPaused;
    return Succeed();
}

int SoundManager::ResumeBuffer(PoolBuffer* buffer) {
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    if (!(buffer->flags & kBufferPaused)) return Fail(kSndContinue, 0);
    // Play needs the loop mode again, and the looping bit remembers how PlayBuffer started the
    // sound. A ring loops in any case.
    const bool loop = buffer->flags & (kBufferLooping | kBufferRing);
    if (const HRESULT result = buffer->buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
        result != DS_OK)
        return Fail(kSndContinue, result);
    buffer->flags &= ~kBufferPaused;
    return Succeed();
}

// Takes a level from 0 to 100; values outside are refused, not clamped.
int SoundManager::SetBufferVolume(PoolBuffer* buffer, int volume) {
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    if (volume < 0 || volume > 100) return Fail(kSndBadArgument, 2);
    if (const HRESULT result = buffer->buffer->SetVolume(ToHundredthsDb(0, 100, volume));
        result != DS_OK)
        return Fail(kSndSetVolume, result);
    return Succeed();
}

// Pan runs from -100, left, to 100, right. One side is attenuated: pan 50 gives q 150 and a level
// of 50, so the value is 602, which lowers the left channel by about 6 dB. Pan -100 gives -10000,
// which silences the right.
int SoundManager::SetBufferPan(PoolBuffer* buffer, int pan) {
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    if (pan < -100 || pan > 100) return Fail(kSndBadArgument, 2);
    if (m_bStereoInvert) pan = -pan;
    const int q = pan + 100;
    int value = 0;
    if (q > 100) value = -ToHundredthsDb(0, 100, 200 - q);
    if (q < 100) value = ToHundredthsDb(0, 100, q);
    if (const HRESULT result = buffer->buffer->SetPan(value); result != DS_OK)
        return Fail(kSndSetPan, result);
    return Succeed();
}

int SoundManager::SetBufferFrequency(PoolBuffer* buffer, int hz) {
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    // 0 means the sample's own rate; other values are kept between 100 and 100000 Hz.
    const uint32_t value =
        hz == 0 ? DSBFREQUENCY_ORIGINAL : static_cast<uint32_t>(std::clamp(hz, 100, 100000));
    if (const HRESULT result = buffer->buffer->SetFrequency(value); result != DS_OK)
        return Fail(kSndSetFrequency, result);
    return Succeed();
}

int SoundManager::SetBufferPosition(PoolBuffer* buffer, int position) {
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    // Kept inside the buffer, whatever owns it.
    const int size =
        static_cast<int>(buffer->owner ? buffer->owner->description.dwBufferBytes : buffer->bytes);
    // The last valid position is size - 1. The inner max keeps the upper bound from going below 0
    // for an empty buffer, which clamp does not allow.
    position = std::clamp(position, 0, std::max(size - 1, 0));
    if (const HRESULT result = buffer->buffer->SetCurrentPosition(static_cast<uint32_t>(position));
        result != DS_OK)
        return Fail(kSndSetPosition, result);
    return Succeed();
}

// Gives 0 both for a busy buffer and for a failed query, so a buffer with an unknown state is not
// reused. For the same reason it is not the exact opposite of IsBufferPlaying, which also gives 0
// on failure.
int SoundManager::IsBufferIdle(PoolBuffer* buffer) {
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    uint32_t status = 0;
    if (const HRESULT result = buffer->buffer->GetStatus(&status); result != DS_OK)
        return Fail(kSndGetStatus, result);
    return IsIdleStatus(status) ? 1 : 0;
}

int SoundManager::IsBufferPlaying(PoolBuffer* buffer) {
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    uint32_t status = 0;
    if (const HRESULT result = buffer->buffer->GetStatus(&status); result != DS_OK) {
        Fail(kSndGetStatus, result);
        return 0;
    }
    return IsIdleStatus(status) ? 0 : 1;
}

// Frees what the record holds but not the record, which callers either delete or fill again.
// Calling it twice does no harm, since the pointers and the byte count are cleared.
int SoundManager::ReleaseBuffer(PoolBuffer* buffer) {
    if (!IsPoolBuffer(buffer)) return Fail(kSndBadArgument, 1);
    // Must be done while the pointer still shows that a buffer was counted.
    if (buffer->buffer) m_CreatedBytes -= buffer->bytes;
    buffer->bytes = 0;
    if (buffer->buffer3D) buffer->buffer3D->Release();
    buffer->buffer3D = nullptr;
    // Notifications and their thread end before the buffer they refer to is released.
    if (buffer->notify || buffer->thread.joinable()) StopNotifications(buffer);
    buffer->flags = 0;
    if (buffer->buffer) buffer->buffer->Release();
    buffer->buffer = nullptr;
    return 1;
}

// Makes an empty pool buffer that belongs to no sample. Without an owner, SetBufferPosition takes
// its size from bytes.
PoolBuffer* SoundManager::CreateStreamBuffer(int bytes, int rate, int bits, int channels,
                                             int kind) {
    if (bytes < 1) {
        Fail(kSndBadArgument, 1);
        return nullptr;
    }
    // Exactly one of the 2D and 3D kinds must be given; both or neither is refused.
    if (((kind & kKind3D) != 0) == ((kind & kKind2D) != 0)) {
        Fail(kSndBadArgument, 5);
        return nullptr;
    }
    auto* buffer = new PoolBuffer;
    PutInSlot(buffer);
    WAVEFORMATEX format;
    format.nChannels = static_cast<uint16_t>(channels);
    format.nSamplesPerSec = static_cast<uint32_t>(rate);
    format.wBitsPerSample = static_cast<uint16_t>(bits);
    format.nBlockAlign = static_cast<uint16_t>(channels * (bits / 8));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 18;
    DSBUFFERDESC description;
    description.dwFlags = 0x100E2;
    description.dwBufferBytes = static_cast<uint32_t>(bytes);
    description.lpwfxFormat = &format;
    if (!CreateBuffer(&description, buffer, kind)) {
        // Unlike GetBufferForSample, a failure here takes the record out of the pool again.
        FreeSlot(buffer);
        delete buffer;
        return nullptr;
    }
    return buffer;
}

// 3D

void SoundManager::Convert(D3DVECTOR& vector) const {
    // System 2 turns the y axis round and system 4 uses the caller's function; any other type
    // leaves the vector as it is.
    if (m_CoordinateSystem == 2) vector.y = -vector.y;
    if (m_CoordinateSystem == 4 && m_pConvert) m_pConvert(&vector);
}

// Vectors are converted when they are stored, so this affects only later calls. OpenDevice resets
// the type to 1, so the choice has to be made after it.
int SoundManager::SetCoordinateSystem(int type, CoordinateFunction function) {
    Succeed();
    m_CoordinateSystem = type;
    m_pConvert = function;
    return 1;
}

// Clears the last error, then returns from the calling method unless a device is open in 3D mode.
#define SND_NEED_3D()                                                                              \
    Succeed();                                                                                     \
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);                                                  \
    if (!(m_OpenFlags & kOpen3D)) return Fail(kSndNot3D);

#define SND_NEED_LISTENER()                                                                        \
    SND_NEED_3D()                                                                                  \
    if (!m_pListener) return Fail(kSndNoListener);

// Only stored and marked: the listener setters change nothing audible until CommitListener, so
// several changes reach DirectSound together.
int SoundManager::SetDistanceFactor(float factor) {
    SND_NEED_LISTENER()
    m_Listener.flDistanceFactor = factor;
    m_bListenerChanged = true;
    return 1;
}

int SoundManager::SetRolloffFactor(float factor) {
    SND_NEED_LISTENER()
    m_Listener.flRolloffFactor = factor;
    m_bListenerChanged = true;
    return 1;
}

int SoundManager::SetListenerPosition(const D3DVECTOR& position) {
    SND_NEED_LISTENER()
    m_Listener.vPosition = position;
    // The stored copy is converted, so the caller's vector keeps its own coordinate system.
    Convert(m_Listener.vPosition);
    m_bListenerChanged = true;
    return 1;
}

int SoundManager::SetListenerOrientation(const D3DVECTOR& front, const D3DVECTOR& top) {
    SND_NEED_LISTENER()
    m_Listener.vOrientFront = front;
    m_Listener.vOrientTop = top;
    Convert(m_Listener.vOrientFront);
    Convert(m_Listener.vOrientTop);
    m_bListenerChanged = true;
    return 1;
}

// Makes the stored listener values take effect. In software mode each software 3D buffer is
// recomputed at every call, whether or not the listener changed.
int SoundManager::CommitListener() {
    SND_NEED_LISTENER()
    if (m_OpenFlags & kOpenSoftware3D) {
        for (PoolBuffer* buffer : m_Pool)
            if (buffer && buffer->buffer && (buffer->flags & kBufferSoftware3D))
                ComputeSoftware3D(buffer);
        return Succeed();
    }
    // In hardware mode the call is skipped when nothing changed since the last commit.
    if (m_bListenerChanged) {
        m_pListener->SetAllParameters(&m_Listener, DS3D_IMMEDIATE);
        m_bListenerChanged = false;
    }
    return 1;
}

// Must come before the other source calls, which refuse a source without the marker. The defaults
// sound the same in all directions, at full volume up to distance 1 and fading with almost no
// limit beyond.
int SoundManager::InitSource(Source3D* source) {
    SND_NEED_3D()
    if (!source) return Fail(kSndBadArgument, 1);
    source->marker = kSourceMarker;
    source->params = DS3DBUFFER();
    source->params.dwInsideConeAngle = 360;
    source->params.dwOutsideConeAngle = 360;
    source->params.flMinDistance = 1.0f;
    source->params.flMaxDistance = 1000000000.0f;
    return 1;
}

// Like the other source setters, it changes only the caller's source. A playing sound follows once
// the source is passed to SetSoundSource or SetStreamSource.
int SoundManager::SetSourcePosition(Source3D* source, float x, float y, float z) {
    SND_NEED_3D()
    if (!IsSource(source)) return Fail(kSndBadArgument, 1);
    source->params.vPosition = {x, y, z};
    Convert(source->params.vPosition);
    return 1;
}

int SoundManager::SetSourceConeOrientation(Source3D* source, float x, float y, float z) {
    SND_NEED_3D()
    if (!IsSource(source)) return Fail(kSndBadArgument, 1);
    source->params.vConeOrientation = {x, y, z};
    Convert(source->params.vConeOrientation);
    return 1;
}

int SoundManager::SetSourceConeAngles(Source3D* source, int inside, int outside) {
    SND_NEED_3D()
    if (!IsSource(source)) return Fail(kSndBadArgument, 1);
    source->params.dwInsideConeAngle = static_cast<uint32_t>(inside);
    source->params.dwOutsideConeAngle = static_cast<uint32_t>(outside);
    return 1;
}

int SoundManager::SetSourceMinDistance(Source3D* source, float distance) {
    SND_NEED_3D()
    if (!IsSource(source)) return Fail(kSndBadArgument, 1);
    source->params.flMinDistance = distance;
    return 1;
}

int SoundManager::SetSourceMaxDistance(Source3D* source, float distance) {
    SND_NEED_3D()
    if (!IsSource(source)) return Fail(kSndBadArgument, 1);
    source->params.flMaxDistance = distance;
    return 1;
}

int SoundManager::SetSourceConeOutsideVolume(Source3D* source, int volume) {
    SND_NEED_3D()
    if (!IsSource(source)) return Fail(kSndBadArgument, 1);
    // 100 becomes 0, no attenuation outside the cone, and 50 becomes -602.
    source->params.lConeOutsideVolume = ToHundredthsDb(0, 100, volume);
    return 1;
}

int SoundManager::ApplySourceToBuffer(PoolBuffer* buffer, Source3D* source) {
    SND_NEED_3D()
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    if (!IsSource(source)) return Fail(kSndBadArgument, 2);
    if (m_OpenFlags & kOpenSoftware3D) {
        // The source is copied because CommitListener computes the volume and pan again whenever
        // the listener moves, when the caller's source may be gone.
        buffer->source = *source;
        ComputeSoftware3D(buffer);
    } else if (buffer->buffer3D) {
        buffer->buffer3D->SetAllParameters(&source->params, DS3D_IMMEDIATE);
    }
    // Clears any error the software computation left, so that path reports success.
    return Succeed();
}

// Replaces DirectSound's 3D with a volume from the distance and a pan from the sideways offset.
// Direction is judged on the horizontal plane only, while the distance includes height.
void SoundManager::ComputeSoftware3D(PoolBuffer* buffer) {
    const D3DVECTOR& listener = m_Listener.vPosition;
    const D3DVECTOR& front = m_Listener.vOrientFront;
    const D3DVECTOR& position = buffer->source.params.vPosition;
    const float dx = position.x - listener.x;
    const float dy = position.y - listener.y;
    const float dz = position.z - listener.z;
    float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    float fx = front.x;
    const float fz = front.z;
    // A listener facing straight up or down has no horizontal direction; taking the x axis avoids
    // dividing by zero.
    if (fx == 0 && fz == 0) fx = 1;
    const float len = std::sqrt(fx * fx + fz * fz);
    // The offset to the listener's right, negative on the left: facing 0, 0, 1 with the source 3
    // along x gives 3.
    const float side = (fz * dx - fx * dz) / len;
    // A source exactly at the listener would divide by zero below; with the tiny distance the pan
    // comes out as 0.
    if (dist == 0) dist = 0.00005f;
    // Positive when the source is behind: facing along z with the source at z -4 gives 1.
    const float behind = -(fx * dx + fz * dz) / (len * dist);
    const float m = buffer->source.params.flMinDistance;
    const float maxDistance = buffer->source.params.flMaxDistance;
    float volume;
    // Full volume inside the minimum distance, then falling as 1 over distance: a minimum of 10 at
    // distance 40 gives 25. Beyond the maximum the volume stops falling but does not become
    // silent: with a maximum of 100 it stays at 10.
    if (dist < m)
        volume = 100;
    else if (dist < maxDistance)
        volume = m * 100 / dist;
    else
        volume = maxDistance != 0 ? m * 100 / maxDistance : 0;
    if (behind > 0) volume *= 0.95f;
    // The sideways share of the distance: a source 3 to the right and 4 ahead is 5 away, which
    // gives a pan of 60.
    const float pan = 100 * side / dist;
    // Out-of-range values (a minimum distance above the maximum) are kept to the controls' range.
    SetBufferVolume(buffer, std::clamp(static_cast<int>(volume), 0, 100));
    SetBufferPan(buffer, std::clamp(static_cast<int>(pan), -100, 100));
}

// Moves a playing or paused 3D sound. An empty slot or a plain 2D buffer gives 0 with no error
// recorded, while a finished sound gives up its reservation.
int SoundManager::SetSoundSource(int index, Source3D* source) {
    SND_NEED_3D()
    if (index < 0 || index >= static_cast<int>(m_Pool.size())) return Fail(kSndBadArgument, 1);
    if (!IsSource(source)) return Fail(kSndBadArgument, 2);
    PoolBuffer* buffer = m_Pool[static_cast<size_t>(index)];
    if (!buffer || !buffer->buffer || (!buffer->buffer3D && !(buffer->flags & kBufferSoftware3D)))
        return 0;
    if (!(m_OpenFlags & kOpenNoInstanceTest) && !(buffer->flags & kBufferPaused) &&
        !IsBufferPlaying(buffer))
        return EndInstance(buffer);
    return ApplySourceToBuffer(buffer, source);
}

int SoundManager::SetStreamSource(StreamRecord* stream, Source3D* source) {
    SND_NEED_3D()
    if (!IsStream(stream)) return Fail(kSndBadArgument, 1);
    if (!IsSource(source)) return Fail(kSndBadArgument, 2);
    // A stream with a ring has just that buffer to update.
    if (stream->ring) return ApplySourceToBuffer(stream->ring, source);
    // A stream played as one sample takes the source on its sample's buffers.
    if (stream->wholeSample)
        for (int index : stream->wholeSample->list)
            if (PoolBuffer* buffer = GetPoolBuffer(index))
                if (buffer->buffer3D || (buffer->flags & kBufferSoftware3D))
                    ApplySourceToBuffer(buffer, source);
    // Also reached when the stream has neither a ring nor a sample, which counts as success.
    return Succeed();
}

#undef SND_NEED_LISTENER
#undef SND_NEED_3D
