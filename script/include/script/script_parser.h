#pragma once

#include "script/script_records.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One entry of a parsed argument signature: the values or tuples of a slot, or a switch flag.
struct CArgSlot {
    std::vector<CScriptArg> values;
    std::vector<CScriptTuple> tuples;
    bool flag = false;
};

// Reads one narrative script file into records. Every syntax error is shown with the file path
// and the line, then raised as "Script narratif: erreur fatale"; nothing of a failed file is used.
class CScriptParser {
public:
    static constexpr int kKeywordCount = 86;
    static constexpr const char* kSigils = "#@$_/%";
    static constexpr int kLineSize = 1024;
    static constexpr int kMaxDepth = 200;

    explicit CScriptParser(std::string path);

    // The text is the whole file (8-bit, or 16-bit after an FF FE mark). False when the first
    // line lacks the tag.
    bool ParseText(const char* tag, std::string_view text);

    const std::string& GetPath() const { return m_Path; }

    // The keyword row that the text begins with (-1 for none) and the text after it, blanks
    // skipped.
    static int FindKeyword(std::string_view text, std::string_view* rest = nullptr);
    static const char* KeywordName(int number);
    // Position of the character in "#@$_/%", or -1.
    static int FindSigil(char character);

    // Reads text against a signature; false when a required slot fails or the slot count is not
    // the one expected.
    static bool ParseArgs(std::string_view text, const char* signature,
                          std::vector<CArgSlot>& slots, int expected);
    // One value at the start of the text (blanks skipped); the text is advanced past it.
    static bool ParseValue(std::string_view& text, CScriptArg& value);

    [[noreturn]] void Fail(const char* message) const;
    [[noreturn]] void FailAt(unsigned line, const char* message) const;

    std::vector<CScriptDecl> m_Variables;
    std::vector<CScriptDecl> m_Constants;
    std::vector<std::unique_ptr<CEventDecl>> m_Events;
    std::vector<std::unique_ptr<CDialogDecl>> m_Dialogs;
    std::vector<std::unique_ptr<CCombatDecl>> m_Combats;
    std::vector<std::unique_ptr<CFightDecl>> m_Fights;
    CStatementList m_Init;
    CStatementList m_Loop;
    CStatementList m_Exit;
    std::vector<std::unique_ptr<CCtrDecl>> m_Ctrs;

private:
    struct Line {
        unsigned number;
        std::string text;
    };

    bool NextLine(std::string_view& line);
    void ParseDeclare();
    void ParseBlock(CStatementList& list, bool braced, bool inCtr);
    void ParseStatement(int keyword, std::string_view rest, CStatementList& list, bool inCtr);
    void ParseCondition(std::string_view rest, CStatementList& list);
    void ParseSetFamily(int keyword, std::string_view rest, CStatementList& list);
    void ParseHandler(int keyword, std::string_view rest, CStatementList& list);
    void ParseSync(int keyword, std::string_view rest, CStatementList& list);
    void ParseSection(int section);

    // Blocks of the EVENTS, COMBATS and CTR sections.
    template <class Field> void ParseFrame(bool strict, Field&& field);
    void RequireField(const CScriptArg& value, int keyword) const;
    void ParseTrigger(CTriggerDecl& trigger);
    void ParseEvent(CEventDecl& event, bool sub);
    void ParseMultiEvent(CEventDecl& event);
    void ParseDialog(CDialogDecl& dialog);
    void ParseTopic(CTopicDecl& topic);
    void ParseFight(CFightDecl& fight);
    void ParseCombat(CCombatDecl& combat);
    void ParseOpponent(COpponentDecl& opponent);
    void ParseCtr(CCtrDecl& ctr);
    bool EventField(CEventDecl& event, int keyword, std::string_view rest);
    bool TopicField(CTopicDecl& topic, int keyword, std::string_view rest);
    std::vector<CArgSlot> Args(std::string_view rest, const char* signature, int expected) const;

    std::string m_Path;
    std::vector<Line> m_Lines;
    size_t m_Next = 0;
    unsigned m_LineNumber = 0;
    int m_Depth = 0;
};

// Keyword numbers used by the compile step and the builders.
enum EScriptKeyword : int {
    kKwIf = 0,
    kKwNot = 1,
    kKwSection = 3,
    kKwSet = 4,
    kKwAdd = 5,
    kKwSub = 6,
    kKwMul = 7,
    kKwDiv = 8,
    kKwDialog = 9,
    kKwGive = 16,
    kKwUse = 18,
    kKwFight = 41,
    kKwOnEvent = 54,
    kKwOnDialog = 55,
    kKwOnFight = 61,
    kKwCtr = 62,
    kKwProg = 63,
    kKwSyncState = 64,
    kKwSyncComm = 71,
    kKwRun = 72,
    kKwEndc = 73,
    kKwOver = 74,
    kKwCpc = 75,
};
