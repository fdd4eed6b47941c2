#pragma once

#include "engine3d/vector3.h"
#include "foundation/string.h"
#include "foundation/virtual_file.h"
#include "media/adpcm.h"
#include "media/sound_manager.h"

#include <atomic>
#include <memory>
#include <vector>

// Music and long speech: a QMS file decoded while it plays through the sound manager's
// streaming, in one of two slots, with fades of 50 volume units a second.

enum : int { kStreamCreated = 0, kStreamOpen = 1, kStreamPlaying = 2, kStreamPaused = 3 };
enum : int { kFadeNone = 0, kFadePause = 1, kFadeStop = 2, kFadePlain = 4 };

class CSndStream {
public:
    CSndStream(const char* path, int loops, int volume, int flags);
    // Closes the manager stream first, so that no callback reaches the deleted stream.
    virtual ~CSndStream();
    CSndStream(const CSndStream&) = delete;
    CSndStream& operator=(const CSndStream&) = delete;

    virtual bool Open();
    virtual bool Update(double elapsed);
    virtual bool Play(bool fadeIn);
    virtual bool SetPosition(const CVector3&, bool) { return false; }
    virtual bool SetDistances(float, float, bool) { return false; }
    virtual bool Commit() { return false; }
    bool Pause(bool fade);
    bool Stop(bool fade);
    bool SetVolume(int volume, bool fade);

    int GetState() const { return m_State; }
    int GetAction() const { return m_Action; }
    float GetCurrentVolume() const { return m_CurrentVolume; }
    int GetBaseVolume() const { return m_BaseVolume; }
    StreamRecord* GetManagerStream() const { return m_pStream; }
    const char* GetPath() const { return m_Path.c_str(); }

    static int OnOpen(const char* path, int* bytes, int* rate, int* bits, int* channels,
                      void* user);
    static int OnRead(void* destination, int bytes, void* user);
    static int OnSeek(int offset, int origin, void* user);
    static int OnClose(void* user);

protected:
    virtual int OpenManagerStream(SoundManager& manager, int flags);
    void StartFade(float target, int action);

    int m_BaseVolume;
    int m_Loops;
    int m_Flags;
    CString m_Path;
    float m_FadeStart = 0;
    float m_FadeTarget = 0;
    float m_CurrentVolume = 0;
    int m_State = kStreamCreated;
    int m_Action = kFadeNone;
    StreamRecord* m_pStream = nullptr;
    CVirtualFile m_File;
    int m_Channels = 1;
    int m_BytesPerFrame = 2;
    std::vector<uint8_t> m_Compressed;
    bool m_bNeedsInit = true;
    QmsHeader m_Header{};
    AdpcmStream m_Decoder{};
    // A read came short on the stream's thread: the game thread warns once.
    std::atomic<bool> m_bShortRead = false;
    bool m_bWarned = false;
};

class CSndStream3D : public CSndStream {
public:
    CSndStream3D(const char* path, int loops, int volume, int flags, const CVector3& position,
                 float minDistance, float maxDistance);
    ~CSndStream3D() override;

    bool Update(double elapsed) override;
    bool SetPosition(const CVector3& position, bool apply) override;
    bool SetDistances(float minDistance, float maxDistance, bool apply) override;
    bool Commit() override;
    Source3D* GetSource() const { return m_pSource.get(); }

protected:
    int OpenManagerStream(SoundManager& manager, int flags) override;

private:
    std::unique_ptr<Source3D> m_pSource; // none when 3D is off
};

constexpr int kSoundStreamSlots = 2;

bool InitSoundStreams();
bool OpenSoundStream(int slot, const char* path, int loops, int volume, int flags,
                     const CVector3& position);
bool UpdateSoundStreams();
void CloseSoundStreams();
CSndStream* GetSoundStream(int slot);
bool IsStreamingEnabled();
// The shell turns streaming off itself while it changes the sound driver.
void SetStreamingEnabled(bool enabled);
