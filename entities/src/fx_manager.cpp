/*
 * Maps numeric links to named effects and passes each request made by link number on to the effect
 * behind it. AddLink registers a number, a load call creates the effect on first use and adds an
 * instance for the link, and later calls find that effect again through FindEffectOfLink. Links
 * that carry the same effect name share one CFXEffet, which is deleted once its last instance is
 * gone. Visible parts are walked with a cursor, m_pCursorEffect, which must be cleared whenever
 * the effect it points at is deleted.
 */
#include "entities/fx_manager.h"

#include "entities/fx_autonome.h"
#include "entities/fx_callback.h"
#include "entities/fx_effect.h"
#include "foundation/archive.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"

CFXMan::CFXMan(CDecorQueries* decorManager, const char* folder)
    : m_pDecMan(decorManager), m_Folder(folder ? folder : "") {
    // The folder must end in a separator, since "Sound\\" is appended as is: "Fx\\" gives
    // "Fx\\Sound\\".
    m_SoundFolder = m_Folder;
    m_SoundFolder.Append("Sound\\");
    // With sound off at construction the bank stays null, and effects created later receive that
    // null pointer.
    if (IsSoundOn()) m_pBank = std::make_unique<CSndBank>(m_SoundFolder.c_str(), "");
}

CFXMan::~CFXMan() {
    // The effects were handed the bank's raw pointer, so they go before the bank.
    m_Effects.DeleteAll();
    m_Links.DeleteAll();
    m_pBank.reset();
}

bool CFXMan::AddLink(int id, const char* effect, int key, int scalePercent) {
    m_Links.Insert(new CFXLink(id, effect, key, scalePercent));
    return true;
}

// Goes from id to link, then from the link's name to the effect. The result is null for an unknown
// id, a link without a name, or an effect not loaded yet. A non-null result does not prove that
// this link has an instance, because another link may have loaded the same effect.
CFXEffet* CFXMan::FindEffectOfLink(int link) {
    CNamedObject* found = m_Links.FindById(link);
    if (!found || !found->GetName()) return nullptr;
    return static_cast<CFXEffet*>(m_Effects.FindByName(found->GetName()));
}

// Common first half of the load calls. It fails for an unknown link, an unreadable description, or
// a link that already has an instance, so loading the same link twice returns false. When it
// returns an effect, found is set too, and the callers read the scale from it.
CFXEffet* CFXMan::PrepareLoad(int link, CFXLink*& found) {
    found = static_cast<CFXLink*>(m_Links.FindById(link));
    if (!found) return nullptr;
    const char* name = found->GetName() ? found->GetName() : "";
    auto* effect = static_cast<CFXEffet*>(m_Effects.FindByName(name));
    if (!effect) {
        auto fresh = std::make_unique<CFXEffet>(m_pDecMan, m_pBank.get(), m_Folder.c_str(), name);
        // The new effect enters the list only after its description has loaded; until then the
        // unique_ptr frees it on failure.
        if (!fresh->LoadDescription()) return nullptr;
        effect = fresh.release();
        m_Effects.Insert(effect);
    } else if (effect->HasInstance(link)) {
        return nullptr;
    }
    return effect;
}

// Second half of a load. If creating the instance failed and no other link uses the effect, the
// effect is deleted here, so callers must not touch it after a false result.
bool CFXMan::Settle(CFXEffet* effect, bool result) {
    if (!result && effect->GetInstanceCount() == 0) {
        effect->ReleaseSounds();
        // NextVisiblePart would otherwise go on from a deleted effect.
        if (m_pCursorEffect == effect) m_pCursorEffect = nullptr;
        delete effect;
    }
    return result;
}

bool CFXMan::LoadEffect(int link, CFrameObject* box, int area) {
    CFXLink* found = nullptr;
    CFXEffet* effect = PrepareLoad(link, found);
    if (!effect) return false;
    return Settle(effect, effect->CreateInstance(link, box, area, found->m_ScalePercent));
}

bool CFXMan::LoadLinkedEffect(int link, CEntite* entity, const char* frameName, bool follow) {
    CFXLink* found = nullptr;
    CFXEffet* effect = PrepareLoad(link, found);
    if (!effect) return false;
    return Settle(effect, effect->CreateBoundInstance(link, entity, frameName, follow,
                                                      found->m_ScalePercent));
}

bool CFXMan::LoadEffectOnEntity(int link, CEntite* entity) {
    CFXLink* found = nullptr;
    CFXEffet* effect = PrepareLoad(link, found);
    if (!effect) return false;
    return Settle(effect,
                  effect->CreateBoundInstance(link, entity, nullptr, true, found->m_ScalePercent));
}

// The instance is removed before the count is read. If links 3 and 4 share an effect, unloading 3
// leaves it alive with one instance, and unloading 4 deletes it.
bool CFXMan::UnloadEffect(int link) {
    CFXEffet* effect = FindEffectOfLink(link);
    if (!effect) return false;
    const bool result = effect->RemoveInstance(link);
    if (effect->GetInstanceCount() == 0) {
        effect->ReleaseSounds();
        if (m_pCursorEffect == effect) m_pCursorEffect = nullptr;
        delete effect;
    }
    return result;
}

bool CFXMan::StartEffect(int link) {
    CFXEffet* effect = FindEffectOfLink(link);
    return effect && effect->Start(link);
}

bool CFXMan::StopEffect(int link) {
    CFXEffet* effect = FindEffectOfLink(link);
    return effect && effect->Stop(link);
}

bool CFXMan::PauseEffect(int link) {
    CFXEffet* effect = FindEffectOfLink(link);
    return effect && effect->Pause(link);
}

bool CFXMan::ResumeEffect(int link) {
    CFXEffet* effect = FindEffectOfLink(link);
    return effect && effect->Resume(link);
}

bool CFXMan::IsEffectDone(int link) {
    CFXEffet* effect = FindEffectOfLink(link);
    return effect && effect->IsDone(link);
}

bool CFXMan::IsEffectLoaded(int link) {
    CFXEffet* effect = FindEffectOfLink(link);
    return effect && effect->HasInstance(link);
}

bool CFXMan::GetEffectArea(int link, int& area) {
    CFXEffet* effect = FindEffectOfLink(link);
    return effect && effect->GetArea(link, area);
}

// The effect must already be loaded. On false the callback was passed to no effect and remains the
// caller's.
bool CFXMan::AddCallback(FXCallback* callback) {
    if (!callback) return false;
    CFXEffet* effect = FindEffectOfLink(callback->m_Link);
    if (!effect) return false;
    effect->AddCallback(callback);
    return true;
}

// The link only selects the effect; the id alone names the callback within it.
bool CFXMan::RemoveCallback(int id, int link) {
    CFXEffet* effect = FindEffectOfLink(link);
    return effect && effect->RemoveCallback(id);
}

bool CFXMan::LinkEffect(int link, CEntite* entity, const char* frameName, bool follow) {
    CFXEffet* effect = FindEffectOfLink(link);
    if (!effect) return false;
    effect->Link(link, entity, frameName, follow);
    return true;
}

void CFXMan::ForgetEntity(const CEntite* entity) {
    for (CNamedObject* node : m_Effects) static_cast<CFXEffet*>(node)->ForgetCharacter(entity);
}

bool CFXMan::UnlinkEffect(int link) {
    CFXEffet* effect = FindEffectOfLink(link);
    return effect && effect->Unlink(link);
}

int CFXMan::Update(double seconds) {
    for (CNamedObject* node : m_Effects) static_cast<CFXEffet*>(node)->Update(seconds);
    return 0;
}

CFXAutonome* CFXMan::FirstVisiblePart(int filter) {
    for (CNamedObject* node = m_Effects.GetHead(); node; node = node->GetNext()) {
        m_pCursorEffect = static_cast<CFXEffet*>(node);
        if (CFXAutonome* part = m_pCursorEffect->FirstVisiblePart(filter)) return part;
    }
    m_pCursorEffect = nullptr;
    return nullptr;
}

// Continues from the effect where the last call stopped. If A has two matching parts, B none and C
// one, the walk yields A's two, then C's, then null. After null, or once the cursor's effect is
// deleted, it returns null until FirstVisiblePart starts again.
CFXAutonome* CFXMan::NextVisiblePart(int filter) {
    if (!m_pCursorEffect) return nullptr;
    if (CFXAutonome* part = m_pCursorEffect->NextVisiblePart(filter)) return part;
    for (CNamedObject* node = m_pCursorEffect->GetNext(); node; node = node->GetNext()) {
        m_pCursorEffect = static_cast<CFXEffet*>(node);
        if (CFXAutonome* part = m_pCursorEffect->FirstVisiblePart(filter)) return part;
    }
    m_pCursorEffect = nullptr;
    return nullptr;
}

bool CFXMan::Save() {
    CArchiveWriter::BeginBlock();
    CArchiveWriter::WriteString("Class      ", "CFXMan");
    for (CNamedObject* node : m_Effects)
        if (!static_cast<CFXEffet*>(node)->Save()) {
            CArchiveWriter::EndBlock();
            return false;
        }
    CArchiveWriter::EndBlock();
    return true;
}

// The first NextObject enters the manager's own block, the following ones step through the effects
// saved inside it. State goes only to effects already loaded under the saved name; blocks of other
// names are skipped.
bool CFXMan::Restore(CArchiveReader& reader) {
    CString className;
    unsigned id = 0;
    if (!reader.NextObject(false, className, id)) return false;
    while (reader.NextObject(false, className, id)) {
        CKeywordArg values[1];
        int count = 0;
        if (reader.FindKeyValues("Name", "s", values, count) && count == 1) {
            CNamedObject* effect = m_Effects.FindByName(values[0].m_pString);
            // The name is freed only after the lookup that reads it.
            CArchiveReader::FreeValues(values, "s");
            if (effect) {
                reader.PushMark();
                static_cast<CFXEffet*>(effect)->Restore(reader);
                reader.PopMark();
            }
        }
        reader.SkipBlock();
    }
    return true;
}
