#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "entities/effect_script.h"
#include "entities/entity.h"

class CSndBank;
class CSndVoice3D;

// Reads one ".ses" script for one effect part and gives its frame records in the order of the
// part model's meshes, one per mesh frame the script names.
class CObjetEffets {
public:
    CObjetEffets(CEntite* object, const char* folder);

    // Object rules: every listed frame must be a frame of the object (else a warning and an
    // error); false, silently, when a block does not parse (what was read before is kept).
    bool Read(const char* text, int length, const char* scriptName);
    std::vector<EffectFrameRecord>& GetRecords() { return m_Result; }

private:
    void OrderByMeshes(const char* scriptName);

    CEntite* m_pObject;
    CString m_Folder;
    std::vector<EffectFrameRecord> m_ScriptOrder;
    std::vector<EffectFrameRecord> m_Result;
};

// How a step tree is played: timed nodes wait for their start frame, sequential ones run at
// once (a loop's body runs as sequential).
enum : int { kFxTimed = 0, kFxSequential = 1, kFxLoopBody = 4 };

// Plays a step tree for one frame; true when the node is complete. Part starts are only played
// for autonomous parts; elsewhere they complete at once.
bool PlayEffectNode(CEffectNode& node, int mode, int64_t frame, int64_t base, CFrame* recordFrame,
                    int index, double seconds, bool partStarts);
void ResetEffectNode(CEffectNode& node);
// Whether a loop without a count stands anywhere in the records' trees.
bool HasEndlessLoop(const std::vector<EffectFrameRecord>& records);
// A player's own copy of a script record: the frame of that name in the skeleton, a deep copy of
// the tree, and copies of the layers (owned by the owner) that the copied tree now calls.
EffectFrameRecord CopyFrameRecord(const EffectFrameRecord& script, CSkeleton& skeleton,
                                  CEntite* owner, bool follows);
// After each step: the first active texture layer of record i gives the owner's texture offset
// i, the first parameter layer the predicate accepts its mesh colour i; the texture scale is 1.
void CollectEffectOutputs(const std::vector<EffectFrameRecord>& records, CEntite& owner,
                          bool (*colourFrom)(const CEffectLayer& layer));
// A positional voice of the bank's group at the module's sound distances (3 and 30 when it has
// none), at the volume; null when the sample is missing.
CSndVoice3D* AddEffectVoice(CSndBank& bank, CDecorQueries* decorManager, int module, int groupId,
                            const char* soundName, int id, int volume);
// A player's save block ("WasStarted"), and its reading: a started player comes back done.
void SaveEffectState(const char* classKey, const char* className, const char* idKey, int id,
                     bool wasStarted);
void RestoreEffectState(CArchiveReader& reader, bool& wasStarted, bool& done);

// A free-standing part of an effect: an entity with its own model that plays a script on its
// meshes, standing at a box, hung on a frame of another entity, or placed there once.
class CFXAutonome : public CEntite {
public:
    // The part list is the effect's list of all its parts (part starts are found in it).
    CFXAutonome(CDecorQueries* decorManager, int key, const char* name, GModelBase* model,
                CObjectList* partList, int32_t scalePercent);
    ~CFXAutonome() override;

    // Copies the script records into the part's own records, with own layers that follow the
    // part, and resolves the part starts.
    void BuildTracks(const std::shared_ptr<const std::vector<EffectFrameRecord>>& scriptRecords);
    void RemplaceObjets(CEffectNode& tree, const char* suffix, CObjectList* partList);
    void RebuildTracks();

    void StepEffect(double seconds);
    void Start();
    void Stop();
    void Finish();
    void Pause();
    void Resume();
    void Restart();

    void AttachTo(CEntite* entity, const char* frameName);
    void Detach();
    void PlaceAt(CFrame& frame);
    void SetSound(CSndBank* bank, int groupId, const char* soundName, int volume, bool loop);

    // An endless part writes nothing.
    bool Save() override;
    bool Restore(CArchiveReader& reader) override;

    std::vector<EffectFrameRecord> m_Records;
    std::shared_ptr<const std::vector<EffectFrameRecord>> m_pScriptRecords;
    bool m_Paused = false;
    bool m_Running = false;
    bool m_WasStarted = false;
    bool m_Stopped = false;
    bool m_IsDone = false;
    bool m_HasEndlessLoop = false;
    int64_t m_FrameCounter = 0;
    int64_t m_LastFrame = 0;
    double m_Elapsed = 0.0;
    CObjectList* m_pPartList;
    bool m_Attached = false;
    CEntite* m_pCarrier = nullptr;
    bool m_Placed = false;
    CSndBank* m_pFxBank = nullptr;
    int m_GroupId = -1;
    CSndVoice3D* m_pVoice = nullptr;
    bool m_VoiceLoop = false;

private:
    void ReleaseTracks();
    void StopLayers();
};
