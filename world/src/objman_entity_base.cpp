/*
 * Reads "Entite.cfg" into the definition tables that entity creation later consults.
 * LoadEntityBase takes the folders and the unit, then families, types and objects in that order,
 * because a type finds its family by name and an object its type. Names are resolved to ids once,
 * here, and kept in m_Parent. Faulty entries are reported and skipped, so one bad definition does
 * not stop the load. The sound bank and the effects manager are made last, after the definitions
 * have shown whether sounds are needed.
 */
#include "entities/entity_script.h"
#include "entities/entity_sound.h"
#include "entities/fx_manager.h"
#include "foundation/errors.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "world/object_manager.h"
#include "world/objman_decor.h"

// Reading the entity base from "Entite.cfg". Kept apart from the creation code: the script's
// keyword names meet the keyframe tracks' there.

namespace {

// A key that is not found leaves -1, the value the rest of the code takes to mean absent; this is
// why alter egos are tested with >= 0 and radii with > 0.
int Number(const CEntityScript& script, const CEntityScriptEntry& entry, int keyword) {
    int number = -1;
    script.GetEntryNumber(&entry, keyword, number, 0, 0);
    return number;
}

CString Text(const CEntityScript& script, const CEntityScriptEntry& entry, int keyword) {
    CString text;
    script.GetEntryValue(&entry, keyword, 0, 0, text);
    return text;
}

} // namespace

// With sound off nothing is read, so m_SoundsRead stays unset and LoadEntityBase creates no bank.
// The position must be the entry's index in its category, the same one used to fetch the
// definition.
void ObjMan::ReadSounds(CEntityScript& script, int category, int position, CEntityDef& definition) {
    if (!IsSoundOn()) return;
    const CEntityScriptEntry* entry = script.GetEntry(category, position);
    for (int kind = 0; kind < kSoundKindCount; ++kind) {
        const int count = script.CountSounds(category, kind, position);
        for (int n = 0; n < count; ++n) {
            definition.m_Sounds[kind].Insert(
                new CEntitySoundDef(script.GetSoundValues(entry, kind, n), kind));
            m_SoundsRead = 1;
        }
    }
}

// Fills the fields types and objects have in common, then m_Word, whose slots differ by category:
// slot 1 is shade for a type but shadow for an object. Code reading m_Word must know which kind of
// definition it holds.
void ObjMan::ReadDefinition(CEntityScript& script, const CEntityScriptEntry& entry, int category,
                            CEntityDef& definition) {
    definition.m_Auto = Text(script, entry, kKeyAuto);
    definition.m_Anim = Text(script, entry, kKeyAnim);
    definition.m_Icon = Text(script, entry, kKeyIcon);
    definition.m_Size = Number(script, entry, kKeyTaille);
    definition.m_Radius = Number(script, entry, kKeyRadius);
    definition.m_Rotation = Number(script, entry, kKeyRotation);
    definition.m_RotationC = Number(script, entry, kKeyRotationC);
    const int shade = Number(script, entry, kKeyShade);
    const int shadow = Number(script, entry, kKeyShadow);
    if (category == kEntityType) {
        definition.m_Word[0] = Number(script, entry, kKeyFlags);
        // A missing shade is -1 and so becomes 1: types are shaded unless the script says 0.
        // Shadow and soft are stored raw.
        definition.m_Word[1] = shade != 0 ? 1 : 0;
        definition.m_Word[3] = shadow;
        definition.m_Word[4] = Number(script, entry, kKeySoft);
    } else {
        definition.m_Word[0] = shade;
        definition.m_Word[1] = shadow;
        // The alter ego's object id, with -1 for none; CreateEntity tests it.
        definition.m_Word[2] = Number(script, entry, kKeyAlter);
    }
}

// Families need just a name, an id, an automaton file and sounds, so ReadDefinition is not used.
void ObjMan::ReadFamilies(CEntityScript& script) {
    const int count = script.m_Entries[kEntitySquelette].GetCount();
    for (int n = 0; n < count; ++n) {
        const CEntityScriptEntry* entry = script.GetEntry(kEntitySquelette, n);
        if (!entry) {
            WarningMessage("Script Entités:\ndéfinition famille #%u incorrecte...", unsigned(n));
            continue;
        }
        auto* family = new CEntityDef(entry->GetName(), entry->GetId());
        family->m_Auto = Text(script, *entry, kKeyAuto);
        m_Families.Insert(family);
        ReadSounds(script, kEntitySquelette, n, *family);
    }
}

void ObjMan::ReadTypes(CEntityScript& script) {
    const int count = script.m_Entries[kEntityType].GetCount();
    for (int n = 0; n < count; ++n) {
        const CEntityScriptEntry* entry = script.GetEntry(kEntityType, n);
        if (!entry) {
            WarningMessage("Script Entités:\ndéfinition type #%u incorrecte...", unsigned(n));
            continue;
        }
        CEntityDef* family = nullptr;
        CString familyName;
        // Two cases are kept apart: a type naming an unknown family is dropped, whereas a type
        // naming none gets a family made for it.
        const bool named = script.GetEntryValue(entry, kKeySquelette, 0, 0, familyName);
        if (named) {
            family = static_cast<CEntityDef*>(m_Families.FindByName(familyName.c_str()));
            if (!family) {
                WarningMessage("Script Entités:\nfamille du type %s pas définie...",
                               familyName.c_str());
                continue;
            }
        } else {
            // An orphan family of its own, on the smallest free id. Past 511 the search goes on
            // rather than reuse an id, which would merge two orphans' skeletons.
            int id = 1;
            while (m_Families.FindById(id)) ++id;
            CString name;
            // Padded to three digits, so id 7 gives "Orphelin007".
            name.Format("Orphelin%03u", unsigned(id));
            family = new CEntityDef(name.c_str(), id);
            m_Families.Insert(family);
        }
        auto* type = new CEntityDef(entry->GetName(), entry->GetId());
        ReadDefinition(script, *entry, kEntityType, *type);
        type->m_Parent = family->GetId();
        // Records whether the script named the family, as an orphan family looks like the others
        // afterwards.
        type->m_Word[2] = named ? 1 : 0;
        m_Types.Insert(type);
        ReadSounds(script, kEntityType, n, *type);
    }
}

void ObjMan::ReadObjects(CEntityScript& script) {
    const int count = script.m_Entries[kEntityEntite].GetCount();
    for (int n = 0; n < count; ++n) {
        const CEntityScriptEntry* entry = script.GetEntry(kEntityEntite, n);
        CString typeName;
        if (!entry || !script.GetEntryValue(entry, kKeyType, 0, 0, typeName)) {
            WarningMessage("Script Entités:\ndéfinition objet #%u incorrecte...", unsigned(n));
            continue;
        }
        auto* type = static_cast<CEntityDef*>(m_Types.FindByName(typeName.c_str()));
        if (!type) {
            WarningMessage("Script Entités:\n[%s] : type \"%s\" pas défini...", entry->GetName(),
                           typeName.c_str());
            continue;
        }
        auto* object = new CEntityDef(entry->GetName(), entry->GetId());
        ReadDefinition(script, *entry, kEntityEntite, *object);
        object->m_Parent = type->GetId();
        m_Objects.Insert(object);
        ReadSounds(script, kEntityEntite, n, *object);
    }
}

// An effect link: the entry's id, its "Effet" name, then "Flags" as the link's number and "Taille"
// as the scale percent (-1, a missing key, meaning 100).
void ObjMan::ReadEffectLinks(CEntityScript& script) {
    const int count = script.m_Entries[kEntityVfx].GetCount();
    for (int n = 0; n < count; ++n) {
        const CEntityScriptEntry* entry = script.GetEntry(kEntityVfx, n);
        CString effect;
        if (!entry || !script.GetEntryValue(entry, kKeyEffet, 0, 0, effect)) {
            WarningMessage("Script Entités:\ndéfinition effet #%u incorrecte...", unsigned(n));
            continue;
        }
        const int scale = Number(script, *entry, kKeyTaille);
        m_pFXMan->AddLink(entry->GetId(), effect.c_str(), Number(script, *entry, kKeyFlags),
                          scale == -1 ? 100 : scale);
    }
}

// Returns false if the script cannot be loaded, before folders, tables or managers are touched.
bool ObjMan::LoadEntityBase() {
    CEntityScript script;
    if (!script.Load((m_BasePath + "Entite.cfg").c_str())) return false;

    if (const CEntityScriptEntry* path = script.GetEntry(kEntityPath, 0)) {
        m_MeshFolder = Text(script, *path, kKeyMesh);
        m_TextureFolder = Text(script, *path, kKeyTexture);
        m_AnimFolder = Text(script, *path, kKeyAnim);
        m_AutoFolder = Text(script, *path, kKeyAuto);
        m_ProgramFolder = Text(script, *path, kKeyProgram);
        m_SoundFolder = Text(script, *path, kKeySound);
        m_IconFolder = Text(script, *path, kKeyIcon);
        m_EffectFolder = Text(script, *path, kKeyEffet);
    }
    // The unit multiplies positive radii when models and entities are created. It is 10 unless the
    // config entry supplies a number, so a radius of 4 normally becomes 40.
    m_Unit = 10;
    if (const CEntityScriptEntry* config = script.GetEntry(kEntityConfig, 0)) {
        int unit = 0;
        if (script.GetEntryNumber(config, kKeyUnit, unit, 0, 0)) m_Unit = unit;
    }

    ReadFamilies(script);
    ReadTypes(script);
    ReadObjects(script);

    // Created when at least one sound was read, and kept if it already exists.
    if (m_SoundsRead && !m_pSoundBank)
        m_pSoundBank = new CSndBank((m_BasePath + m_SoundFolder).c_str(), "");
    delete m_pFXMan;
    // Must come before ReadEffectLinks, which adds its links to this manager without a null test.
    m_pFXMan = new CFXMan(m_pDecMan, (m_BasePath + m_EffectFolder).c_str());
    ReadEffectLinks(script);
    return true;
}
