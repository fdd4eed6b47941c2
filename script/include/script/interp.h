#pragma once

#include "script/external.h"
#include "script/game_hook.h"
#include "script/script_records.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CScriptHost;
class CScriptParser;
class CScriptNode;
class CScriptValue;
class CExternalCall;
struct CScriptScope;

constexpr uint32_t kScriptNone = 0x08888888u;

// Runs the story of one side: loads the game header, the quest header and the chapter script,
// runs their INIT blocks, then one tick per frame the chapter's LOOP, a running CTR sequence and
// the passages to the next chapter and quest.
class CInterp {
public:
    // Step results.
    enum EStep : int {
        kStepNothing = 0,
        kStepChapter = 1,
        kStepQuest = 2,
        kStepGameOver = 3,
        kStepSideEnded = 4,
        kStepCinematic = 6,
        kStepFailed = -1,
    };
    // Block results.
    enum EBlock : int {
        kBlockDone = 0,
        kBlockChapterEnd = 1,
        kBlockCtr = 2,
        kBlockGameOver = 4,
        kBlockExit = 5,
        kBlockCinematic = 6,
    };

    // A new game; quest and chapter may be kScriptNone (the headers' first ones are used).
    CInterp(CScriptHost& host, std::string folder, unsigned side, uint32_t quest = kScriptNone,
            uint32_t chapter = kScriptNone);
    // The restore constructor: reads the position from the current saved-game reader.
    CInterp(CScriptHost& host, std::string folder);
    ~CInterp();
    CInterp(const CInterp&) = delete;
    CInterp& operator=(const CInterp&) = delete;

    // 0 loaded, 1 a quest-begin hook refused, 2 a file could not be loaded.
    int LoadScripts(uint32_t area, bool questFlag);
    int RestoreScripts();
    bool Save();
    int Step(bool runScripts);
    void Pause();
    void Resume();
    bool IsPaused() const { return m_bPaused; }

    bool AddQuestBeginHook(std::unique_ptr<CInterpHook> hook);
    bool AddQuestEndHook(std::unique_ptr<CInterpHook> hook);
    bool AddCtrBeginHook(std::unique_ptr<CInterpHook> hook);
    bool AddCtrEndHook(std::unique_ptr<CInterpHook> hook);

    bool RequestCtr(uint32_t id, bool waitForStreams);
    int EndCinematic();
    bool GetRestoredPosition(unsigned* side, unsigned* quest, unsigned* chapter,
                             int32_t* area) const;

    // Read by the game process.
    unsigned GetSide() const { return m_Side; }
    uint32_t GetQuest() const { return m_Quest; }
    uint32_t GetChapter() const { return m_Chapter; }
    uint32_t GetPublished(int slot) const { return m_Published[slot].value; }
    bool TakeCtrEnded() {
        bool ended = m_bCtrEnded;
        m_bCtrEnded = false;
        return ended;
    }
    uint32_t GetGameOverCode() const { return m_GameOverCode; }
    const std::string& GetCinematic() const { return m_Cinematic; }
    bool IsCtrRunning() const { return !m_Cursors.empty(); }
    uint32_t GetRequestedCtr() const { return m_RequestedCtr; }

    // Creates every external of the registration table, in table order, each appended to the
    // list of its domain and kind; true. Each constructor calls it once, before any compile.
    bool RegisterExternals();

    // Services of the nodes and the builders.
    uint32_t GetVar(uint32_t number) const;
    void SetVar(uint32_t number, uint32_t value);
    CScriptHost& GetHost() { return m_Host; }
    const CExternalRegistry& GetRegistry() const { return m_Registry; }
    void SetChapterEnd() { m_bChapterEnd = true; }
    void SetRequestedCtr(uint32_t id) { m_RequestedCtr = id; }
    void SetGameOver(uint32_t code) {
        m_bGameOver = true;
        m_GameOverCode = code;
    }
    void PlayCinematic(const std::string& name);
    // A value of a section record: an integer, a constant's value, a variable's number (with
    // *isVariable set) or a text; false for anything else.
    bool CompileOperand(const CScriptArg& value, int scope, uint32_t* result,
                        bool* isVariable = nullptr, std::string* text = nullptr) const;
    // (first, second) per tuple, closed by (-1, -1); unresolved or missing items stay -1.
    std::vector<std::pair<uint32_t, uint32_t>>
    TuplesToPairs(const std::vector<CScriptTuple>& tuples, int scope) const;
    // One (id, value, key) record per tuple from its first three items; an item that is missing
    // or unresolved keeps the value the same item had in the tuple before (none at first).
    struct CTriple {
        uint32_t id;
        uint32_t value;
        uint32_t key;
    };
    std::vector<CTriple> TuplesToTriples(const std::vector<CScriptTuple>& tuples, int scope) const;
    static int GetOrientMode(const CScriptArg& value);
    static int GetHeightClass(const CScriptArg& value);

    // Variable number of a name seen from the scope (inner scope first), or -1.
    int FindVariable(int scope, std::string_view name) const;
    bool FindConstant(int scope, std::string_view name, uint32_t* value) const;

    // Compile step (internal, used by the loaders and the tests). Errors are shown with the file
    // and line, then raised as "Script narratif: erreur fatale".
    std::unique_ptr<CExternalCall> CompileExternalCall(const CScriptParser& parser, int scope,
                                                       std::string_view text, unsigned line,
                                                       bool command);
    void CompileBlock(const CScriptParser& parser, int scope, const CStatementList& records,
                      std::vector<std::unique_ptr<CScriptNode>>& target);
    // The file's CTR sequences in place of the scope's; a compile error is fatal and leaves them.
    void CompileCtrs(const CScriptParser& parser, int scope);
    // Block results of a node list, from its start or after the resume node.
    int RunBlock(std::vector<std::unique_ptr<CScriptNode>>& list);
    int ResumeBlock(std::vector<std::unique_ptr<CScriptNode>>& list, CScriptNode* resume);
    CScriptScope& GetScope(int scope) { return *m_Scopes[scope]; }
    // Elapsed time for the waits: seconds since the clock was last restarted.
    double GetElapsed() const;

private:
    struct Published {
        uint32_t number = kScriptNone;
        uint32_t value = 0;
    };
    struct Cursor {
        std::vector<std::unique_ptr<CScriptNode>>* nodes;
        size_t position;
    };

    void Init();
    bool ParseScript(CScriptParser& parser, const char* tag);
    void FillScope(int scope, CScriptParser& parser, uint32_t base);
    void CompileBlocks(CScriptParser& parser, int scope);
    bool LoadGameHeader();
    int LoadQuestHeader(uint32_t area, bool questFlag);
    bool LoadChapter();
    uint32_t SystemConstant(int scope, const char* name, bool required, const char* message);
    void EmptyScope(int scope);
    void RefreshPublished();
    void RestartClock();
    int RunFrom(std::vector<std::unique_ptr<CScriptNode>>& list, CScriptNode*& resume);
    int AfterExecute(CScriptNode* node);
    void StartCtr();
    bool PollWaits();
    int EndCtr();
    bool CallQuestHooks(std::vector<std::unique_ptr<CInterpHook>>& hooks);
    void CallCtrHooks(std::vector<std::unique_ptr<CInterpHook>>& hooks, uint32_t ctr);
    static void AddHook(std::vector<std::unique_ptr<CInterpHook>>& hooks,
                        std::unique_ptr<CInterpHook> hook);
    std::string ScriptPath(int scope) const;
    int RunExit(int scope);
    int PassChapter();

    CScriptHost& m_Host;
    std::string m_Folder;
    unsigned m_Side = 0;
    uint32_t m_Quest = kScriptNone;
    uint32_t m_Chapter = kScriptNone;
    uint32_t m_FirstQuest = 0;
    uint32_t m_QuestCount = 0;
    uint32_t m_FirstChapter = 0;
    uint32_t m_ChapterCount = 0;
    uint32_t m_Volume = 1;
    uint32_t m_RequestedCtr = kScriptNone;
    std::string m_Cinematic;
    bool m_bChapterEnd = false;
    bool m_bGameOver = false;
    uint32_t m_GameOverCode = 0;
    CScriptNode* m_pResume = nullptr;
    std::vector<Cursor> m_Cursors;
    std::vector<std::unique_ptr<CInterpHook>> m_QuestBeginHooks;
    std::vector<std::unique_ptr<CInterpHook>> m_QuestEndHooks;
    std::vector<std::unique_ptr<CInterpHook>> m_CtrBeginHooks;
    std::vector<std::unique_ptr<CInterpHook>> m_CtrEndHooks;
    std::array<std::unique_ptr<CScriptScope>, 3> m_Scopes;
    std::array<Published, 5> m_Published;
    double m_TimeBeforePause = 0;
    double m_StartTime = 0;
    bool m_bPaused = false;
    CExternalRegistry m_Registry;
    bool m_bRestored = false;
    int32_t m_RestoredArea = 0;
    bool m_bCtrStartPending = false;
    bool m_bCtrEnded = false;
    bool m_bWaitForStreams = false;
    bool m_bSideEnded = false;
    uint32_t m_NextTextHandle = 1;

public:
    // A fresh 32-bit handle for a text value: texts compare by identity, as they always did.
    uint32_t NewTextHandle() { return m_NextTextHandle++; }
};
