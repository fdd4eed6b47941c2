#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/frame.h"
#include "foundation/object_list.h"
#include "foundation/random.h"
#include "foundation/string.h"
#include "world/shadow_map.h"

class CCollisionScene;
class CDecorObject;
class CDecorScript;
class CEntite;
class CMeshScene;
class CSndBank;
class CSndVoice;
class GLight;
class Trigger;
class WaypointNetwork;

// A decor object of a module (OBJ, OBJF): name = its entity definition, id = the object id,
// key = its position box.
class CDecorRecord : public CNamedObject {
public:
    CDecorRecord(const char* definition, int id, int box, bool enabled)
        : CNamedObject(definition, id, box), m_Enabled(enabled ? 1 : 0) {}
    uint8_t m_Enabled;
};

// An active-layer object (ACT): kept at each load with its probability in percent.
class CActiveLayerRecord : public CNamedObject {
public:
    CActiveLayerRecord(const char* definition, int id, int box, int probability,
                       const char* program)
        : CNamedObject(definition, id, box), m_Probability(probability), m_Program(program) {}
    int32_t m_Probability;
    CString m_Program;
};

// A door (DOOR): the object manager makes its entity and controller from it.
class CDoorRecord : public CNamedObject {
public:
    CDoorRecord(const char* definition, int id, int box, int trigger, bool open, bool locked,
                bool flag)
        : CNamedObject(definition, id, box), m_TriggerId(trigger), m_StartsOpen(open ? 1 : 0),
          m_StartsLocked(locked ? 1 : 0), m_Flag(flag ? 1 : 0) {}
    int32_t m_TriggerId;
    uint8_t m_StartsOpen;
    uint8_t m_StartsLocked;
    uint8_t m_Flag;
};

// An action camera (CAM): id = the action, key = the camera.
class CActionCamera : public CNamedObject {
public:
    CActionCamera(int action, int camera, bool enabled)
        : CNamedObject("Camera Action", action, camera), m_Enabled(enabled ? 1 : 0) {}
    uint8_t m_Enabled;
};

// How an ambient sound plays, attached to its voice.
class CSoundBehaviour : public CNamedObject {
public:
    CSoundBehaviour(int probability, int period, int volume, bool enabled)
        : CNamedObject(0, 0), m_Probability(probability), m_Period(period), m_Volume(volume),
          m_Enabled(enabled ? 1 : 0) {}
    int32_t m_Probability; // percent
    int32_t m_Period;      // seconds
    int32_t m_Volume;
    uint8_t m_Enabled;
    uint8_t m_Playing = 0;
    double m_Time = 0.0; // accumulated seconds
};

// The iteration state of one lamp list.
struct CLampCursor {
    CObjectList* list = nullptr;
    CNamedObject* item = nullptr;
};

// One place of an area: the part of the decor seen from one set of fixed cameras, built from
// the module's scene file (geometry and named placeholders) and its [mod,n] object of the decor
// script (which placeholders serve as what). Only the active module of an area plays its sounds
// and has its shadow map unpacked.
class DecModule : public CNamedObject {
public:
    DecModule(const char* name, const char* dataFolder, int number, int areaKind, int areaId,
              CDecorScript* script);
    ~DecModule() override;

    // Reads the scene and the script object; false when the scene file cannot be read. Script
    // errors (no object, no entry box, a box without its polytope) throw; lesser faults warn
    // and skip their item.
    bool Load(WaypointNetwork& network);
    void SetActive(bool active);
    bool IsActive() const { return m_Active != 0; }
    // Runs every ambient sound's behaviour for the decor clock's time in seconds.
    void SoundTick(double time);
    bool EnableSound(int id, bool enable);
    bool GetSoundDistance(float& minimum, float& maximum) const;
    // The first trigger of the list in the entity's module that holds the entity's frame.
    Trigger* FindTriggerContaining(CEntite& entity, CObjectList& list);
    GLight* FirstActive(CLampCursor& cursor);
    GLight* NextActive(CLampCursor& cursor);
    void DisableCollisionObjects();
    bool HasShadowMap() const;
    bool TestShadowMap(const CVector3& point);

    // The script object of this module; throws when the script has none.
    CDecorObject* GetScriptObject() const;

    CString m_DataFolder;
    CDecorScript* m_pScript;
    int32_t m_AreaKind;
    int32_t m_AreaId;
    uint8_t m_Active = 0;
    std::unique_ptr<CCollisionScene> m_pCollision;
    std::unique_ptr<CMeshScene> m_pDecor;
    std::unique_ptr<GLight> m_pAmbient;
    CLampCursor m_LampCursor;
    CLampCursor m_SLightCursor;
    CObjectList m_Cameras;
    CObjectList m_CameraTriggers;
    CObjectList m_Lamps;
    CObjectList m_MapLamps;
    CObjectList m_GameTriggers;
    CObjectList m_PositionBoxes;
    CObjectList m_EntryBoxes;
    CObjectList m_ModuleExits;
    CObjectList m_ZIExits;
    CObjectList m_LandReturns;
    CObjectList m_CollisionObjects;
    CObjectList m_DecorObjects;
    CObjectList m_FixedDecorObjects;
    CObjectList m_ActiveLayer;
    CObjectList m_Teleports;
    CObjectList m_ActionCameras;
    CObjectList m_Doors;
    std::unique_ptr<CShadowMap> m_pShadowMap;
    CShadowBits m_ShadowBits;
    CFrame m_ShadowFrame;
    CFrame m_ShadowLightFrame;
    float m_ShadowIntensity = 0.0f;
    uint8_t m_HasShadowLight = 0;
    std::unique_ptr<CSndBank> m_p3DBank;
    std::unique_ptr<CSndBank> m_p2DBank;
    float m_Rolloff = -1.0f;
    float m_SoundMin = 3.0f;
    float m_SoundMax = 30.0f;
    int32_t m_MasterVolume2D = 100;
    int32_t m_MasterVolume3D = 100;
    double m_LastSoundTime = 0.0;
    // The presence and sound rolls, 0 to 32767 like the runtime's.
    CRandom m_Random;

private:
    bool LoadScene(WaypointNetwork& network);
    void LoadCameras();
    void LoadLamps();
    void LoadBoxes();
    void LoadExits();
    void LoadGameTriggers();
    void LoadCollisionObjects();
    void LoadSounds();
    void LoadDecor();
    void LoadActiveLayer();
    void LoadDoors();
    int RandomPercent();
    void AddSound(CSndBank& bank, bool positional, const uint32_t* values, const char* sample,
                  int volume, bool withDistances);
    void TickBank(CSndBank* bank, double elapsed);
};
