#pragma once

#include "script/script_records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAEngine;
class CInterp;
class CScriptParser;
class CWorldServices;
class SrvEvt;
struct CSubDialEntry;
struct EventDef;
struct TriggerDef;
struct CItemRef;

// Turns the EVENTS, DIALOG and COMBATS records of one parsed file into the engine's events,
// topics, fights and combats, every operand evaluated and every object filed at the file's
// scope. Nothing here stops the load: a record that cannot be used is skipped, a variable gives
// its number, and a value that resolves to nothing reads as absent (-1 in an ITEM or TALK list,
// the previous tuple's value in a LIST).
class CScopeBuilder {
public:
    CScopeBuilder(CInterp& interp, const CScriptParser& parser, CAEngine& engine,
                  CWorldServices& world, SrvEvt* server, int scope);

    void BuildEvents(const std::vector<std::unique_ptr<CEventDecl>>& events, bool child,
                     uint32_t parent);
    void BuildDialogs();
    // False when there is no TALK line.
    bool BuildTopicEntries(const std::vector<CScriptTuple>& talk,
                           std::vector<CSubDialEntry>& entries);
    void BuildFights();

private:
    uint32_t Value(const CScriptArg& value, uint32_t absent = 0x08888888u) const;
    uint32_t TalkValue(const CScriptArg& value) const;
    std::string Text(const CScriptArg& value) const;
    // Off when absent or unresolved.
    bool IsOn(const CScriptArg& value) const { return Value(value, 0) != 0; }
    int Pulse(const CScriptArg& value) const;
    std::vector<CItemRef> Items(const std::vector<CScriptTuple>& tuples) const;
    void FillEvent(const CEventDecl& decl, EventDef& def, std::string& sound) const;
    TriggerDef ZoneFirst(const CTriggerDecl& trigger) const;
    TriggerDef UseRule(const CTriggerDecl& trigger) const;
    void BuildEvent(const CEventDecl& decl, bool child, uint32_t parent);
    void BuildTopic(const CDialogDecl& dialog, const CTopicDecl& topic);

    CInterp& m_Interp;
    const CScriptParser& m_Parser;
    CAEngine& m_Engine;
    CWorldServices& m_World;
    SrvEvt* m_pServer;
    unsigned m_Scope;
};
