/*
 * Plays a scripted effect on the frames of one character. The constructor parses the script into
 * m_ScriptRecords, which serve as templates, and BuildTracks copies them into m_Records, the set
 * that Update plays. Start resets the clocks and flags, Update advances the node trees until one
 * reports its end, and Finish then marks the effect as done. The character may be null or be lost
 * later, so each use of it is guarded.
 */
#include "entities/fx_perso.h"

#include "entities/effect_lexer.h"
#include "entities/entity.h"
#include "entities/fx_autonome.h"
#include "entities/model_material.h"
#include "entities/world_link.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "media/snd_bank.h"

CFXPerso::CFXPerso(CDecorQueries* decorManager, int key, const char* folder, const char* scriptName,
                   CEntite* character)
    : m_pCharacter(character), m_Key(key), m_ScriptName(scriptName ? scriptName : ""),
      m_Folder(folder ? folder : ""), m_pDecMan(decorManager) {
    CString file = m_ScriptName;
    file.Append(".ses");
    CEffectLexer lexer(m_Folder.c_str(), file.c_str());
    // A script that does not load leaves the effect without tracks; one that loads but fails to
    // parse is reported in ReadScript.
    if (lexer.Load()) ReadScript(lexer);
    BuildTracks(m_ScriptRecords);
}

CFXPerso::~CFXPerso() {
    if (m_pCharacter) m_pCharacter->m_VFX = -1;
    m_Records.clear();
    m_ScriptRecords.clear();
    m_Declared.clear();
    if (m_pVoice) m_pVoice->Stop();
}

// The parser calls the lambda for a main block, which becomes one record for each target frame.
void CFXPerso::ReadScript(CEffectLexer& lexer) {
    CEffectScriptParser parser(lexer, CEffectScriptParser::Rules::Character, m_pCharacter);
    const bool result = parser.Read(nullptr, [&](CEffectScriptParser::Main& main) {
        std::vector<std::pair<CString, CFrame*>> frames;
        CSkeleton* skeleton = m_pCharacter ? &m_pCharacter->m_Skeleton1 : nullptr;
        if (main.m_Listed) {
            for (const CString& name : main.m_Frames) {
                // The bone is looked up by its full name, before the record shortens it to
                // kMaxName. A listed name without a bone still gets a record, with a null frame.
                CBoneNode* bone = skeleton ? skeleton->FindBone(name.c_str()) : nullptr;
                frames.emplace_back(name, bone ? &bone->m_Frame : nullptr);
            }
        } else if (skeleton) {
            // Without a frame list, the bones that carry a mesh are the targets.
            for (int i = 0; i < skeleton->GetBoneCount(); ++i)
                if (skeleton->GetBone(i).m_pMesh)
                    frames.emplace_back(skeleton->GetBone(i).m_Name, &skeleton->GetBone(i).m_Frame);
        }
        for (const auto& [name, frame] : frames) {
            EffectFrameRecord record;
            record.m_FrameName = name.Left(EffectFrameRecord::kMaxName);
            record.m_pFrame = frame;
            // Each frame gets its own copy of the tree, so node state is not shared between
            // frames.
            record.m_pTree = std::make_shared<CEffectNode>(*main.m_pRoot);
            record.m_Layers = main.m_Called;
            m_ScriptRecords.push_back(std::move(record));
        }
    });
    m_Declared = parser.m_Declared;
    if (!result) {
        WarningMessage("CFXPerso()\nScript : %s invalide !!", m_ScriptName.c_str());
        ThrowError("CFXPerso()\nScript : %s invalide !!", m_ScriptName.c_str());
    }
}

void CFXPerso::BuildTracks(const std::vector<EffectFrameRecord>& scriptRecords) {
    m_Records.clear();
    CSkeleton none;
    // Without a character, an empty skeleton is passed to the copy.
    CSkeleton& skeleton = m_pCharacter ? m_pCharacter->m_Skeleton1 : none;
    for (const EffectFrameRecord& script : scriptRecords)
        m_Records.push_back(CopyFrameRecord(script, skeleton, m_pCharacter, false));
    m_HasEndlessLoop = HasEndlessLoop(m_Records);
}

void CFXPerso::RebuildTracks() {
    BuildTracks(m_ScriptRecords);
}

// Prepares the voice without playing it; Start does that. A null bank changes nothing, and the
// loop flag changes only if a voice was obtained.
void CFXPerso::SetSound(CSndBank* bank, int groupId, const char* soundName, int volume, bool loop) {
    if (!bank) return;
    m_pBank = bank;
    m_GroupId = groupId;
    m_pVoice = AddEffectVoice(*bank, m_pDecMan, m_pCharacter ? m_pCharacter->m_Module : -1, groupId,
                              soundName, m_Key, volume);
    if (m_pVoice) m_VoiceLoop = loop;
}

void CFXPerso::Update(double seconds) {
    if (!m_Running || m_Paused) return;
    if (m_pVoice && m_pCharacter)
        m_pVoice->SetPosition(m_pCharacter->GetFrame().GetPosition(RootFrame()), true);
    m_Elapsed += seconds;
    m_TrackTime += seconds;
    const int64_t frame = static_cast<int64_t>(m_TrackTime) * m_Rate;
    for (size_t i = 0; i < m_Records.size(); ++i) {
        EffectFrameRecord& record = m_Records[i];
        if (!record.m_pTree) continue;
        // One record reporting its end finishes the whole effect: later records are not played and
        // no outputs are collected in this step.
        if (PlayEffectNode(*record.m_pTree, kFxSequential, frame, 0, record.m_pFrame,
                           static_cast<int>(i), seconds, false)) {
            Finish();
            return;
        }
    }
    if (m_pCharacter)
        CollectEffectOutputs(m_Records, *m_pCharacter,
                             [](const CEffectLayer& layer) { return !layer.m_Done; });
}

void CFXPerso::Start() {
    m_Paused = m_Stopped = m_IsDone = false;
    m_Running = m_WasStarted = true;
    m_TrackTime = 0.0;
    if (m_pCharacter) m_pCharacter->m_VFX = 1;
    m_Elapsed = 0.0;
    if (m_pVoice) m_pVoice->Play(m_VoiceLoop ? 1 : 0);
    // A step of zero seconds applies the first frame at once. The flags must be set before it, or
    // Update would return immediately.
    Update(0.0);
}

// Only a looping voice is cut; a one-shot sound plays to its end. m_WasStarted stays set, as
// Restart and Save depend on it.
void CFXPerso::Stop() {
    m_Paused = m_Running = false;
    m_Stopped = true;
    m_IsDone = false;
    if (m_pCharacter) m_pCharacter->m_VFX = -1;
    if (m_pVoice && m_VoiceLoop) m_pVoice->Stop();
}

// Stop sets the flags for an interrupted effect, so they are swapped afterwards to mean a natural
// end.
void CFXPerso::Finish() {
    Stop();
    m_Stopped = false;
    m_IsDone = true;
}

void CFXPerso::LoseCharacter() {
    // Cleared before Stop, which would otherwise write m_VFX into the lost entity. The records go
    // as well, since they hold pointers to its bone frames.
    m_pCharacter = nullptr;
    Stop();
    m_Records.clear();
    m_ScriptRecords.clear();
}

void CFXPerso::Pause() {
    m_Paused = true;
    if (m_pVoice && m_pVoice->IsPlaying()) m_pVoice->Pause();
}

void CFXPerso::Resume() {
    m_Paused = false;
    if (m_pVoice) m_pVoice->Resume();
}

// Rebuilds the tracks from the templates and leaves the clocks and flags alone.
void CFXPerso::Restart() {
    if (m_WasStarted) RebuildTracks();
}

// An effect with an endless loop writes nothing and still reports success.
bool CFXPerso::Save() {
    if (!m_HasEndlessLoop)
        SaveEffectState("Class     ", "CFXPerso", "ID        ", m_Key, m_WasStarted);
    return true;
}

bool CFXPerso::Restore(CArchiveReader& reader) {
    RestoreEffectState(reader, m_WasStarted, m_IsDone);
    return true;
}
