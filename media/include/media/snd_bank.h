#pragma once

#include "engine3d/vector3.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"
#include "foundation/virtual_file.h"
#include "media/sound_manager.h"

// Sound banks: the WAVE samples an owner has loaded (one CSndBuffer per sound name, shared by the
// voices that use it), its voices in 2D and at a position, and named groups of voices. Banks
// exist only while sound is on.

// One loaded sample. The named object's flag byte is the loaded flag; the use count is the number
// of voices that play it.
class CSndBuffer : public CNamedObject {
public:
    CSndBuffer(const char* name, int id);
    ~CSndBuffer() override;

    bool Load(const char* folder, bool quiet);
    bool Play2D(int mode, int* instance);
    bool Play3D(int mode, Source3D* source, int* instance);
    bool IsLoaded() const { return m_Flag != 0; }
    SoundSample* GetSample() { return m_pSample.get(); }

    int m_UseCount = 0;

    static int OnOpen(const char* name, int* bytes, int* rate, int* bits, int* channels,
                      void* user);
    static int OnRead(void* destination, int bytes, void* user);
    static int OnClose(void* user);

private:
    std::unique_ptr<SoundSample> m_pSample;
    CVirtualFile m_File;
};

class CSndVoice : public CNamedObject {
public:
    CSndVoice(CSndBuffer* buffer, const char* name, int id);
    ~CSndVoice() override;

    virtual bool Play(int mode);
    virtual bool Update3D() { return false; }
    void SetVolume(int volume);
    bool Stop();
    bool Pause();
    bool Resume();
    bool IsPlaying();

    CSndBuffer* GetBuffer() const { return m_pBuffer; }
    int GetInstance() const { return m_Instance; }
    int GetVolume() const { return m_Volume; }
    int m_Pan = 0;
    // Owned by the voice and deleted with it (the fight code attaches one).
    CNamedObject* m_pAttachment = nullptr;

protected:
    // The manager while the instance's slot still holds this voice's play, else none.
    SoundManager* OwnSlot() const;
    // Before a new play or removal: the previous instance is no longer held, but not stopped.
    void ForgetInstance();
    // After a play: the instance and the manager's number of that play.
    void HoldInstance(const SoundManager& manager, int instance);
    CSndBuffer* m_pBuffer;
    int m_Instance = -1;
    uint32_t m_Play = 0;
    int m_Volume = 100;
};

class CSndVoice3D : public CSndVoice {
public:
    CSndVoice3D(CSndBuffer* buffer, const char* name, int id, float distance);
    ~CSndVoice3D() override;

    bool Play(int mode) override;
    bool Update3D() override;
    bool SetPosition(const CVector3& position, bool apply);
    bool SetMinDistance(float distance, bool apply);
    // The source's maximum distance becomes maximum / 32; the minimum is not used. False
    // without a source.
    bool SetMaxDistance(float minimum, float maximum, bool apply);
    Source3D* GetSource() const { return m_pSource.get(); }

private:
    // The source to this voice's own play; false once the play has ended.
    bool ApplySource();
    std::unique_ptr<Source3D> m_pSource; // none without 3D
};

class CSndGroup : public CNamedObject {
public:
    CSndGroup(const char* name, int id) : CNamedObject(name, id, 0) {}
    CObjectList m_Voices;
};

class CSndBank {
public:
    CSndBank(const char* primaryFolder, const char* secondaryFolder);
    ~CSndBank();
    CSndBank(const CSndBank&) = delete;
    CSndBank& operator=(const CSndBank&) = delete;

    CSndBuffer* GetBuffer(const char* name, int id, bool quiet);
    CSndVoice* AddVoice(const char* name, int id, bool quiet);
    CSndVoice3D* AddVoice3D(const char* name, int id, bool quiet);
    bool RemoveVoice(int id);
    void StopAll();
    bool AddGroup(const char* name, int id);
    bool RemoveGroup(int id);
    bool StopGroup(int id);
    CSndVoice* AddGroupVoice(int groupId, const char* name, int id, bool quiet);
    CSndVoice3D* AddGroupVoice3D(int groupId, const char* name, int id, bool quiet);
    // Unlinks and deletes a voice of this bank or of one of its groups, then its buffer when no
    // voice uses it any more.
    void ReleaseVoice(CSndVoice* voice);

    CString m_PrimaryFolder;
    CString m_SecondaryFolder;
    CObjectList m_Buffers;
    CObjectList m_Voices;
    CObjectList m_Groups;
};
