/*
 * Turns effect scripts into trees of steps and plays those trees frame by frame on an entity's
 * bones. CObjetEffets parses a script into records that parts share; BuildTracks gives a part its
 * own copies and links its start steps to other parts. After Start, StepEffect converts animation
 * time into a running frame counter, walks the trees through PlayEffectNode and copies layer
 * results into mesh offsets and material instances. Playing changes the trees, so a replay needs
 * Restart before Start.
 */
#include "entities/fx_autonome.h"

#include <cstring>

#include "entities/automaton.h"
#include "entities/effect_lexer.h"
#include "entities/model_material.h"
#include "entities/world_link.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "media/snd_bank.h"

CObjetEffets::CObjetEffets(CEntite* object, const char* folder)
    : m_pObject(object), m_Folder(folder ? folder : "") {}

bool CObjetEffets::Read(const char* text, int length, const char* scriptName) {
    CEffectLexer lexer(m_Folder.c_str(), text, length);
    CEffectScriptParser parser(lexer, CEffectScriptParser::Rules::Object, m_pObject);
    const auto check = [&](const char* frame) {
        if (!m_pObject || m_pObject->FindBone(frame)) return;
        const char* object = m_pObject->GetName() ? m_pObject->GetName() : "";
        WarningMessage("CObjetEffets : La frame %s n'existe pas dans l'objet %s !!", frame, object);
        ThrowError("CObjetEffets : La frame %s n'existe pas dans l'objet %s !!", frame, object);
    };
    const bool result = parser.Read(check, [&](CEffectScriptParser::Main& main) {
        // Frames of one main block share a single tree and its layers. Parts play copies made by
        // CopyFrameRecord, which keeps play state out of the shared tree.
        const std::shared_ptr<CEffectNode> root(std::move(main.m_pRoot));
        for (const CString& frame : main.m_Frames) {
            EffectFrameRecord record;
            record.m_FrameName = frame;
            record.m_pTree = root;
            record.m_Layers = main.m_Called;
            m_ScriptOrder.push_back(std::move(record));
        }
    });
    if (m_pObject) OrderByMeshes(scriptName ? scriptName : "");
    return result;
}

// Puts the records in skeleton order, for bones that have a mesh and a script entry.
// CollectEffectOutputs uses a record's position as its index, so the order matters.
void CObjetEffets::OrderByMeshes(const char* scriptName) {
    CSkeleton& skeleton = m_pObject->m_Skeleton1;
    for (int i = 0; i < skeleton.GetBoneCount(); ++i) {
        CBoneNode& bone = skeleton.GetBone(i);
        if (!bone.m_pMesh) continue;
        const EffectFrameRecord* found = nullptr;
        for (const EffectFrameRecord& record : m_ScriptOrder)
            if (record.m_FrameName == bone.m_Name) {
                found = &record;
                break;
            }
        if (!found) {
            CString line;
            line.Format("Warning!!!! la frame '%s' de l'objet '%s'\n n'est pas référencée dans le "
                        "script '%s.ses'\n",
                        bone.m_Name.c_str(), m_pObject->GetName() ? m_pObject->GetName() : "",
                        scriptName);
            GetDebugSink()(line.c_str());
            continue;
        }
        EffectFrameRecord record;
        record.m_FrameName = found->m_FrameName.Left(EffectFrameRecord::kMaxName - 1);
        record.m_pTree = found->m_pTree;
        record.m_Layers = found->m_Layers;
        m_Result.push_back(std::move(record));
    }
}

// Returns true once the node has nothing left to do, false while it needs later frames. Nodes are
// visited again on later frames, so a finished step must keep answering true until ResetEffectNode
// rewinds it: layers do so through m_Done, loops through a count of zero.
bool PlayEffectNode(CEffectNode& node, int mode, int64_t frame, int64_t base, CFrame* recordFrame,
                    int index, double seconds, bool partStarts) {
    EffectStep& step = node.m_Step;
    // A timed child waits for its parent's start frame plus its own delay: with base 40 and
    // m_Frame 5 it is held through frame 44 and plays from 45.
    if (mode == kFxTimed && base + step.m_Frame > frame) return false;
    switch (step.m_Kind) {
    case EffectStep::kBlock:
        for (auto& child : node.m_Children)
            if (!PlayEffectNode(*child, kFxSequential, frame, 0, recordFrame, index, seconds,
                                partStarts))
                return false;
        return true;
    case EffectStep::kParallel: {
        // The first visit fixes the frame from which the children's delays count. Without
        // m_Started the base would move with the current frame and a delayed child would never
        // come due.
        if (!step.m_Started) {
            step.m_Started = true;
            step.m_Frame = frame;
        }
        // No early return: an unfinished child must not keep its siblings from playing this frame.
        bool all = true;
        for (auto& child : node.m_Children)
            if (!PlayEffectNode(*child, kFxTimed, frame, step.m_Frame, recordFrame, index, seconds,
                                partStarts))
                all = false;
        return all;
    }
    case EffectStep::kLoop: {
        // A count of zero also means the passes have run out, so a revisit completes without
        // playing the body again.
        if (step.m_Count == 0 || node.m_Children.empty()) return true;
        CEffectNode& body = *node.m_Children[0];
        for (bool replay = false;; replay = true) {
            if (!PlayEffectNode(body, kFxLoopBody, frame, 0, recordFrame, index, seconds,
                                partStarts))
                return false;
            // A count of 3 goes 2, 1, 0 as passes complete, and the last one returns before the
            // body is reset. Testing for endless first keeps that marker value from being
            // decremented.
            if (step.m_Count != EffectStep::kEndless && --step.m_Count == 0) return true;
            // An endless body that completes again at once would spin within the frame for good:
            // it goes on at the next one. A counted loop runs out within the frame.
            if (replay && step.m_Count == EffectStep::kEndless) return false;
            ResetEffectNode(body);
        }
    }
    case EffectStep::kLayerCall: {
        CEffectLayer* layer = step.m_pLayer;
        if (!layer || layer->m_Done) return true;
        // The mask keeps the low 31 bits, so the layer gets a non-negative int even from a larger
        // counter: 0x80000000 arrives as 0.
        layer->Update(static_cast<int>(frame & 0x7FFFFFFF), index, seconds);
        return layer->m_Done;
    }
    case EffectStep::kPartStart: {
        CFXAutonome* part = step.m_pPart;
        if (!partStarts || !part) return true;
        // The step answers false in the frame that starts the part and true on a later visit that
        // finds it running or done. It does not wait for the part to end.
        if (!part->m_Running && !part->m_IsDone) {
            part->Start();
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// Rewinds a subtree so that it can play again. Nested loops get their full count back, so an inner
// loop of 3 inside an outer loop of 2 runs its body 6 times.
void ResetEffectNode(CEffectNode& node) {
    EffectStep& step = node.m_Step;
    switch (step.m_Kind) {
    case EffectStep::kParallel:
        step.m_Started = false;
        break;
    case EffectStep::kLayerCall:
        if (step.m_pLayer) step.m_pLayer->m_Done = false;
        break;
    case EffectStep::kPartStart:
        if (step.m_pPart) step.m_pPart->m_IsDone = false;
        break;
    case EffectStep::kLoop:
        step.m_Count = step.m_InitialCount;
        break;
    default:
        break;
    }
    for (auto& child : node.m_Children) ResetEffectNode(*child);
}

// Testing m_Count works even after playing has begun, because PlayEffectNode does not decrement an
// endless loop.
bool HasEndlessLoop(const std::vector<EffectFrameRecord>& records) {
    bool endless = false;
    for (const EffectFrameRecord& record : records)
        if (record.m_pTree)
            record.m_pTree->Walk([&](CEffectNode& node) {
                if (node.m_Step.m_Kind == EffectStep::kLoop &&
                    node.m_Step.m_Count == EffectStep::kEndless)
                    endless = true;
            });
    return endless;
}

// Playing writes counters and flags into the tree and its layers, so a part needs private copies.
// m_pFrame is null when the part's skeleton lacks the bone.
EffectFrameRecord CopyFrameRecord(const EffectFrameRecord& script, CSkeleton& skeleton,
                                  CEntite* owner, bool follows) {
    EffectFrameRecord record;
    record.m_FrameName = script.m_FrameName;
    CBoneNode* bone = skeleton.FindBone(script.m_FrameName.c_str());
    record.m_pFrame = bone ? &bone->m_Frame : nullptr;
    if (script.m_pTree) record.m_pTree = std::make_shared<CEffectNode>(*script.m_pTree);
    for (const EffectLayerEntry& entry : script.m_Layers) {
        std::shared_ptr<CEffectLayer> copy = entry.m_pLayer->Copy();
        copy->SetOwner(owner, follows);
        // The copied steps still point at the script's layers; without this swap the part would
        // drive the shared ones. The tree's pointers own nothing: record.m_Layers keeps the copies
        // alive.
        if (record.m_pTree)
            record.m_pTree->Walk([&](CEffectNode& node) {
                if (node.m_Step.m_Kind == EffectStep::kLayerCall &&
                    node.m_Step.m_pLayer == entry.m_pLayer.get())
                    node.m_Step.m_pLayer = copy.get();
            });
        record.m_Layers.push_back({entry.m_Name, entry.m_Kind, copy});
    }
    return record;
}

// Record i feeds offsets 2i and 2i+1 and material instance i: record 3 writes offsets 6 and 7, so
// at least 8 must exist. The first active texture animation and the first parameter animation
// accepted by colourFrom win; without one, the earlier values stay.
void CollectEffectOutputs(const std::vector<EffectFrameRecord>& records, CEntite& owner,
                          bool (*colourFrom)(const CEffectLayer& layer)) {
    for (size_t i = 0; i < records.size(); ++i) {
        bool offset = false;
        bool colour = false;
        for (const EffectLayerEntry& entry : records[i].m_Layers) {
            const CEffectLayer& layer = *entry.m_pLayer;
            if (!offset && layer.m_Active && layer.GetKind() == CEffectLayer::kTextureAnim) {
                offset = true;
                if (2 * i + 1 < owner.m_MeshOffsets.size()) {
                    owner.m_MeshOffsets[2 * i] = layer.GetOffset().first;
                    owner.m_MeshOffsets[2 * i + 1] = layer.GetOffset().second;
                }
            } else if (!colour && layer.GetKind() == CEffectLayer::kParamAnim &&
                       colourFrom(layer)) {
                colour = true;
                const auto& param = static_cast<const CParamAnimLayer&>(layer);
                if (i < owner.m_MatInstances.size())
                    static_cast<CMatInstance&>(*owner.m_MatInstances[i]).m_Colour = CModelColour{
                        param.m_Output[0], param.m_Output[1], param.m_Output[2], param.m_Mean};
            }
        }
    }
    owner.m_TexScale[0] = owner.m_TexScale[1] = 1.0f;
}

CSndVoice3D* AddEffectVoice(CSndBank& bank, CDecorQueries* decorManager, int module, int groupId,
                            const char* soundName, int id, int volume) {
    float minimum = 3.0f;
    float maximum = 30.0f;
    // GetSoundDist may have changed the references before failing, so the defaults are set again.
    if (!decorManager || !decorManager->GetSoundDist(minimum, maximum, module)) {
        minimum = 3.0f;
        maximum = 30.0f;
    }
    CSndVoice3D* voice = bank.AddGroupVoice3D(groupId, soundName, id, true);
    if (!voice) return nullptr;
    voice->SetVolume(volume < 0 ? 0 : (volume > 100 ? 100 : volume));
    voice->SetMaxDistance(minimum, maximum, false);
    return voice;
}

void SaveEffectState(const char* classKey, const char* className, const char* idKey, int id,
                     bool wasStarted) {
    CArchiveWriter::BeginBlock();
    CArchiveWriter::WriteString(classKey, className);
    CArchiveWriter::WriteUInt(idKey, static_cast<unsigned>(id));
    CArchiveWriter::WriteBool("WasStarted", wasStarted);
    CArchiveWriter::EndBlock();
}

// A started effect comes back as done, not as playing. A missing or false flag leaves done as it
// was.
void RestoreEffectState(CArchiveReader& reader, bool& wasStarted, bool& done) {
    CKeywordArg values[1];
    int count = 0;
    if (reader.FindKeyValues("WasStarted", "b", values, count) && count == 1) {
        wasStarted = values[0].m_Int == 1;
        if (wasStarted) done = true;
    }
}

CFXAutonome::CFXAutonome(CDecorQueries* decorManager, int key, const char* name, GModelBase* model,
                         CObjectList* partList, int32_t scalePercent)
    : CEntite(decorManager, name, key, model, nullptr, 0, -1, scalePercent, 0, 90, 30, -1, -1),
      m_pPartList(partList) {
    m_ColDec = 0;
}

CFXAutonome::~CFXAutonome() {
    Detach();
    ReleaseTracks();
    if (m_pVoice) m_pVoice->Stop();
}

void CFXAutonome::ReleaseTracks() {
    m_Records.clear();
}

// Appends to m_Records, so a rebuild must call ReleaseTracks first. The first script given is
// remembered for later rebuilds.
void CFXAutonome::BuildTracks(
    const std::shared_ptr<const std::vector<EffectFrameRecord>>& scriptRecords) {
    const char* name = GetName() ? GetName() : "";
    // The text after the last underscore is the instance key: "flamme_7" and "a_b_7" both give
    // "7". Start steps use it to find parts of the same instance.
    const char* underscore = std::strrchr(name, '_');
    const CString suffix(underscore ? underscore + 1 : "");
    if (scriptRecords) {
        for (const EffectFrameRecord& script : *scriptRecords) {
            EffectFrameRecord record = CopyFrameRecord(script, m_Skeleton1, this, true);
            if (record.m_pTree) RemplaceObjets(*record.m_pTree, suffix.c_str(), m_pPartList);
            m_Records.push_back(std::move(record));
        }
    }
    if (!m_pScriptRecords) m_pScriptRecords = scriptRecords;
    m_HasEndlessLoop = HasEndlessLoop(m_Records);
}

// Binds start steps to live parts, which must already be in the part list. A name that is missing,
// or belongs to an object that is not a CFXAutonome, is an error.
void CFXAutonome::RemplaceObjets(CEffectNode& tree, const char* suffix, CObjectList* partList) {
    tree.Walk([&](CEffectNode& node) {
        EffectStep& step = node.m_Step;
        if (step.m_Kind != EffectStep::kPartStart) return;
        CString target = step.m_Name;
        target.Append("_");
        target.Append(suffix);
        CNamedObject* found = partList ? partList->FindByName(target.c_str()) : nullptr;
        step.m_pPart = dynamic_cast<CFXAutonome*>(found);
        if (!step.m_pPart) {
            WarningMessage("CFXAutonome::RemplaceObjets()\n : Objet %s inconnu !!",
                           step.m_Name.c_str());
            ThrowError("CFXAutonome::RemplaceObjets()\n : Objet %s inconnu !!",
                       step.m_Name.c_str());
        }
    });
}

void CFXAutonome::RebuildTracks() {
    ReleaseTracks();
    BuildTracks(m_pScriptRecords);
}

void CFXAutonome::StepEffect(double seconds) {
    if (!m_Running) return;
    CEntite::Update(seconds);
    if (m_pVoice) m_pVoice->SetPosition(m_pPositionFrame->GetPosition(RootFrame()), true);
    m_Elapsed += seconds;
    int64_t current = m_AnimLoaded ? static_cast<int64_t>(m_AnimTime) : 0;
    if (current < 0) current = 0;
    // The animation has wrapped. Taking its length off the last frame keeps the difference
    // positive: with 50 frames, going from 48 to 2 makes m_LastFrame -2 and advances the counter
    // by 4.
    if (m_LastFrame > current) {
        int64_t length = 0;
        if (m_AnimLoaded) {
            if (GetAutomaton() && m_pState)
                length = int64_t(m_pState->m_LastFrame) + 1;
            else
                length = m_SceneLastFrame;
        }
        m_LastFrame -= length;
    }
    m_FrameCounter += current - m_LastFrame;
    m_LastFrame = current;
    for (size_t i = 0; i < m_Records.size(); ++i) {
        EffectFrameRecord& record = m_Records[i];
        if (!record.m_pTree) continue;
        // One completed tree finishes the whole part: later records are not played and no outputs
        // are collected this frame.
        if (PlayEffectNode(*record.m_pTree, kFxSequential, m_FrameCounter, 0, record.m_pFrame,
                           static_cast<int>(i), seconds, true)) {
            Finish();
            return;
        }
    }
    CollectEffectOutputs(m_Records, *this,
                         [](const CEffectLayer& layer) { return layer.m_Active; });
}

// Flags and counters must be set before the closing StepEffect, which returns at once unless
// m_Running is true. That call plays the first frame immediately, so a very short effect can
// already be done when Start returns.
void CFXAutonome::Start() {
    m_Paused = m_Stopped = m_IsDone = false;
    m_Running = m_WasStarted = true;
    m_FrameCounter = m_LastFrame = 0;
    m_VFX = 1;
    if (m_AnimLoaded) {
        m_AnimTime = -1.0;
        m_RunAni = 1;
    }
    m_Elapsed = 0.0;
    if (m_pVoice) m_pVoice->Play(m_VoiceLoop ? 1 : 0);
    StepEffect(0.0);
}

void CFXAutonome::StopLayers() {
    for (size_t i = 0; i < m_Records.size(); ++i)
        for (const EffectLayerEntry& entry : m_Records[i].m_Layers)
            if (!entry.m_pLayer->m_Active) {
                entry.m_pLayer->Reset(static_cast<int>(i));
                entry.m_pLayer->m_Done = false;
            }
}

void CFXAutonome::Stop() {
    m_Paused = m_Running = false;
    m_Stopped = true;
    m_IsDone = false;
    m_VFX = -1;
    m_RunAni = 0;
    StopLayers();
    // A one-shot sound is left to play out; a looping one would not end by itself.
    if (m_pVoice && m_VoiceLoop) m_pVoice->Stop();
}

// The flags change after Stop, because Stop sets them the other way round.
void CFXAutonome::Finish() {
    Stop();
    m_Stopped = false;
    m_IsDone = true;
}

void CFXAutonome::Pause() {
    m_Paused = true;
    m_RunAni = 0;
    if (m_pVoice && m_pVoice->IsPlaying()) m_pVoice->Pause();
}

void CFXAutonome::Resume() {
    m_Paused = false;
    m_RunAni = 1;
    if (m_pVoice) m_pVoice->Resume();
}

// Prepares a replay without starting it; a part that was never started still has fresh trees.
void CFXAutonome::Restart() {
    if (m_WasStarted) RebuildTracks();
}

void CFXAutonome::AttachTo(CEntite* entity, const char* frameName) {
    if (!entity) return;
    m_Attached = true;
    entity->AttachToBone(this, frameName, true);
    m_Placed = true;
}

void CFXAutonome::Detach() {
    // The carrier clears our parent when it lets us go or dies first.
    if (m_Attached && m_pParent) m_pParent->DetachFromBone(this);
    m_Attached = false;
    m_Placed = false;
}

void CFXAutonome::PlaceAt(CFrame& frame) {
    CEntite::PlaceAt(frame, true);
    m_Placed = true;
}

void CFXAutonome::SetSound(CSndBank* bank, int groupId, const char* soundName, int volume,
                           bool loop) {
    if (!bank) return;
    m_pFxBank = bank;
    m_GroupId = groupId;
    m_pVoice = AddEffectVoice(*bank, m_pDecMan, m_Module, groupId, soundName, GetId(), volume);
    if (m_pVoice) m_VoiceLoop = loop;
}

// CFXEffet::Restore skips parts with an endless loop when it pairs blocks with parts, so both
// places must keep using the same test.
bool CFXAutonome::Save() {
    if (!m_HasEndlessLoop)
        SaveEffectState("Class      ", "CFXAutonome", "ID         ", GetId(), m_WasStarted);
    return true;
}

bool CFXAutonome::Restore(CArchiveReader& reader) {
    RestoreEffectState(reader, m_WasStarted, m_IsDone);
    return true;
}
