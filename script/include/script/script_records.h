#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the script parser hands on: argument values, tuples, statement records and the records of
// the EVENTS, COMBATS and CTR sections. Names are resolved later, against the scopes.

enum class EArgForm : uint8_t { None = 0, Integer = 1, Name = 2, Text = 3 };

// One argument value: an integer, a $ or _ name (sigil kept) or a quoted text (quotes dropped).
struct CScriptArg {
    std::string text;
    uint32_t value = 0;
    EArgForm form = EArgForm::None;
    unsigned line = 0; // of the script line it was read from

    bool IsSet() const { return form != EArgForm::None; }
    char Sigil() const { return form == EArgForm::Name && !text.empty() ? text[0] : 0; }
};

using CScriptTuple = std::vector<CScriptArg>;

// Statement kinds of the records.
enum EStatementKind : int {
    kStatementExternal = 1,
    kStatementCondition = 3,
    kStatementSet = 4,
    kStatementSyncState = 5,
    kStatementSyncTime = 6,
    kStatementSyncPulse = 7,
    kStatementSyncFx = 8,
    kStatementSyncFight = 9,
    kStatementSyncGoto = 10,
    kStatementSyncOrient = 11,
    kStatementSyncComm = 12,
};

// Handler kinds of condition records (IF 0, ONEVENT 1, ONDIALOG 2, ONFIGHT 7).
enum EHandlerKind : int {
    kHandlerIf = 0,
    kHandlerEvent = 1,
    kHandlerDialog = 2,
    kHandlerFight = 7
};

struct CScriptStatement;
using CStatementList = std::vector<std::unique_ptr<CScriptStatement>>;

// One statement record. Conditions (kind 3) also use the clause chain, the child list and the
// handler fields.
struct CScriptStatement {
    int kind = 0;
    int key = 0;       // operator, topic type or keyword number
    uint8_t flag = 0;  // PERM or WIDE
    uint8_t begin = 0; // the BEGIN flag of SYNCSTATE
    CScriptArg first;
    CScriptArg second;
    unsigned line = 0;

    CStatementList children;
    std::unique_ptr<CScriptStatement> next; // next clause of a condition chain
    int link = 0;                           // to the next clause: 1 AND, 0 OR
    bool negate = false;
    int handlerKind = kHandlerIf;
};

// The four values of a PRIMTRIG or SECTRIG block.
struct CTriggerDecl {
    CScriptArg trigger;
    CScriptArg dist;
    CScriptArg entite;
    CScriptArg orient;
};

struct CEventDecl {
    int keyword = 0;
    CScriptArg id, area, camera, action, status, comment;
    CScriptArg sound[3];
    CScriptArg basejeu, basedoc, persist, random, delay, height;
    CScriptArg anim[2];
    CScriptArg pause;
    CScriptArg sync[2];
    CScriptArg entite, fx, fxframe;
    CScriptArg fxsync[2];
    std::vector<CScriptTuple> item;
    CTriggerDecl primtrig;
    uint8_t fxAccess = 0;
    uint8_t commentPre = 0;
    std::vector<std::unique_ptr<CEventDecl>> subEvents;
};

struct CTopicDecl {
    int keyword = 0;
    unsigned line = 0;
    CScriptArg id, attack, fight, test;
    CScriptArg sound[3];
    CScriptArg basedoc, basejeu, brk, status;
    CScriptArg anim[2];
    CScriptArg access, height;
    CScriptArg sync[2];
    CScriptArg fx, fxframe;
    CScriptArg fxsync[2];
    std::vector<CScriptTuple> talk;
    uint8_t fxAccess = 0;
};

struct CDialogDecl {
    std::vector<std::unique_ptr<CTopicDecl>> topics;
    CScriptArg entite, status, id, area, camera;
    CTriggerDecl primtrig;
    CTriggerDecl sectrig;
    CScriptArg aatarget;
};

struct CFightDecl {
    std::vector<CScriptTuple> list;
    CScriptArg id, area;
};

struct COpponentDecl {
    CScriptArg entite;
    CScriptArg anim[2];
    CScriptArg box, lweapon, rweapon, dead;
    CScriptArg sound[2];
};

struct CCombatDecl {
    CScriptArg id, area, camera, target;
    std::vector<std::unique_ptr<COpponentDecl>> opponents;
};

struct CScriptProgDecl {
    int number = 0;
    CStatementList statements;
};

struct CCtrDecl {
    unsigned line = 0;
    CScriptArg id;
    std::vector<CScriptProgDecl> programs;
};

// A declared variable or constant: its name (without sigil), position and value.
struct CScriptDecl {
    std::string name;
    int position = 0;
    uint32_t value = 0;
};
