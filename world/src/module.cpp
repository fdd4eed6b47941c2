/*
 * Loads one module of a decor from its scene file and script, then serves its sounds, triggers,
 * lamps and shadow map at run time. LoadScene turns scene nodes into objects numbered by the
 * digits in their names; the later loaders match these against script lines, renumber those the
 * script names and report missing ones by a warning or an error. Position boxes are the shared
 * link: sounds, decor, active layer and doors refer to them by id, so LoadBoxes has to run before
 * their loaders. SetActive unpacks or frees the shadow bits, and SoundTick drives both sound
 * banks.
 */
#include "world/module.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/db_file.h"
#include "engine3d/matrix3.h"
#include "entities/entity.h"
#include "foundation/errors.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "world/camera_fixed.h"
#include "world/collision_object.h"
#include "world/collision_scene.h"
#include "world/decor_script.h"
#include "world/lamp_light.h"
#include "world/trigger.h"
#include "world/waypoint_network.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A letter (either case) followed by `digits` digits.
bool IsPlaceholder(const std::string& name, char letter, int digits) {
    // Sets a minimum length only: with two digits, "Z01_2" passes as well as "Z01". Callers that
    // need an exact length test it themselves.
    if (name.size() < static_cast<size_t>(1 + digits)) return false;
    if (std::toupper(static_cast<unsigned char>(name[0])) != letter) return false;
    for (int i = 1; i <= digits; ++i)
        if (!IsDigit(name[static_cast<size_t>(i)])) return false;
    return true;
}

// Parsing stops at the first non-digit, so "Z03_1" gives 3 and shares its number with "Z03". The
// name must not be empty, which the IsPlaceholder test before each call ensures.
int NumberAfterLetter(const std::string& name) {
    return static_cast<int>(std::strtol(name.c_str() + 1, nullptr, 10));
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The cast is unchecked: item has to be a CScriptLine, as the entries of GetItems are taken to be.
uint32_t Value(const CNamedObject* item, int index) {
    return static_cast<const CScriptLine*>(item)->GetArg(index).m_UInt;
}

// A null string argument becomes "", so callers can pass the result on without a test.
const char* Text(const CNamedObject* item, int index) {
    const char* text = static_cast<const CScriptLine*>(item)->GetArg(index).m_pString;
    return text ? text : "";
}

// Takes the node of that id out of a list (the caller owns it then), or null.
template <typename T> T* TakeById(CObjectList& list, int id) {
    CNamedObject* node = list.FindById(id);
    if (node) list.Remove(node);
    return static_cast<T*>(node);
}

// The vertex positions of a node's mesh; none when the node has no mesh in the scene.
std::vector<CVector3> MeshPoints(const CDbFile& db, const CDbNode& node) {
    auto mesh = db.meshes.find(std::string(node.meshName.c_str()));
    if (mesh == db.meshes.end()) return {};
    return mesh->second.vertexPositions;
}

// The caller owns the returned trigger. Its volume is built from the node's mesh points, which are
// an empty list when the mesh is not in the scene.
Trigger* MakeTrigger(const CDbFile& db, const std::string& name, const CDbNode& node, int module) {
    auto* trigger = new Trigger(name.c_str(), NumberAfterLetter(name), node.position,
                                node.orientation, node.scale, module, true);
    trigger->BuildVolume(MeshPoints(db, node));
    return trigger;
}

// Scans the nodes in map order and compares lower-cased keys, because a direct lookup in the map
// would be case-sensitive.
const CDbNode* FindNodeNoCase(const CDbFile& db, const std::string& name) {
    for (const auto& [key, node] : db.nodes)
        if (Lower(key) == Lower(name)) return &node;
    return nullptr;
}

} // namespace

DecModule::DecModule(const char* name, const char* dataFolder, int number, int areaKind, int areaId,
                     CDecorScript* script)
    : CNamedObject(name, number, 0), m_DataFolder(dataFolder ? dataFolder : ""), m_pScript(script),
      m_AreaKind(areaKind), m_AreaId(areaId) {}

// The explicit resets fix the teardown order, whatever the order of the member declarations; the
// shadow bits go before the map they were unpacked from.
DecModule::~DecModule() {
    m_p3DBank.reset();
    m_p2DBank.reset();
    m_pCollision.reset();
    m_pDecor.reset();
    m_pAmbient.reset();
    m_ShadowBits.Free();
    m_pShadowMap.reset();
}

CDecorObject* DecModule::GetScriptObject() const {
    CDecorObject* object = m_pScript
                               ? m_pScript->FindObject(m_pScript->FindSection(m_AreaKind, m_AreaId),
                                                       CDecorScript::kMod, GetId())
                               : nullptr;
    // The loaders use the result without a null test, so they count on ThrowError not returning.
    if (!object) ThrowError("Module %s:\npas de définition dans le script...\n", GetName());
    return object;
}

// The order matters. LoadScene fills the lists and creates the collision scene that the others
// draw on. LoadExits takes its polytopes out of m_GameTriggers before LoadGameTriggers empties
// that list and keeps just those named by TRIG lines. LoadBoxes gives the position boxes their
// script ids before sounds, decor, active layer and doors look them up. A failed scene load stops
// everything else.
bool DecModule::Load(WaypointNetwork& network) {
    if (!LoadScene(network)) return false;
    LoadCameras();
    LoadLamps();
    LoadBoxes();
    LoadExits();
    LoadGameTriggers();
    LoadCollisionObjects();
    LoadSounds();
    LoadDecor();
    LoadActiveLayer();
    LoadDoors();
    return true;
}

bool DecModule::LoadScene(WaypointNetwork& network) {
    const std::string path = std::string(m_DataFolder.c_str()) + GetName() + ".db";
    CDbFile db;
    if (!LoadDbFile(path.c_str(), db)) return false;
    const int number = GetId();

    for (const auto& [key, camera] : db.cameras) {
        const std::string name = camera.name.c_str();
        // Cameras need exactly three characters, so "C01" is taken and "C01_2" is ignored.
        if (name.size() == 3 && IsPlaceholder(name, 'C', 2))
            m_Cameras.Insert(
                new GCamera(name.c_str(), camera.position, camera.orientation, number));
    }

    // This default lamp carries kAmbientId, the id LoadLamps looks for when the script has no
    // ALIGHT line.
    m_Lamps.Insert(new GLight);
    for (const auto& [key, light] : db.lights) {
        const std::string name = light.name.c_str();
        if (IsPlaceholder(name, 'L', 2)) {
            m_Lamps.Insert(
                GLight::FromData(name.c_str(), light.position, light.orientation, light).release());
        } else if (name == "ombre" || name == "Ombre" || name == "OMBRE") {
            // The first shadow light met wins; later ones give a warning and change nothing.
            if (m_HasShadowLight) {
                WarningMessage("%s:\nplusieurs lights d'ombre portée...", path.c_str());
                continue;
            }
            // The light shines along its local z axis, turned here into root-frame coordinates.
            const CVector3 axis = light.orientation.Rotate({0.0f, 0.0f, 1.0f});
            CMatrix3 m;
            m.SetFromDirectionAndDown(axis, {0.0f, -1.0f, 0.0f});
            m_ShadowFrame.SetOrientation(RootFrame(), CQuat::FromMatrix(m));
            // The world rotation is read on the next line, so it has to be brought up to date
            // first.
            m_ShadowFrame.UpdateWorld();
            const CVector3 d = m_ShadowFrame.GetWorldRotation().InvRotate(axis);
            // Full intensity from 0.5 upwards and linear below it, so the two parts meet: 0.25
            // gives 0.5, and 0.5 gives 1.
            m_ShadowIntensity = d.z >= 0.5f ? 1.0f : 2.0f * d.z;
            m_ShadowLightFrame.SetPosition(RootFrame(), light.position);
            m_ShadowLightFrame.SetOrientation(RootFrame(), light.orientation);
            m_HasShadowLight = 1;
        }
    }

    // Links wait here until the whole node pass is over, because a waypoint may name one that
    // comes later in the map and has not been added to the network yet.
    std::vector<std::pair<std::string, std::string>> links;
    for (const auto& [key, node] : db.nodes) {
        const std::string name = node.name.c_str();
        if (name.size() > 2 && IsPlaceholder(name, 'Z', 2)) {
            Trigger* trigger = MakeTrigger(db, name, node, number);
            auto* first = static_cast<Trigger*>(m_CameraTriggers.FindById(trigger->GetId()));
            // "Z01_2" adds a second volume to the camera trigger with id 1, if that trigger is
            // already in the list. With no such trigger yet, it goes in as a trigger of its own.
            if (name.size() > 4 && name[3] == '_' && IsDigit(name[4]) && first)
                first->AddVolume(trigger);
            else
                m_CameraTriggers.Insert(trigger);
        } else if (IsPlaceholder(name, 'P', 3)) {
            // Position boxes get an extra turn of -90 degrees about x; triggers use the node's
            // orientation unchanged.
            const CQuat turned =
                node.orientation.Mul(CQuat::FromAxisAngle({1.0f, 0.0f, 0.0f}, -kQuarterTurn));
            CFrame frame(RootFrame(), node.position, turned, node.scale);
            m_PositionBoxes.Insert(
                new DecBox(name.c_str(), NumberAfterLetter(name), frame, number, true, true));
        } else if (IsPlaceholder(name, 'T', 2)) {
            m_GameTriggers.Insert(MakeTrigger(db, name, node, number));
        } else if (name.size() >= 5 &&
                   (name.compare(0, 3, "PP_") == 0 || name.compare(0, 3, "pp_") == 0) &&
                   IsDigit(name[3]) && IsDigit(name[4])) {
            // Network names are lower case, and a six-character name gets the module name added to
            // keep it apart from other modules' waypoints: in a module "M012", "PP_01A" becomes
            // "pp_01a_m012". Names of other lengths are just lower-cased.
            const auto fullName = [&](const std::string& n) {
                return Lower(n.size() == 6 ? n + "_" + GetName() : n);
            };
            const std::string own = fullName(name);
            // The waypoint is added even if its text turns out to hold no link.
            network.AddWaypoint(own, node.position);
            const std::string text = node.typeText.c_str();
            size_t start = text.find("PP_");
            if (start == std::string::npos) start = text.find("pp_");
            if (start == std::string::npos) {
                WarningMessage("Module %s:\nPt de passage %s n'a aucun lien...\n", GetName(),
                               name.c_str());
                continue;
            }
            for (;;) {
                // A link is either the short form of 6 characters or, when an underscore follows,
                // the long form of 11: "PP_02B" or "PP_02B_M012". The size test keeps the index
                // inside the text.
                const size_t length = text.size() - start > 6 && text[start + 6] == '_' ? 11 : 6;
                const std::string link = text.substr(start, length);
                // The link has to name a node of this same scene file, whatever its case;
                // otherwise it is reported and dropped.
                if (!FindNodeNoCase(db, link)) {
                    WarningMessage("Module %s:\nDans pt de passage %s,\n le pt de passage %s "
                                   "n'existe pas...\n",
                                   GetName(), own.substr(0, 6).c_str(), link.c_str());
                } else {
                    links.emplace_back(own, fullName(link));
                }
                // Nothing can follow once the six characters reach the end of the text. Otherwise
                // the search goes on right behind them.
                if (start + 6 >= text.size()) break;
                size_t next = text.find("PP_", start + 6);
                if (next == std::string::npos) next = text.find("pp_", start + 6);
                if (next == std::string::npos) break;
                start = next;
            }
        }
    }

    m_pCollision = std::make_unique<CCollisionScene>(db, number);
    m_pDecor = std::make_unique<CMeshScene>("Lum", db, number);

    auto map = std::make_unique<CShadowMap>();
    // The shadow map is optional: if it does not load, m_pShadowMap stays null and HasShadowMap
    // returns false.
    if (map->Load((std::string(m_DataFolder.c_str()) + GetName() + ".smc").c_str()))
        m_pShadowMap = std::move(map);

    for (const auto& [from, to] : links) network.AddLink(from, to);
    return true;
}

// Pairs cameras and camera triggers by id: a trigger without a camera is switched off, and so is a
// camera without a trigger. Both stay in their lists, so lookups by id still find them.
void DecModule::LoadCameras() {
    CDecorObject* object = GetScriptObject();
    std::set<int> triggered;
    for (CNamedObject* node : m_CameraTriggers) {
        auto* trigger = static_cast<Trigger*>(node);
        if (m_Cameras.FindById(trigger->GetId())) {
            triggered.insert(trigger->GetId());
            continue;
        }
        WarningMessage("Module %s:\ncaméra #%u inexistante, trigger désactivé...\n", GetName(),
                       static_cast<unsigned>(trigger->GetId()));
        trigger->SetActive(false);
    }
    const CScriptLine* zfar = m_pScript->GetItem(object, CDecorScript::kZFAR, -1);
    for (CNamedObject* node : m_Cameras) {
        auto* camera = static_cast<GCamera*>(node);
        // A missing or zero value keeps the camera's own far distance. Otherwise it is scaled from
        // hundredths and stretched by 1.7: 5000 gives 50, then 85.
        if (zfar && Value(zfar, 0) != 0)
            camera->m_Camera.SetFar(static_cast<float>(Value(zfar, 0)) * 0.01f * 1.7f);
        if (!triggered.count(camera->GetId())) camera->SetActive(false);
    }
    for (const CNamedObject* item : object->GetItems(CDecorScript::kCAM)) {
        const int camera = static_cast<int>(Value(item, 1));
        if (!m_Cameras.FindById(camera)) {
            WarningMessage("Module %s: caméra d'action #%u inexistante...\n", GetName(),
                           Value(item, 1));
            continue;
        }
        // An action camera needs both the camera and a trigger with the same id; if either is
        // missing, the line is skipped.
        if (!m_CameraTriggers.FindById(camera)) {
            WarningMessage("Module %s: trigger caméra d'action #%u inexistant...\n", GetName(),
                           Value(item, 1));
            continue;
        }
        m_ActionCameras.Insert(
            new CActionCamera(static_cast<int>(Value(item, 0)), camera, Value(item, 2) != 0));
    }
}

void DecModule::LoadLamps() {
    CDecorObject* object = GetScriptObject();
    const CScriptLine* ambient = m_pScript->GetItem(object, CDecorScript::kALIGHT, -1);
    const int ambientId = ambient ? static_cast<int>(Value(ambient, 1)) : GLight::kAmbientId;
    // Taking the lamp out of the list hands it to m_pAmbient, so a LIGHT or SLIGHT line can no
    // longer claim it.
    GLight* found = TakeById<GLight>(m_Lamps, ambientId);
    if (!found && ambient)
        WarningMessage("Module %s: lampe #%u (ambient) inexistante...\n", GetName(),
                       Value(ambient, 1));
    // Falls back to a default lamp, so m_pAmbient is set in every case after this line.
    m_pAmbient.reset(found ? found : new GLight);

    CObjectList pool;
    // Moves the scene lamps aside, so that m_Lamps ends up holding just those that a LIGHT line
    // names.
    pool.Splice(m_Lamps);
    const auto take = [&](int keyword, CObjectList& into, const char* missing) {
        for (const CNamedObject* item : object->GetItems(keyword)) {
            // Taking removes the lamp from the pool, so one scene lamp serves one script line. A
            // second line with the same number gets the warning, even if it is of the other kind.
            GLight* lamp = TakeById<GLight>(pool, static_cast<int>(Value(item, 1)));
            if (!lamp) {
                WarningMessage(missing, GetName(), Value(item, 1));
                continue;
            }
            lamp->SetId(static_cast<int>(Value(item, 0)));
            // The id is now the script's; the scene number stays available as the key.
            lamp->SetKey(static_cast<int>(Value(item, 1)));
            into.Insert(lamp);
        }
    };
    take(CDecorScript::kLIGHT, m_Lamps, "Module %s: lampe #%u inexistante...\n");
    take(CDecorScript::kSLIGHT, m_MapLamps, "Module %s: lampe map #%u inexistante...\n");
    // The cursors start with no current lamp, so NextActive returns null until FirstActive has
    // been called.
    m_LampCursor = {&m_Lamps, nullptr};
    m_SLightCursor = {&m_MapLamps, nullptr};
}

// Gives boxes their script ids. Entry boxes are taken first and at least one is required. A
// polytope that cannot be found throws here, where most other loaders warn and skip the line.
void DecModule::LoadBoxes() {
    CDecorObject* object = GetScriptObject();
    const CObjectList& entries = object->GetItems(CDecorScript::kIN);
    if (entries.IsEmpty())
        ThrowError("Module %s:\naucune boite d'entrée définie dans le script...\n", GetName());
    for (const CNamedObject* item : entries) {
        const uint32_t polytope = Value(item, 1);
        DecBox* box = TakeById<DecBox>(m_PositionBoxes, static_cast<int>(polytope));
        if (!box)
            ThrowError("Module %s: boite d'entrée #%u:\npolytope P%03u inexistant...\n", GetName(),
                       Value(item, 0), polytope);
        box->SetId(static_cast<int>(Value(item, 0)));
        // Packs two values into the key: argument 2 in the high 16 bits and the polytope number in
        // the low 16. With 2 and 5 that is 0x20005. The low half is what FindByKey16 searches for
        // below.
        box->SetKey(static_cast<int>((Value(item, 2) << 16) | (polytope & 0xFFFF)));
        m_EntryBoxes.Insert(box);
    }

    const CObjectList& positions = object->GetItems(CDecorScript::kPBOX);
    // Without PBOX lines the boxes left over stay in m_PositionBoxes under their scene numbers.
    if (positions.IsEmpty()) return;
    // Renumbered boxes are gathered in a separate list. If they went straight back, a box given id
    // 7 could be mistaken for polytope P007 by a later line.
    CObjectList boxes;
    for (const CNamedObject* item : positions) {
        const uint32_t polytope = Value(item, 1);
        DecBox* box = TakeById<DecBox>(m_PositionBoxes, static_cast<int>(polytope));
        if (!box) {
            // An entry box took the polytope: the position box is a copy of it.
            if (auto* entry = static_cast<DecBox*>(
                    m_EntryBoxes.FindByKey16(static_cast<int>(polytope & 0xFFFF))))
                box = static_cast<DecBox*>(entry->Clone());
        }
        if (!box)
            ThrowError("Module %s: boite de position #%u:\npolytope P%03u inexistant...\n",
                       GetName(), Value(item, 0), polytope);
        // On a copied box this replaces the id and key of the entry box, which itself keeps its
        // own.
        box->SetId(static_cast<int>(Value(item, 0)));
        box->SetKey(static_cast<int>(Value(item, 2)));
        boxes.Insert(box);
    }
    // The boxes left here were named by no script line; they are deleted before the renumbered
    // ones move in.
    m_PositionBoxes.DeleteAll();
    m_PositionBoxes.Splice(boxes);
}

void DecModule::LoadExits() {
    CDecorObject* object = GetScriptObject();
    struct Kind {
        int keyword;
        CObjectList* list;
        const char* missing;
    };
    // The messages share one argument order, module name, exit id and polytope number, because a
    // single call below prints whichever applies.
    const Kind kinds[] = {
        {CDecorScript::kTODEC, &m_ModuleExits,
         "Module %s: trigger de sortie #%u (vers module):\n polytope T%03u inexistant...\n"},
        {CDecorScript::kTOZI, &m_ZIExits,
         "Module %s: trigger de sortie #%u (vers ZI):\n polytope T%03u inexistant...\n"},
        {CDecorScript::kBACK, &m_LandReturns,
         "Module %s: trigger de sortie #%u (retour landscape):\n polytope T%03u "
         "inexistant...\n"},
        {CDecorScript::kTELEP, &m_Teleports,
         "Module %s: trigger de téléportation #%u:\npolytope T%03u inexistant...\n"},
    };
    for (const Kind& kind : kinds) {
        // Only a ZI's modules lead back to a landscape.
        if (kind.keyword == CDecorScript::kBACK && m_AreaKind != CDecorScript::kZone) continue;
        for (const CNamedObject* item : object->GetItems(kind.keyword)) {
            // The scene trigger serves as a source for the ExitTrig and is deleted at the end of
            // the pass. It has left m_GameTriggers for good, so a later line cannot use the same
            // polytope.
            std::unique_ptr<Trigger> polytope(
                TakeById<Trigger>(m_GameTriggers, static_cast<int>(Value(item, 1))));
            if (!polytope) {
                WarningMessage(kind.missing, GetName(), Value(item, 0), Value(item, 1));
                continue;
            }
            int area = 0, box = 0, active = 0;
            bool keep = false;
            // The argument layout depends on the keyword: the active flag is argument 4 for TODEC
            // and TOZI but 3 for BACK and TELEP, and the box is argument 3 for TOZI but 2 for the
            // others.
            switch (kind.keyword) {
            case CDecorScript::kTODEC:
                box = static_cast<int>(Value(item, 2));
                keep = Value(item, 3) != 0;
                active = Value(item, 4) != 0;
                break;
            case CDecorScript::kTOZI:
                area = static_cast<int>(Value(item, 2));
                box = static_cast<int>(Value(item, 3));
                active = Value(item, 4) != 0;
                break;
            default: // BACK, TELEP
                box = static_cast<int>(Value(item, 2));
                active = Value(item, 3) != 0;
                break;
            }
            auto* exit = new ExitTrig(*polytope, area, box, keep);
            exit->SetId(static_cast<int>(Value(item, 0)));
            // Any nonzero value activates an exit, while game triggers and collision objects need
            // exactly 1: a 2 turns an exit on but leaves those off.
            exit->SetActive(active != 0);
            kind.list->Insert(exit);
        }
    }
}

void DecModule::LoadGameTriggers() {
    CDecorObject* object = GetScriptObject();
    CObjectList pool;
    // Empties m_GameTriggers into the pool, so renumbered triggers cannot be mistaken for scene
    // numbers while later lines search it.
    pool.Splice(m_GameTriggers);
    for (const CNamedObject* item : object->GetItems(CDecorScript::kTRIG)) {
        Trigger* trigger = TakeById<Trigger>(pool, static_cast<int>(Value(item, 1)));
        if (!trigger) {
            WarningMessage("Module %s: trigger de jeu #%u: polytope T%03u inexistant...\n",
                           GetName(), Value(item, 0), Value(item, 1));
            continue;
        }
        trigger->SetId(static_cast<int>(Value(item, 0)));
        trigger->SetActive(Value(item, 2) == 1);
        m_GameTriggers.Insert(trigger);
    }
}

void DecModule::LoadCollisionObjects() {
    CDecorObject* object = GetScriptObject();
    for (const CNamedObject* item : object->GetItems(CDecorScript::kCOLLI)) {
        const uint32_t polytope = Value(item, 1);
        // The polytope is looked up and not taken out, so several COLLI lines may name the same
        // one. The lookup needs the collision scene that LoadScene creates.
        if (!m_pCollision->HasPolytope(polytope)) {
            WarningMessage("Module %s: objet collision #%u inexistant...\n", GetName(), polytope);
            continue;
        }
        auto* collision =
            new CColliObj(static_cast<int>(Value(item, 0)), polytope, *m_pCollision, GetId(), true);
        collision->SetActive(Value(item, 2) == 1);
        m_CollisionObjects.Insert(collision);
    }
}

// Adds a voice and attaches its behaviour. In values, 0 is the voice id. Positional lines have the
// box in 1, the raw volume in 2, the behaviour from 3 and optional distances in 7 and 8; flat ones
// have the raw volume in 1 and the behaviour from 2. The caller passes the scaled volume
// separately.
void DecModule::AddSound(CSndBank& bank, bool positional, const uint32_t* values,
                         const char* sample, int volume, bool withDistances) {
    CSndVoice* voice = nullptr;
    if (positional) {
        CSndVoice3D* voice3D = bank.AddVoice3D(sample, static_cast<int>(values[0]), false);
        if (!voice3D) return;
        // The result is used without a test, so the caller has to make sure that the box exists,
        // as LoadSounds does.
        auto* box = static_cast<DecBox*>(m_PositionBoxes.FindById(static_cast<int>(values[1])));
        CFrame& frame = box->GetFrame();
        // The world position read next depends on this update.
        frame.UpdateWorld();
        voice3D->SetPosition(frame.GetWorldPosition(), false);
        // Line distances are in hundredths, so 250 becomes 2.5; without them the module's own
        // limits apply, which LoadSounds sets beforehand.
        const float minimum = withDistances ? static_cast<float>(values[7]) * 0.01f : m_SoundMin;
        const float maximum = withDistances ? static_cast<float>(values[8]) * 0.01f : m_SoundMax;
        voice3D->SetMaxDistance(minimum, maximum, false);
        voice = voice3D;
    } else {
        voice = bank.AddVoice(sample, static_cast<int>(values[0]), false);
        if (!voice) return;
    }
    const int first = positional ? 3 : 2;
    // Frees a behaviour the voice may already have before the pointer is replaced; deleting null
    // does nothing.
    delete voice->m_pAttachment;
    voice->m_pAttachment =
        new CSoundBehaviour(static_cast<int>(values[first]), static_cast<int>(values[first + 1]),
                            volume, values[first + 2] == 1);
}

void DecModule::LoadSounds() {
    CDecorObject* object = GetScriptObject();
    const bool alternative = m_pScript->IsAlternativeSound();
    // The script value is in tenths, so 15 gives 1.5; alternative sound fixes the factor at 1.
    // Without a ROLLOFF line the member keeps its value.
    if (const CScriptLine* rolloff = m_pScript->GetItem(object, CDecorScript::kROLLOFF, -1))
        m_Rolloff = alternative ? 1.0f : static_cast<float>(Value(rolloff, 0)) * 0.1f;
    uint32_t minimum = 0, maximum = 0;
    if (m_pScript->GetSoundDistance(m_AreaKind, m_AreaId, GetId(), minimum, maximum)) {
        m_SoundMin = static_cast<float>(minimum) * 0.01f;
        m_SoundMax = static_cast<float>(maximum) * 0.01f;
    }
    if (const CScriptLine* volumes = m_pScript->GetItem(object, CDecorScript::kMASTERVOL, -1)) {
        m_MasterVolume2D = static_cast<int>(Value(volumes, 0));
        m_MasterVolume3D = static_cast<int>(Value(volumes, 1));
    }
    // The settings above are read even with sound off. No bank is created then, which TickBank,
    // EnableSound and SetActive allow for by testing the pointers.
    if (!IsSoundOn()) return;

    const std::string folder = std::string(m_DataFolder.c_str()) + "Sound\\";
    const auto bank = [&](std::unique_ptr<CSndBank>& slot) -> CSndBank& {
        // A bank is created at its first use, so a module without sounds of one kind keeps a null
        // pointer for it.
        if (!slot) slot = std::make_unique<CSndBank>(folder.c_str(), "");
        return *slot;
    };
    const int positional[] = {alternative ? CDecorScript::kBSND_E : CDecorScript::kBSND,
                              alternative ? CDecorScript::kBSNDD_E : CDecorScript::kBSNDD};
    for (int keyword : positional) {
        // The second keyword of the pair is the one whose lines carry their own distances.
        const bool withDistances = keyword == positional[1];
        for (const CNamedObject* item : object->GetItems(keyword)) {
            uint32_t values[9] = {};
            // Argument 6 is the sample name, fetched with Text below; AddSound does not use
            // values[6].
            for (int i = 0; i < 9; ++i) values[i] = Value(item, i);
            CSndBank& sounds = bank(m_p3DBank);
            if (!m_PositionBoxes.FindById(static_cast<int>(values[1]))) {
                WarningMessage("Module %s:\nboite pos #%u son #%u inexistante...\n", GetName(),
                               values[1], values[0]);
                continue;
            }
            // The master volume is a percentage and the division drops the remainder: 75 at 50
            // percent gives 37.
            AddSound(sounds, true, values, Text(item, 6),
                     static_cast<int>(values[2]) * m_MasterVolume3D / 100, withDistances);
        }
    }
    for (const CNamedObject* item : object->GetItems(CDecorScript::kASND)) {
        uint32_t values[9] = {};
        // Flat sounds have the sample name in argument 5, so just the five numbers before it are
        // read.
        for (int i = 0; i < 5; ++i) values[i] = Value(item, i);
        AddSound(bank(m_p2DBank), false, values, Text(item, 5),
                 static_cast<int>(values[1]) * m_MasterVolume2D / 100, false);
    }
}

// Records the decor objects without creating them here. Each record stores the id of its position
// box, and a line whose box does not exist is skipped with a warning.
void DecModule::LoadDecor() {
    CDecorObject* object = GetScriptObject();
    struct Kind {
        int keyword;
        CObjectList* list;
        const char* missing;
    };
    const Kind kinds[] = {
        {CDecorScript::kOBJF, &m_FixedDecorObjects,
         "Module %s:\nboite pos #%u objet décor fixe #%u inexistante...\n"},
        {CDecorScript::kOBJ, &m_DecorObjects,
         "Module %s:\nboite pos #%u objet décor #%u inexistante...\n"},
    };
    for (const Kind& kind : kinds) {
        for (const CNamedObject* item : object->GetItems(kind.keyword)) {
            if (!m_PositionBoxes.FindById(static_cast<int>(Value(item, 2)))) {
                WarningMessage(kind.missing, GetName(), Value(item, 2), Value(item, 0));
                continue;
            }
            kind.list->Insert(new CDecorRecord(Text(item, 1), static_cast<int>(Value(item, 0)),
                                               static_cast<int>(Value(item, 2)),
                                               Value(item, 3) == 1));
        }
    }
}

int DecModule::RandomPercent() {
    // The conversion to double avoids an integer division, and the cast truncates: half of kMax
    // gives 50, and 100 comes up only when Next returns kMax itself.
    return static_cast<int>(static_cast<double>(m_Random.Next()) / CRandom::kMax * 100.0);
}

void DecModule::LoadActiveLayer() {
    CDecorObject* object = GetScriptObject();
    for (const CNamedObject* item : object->GetItems(CDecorScript::kACT)) {
        if (!m_PositionBoxes.FindById(static_cast<int>(Value(item, 2)))) {
            WarningMessage("Module %s:\nboite pos #%u objet couche active #%u inexistante...\n",
                           GetName(), Value(item, 2), Value(item, 0));
            continue;
        }
        const int probability = static_cast<int>(Value(item, 4));
        // The draw is made once, at load. Since equal values pass, a probability of 100 is kept
        // whatever the draw, and one of 0 is still kept when the draw truncates to 0.
        if (probability < RandomPercent()) continue;
        m_ActiveLayer.Insert(new CActiveLayerRecord(Text(item, 1), static_cast<int>(Value(item, 0)),
                                                    static_cast<int>(Value(item, 2)), probability,
                                                    Text(item, 3)));
    }
}

// Stores the doors' start settings as records; a flag counts as set only when its argument is
// exactly 1.
void DecModule::LoadDoors() {
    CDecorObject* object = GetScriptObject();
    for (const CNamedObject* item : object->GetItems(CDecorScript::kDOOR)) {
        if (!m_PositionBoxes.FindById(static_cast<int>(Value(item, 2)))) {
            WarningMessage("Module %s:\nboite pos #%u porte #%u inexistante...\n", GetName(),
                           Value(item, 2), Value(item, 0));
            continue;
        }
        m_Doors.Insert(new CDoorRecord(Text(item, 1), static_cast<int>(Value(item, 0)),
                                       static_cast<int>(Value(item, 2)),
                                       static_cast<int>(Value(item, 3)), Value(item, 4) == 1,
                                       Value(item, 5) == 1, Value(item, 6) == 1));
    }
}

void DecModule::SetActive(bool active) {
    // A repeated call changes nothing, so the shadow bits are not unpacked twice.
    if (active == IsActive()) return;
    m_Active = active ? 1 : 0;
    if (active) {
        // Unpacking needs a map with data and the bounds of the collision scene; without them the
        // module still becomes active, but HasShadowMap stays false.
        if (m_pShadowMap && m_pShadowMap->HasPayload() && m_pCollision)
            m_ShadowBits.Activate(*m_pShadowMap, m_pCollision->GetBounds());
        return;
    }
    // Frees the unpacked bits alone. m_pShadowMap is kept, so the next activation can unpack it
    // again without reading the file.
    m_ShadowBits.Free();
    if (m_p3DBank) m_p3DBank->StopAll();
    if (m_p2DBank) m_p2DBank->StopAll();
}

void DecModule::TickBank(CSndBank* bank, double elapsed) {
    if (!bank) return;
    for (CNamedObject* node : bank->m_Voices) {
        auto* voice = static_cast<CSndVoice*>(node);
        auto* behaviour = static_cast<CSoundBehaviour*>(voice->m_pAttachment);
        // Voices still playing are passed over, so the waiting time below adds up only while a
        // voice is silent.
        if (!behaviour || !behaviour->m_Enabled || voice->IsPlaying()) continue;
        // Probability 100 with period 0 marks a continuous sound: it is started again with Play(1)
        // whenever it is found silent, without a timer or a draw.
        if (behaviour->m_Probability == 100 && behaviour->m_Period == 0) {
            voice->Play(1);
            voice->Update3D();
            voice->SetVolume(behaviour->m_Volume);
            behaviour->m_Playing = 1;
            continue;
        }
        behaviour->m_Playing = 0;
        behaviour->m_Time += elapsed;
        // The time is cut to a whole number before the comparison: with a period of 500, 499.9
        // still waits and 500 goes on.
        if (static_cast<int64_t>(behaviour->m_Time) < behaviour->m_Period) continue;
        // Reset before the draw, so a failed draw costs another full period instead of being
        // repeated on the next tick.
        behaviour->m_Time = 0.0;
        if (behaviour->m_Probability < RandomPercent()) continue;
        voice->Play(0);
        voice->SetVolume(behaviour->m_Volume);
        voice->Update3D();
        behaviour->m_Playing = 1;
    }
}

void DecModule::SoundTick(double time) {
    // Negative once after the decor clock restarts; used as it is.
    const double elapsed = time - m_LastSoundTime;
    // Updated once for both banks, so they advance by the same elapsed time.
    m_LastSoundTime = time;
    TickBank(m_p3DBank.get(), elapsed);
    TickBank(m_p2DBank.get(), elapsed);
}

bool DecModule::EnableSound(int id, bool enable) {
    CSndVoice* voice = nullptr;
    // The 3D bank is searched first, so if both banks hold the id, its voice is the one switched.
    for (CSndBank* bank : {m_p3DBank.get(), m_p2DBank.get()})
        if (!voice && bank) voice = static_cast<CSndVoice*>(bank->m_Voices.FindById(id));
    if (!voice) return false;
    auto* behaviour = static_cast<CSoundBehaviour*>(voice->m_pAttachment);
    if (!behaviour) return false;
    behaviour->m_Enabled = enable ? 1 : 0;
    // Continuous sounds start at once; others are just enabled and wait for TickBank to time and
    // draw them.
    if (enable && behaviour->m_Probability == 100 && behaviour->m_Period == 0) {
        voice->Play(1);
        voice->SetVolume(behaviour->m_Volume);
        behaviour->m_Playing = 1;
    } else if (!enable && behaviour->m_Playing) {
        // m_Playing is cleared with the stop, so disabling the sound again does not stop it twice.
        voice->Stop();
        behaviour->m_Playing = 0;
    }
    // True means that the sound was found, even if nothing had to be started or stopped.
    return true;
}

// Reads the script directly, not m_SoundMin and m_SoundMax. On false, both outputs keep the
// caller's values.
bool DecModule::GetSoundDistance(float& minimum, float& maximum) const {
    uint32_t low = 0, high = 0;
    if (!m_pScript || !m_pScript->GetSoundDistance(m_AreaKind, m_AreaId, GetId(), low, high))
        return false;
    minimum = static_cast<float>(low) * 0.01f;
    maximum = static_cast<float>(high) * 0.01f;
    return true;
}

Trigger* DecModule::FindTriggerContaining(CEntite& entity, CObjectList& list) {
    for (CNamedObject* node : list) {
        auto* trigger = static_cast<Trigger*>(node);
        // A trigger counts only if it belongs to the entity's module; where volumes overlap, the
        // first one in list order is returned.
        if (trigger->m_Module == entity.m_Module && trigger->Contains(entity.GetFrame()))
            return trigger;
    }
    return nullptr;
}

GLight* DecModule::FirstActive(CLampCursor& cursor) {
    // Restarts at the head of the list; a cursor without a list gives null.
    cursor.item = cursor.list ? cursor.list->GetHead() : nullptr;
    while (cursor.item && !static_cast<GLight*>(cursor.item)->m_Active)
        cursor.item = cursor.item->GetNext();
    return static_cast<GLight*>(cursor.item);
}

GLight* DecModule::NextActive(CLampCursor& cursor) {
    if (!cursor.item) return nullptr;
    // Steps before testing, so the current lamp is not returned again. Past the last active lamp
    // the item is null, and further calls return null until FirstActive restarts the walk.
    do {
        cursor.item = cursor.item->GetNext();
    } while (cursor.item && !static_cast<GLight*>(cursor.item)->m_Active);
    return static_cast<GLight*>(cursor.item);
}

void DecModule::DisableCollisionObjects() {
    // The objects stay in the list, so they can be switched on again one by one.
    for (CNamedObject* node : m_CollisionObjects) static_cast<CColliObj*>(node)->SetActive(false);
}

bool DecModule::HasShadowMap() const {
    // Having a loaded map is not enough: its bits must also be unpacked, which SetActive(true)
    // does.
    return m_pShadowMap && m_pShadowMap->HasPayload() && m_ShadowBits.IsUnpacked();
}

bool DecModule::TestShadowMap(const CVector3& point) {
    // This test also covers m_pCollision below, because SetActive unpacks the bits only when a
    // collision scene exists. Without a usable map the answer is false for any point.
    if (!HasShadowMap()) return false;
    return m_ShadowBits.Test(m_pCollision->GetReferenceFrame(), point);
}
