/*
 * Turns entity definitions into live entities, keeps them in lists by role and destroys them.
 * Definitions form a chain, object to type to family, followed through m_Parent: the type selects
 * a shared model, the family a shared skeleton, and both are loaded on first request and then
 * cached with a use count. The loaders find a placement box, have CreateEntity build the entity
 * and then insert it in their own list. Removal goes through DeleteEntity, which first clears the
 * references other parts hold. The definition tables, the folders and m_Unit must be filled before
 * the first creation.
 */
#include <memory>
#include <stdexcept>

#include "engine3d/frame.h"
#include "entities/anim_cache.h"
#include "entities/automaton_events.h"
#include "entities/entity.h"
#include "entities/fx_manager.h"
#include "entities/model.h"
#include "entities/program.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "media/snd_bank.h"
#include "world/door_control.h"
#include "world/module.h"
#include "world/object_manager.h"
#include "world/objman_decor.h"
#include "world/trigger.h"

namespace {

// Factor from degrees to radians: the default turn rate of 90 becomes about 1.571.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

} // namespace

// Null arguments count as empty strings. Paths are built by plain concatenation, so the base path
// has to bring its own trailing separator. The event table is read here because skeleton, model
// and entity loading later receive its address.
ObjMan::ObjMan(const char* basePath, CObjManDecor* decor, const char* eventTableFile)
    : m_BasePath(basePath ? basePath : ""), m_pDecMan(decor) {
    CAutoEventScript::Load((m_BasePath + (eventTableFile ? eventTableFile : "")).c_str(),
                           m_EventTable);
    m_LastClock = GetClockTime();
}

ObjMan::~ObjMan() {
    // The effects manager goes first; then the entities, which release their sounds into the
    // bank that outlives them, then the shared resources.
    delete m_pFXMan;
    // The null matters: DeleteEntity, called below for the remaining entities, tests this pointer
    // before calling ForgetEntity and would otherwise reach the deleted manager.
    m_pFXMan = nullptr;
    // Entities hold their model and DeleteEntity lowers its use count, so the lists are emptied
    // before the model and skeleton caches.
    for (int list : {kCharacters, kObjects, kDoorEntities, kDecor, kFixedDecor, kActiveLayer})
        DeleteList(m_Lists[list]);
    DeleteList(m_AlterEgos);
    m_Models.DeleteAll();
    m_Skeletons.DeleteAll();
    delete m_pSoundBank;
    m_pSoundBank = nullptr;
    m_Programs.DeleteAll();
    m_DoorControls.DeleteAll();
}

// The loop takes the head afresh each time and ends because DeleteEntity unlinks the entity from
// its list. No node pointer is carried across a deletion. The list must hold nothing but CEntite
// nodes, since the cast is unchecked.
void ObjMan::DeleteList(CObjectList& list) {
    while (CNamedObject* node = list.GetHead()) DeleteEntity(static_cast<CEntite*>(node));
}

// This lookup and the next two give null for an unknown id; callers test for it.
CEntityDef* ObjMan::FindFamily(int id) const {
    return static_cast<CEntityDef*>(m_Families.FindById(id));
}
CEntityDef* ObjMan::FindType(int id) const {
    return static_cast<CEntityDef*>(m_Types.FindById(id));
}
CEntityDef* ObjMan::FindObject(int id) const {
    return static_cast<CEntityDef*>(m_Objects.FindById(id));
}
// Searches the object table alone, not types or families. DeleteEntity depends on it to get from
// an entity's name back to its definition.
CEntityDef* ObjMan::FindDefinitionByName(const char* name) const {
    return name ? static_cast<CEntityDef*>(m_Objects.FindByName(name)) : nullptr;
}

// Returns the family's shared skeleton with its use count raised by one, or null if the family is
// unknown or its file fails to load. The cache key is the family id alone, so automatonFlag has an
// effect only on the call that loads the resource.
CAutomateRes* ObjMan::GetSkeleton(int familyId, bool automatonFlag) {
    if (auto* resource = static_cast<CAutomateRes*>(m_Skeletons.FindById(familyId))) {
        ++resource->m_UseCount;
        return resource;
    }
    CEntityDef* family = FindFamily(familyId);
    if (!family) return nullptr;
    auto resource = std::make_unique<CAutomateRes>(
        family->GetName(), familyId, (m_BasePath + m_AnimFolder).c_str(), automatonFlag ? 1 : 0);
    // A family without an automaton file still gets a skeleton; Load is skipped. If Load fails,
    // the unique_ptr frees the resource before it reaches the cache, so a later request tries
    // again.
    if (!family->m_Auto.IsEmpty() &&
        !resource->Load(family->m_Auto.c_str(), (m_BasePath + m_AutoFolder).c_str(), &m_EventTable,
                        automatonFlag ? 1 : 0))
        return nullptr;
    CAutomateRes* kept = resource.release();
    m_Skeletons.Insert(kept);
    ++kept->m_UseCount;
    return kept;
}

// Lowers the count and frees nothing: at zero the skeleton stays cached and the next GetSkeleton
// finds it without loading. An unknown id is ignored.
void ObjMan::ReleaseSkeleton(int familyId) {
    if (auto* resource = static_cast<CAutomateRes*>(m_Skeletons.FindById(familyId)))
        --resource->m_UseCount;
}

// Returns the type's shared model with its use count raised, loading it on the first request. Null
// means an unknown type, no skeleton or a failed load, and nothing is cached in those cases.
GModelBase* ObjMan::GetModel(int typeId) {
    if (auto* model = static_cast<GModelBase*>(m_Models.FindById(typeId))) {
        // A cached model may still have faded meshes from earlier use. They are restored once, and
        // the flag spares later requests the loop. The cache stores GModelBase, hence the
        // dynamic_cast before parts are touched.
        if (!model->m_MaterialsUnfaded) {
            if (auto* built = dynamic_cast<GModel*>(model))
                for (uint32_t part = 0; part < built->m_PartCount; ++part)
                    built->RestoreMeshFade(part);
            model->m_MaterialsUnfaded = 1;
        }
        ++model->m_UseCount;
        return model;
    }
    CEntityDef* type = FindType(typeId);
    if (!type) return nullptr;
    CAutomateRes* skeleton = GetSkeleton(type->m_Parent, type->m_Word[1] != 0);
    if (!skeleton) return nullptr;
    // Only a positive radius is scaled. With a unit of 10, a radius of 3 becomes 30, while the -1
    // of a missing key passes through unchanged and keeps its meaning.
    const int32_t radius = type->m_Radius > 0 ? type->m_Radius * m_Unit : type->m_Radius;
    const uint8_t shade = type->m_Word[1] ? 1 : 0;
    // Missing keys are stored as -1, so testing for more than zero treats a missing shadow or soft
    // value as off.
    const uint8_t shadow = type->m_Word[3] > 0 ? 1 : 0;
    const uint8_t soft = type->m_Word[4] > 0 ? 1 : 0;
    const CString meshFolder = m_BasePath + m_MeshFolder;
    const CString textureFolder = m_BasePath + m_TextureFolder;
    std::unique_ptr<GModel> model;
    bool loaded = false;
    const bool hasAuto = !type->m_Auto.IsEmpty();
    // The type's own automaton file wins, even if an animation is named too. With neither, the
    // skeleton's automaton is used if it has one. What remains, an animation alone or nothing at
    // all, becomes a GObjModel; an animation therefore takes precedence over the skeleton's
    // automaton.
    if (hasAuto || (type->m_Anim.IsEmpty() && skeleton->m_pAutomaton)) {
        model = std::make_unique<GModel>(type->GetName(), typeId, type->m_Size, skeleton, radius, 0,
                                         shade, shadow, true, soft);
        // Zero, negative and missing rates fall back to 90 and 30 degrees, stored as about 1.571
        // and 0.524 radians.
        model->m_TurnRate = float(type->m_Rotation > 0 ? type->m_Rotation : 90) * kDegrees;
        model->m_TurnRateC = float(type->m_RotationC > 0 ? type->m_RotationC : 30) * kDegrees;
        model->m_Flags = type->m_Word[0];
        const CString autoFolder = m_BasePath + m_AutoFolder;
        // Null folder and file tell the loader that the type has no automaton file of its own, the
        // case where the skeleton supplied the automaton.
        loaded = model->LoadWithAutomate(meshFolder.c_str(), textureFolder.c_str(),
                                         hasAuto ? autoFolder.c_str() : nullptr,
                                         hasAuto ? type->m_Auto.c_str() : nullptr, &m_EventTable);
    } else {
        model = std::make_unique<GObjModel>(type->GetName(), typeId, type->m_Size, skeleton, radius,
                                            0, shade, shadow, true, soft);
        loaded = model->LoadWithDefaultAnimation(meshFolder.c_str(), textureFolder.c_str(),
                                                 type->m_Anim.IsEmpty() ? nullptr
                                                                        : type->m_Anim.c_str());
    }
    // GetSkeleton has already counted this use, so it is taken back here. The unique_ptr destroys
    // the half-loaded model.
    if (!loaded) {
        ReleaseSkeleton(type->m_Parent);
        return nullptr;
    }
    // Ownership passes to m_Models, which deletes its models in the destructor; callers get a
    // borrowed pointer.
    GModel* kept = model.release();
    m_Models.Insert(kept);
    ++kept->m_UseCount;
    return kept;
}

void ObjMan::ReleaseModel(int typeId) {
    if (auto* model = static_cast<GModelBase*>(m_Models.FindById(typeId))) --model->m_UseCount;
    if (CEntityDef* type = FindType(typeId)) ReleaseSkeleton(type->m_Parent);
}

// objectId selects the definition, whereas id is the number the new entity will carry; a negative
// id means the definition's own.
CEntite* ObjMan::CreateEntityById(int objectId, CFrameObject* box, int area, int id) {
    CEntityDef* definition = FindObject(objectId);
    if (!definition) {
        WarningMessage("ObjMan: entité #%u pas définie dans la base...", unsigned(objectId));
        return nullptr;
    }
    return CreateEntity(*definition, box, area, id);
}

// Builds, places and sets up an entity but leaves it out of the role lists: inserting it, or
// deleting it on a later failure, is the caller's job. A null box is allowed and gives module -1
// and no placement. Null comes back if the model or the setup fails, while a missing alter ego
// throws.
CEntite* ObjMan::CreateEntity(CEntityDef& definition, CFrameObject* box, int area, int id) {
    GModelBase* model = GetModel(definition.m_Parent);
    if (!model) return nullptr;
    const int entityId = id >= 0 ? id : definition.GetId();
    const int module = box ? box->m_Module : -1;
    const int32_t radius =
        definition.m_Radius > 0 ? definition.m_Radius * m_Unit : definition.m_Radius;
    auto* entity = new CEntite(m_pDecMan, definition.GetName(), entityId, model, m_pSoundBank, area,
                               module, definition.m_Size, radius, definition.m_Rotation,
                               definition.m_RotationC, definition.m_Word[0], definition.m_Word[1]);
    if (box) {
        CFrame& frame = box->GetFrame();
        // Both sides are expressed relative to the root frame, so the pose is right whatever frame
        // the box is attached to.
        entity->m_Frame.SetPosition(RootFrame(), frame.GetPosition(RootFrame()));
        entity->m_Frame.SetOrientation(RootFrame(), frame.GetOrientation(RootFrame()));
    }

    // A missing key is stored as -1, so 0 is a valid alter ego id. LoadPerso leads back into this
    // method for the second character.
    if (definition.m_Word[2] >= 0) {
        const int alterId = definition.m_Word[2];
        // The alter ego is given the same entity id, the key by which SwapAlterEgo and
        // UnloadEntity pair the two. A non-negative id also makes LoadPerso skip its
        // already-loaded test, which could otherwise return true without appending a character.
        if (!LoadPerso(alterId, box ? box->GetId() : -1, area, entityId)) {
            // The entity is in no list yet, so it has to be destroyed here before the error leaves
            // the method.
            DeleteEntity(entity);
            ThrowError("ObjMan: impossible de charger entité alter ego #%u de '%s'",
                       unsigned(alterId), definition.GetName());
        }
        // The character LoadPerso has just appended; another of the same id may stand before it.
        auto* alter = static_cast<CEntite*>(m_Lists[kCharacters].GetTail());
        m_Lists[kCharacters].Remove(alter);
        m_AlterEgos.Insert(alter);
        alter->m_AlterEgo = 1;
        entity->m_AlterEgo = 1;
    }

    // Three levels of five sound kinds laid out flat: family at 0 to 4, type at 5 to 9, object at
    // 10 to 14. Kind 2 of the type is thus at 1 * 5 + 2 = 7. An unresolved level leaves null
    // entries.
    const CObjectList* sounds[15] = {};
    constexpr int kSoundKindCount = 5;
    // Stays null without a sound bank, so Setup is told there are no sound definitions.
    const CObjectList* const* soundDefs = nullptr;
    if (m_pSoundBank) {
        CEntityDef* type = FindType(definition.m_Parent);
        CEntityDef* family = type ? FindFamily(type->m_Parent) : nullptr;
        const CEntityDef* levels[3] = {family, type, &definition};
        for (int level = 0; level < 3; ++level)
            for (int kind = 0; kind < kSoundKindCount; ++kind)
                sounds[level * kSoundKindCount + kind] =
                    levels[level] ? &levels[level]->m_Sounds[kind] : nullptr;
        soundDefs = sounds;
    }
    // An automaton file is preferred to an animation; with neither, Setup gets nulls for both.
    bool ready = false;
    if (!definition.m_Auto.IsEmpty())
        ready = entity->Setup(soundDefs, definition.m_Auto.c_str(),
                              (m_BasePath + m_AutoFolder).c_str(), &m_EventTable, nullptr);
    else if (!definition.m_Anim.IsEmpty())
        ready = entity->Setup(soundDefs, nullptr, nullptr, nullptr, definition.m_Anim.c_str());
    else
        ready = entity->Setup(soundDefs, nullptr, nullptr, nullptr, nullptr);
    // DeleteEntity rather than a plain delete, because the model's use count must be lowered as
    // well.
    if (!ready) {
        DeleteEntity(entity);
        return nullptr;
    }
    return entity;
}

// Null is ignored, and an entity in no list is accepted, as creation failures need. The order
// matters: the callback sees the entity whole, references to it are cleared next, and the object
// itself is freed near the end.
void ObjMan::DeleteEntity(CEntite* entity) {
    if (!entity) return;
    if (m_OnEntityDeleted) m_OnEntityDeleted(entity);
    if (CObjectList* list = entity->GetList()) list->Remove(entity);
    if (m_Cursor.current == entity) {
        // The shared walk goes on from the start of the list it was in.
        m_Cursor.current = nullptr;
    }
    // What points at the entity goes with it: its collision shapes, its program, its door, the
    // character effects played on it.
    if (m_pFXMan) m_pFXMan->ForgetEntity(entity);
    if (m_pDecMan && entity->m_pReferenceFrame)
        m_pDecMan->ForgetEntityShapes(*entity->m_pReferenceFrame);
    // The successor is read before the node may be deleted. Programs are matched by entity
    // pointer, not by id, since several entities can share an id.
    for (CNamedObject* node = m_Programs.GetHead(); node;) {
        CNamedObject* next = node->GetNext();
        if (static_cast<AutoProg*>(node)->m_pEntity == entity) delete node;
        node = next;
    }
    for (CNamedObject* node = m_DoorControls.GetHead(); node;) {
        CNamedObject* next = node->GetNext();
        if (static_cast<CDoorControl*>(node)->m_pEntity == entity) {
            // The door being opened is a pointer into this list and would dangle once its control
            // is deleted.
            if (m_pDoorOpening == node) m_pDoorOpening = nullptr;
            delete node;
        }
        node = next;
    }
    // Looked up now because the name belongs to the entity and is gone after the delete. The
    // definition's parent is the type id under which CreateEntity asked for the model.
    CEntityDef* definition = FindDefinitionByName(entity->GetName());
    // The entity's own unload step stops and releases its sounds as it is deleted.
    delete entity;
    if (definition) ReleaseModel(definition->m_Parent);
}

// GetModuleFrame serves purely as a test here: the frame and intensity it fills in are dropped.
// Without a box, a decor or a module frame, the footprint is left alone.
void ObjMan::AfterCreate(CEntite& entity, CFrameObject* box) {
    CFrame* placement = nullptr;
    float intensity = 0.0f;
    if (box && m_pDecMan && m_pDecMan->GetModuleFrame(box->m_Module, placement, intensity))
        entity.UpdateFootprint();
}

// Tries the requested position box, an entry box of the same id, then the first position box and
// the first entry box. A character is not created without a box, so this fails when there is no
// decor.
bool ObjMan::LoadPerso(int objectId, int boxId, int area, int id) {
    CFrameObject* box = nullptr;
    if (m_pDecMan) {
        box = m_pDecMan->FindPositionBox(boxId, -1);
        if (!box) box = m_pDecMan->FindEntryBox(boxId, -1);
        if (!box) box = m_pDecMan->FirstPositionBox(-1);
        if (!box) box = m_pDecMan->FirstEntryBox(-1);
    }
    if (!box) {
        WarningMessage("Perso #%u :\nboite de position #%u inexistante\net aucune autre boite "
                       "valide trouvée...",
                       unsigned(objectId), unsigned(boxId));
        return false;
    }
    // With no explicit id, a character already loaded counts as success and is neither duplicated
    // nor moved.
    if (id < 0 && m_Lists[kCharacters].FindById(objectId)) return true;
    CEntite* entity = CreateEntityById(objectId, box, area, id);
    if (!entity) return false;
    // CreateEntity expects a new alter ego at the tail, so this must stay an append. A nested
    // alter ego has been moved out of the list by now.
    m_Lists[kCharacters].Insert(entity);
    AfterCreate(*entity, box);
    return true;
}

// A negative boxId asks for no placement. A box that is named but not found is an error, without
// the fallbacks LoadPerso has.
bool ObjMan::LoadObjet(int objectId, int boxId, int area) {
    CFrameObject* box = nullptr;
    if (boxId >= 0) {
        box = m_pDecMan ? m_pDecMan->FindPositionBox(boxId, -1) : nullptr;
        if (!box) {
            WarningMessage("Objet #%u :\nboite de position #%u inexistante...", unsigned(objectId),
                           unsigned(boxId));
            return false;
        }
    }
    // Tested after the box, so a wrong box id fails even for an object that is already loaded.
    if (m_Lists[kObjects].FindById(objectId)) return true;
    CEntite* entity = CreateEntityById(objectId, box, area, -1);
    if (!entity) return false;
    m_Lists[kObjects].Insert(entity);
    AfterCreate(*entity, box);
    return true;
}

bool ObjMan::UnloadEntity(int list, int id) {
    if (list < 0 || list >= kEntityListCount) return false;
    CNamedObject* entity = m_Lists[list].FindById(id);
    if (!entity) return false;
    DeleteEntity(static_cast<CEntite*>(entity));
    // A character's alter ego carries the same id and would otherwise stay behind in m_AlterEgos.
    if (CNamedObject* alter = m_AlterEgos.FindById(id)) DeleteEntity(static_cast<CEntite*>(alter));
    return true;
}

// The player is the head of the character list. True means the head changed; false covers both an
// unknown id and a character already in front, though in the latter case the current module has
// still been set.
bool ObjMan::SetPlayer(int id) {
    auto* entity = static_cast<CEntite*>(m_Lists[kCharacters].FindById(id));
    if (!entity) return false;
    if (m_pDecMan) m_pDecMan->SetCurrentModule(entity->m_Module);
    if (m_Lists[kCharacters].GetHead() == entity) return false;
    m_Lists[kCharacters].Remove(entity);
    // The head is read after the removal, so it is a valid node to insert before: with A, B, C,
    // choosing C gives C, A, B.
    m_Lists[kCharacters].Insert(entity, m_Lists[kCharacters].GetHead());
    return true;
}

// Exchanges a character with the alter ego of the same id. Both stay alive and only change lists,
// so a second call with that id swaps them back. Without place, the incoming one keeps its own
// position, area and module.
bool ObjMan::SwapAlterEgo(int id, bool place) {
    auto* alter = static_cast<CEntite*>(m_AlterEgos.FindById(id));
    // Only characters have alter egos: the outgoing one is looked for in list 0 alone, so an
    // object of the same id elsewhere is never unlinked from a list it is not in.
    auto* outgoing = static_cast<CEntite*>(m_Lists[kCharacters].FindById(id));
    if (!alter || !outgoing) return false;
    CObjectList& characters = m_Lists[kCharacters];
    const bool wasHead = characters.GetHead() == outgoing;
    m_AlterEgos.Remove(alter);
    // Inserted before the removal because the outgoing node marks the spot. Replacing the head
    // keeps the newcomer in front, as player; otherwise it goes to the end, so swapping B in A, B,
    // C leaves A, C and then the alter ego.
    characters.Insert(alter, wasHead ? outgoing : nullptr);
    characters.Remove(outgoing);
    m_AlterEgos.Insert(outgoing);
    if (m_Cursor.current == outgoing) m_Cursor.current = nullptr;
    if (place) {
        alter->m_Events.DeleteAll();
        // Where the outgoing character stands now: its position frame, which its walking moves.
        CFrame& from = *outgoing->m_pPositionFrame;
        alter->m_Frame.SetPosition(RootFrame(), from.GetPosition(RootFrame()));
        alter->m_Frame.SetOrientation(RootFrame(), from.GetOrientation(RootFrame()));
        // The frame has to be set first, since PlaceAt is given that same frame.
        alter->PlaceAt(alter->m_Frame, true);
        alter->m_Area = outgoing->m_Area;
        alter->SetModule(outgoing->m_Module);
    }
    return true;
}

// Replaces both decor lists, ordinary decor in the first pass and fixed decor in the second. A
// record without a box still yields an entity, just unplaced. Entities take their definition's id,
// so two records of the same name give two entities with equal ids.
void ObjMan::LoadDecorObjects(const CObjectList& fixedDecor, const CObjectList& decor, int area) {
    DeleteList(m_Lists[kDecor]);
    DeleteList(m_Lists[kFixedDecor]);
    for (int pass = 0; pass < 2; ++pass) {
        const bool fixed = pass == 1;
        for (CNamedObject* node : fixed ? fixedDecor : decor) {
            auto* record = static_cast<CDecorRecord*>(node);
            CFrameObject* box =
                m_pDecMan ? m_pDecMan->FindPositionBox(record->GetKey(), -1) : nullptr;
            CEntityDef* definition = FindDefinitionByName(record->GetName());
            if (!definition) {
                WarningMessage(fixed ? "ObjMan: entité '%s' (objet décor fixe #%u)\npas définie "
                                       "dans la base..."
                                     : "ObjMan: entité '%s' (objet décor #%u)\npas définie dans "
                                       "la base...",
                               record->GetName() ? record->GetName() : "",
                               unsigned(record->GetId()));
                continue;
            }
            CEntite* entity = CreateEntity(*definition, box, area, -1);
            if (!entity) continue;
            entity->SetActive(record->m_Enabled != 0);
            entity->m_ColDec = 0;
            m_Lists[fixed ? kFixedDecor : kDecor].Insert(entity);
        }
    }
}

// Replaces the active layer. A record without a program keeps its entity, but one whose program
// cannot be read loses it.
void ObjMan::LoadActiveLayer(const CObjectList& activeLayer, int area) {
    // DeleteEntity takes each entity's program with it.
    DeleteList(m_Lists[kActiveLayer]);
    for (CNamedObject* node : activeLayer) {
        auto* record = static_cast<CActiveLayerRecord*>(node);
        CFrameObject* box = m_pDecMan ? m_pDecMan->FindPositionBox(record->GetKey(), -1) : nullptr;
        CEntityDef* definition = FindDefinitionByName(record->GetName());
        if (!definition) {
            WarningMessage("ObjMan: entité '%s' (objet couche active #%u)\npas définie dans la "
                           "base...",
                           record->GetName() ? record->GetName() : "", unsigned(record->GetId()));
            continue;
        }
        CEntite* entity = CreateEntity(*definition, box, area, -1);
        if (!entity) continue;
        if (!record->m_Program.IsEmpty()) {
            const CString file = m_BasePath + m_ProgramFolder + record->m_Program.c_str() + ".pge";
            CAutoProgScript reader;
            bool read = false;
            // The entity is not listed yet, so an exception from the reader would leave it without
            // an owner; it is deleted before the exception goes on.
            try {
                read = reader.Load(this, entity, file.c_str());
            } catch (...) {
                DeleteEntity(entity);
                throw;
            }
            if (!read || !reader.m_pProgram) {
                DeleteEntity(entity);
                continue;
            }
            // The reader gives up the program to m_Programs.
            AutoProg* program = reader.m_pProgram.release();
            program->SetId(entity->GetId());
            m_Programs.Insert(program);
        }
        entity->m_ColDec = 0;
        entity->m_ColEnt = 0;
        m_Lists[kActiveLayer].Insert(entity);
    }
}

// Replaces the doors and their controls. Unlike decor objects, a door without a box is skipped.
// The area argument is handed on to each entity.
void ObjMan::LoadDoors(const CObjectList& doors, int area) {
    DeleteList(m_Lists[kDoorEntities]);
    // DeleteEntity has removed the controls of the deleted doors; this clears what may be left
    // before new ones are added.
    m_DoorControls.DeleteAll();
    m_pDoorOpening = nullptr;
    for (CNamedObject* node : doors) {
        auto* record = static_cast<CDoorRecord*>(node);
        CFrameObject* box = m_pDecMan ? m_pDecMan->FindPositionBox(record->GetKey(), -1) : nullptr;
        if (!box) {
            WarningMessage("ObjMan: box #%u (porte #%u)\npas définie dans script décor...",
                           unsigned(record->GetKey()), unsigned(record->GetId()));
            continue;
        }
        CEntityDef* definition = FindDefinitionByName(record->GetName());
        if (!definition) {
            WarningMessage("ObjMan: entité '%s' (porte #%u)\npas définie dans la base...",
                           record->GetName() ? record->GetName() : "", unsigned(record->GetId()));
            continue;
        }
        CEntite* entity = CreateEntity(*definition, box, area, -1);
        if (!entity) continue;
        entity->m_ColDec = 0;
        entity->m_ColBox = 1;
        entity->m_ModuleExit = 0;
        m_Lists[kDoorEntities].Insert(entity);
        int angle = 40;
        // The fallback is assigned again because a failed call might have altered the variable.
        if (!m_pDecMan || !m_pDecMan->GetDoorAngle(entity->m_Module, angle)) angle = 40;
        m_DoorControls.Insert(new CDoorControl(record->GetId(), entity, record->m_TriggerId, angle,
                                               record->m_StartsOpen != 0,
                                               record->m_StartsLocked != 0, record->m_Flag != 0));
    }
}

// Prefers the live entity's name to the definition's. If the type is unknown the result is false,
// but name has already been written.
bool ObjMan::GetEntityNames(int objectId, CString& name, CString& typeName) {
    CEntityDef* definition = FindObject(objectId);
    if (!definition) return false;
    if (definition->GetName()) {
        CEntite* live = FindEntity(objectId);
        name = live && live->GetName() ? live->GetName() : definition->GetName();
    } else {
        name = "";
    }
    CEntityDef* type = FindType(definition->m_Parent);
    if (!type) return false;
    typeName = type->GetName() ? type->GetName() : "";
    return true;
}
