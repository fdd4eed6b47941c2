#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "entities/effect_script.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"

class CArchiveReader;
class CAutomateRes;
class CDecorQueries;
class CEffectLexer;
class CEntite;
class CFXAutonome;
class CFXPerso;
class CFrameObject;
class CSndBank;
class FXCallback;
class GObjModel;

// The record of a "PERSO" description.
struct PersoRecord {
    CString m_Script;
    CString m_Sound;
    int m_Volume = 100;
    bool m_Loop = false;
};

// One line of an "AUTONOME" description: one part of every instance.
struct AutonomeRecord {
    CString m_Model;
    CString m_Part;
    CString m_Script;
    bool m_DepthTest = true;
    // The script's frame records, read for the first part built and shared by every record that
    // names the same script.
    std::shared_ptr<const std::vector<EffectFrameRecord>> m_pScriptRecords;
    CString m_DefaultFrame;
    CString m_Sound;
    int m_Volume = 100;
    bool m_Loop = false;
};

// One loaded special effect and every instance of it, each under the key of its effect link. A
// "PERSO" effect plays a script on a character; an "AUTONOME" effect is made of free-standing
// parts, one per description record.
class CFXEffet : public CNamedObject {
public:
    enum : int { kNone = -1, kPerso = 0, kAutonome = 1 };

    // Reads the folders of the effects folder's "fxauto.cfg".
    CFXEffet(CDecorQueries* decorManager, CSndBank* bank, const char* folder, const char* name);
    ~CFXEffet() override;

    // False only when no data root holds "<folder><name>.eff".
    bool LoadDescription();
    // Reads a description from the lexer's first token on.
    void ReadDescription(CEffectLexer& lexer);
    // A box instance ("AUTONOME" effects). False, the instance dropped, when a part cannot be
    // set up.
    bool CreateInstance(int key, CFrameObject* box, int area, int scalePercent);
    // An instance on an entity, hung on the frame (the record's default frame when none) or
    // placed on it once.
    bool CreateBoundInstance(int key, CEntite* entity, const char* frameName, bool follow,
                             int scalePercent);
    bool RemoveInstance(int key);
    bool Start(int key);
    bool Stop(int key);
    bool Pause(int key);
    bool Resume(int key);
    bool IsDone(int key);
    bool HasInstance(int key) const;
    int GetInstanceCount() const { return m_InstanceCount; }
    double GetElapsed(int key);
    bool GetArea(int key, int& area);
    void Link(int key, CEntite* entity, const char* frameName, bool follow);
    bool Unlink(int key);
    // The character effects played on the entity stop and go without touching it; their
    // instances stay, done.
    void ForgetCharacter(const CEntite* entity);
    // The effect keeps the callback.
    void AddCallback(FXCallback* callback);
    bool RemoveCallback(int id);
    void ReleaseSounds();
    bool Update(double seconds);
    // The running parts in the current area and in the current module or one linked to it.
    CFXAutonome* FirstVisiblePart(int filter);
    CFXAutonome* NextVisiblePart(int filter);
    bool Save();
    bool Restore(CArchiveReader& reader);

    int GetKind() const { return m_Kind; }
    const PersoRecord* GetPersoRecord() const { return m_pPersoRecord.get(); }
    const std::vector<AutonomeRecord>& GetAutonomeRecords() const { return m_Records; }
    // The parts of an instance in record order; empty without such an instance.
    std::vector<CFXAutonome*> GetParts(int key) const;
    CFXPerso* GetPerso(int key) const;
    const CString& GetSubFolder(int which) const { return m_SubFolders[which]; }
    int GetSoundGroup() const { return m_GroupId; }
    CObjectList& GetCallbacks() { return m_Callbacks; }

    enum : int { kScripts = 0, kMesh, kTexture, kAnim, kAuto, kProgram, kSubFolderCount };

protected:
    // The part's entity set-up; false when the part cannot play.
    virtual bool SetupPart(CFXAutonome& part);

private:
    struct Instance {
        int m_Key = 0;
        std::vector<std::unique_ptr<CFXAutonome>> m_Parts; // one per record, record order
        std::unique_ptr<CFXPerso> m_pPerso;
        CEntite* m_pCharacter = nullptr;
        // Parts and character effect both missing: an instance that plays nothing.
        CFXAutonome* First() const { return m_Parts.empty() ? nullptr : m_Parts[0].get(); }
    };

    void ReadConfig();
    bool BuildParts(int key, CFrameObject* box, int area, CEntite* entity, const char* frameName,
                    bool follow, int scalePercent);
    std::unique_ptr<CFXAutonome> CreatePart(AutonomeRecord& record, int key, int scalePercent);
    GObjModel* GetModel(const char* name);
    std::shared_ptr<const std::vector<EffectFrameRecord>> GetScript(CFXAutonome& part,
                                                                    const char* scriptName);
    bool EnsureSoundGroup(int key);
    Instance* Find(int key) const;
    void CheckCallbacks(int key, bool done, double elapsed);
    CFXAutonome* VisibleFrom(size_t instance, size_t part, int filter);

    CDecorQueries* m_pDecMan;
    int m_Kind = kNone;
    std::unique_ptr<PersoRecord> m_pPersoRecord;
    std::vector<AutonomeRecord> m_Records;
    std::vector<std::unique_ptr<Instance>> m_Instances;
    int m_InstanceCount = 0;
    CString m_Folder;
    CString m_SubFolders[kSubFolderCount];
    std::vector<std::unique_ptr<GObjModel>> m_Models;
    std::vector<std::unique_ptr<CAutomateRes>> m_Resources;
    CObjectList m_PartList; // every part of every instance, by name; the instances own them
    CObjectList m_Callbacks;
    CSndBank* m_pBank;
    int m_GroupId = -1;
    bool m_HasGroup = false;
    size_t m_CursorInstance = 0;
    size_t m_CursorPart = 0;
};
