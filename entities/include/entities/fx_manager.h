#pragma once

#include <memory>

#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"

class CArchiveReader;
class CDecorQueries;
class CEntite;
class CFXAutonome;
class CFXEffet;
class CFrameObject;
class CSndBank;
class FXCallback;

// An effect link of the entity base: its id, the effect's name, a number and the scale percent
// given to the effect's parts.
class CFXLink : public CNamedObject {
public:
    CFXLink(int id, const char* effect, int key, int scalePercent)
        : CNamedObject(effect, id, key), m_ScalePercent(scalePercent) {}
    int m_ScalePercent;
};

// The special effects of one world, addressed by effect link: an effect is loaded by name on its
// first use and kept while it has instances, each under the link's id.
class CFXMan {
public:
    // The sound bank over "<folder>Sound\" exists only while sound is on.
    CFXMan(CDecorQueries* decorManager, const char* folder);
    ~CFXMan();
    CFXMan(const CFXMan&) = delete;
    CFXMan& operator=(const CFXMan&) = delete;

    bool AddLink(int id, const char* effect, int key, int scalePercent);
    // False when the link is unknown, the description cannot be read, the link already has an
    // instance, or a part of the instance cannot be set up.
    bool LoadEffect(int link, CFrameObject* box, int area);
    bool LoadLinkedEffect(int link, CEntite* entity, const char* frameName, bool follow);
    bool LoadEffectOnEntity(int link, CEntite* entity);
    // The effect goes, with its sounds, with its last instance.
    bool UnloadEffect(int link);
    bool StartEffect(int link);
    bool StopEffect(int link);
    bool PauseEffect(int link);
    bool ResumeEffect(int link);
    bool IsEffectDone(int link);
    bool IsEffectLoaded(int link);
    bool GetEffectArea(int link, int& area);
    // True when the effect of the watched link is loaded; it keeps the callback then, and the
    // caller otherwise.
    bool AddCallback(FXCallback* callback);
    bool RemoveCallback(int id, int link);
    bool LinkEffect(int link, CEntite* entity, const char* frameName, bool follow);
    // The entity is going: every character effect played on it stops and is released without
    // touching it. Its instance stays, done and playing nothing, until it is unloaded.
    void ForgetEntity(const CEntite* entity);
    bool UnlinkEffect(int link);
    int Update(double seconds);
    // The running parts shown in the current area and module (or a module linked to the filter
    // module), over every effect. One iteration at a time.
    CFXAutonome* FirstVisiblePart(int filter);
    CFXAutonome* NextVisiblePart(int filter);
    bool Save();
    bool Restore(CArchiveReader& reader);

    CFXEffet* FindEffectOfLink(int link);
    CSndBank* GetSoundBank() const { return m_pBank.get(); }
    const CObjectList& GetEffects() const { return m_Effects; }
    const CString& GetSoundFolder() const { return m_SoundFolder; }

private:
    // Steps 1 and 2 of loading: the link and its effect, read when new; null on failure.
    CFXEffet* PrepareLoad(int link, CFXLink*& found);
    // Drops an effect left without instances by a failed load.
    bool Settle(CFXEffet* effect, bool result);

    CDecorQueries* m_pDecMan;
    CObjectList m_Links;
    CObjectList m_Effects;
    CString m_Folder;
    CString m_SoundFolder;
    std::unique_ptr<CSndBank> m_pBank;
    CFXEffet* m_pCursorEffect = nullptr;
};
