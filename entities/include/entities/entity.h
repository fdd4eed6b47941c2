#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/box.h"
#include "engine3d/frame.h"
#include "engine3d/quat.h"
#include "engine3d/vector3.h"
#include "entities/skeleton.h"
#include "entities/world_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"

class CAnimCacheEntry;
class CAnimMarkerCallback;
class CArchiveReader;
class CCamera;
class CImage;
class CPolygonMask;
class CAutomate;
class CDecorQueries;
class CProjShadow;
class CSndBank;
class GModelBase;
struct CAutomateState;

// An entity carried on a bone of another: the bone's frame, and whether the carried entity
// belongs to someone else (external) or dies with its carrier.
class CBoneAttachment : public CNamedObject {
public:
    CBoneAttachment(class CEntite* entity, CFrame* bone, bool external)
        : CNamedObject(0, 0), m_pEntity(entity), m_pBone(bone), m_External(external ? 1 : 0) {}
    CEntite* m_pEntity;
    CFrame* m_pBone;
    uint8_t m_External;
};

// A copy of an entity's position frame, kept by the object manager's save-position command.
// A point of a planned walk: a waypoint, or the start "> DEPART <" or the target "> CIBLE <".
class CPathNode : public CNamedObject {
public:
    CPathNode(const char* name, const CVector3& position, float tolerance)
        : CNamedObject(name, 0, 0), m_Position(position), m_Tolerance(tolerance) {}
    CVector3 m_Position;
    float m_Tolerance;
};

// a + t (b - a); b when a and b coincide.
CVector3 PointAlongSegment(const CVector3& a, const CVector3& b, float t);

class CSavedPosition : public CNamedObject {
public:
    explicit CSavedPosition(const CFrame& frame) : CNamedObject(0, 0), m_Frame(frame) {}
    CFrame m_Frame;
};

// The world entity: characters, animated objects, doors and autonomous effects. It poses a
// skeleton copied from its model, plays its automaton's animations, walks, collides, carries
// other entities, makes sounds and casts a shadow. The fields are those the object manager, the
// renderer and the effects read and write.
class CEntite : public CFrameObject {
public:
    enum : int { kLeftHand = 0, kRightHand = 1, kTorso = 2, kHead = 3, kSlotCount = 4 };

    // Turn rates in degrees; 0 or less takes the model's rates. A module of -1 leaves the
    // entity inactive. The radius is in thousandths (set-up scales it).
    CEntite(CDecorQueries* decorManager, const char* name, int id, GModelBase* model,
            CSndBank* soundBank, int32_t area, int32_t module, int32_t scalePercent, int32_t radius,
            int32_t turnRate, int32_t turnRateC, int32_t shade, int32_t shadow);
    ~CEntite() override;

    // Activating re-tests the shadow map; deactivating silences the entity.
    void SetActive(bool active) override;
    // The body frame.
    CFrame& GetFrame() override { return m_BodyFrame; }

    // Carrying in the four anchor slots (kLeftHand ... kHead).
    bool AttachToSlot(CEntite* entity, int slot);
    bool DetachSlot(int slot);
    bool DetachEntity(CEntite* entity);
    bool FindSlot(const CEntite* entity, int& slot) const;
    bool AttachToBone(CEntite* entity, const char* boneName, bool external);
    bool DetachFromBone(CEntite* entity);
    // The frame of the bone of exactly that name in the skeleton in use, or null.
    CFrame* FindBone(const char* name);

    void PlaceAt(CFrame& frame, bool withOrientation);
    bool PlaceOnBox(int boxId, bool withOrientation);
    void SetModule(int32_t module);

    // Watchers: the list takes the watcher when the call succeeds.
    bool AddStateWatch(CAnimMarkerCallback* watcher);
    bool RemoveStateWatch(int id);
    bool AddPulseWatch(CAnimMarkerCallback* watcher);
    bool RemovePulseWatch(int id);
    bool AddGotoWatch(CAnimMarkerCallback* watcher);
    bool RemoveGotoWatch(int id);

    void PostEvent(int32_t event);

    // The automaton in use: the own one, else the model's unless a scene-file animation plays.
    CAutomate* GetAutomaton() const;
    // The skeleton the animations pose: the second when it has bones, else the first.
    CSkeleton& GetSkeletonInUse() {
        return m_Skeleton2.GetBoneCount() > 0 ? m_Skeleton2 : m_Skeleton1;
    }

    // Bounds, collision and shadow.
    float GetRadiusInUse() const;
    // The world position of the collision centre frame (the reference frame at unit scale,
    // turned upright unless the model says so, lowered by the radius).
    CVector3 ComputeCollisionCentre() const;
    void RecomputeCollisionCentre() { m_CollisionCentre = ComputeCollisionCentre(); }
    void InvalidateBounds();
    void UpdateFootprint();
    void TestShadowMap();
    // Registers the entity's shape with its module's collision scene for this frame.
    void RegisterCollision();
    // Moves a decor-colliding entity through its module's collision scene.
    void ResolveCollision();
    // Cached until InvalidateBounds: the world box of the bones' boxes, and the collision box
    // with the frame it is expressed in.
    const CBox& GetWorldBox();
    const CBox& GetCollisionBox(CFrame& frame);
    // The box fitted to the footprint corners carried from the frame into the world.
    CBox GetFootprintBox(CFrame& frame);
    // The renderer's detail level from the world box's screen height.
    void SelectDetailLevel(CCamera& camera);
    // Turns the "x_spr" bones to face the camera.
    void OrientSpriteBones(CFrame& cameraFrame);
    // Aims the projected shadow at the entity for this frame and marks its footprint.
    void PrepareShadow(CCamera& view, CCamera& projector, CPolygonMask& mask, CImage* target,
                       CImage* depth);

    // Turns the freshly built entity into a playable one: skeletons, bones by name, per-mesh
    // state, scale, animation source, first pose, collision settings, sounds and a first update.
    // False, the entity not valid, when its automaton does not load or has no "pause" state.
    // The fifteen sound definition lists (family, type, object; five kinds each) may be null.
    virtual bool Setup(const CObjectList* const* soundDefs, const char* automatonName,
                       const char* automatonFolder, const CObjectList* eventTable,
                       const char* sceneFile);
    // Writes the entity's block into the open save; always true (the writer remembers a
    // failure and the save's close reports it).
    virtual bool Save();
    // Reads back from the reader's current block what the block restores; always true.
    virtual bool Restore(CArchiveReader& reader);

    // Sounds.
    void StopSounds();
    void RefreshSoundDistances();
    // Builds the sound groups of the definitions in the bank (set-up); false, the entity then
    // silent, when its group ids would pass 32 bits.
    bool LoadSounds();
    void UpdateSounds(double seconds);
    // Removes every group of the entity from the bank.
    void ReleaseSounds();

    // The per-frame update: light, pulse watchers, walking, events, automaton or scene-file
    // animation, turning, sounds and the collision shape. Always true.
    virtual bool Update(double seconds);
    // Advances the automaton by the seconds with the chosen event.
    void StepAutomaton(double seconds, int32_t event);
    void StepSceneAnimation(double seconds);
    // Poses the skeleton in use with the current animation at the animation time (keyframe time
    // = time + 1).
    void ApplyAnimation(double time);
    void FireStateWatches();
    void FirePulseWatches();
    // Makes the state current and fresh; false without an automaton or such a state.
    bool RunAnimation(const char* state, bool updateNow);
    // A time below the last frame of the current animation; false otherwise.
    bool SetAnimTime(double time, bool updateNow);
    bool IsStandby() const;
    // Turns the position frame about the world vertical through the reference point.
    void TurnAboutReference(float angle);

    // Walking along waypoint paths.
    void PlanPath(CFrame& target, float stopDistance, bool faceTarget);
    void FollowPath();
    // True when facing the point within the tolerance (degrees) or after an instant turn;
    // otherwise posts the turning event 3 or 4 and answers false.
    bool TurnToward(const CVector3& point, int32_t tolerance, bool instant);
    bool RequestTurn(const CVector3& point, int32_t tolerance);
    void RetryTurn();
    bool StopWalking();
    void FinishTurn();
    void FireGotoWatches();

    GModelBase* m_pModel;
    CSkeleton m_Skeleton1;
    CSkeleton m_Skeleton2;
    CFrame* m_pPositionFrame;
    CFrame* m_pReferenceFrame;
    CFrame m_BodyFrame;
    CFrame* m_pAnchors[kSlotCount];
    CFrame* m_pAttachBoneFrame;
    uint8_t m_Valid = 0;
    int32_t m_Scale;
    CObjectList m_Events; // ids are the event numbers, in arrival order
    CDecorQueries* m_pDecMan;
    float m_Radius;
    float m_TurnRate[2];
    uint8_t m_RndAni = 0;
    uint8_t m_PendingFlag = 0;
    int32_t m_PendingEvent = 0;
    int32_t m_DeferredEvent = -1;
    int32_t m_FrameEvent = 0;
    CString m_AnimName;
    CString m_PrevAnimName;
    double m_AnimTime = -1.0; // in animation frames; -1 when the state was just set
    CAutomateState* m_pState = nullptr;
    CVector3 m_RestPosition;
    CQuat m_RestOrientation;
    CVector3 m_CollisionCentre;
    CAutomate* m_pOwnAutomaton = nullptr;
    int32_t m_Shade;
    uint8_t m_ProjShadowOn = 0;
    uint8_t m_ColDec = 1;
    uint8_t m_ColEnt = 1;
    uint8_t m_ColBox = 1;
    uint8_t m_Visible = 1;
    uint8_t m_Shaded = 0;
    uint32_t m_Tint = 0xffffffffu;
    CSndBank* m_pSoundBank;
    const CObjectList* m_pSoundDefs[15] = {};
    std::unique_ptr<CNamedObject> m_pSoundSelector;
    CObjectList m_AnimSoundGroups;
    CEntite* m_pParent = nullptr;
    CEntite* m_pSlots[kSlotCount] = {};
    uint8_t m_AnimEnded = 0;
    uint8_t m_StateChanged = 0;
    CObjectList m_Path;
    int32_t m_PathIndex = 0;
    uint8_t m_PathActive = 0;
    uint8_t m_FaceTarget = 0;
    uint8_t m_InitialTurn = 0;
    uint8_t m_Arrived = 0;
    uint8_t m_FinalTurn = 0;
    CFrame m_TargetFrame;
    float m_StopDistance = 0.0f;
    uint8_t m_FootprintEnabled = 1;
    uint8_t m_ShadedForLighting = 0;
    CVector3 m_Footprint[4];
    float m_LightFactor = 1.0f;
    float m_Width = 0.0f;
    float m_Height = 0.0f;
    int32_t m_LockCount = 0;
    int32_t m_UserLockCount = 0;
    int32_t m_Area;
    int32_t m_VFX = -1;
    CObjectList m_EndWatches;   // animation-ended watchers
    CObjectList m_EnterWatches; // state-entered watchers
    CObjectList m_PulseWatches;
    CObjectList m_GotoWatches; // movement-ended watchers
    uint8_t m_AlterEgo = 0;
    float m_AnimSpeed = 30.0f;
    uint8_t m_WorldBoxValid = 0;
    uint8_t m_CollisionBoxValid = 0;
    CBox m_WorldBox;
    CBox m_CollisionBox;
    CFrame m_CollisionBoxFrame;
    CObjectList m_BoneAttachments; // CBoneAttachment
    uint8_t m_DepthTest = 1;
    uint8_t m_AnimLoaded = 0;
    uint8_t m_SceneAnim = 0;
    int32_t m_SceneLastFrame = 0;
    uint8_t m_RunAni = 0;
    float m_ScenePoseTime = 1.0f;
    int32_t m_AnimCacheId = -1;
    CObjectList m_SavedPositions; // CSavedPosition
    float m_TexScale[2] = {0.0f, 0.0f};
    std::vector<float> m_MeshOffsets;                          // two per mesh part
    std::vector<std::unique_ptr<CNamedObject>> m_MatInstances; // one per mesh part
    int32_t m_DetailLevel = 0;
    uint8_t m_Dead = 0;
    uint8_t m_CollisionRefresh = 0;
    int32_t m_SoundBaseId = 0;
    int32_t m_SoundGround = 0; // the module's sound environment the samples were loaded for
    uint8_t m_Pulse = 0;
    CObjectList m_Contacts; // CCollisionContact
    std::unique_ptr<CProjShadow> m_pProjShadow;
    uint8_t m_ModuleExit = 1;
    int32_t m_Shadow;
    uint8_t m_TurnPending = 0;
    CVector3 m_TurnPoint;
    int32_t m_TurnTolerance = 0;
    // The angle (radians) left to a point that a posted turning event aims at, by event (3, 4):
    // a long frame's turn stops there instead of stepping over the facing it aims for and back
    // again for ever. Unbounded for the turns of the keys, which aim at nothing.
    float m_TurnLimit[2] = {kUnboundedTurn, kUnboundedTurn};
    static constexpr float kUnboundedTurn = 1e9f;
    // The time the player's turn key was held since the last update, which the next update turns
    // by instead of its own length (the world's clock leaves out what it spends placing the
    // camera, a key's time does not); negative when no key set it.
    double m_KeyTurnSeconds = -1.0;
    uint8_t m_Settled = 0;
    uint8_t m_InShadow = 0;
    uint8_t m_CollisionResult = 0;

private:
    void DetachAllBoneAttachments();
    // Puts the position frame back on the reference frame after a state change: at the rest
    // position (or at the reference point itself), with the rest orientation, the reference
    // frame keeping its world orientation.
    void ReRoot(bool atRestPosition);
    // The cached animation of the current name under the cache id, else by name alone.
    CAnimCacheEntry* FindCurrentAnimation() const;
    void ApplyAnimationAtKey(float keyTime);
    // At the end of an animation: its final pose for each whole run past the last frame, the
    // time keeping what is left over.
    void WrapAnimationTime(int32_t lastFrame);
};
