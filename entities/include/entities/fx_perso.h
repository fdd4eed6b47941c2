#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "entities/effect_script.h"
#include "foundation/string.h"

class CArchiveReader;
class CDecorQueries;
class CEffectLexer;
class CEntite;
class CSndBank;
class CSndVoice3D;

// An effect played by a ".ses" script on the meshes of an existing character: its layers move
// the character's texture offsets and colour its mesh materials. Its clock advances by whole
// seconds: the frame number is the whole seconds of play times 30.
class CFXPerso {
public:
    // Reads "<folder><script>.ses" (character rules); without the file it plays nothing.
    CFXPerso(CDecorQueries* decorManager, int key, const char* folder, const char* scriptName,
             CEntite* character);
    ~CFXPerso();
    CFXPerso(const CFXPerso&) = delete;
    CFXPerso& operator=(const CFXPerso&) = delete;

    // A block that does not parse shows a warning and raises it as an error.
    void ReadScript(CEffectLexer& lexer);
    void BuildTracks(const std::vector<EffectFrameRecord>& scriptRecords);
    void RebuildTracks();
    void SetSound(CSndBank* bank, int groupId, const char* soundName, int volume, bool loop);

    void Update(double seconds);
    void Start();
    void Stop();
    void Finish();
    void Pause();
    void Resume();
    void Restart();
    // The character is going: the effect stops and forgets it, its played frames (the
    // character's bones) included, so that nothing it does later reaches the character.
    void LoseCharacter();
    // An effect with an endless loop writes nothing.
    bool Save();
    bool Restore(CArchiveReader& reader);

    bool m_Paused = false;
    bool m_Running = false;
    bool m_WasStarted = false;
    bool m_Stopped = false;
    bool m_IsDone = false;
    double m_TrackTime = 0.0;
    double m_Elapsed = 0.0;
    CEntite* m_pCharacter;
    int m_Key;
    CString m_ScriptName;
    CString m_Folder;
    std::vector<EffectLayerEntry> m_Declared;
    std::vector<EffectFrameRecord> m_ScriptRecords;
    std::vector<EffectFrameRecord> m_Records;
    int m_Rate = 30;
    bool m_HasEndlessLoop = false;
    CDecorQueries* m_pDecMan;
    CSndBank* m_pBank = nullptr;
    int m_GroupId = -1;
    CSndVoice3D* m_pVoice = nullptr;
    bool m_VoiceLoop = false;
};
