/*
 * Supplies the handler table through which scripts switch events and dialog topics, unlock
 * documents, add game-base entries and ask whether a combat runs. EventHandlers joins the
 * hand-written rows with dialog rows generated from the topic lists, once, on its first call. A
 * handler reads its script arguments from the call by position, and the generated rows share one
 * function that takes its code and list type from the row. Commands return 0, expressions their
 * answer.
 */
#include "adventure/engine.h"
#include "adventure/event.h"
#include "adventure/message.h"
#include "adventure/srv_evt.h"
#include "ext_handlers.h"

#include <deque>
#include <string>
#include <vector>

namespace {

Event* FindEvent(const CExtCall& c) {
    // Without a server the result is null, as for no event: SUBSEL then answers kExtNone and the
    // sub-event commands do nothing.
    return c.server ? c.server->FindEvent(c.U(0)) : nullptr;
}

// A dialog command (event, area, topic): the code and, for the option, attack and reset
// commands, the topic list's type with the topic; the switches pass the topic and 0.
uint32_t DialogCommand(const CExtCall& c) {
    const CExtHandler& h = c.handler;
    // Type 0 is a real list (STD), so only a negative value marks a plain switch. ENABLESTD sends
    // code 11, then the topic and 0; ENABLERETATT sends code 35, then type 1 and the topic. The
    // script gives the event before the area, the server takes the area first.
    if (h.list < 0)
        c.engine.GetServer().DialogCommand(h.code, c.U(1), c.U(0), c.I(2), 0);
    else
        c.engine.GetServer().DialogCommand(h.code, c.U(1), c.U(0), h.list, c.I(2));
    return 0;
}

uint32_t NotifyAction(const CExtCall& c) {
    // Passes a fourth script argument, which DialogCommand cannot do, so the code is fixed here
    // and the row carries none.
    c.engine.GetServer().DialogCommand(1, c.U(1), c.U(0), c.I(2), c.I(3));
    return 0;
}

// The topic lists as the command names abbreviate them, with their type and the codes of their
// enable and disable commands.
struct CTopicList {
    const char* abbreviation;
    int type;
    int enable;
    int disable;
};
// The codes follow no formula from the type (RETTESTP has 30 and 32, RETTESTN 29 and 31), so each
// pair is written out.
constexpr CTopicList kTopicLists[] = {
    {"STD", 0, 11, 12},         {"RET", 1, 4, 5},           {"FIN", 2, 13, 14},
    {"SUJ", 3, 15, 16},         {"GIV", 4, 19, 20},         {"USE", 5, 17, 18},
    {"RETTESTP", 6, 30, 32},    {"RETTESTN", 7, 29, 31},    {"ACT", 8, 9, 10},
    {"RETACTP", 9, 23, 24},     {"RETACTN", 10, 21, 22},    {"ACTOBJ", 11, 7, 8},
    {"RETACTOBJP", 12, 27, 28}, {"RETACTOBJN", 13, 25, 26},
};
constexpr int kOptionOn = 33, kOptionOff = 34, kAttackOn = 35, kAttackOff = 36, kReset = 37;

void AddDialogRows(std::vector<CExtHandler>& rows, std::deque<std::string>& names) {
    auto add = [&](std::string name, int code, int list) {
        // The rows keep bare pointers into these strings. A deque does not move its elements when
        // it grows at the end; a vector would, and short names stored inside the string object
        // would be left dangling.
        const std::string& kept = names.emplace_back(std::move(name));
        rows.push_back({kDlg, kCommand, kept.c_str(), &DialogCommand, code, list});
    };
    for (const CTopicList& l : kTopicLists) {
        std::string a = l.abbreviation;
        // Seven rows come from each list; RET gives ENABLERET with code 4, DISABLERET with 5, and
        // five more that share codes 33 to 37 and differ by list type.
        add("ENABLE" + a, l.enable, -1);
        add("DISABLE" + a, l.disable, -1);
        add("ENABLE" + a + "OPTC", kOptionOn, l.type);
        add("DISABLE" + a + "OPTC", kOptionOff, l.type);
        add("ENABLE" + a + "ATT", kAttackOn, l.type);
        // The one exception in the names: the STAND list's attack switch-off.
        add(a == "STD" ? std::string("DISABLESTDOPTCATT") : "DISABLE" + a + "ATT", kAttackOff,
            l.type);
        add("RESET" + a, kReset, l.type);
    }
    rows.push_back({kDlg, kCommand, "NOTIFYACTION", &NotifyAction});
}

void AddGameBase(const CExtCall& c, uint32_t event, uint32_t sub, bool fight, bool ctr) {
    c.engine.AddGameBaseEntry(c.U(0), event, sub, fight, ctr);
}

const CExtHandler kFixed[] = {
    {kEvt, kExpression, "SUBSEL",
     [](const CExtCall& c) -> uint32_t {
         Event* event = FindEvent(c);
         return event ? event->GetSubSel() : kExtNone;
     }},
    {kEvt, kCommand, "ENABLE",
     [](const CExtCall& c) {
         // Goes through the engine's server interface, so unlike ENABLESUB it does not depend on
         // the call's own server pointer.
         c.engine.GetServer().SetEventActive(c.U(0), true);
         // The 0u keeps the lambda's deduced return type unsigned, as in the named handlers.
         return 0u;
     }},
    {kEvt, kCommand, "DISABLE",
     [](const CExtCall& c) {
         c.engine.GetServer().SetEventActive(c.U(0), false);
         return 0u;
     }},
    {kEvt, kCommand, "ENABLESUB",
     [](const CExtCall& c) {
         if (Event* event = FindEvent(c)) event->SetSubActive(c.U(1), true);
         return 0u;
     }},
    {kEvt, kCommand, "DISABLESUB",
     [](const CExtCall& c) {
         if (Event* event = FindEvent(c)) event->SetSubActive(c.U(1), false);
         return 0u;
     }},

    // At the end of the documentation-base list, which the game process drains.
    {kBdc, kCommand, "ENABLE",
     [](const CExtCall& c) {
         c.engine.m_DocUnlocks.Insert(new CSrvEvtMsg(7, c.U(0), 0, 0));
         return 0u;
     }},

    {kBje, kCommand, "ENABLE", [](const CExtCall&) { return 0u; }},
    {kBje, kCommand, "BASIC",
     [](const CExtCall& c) {
         AddGameBase(c, kExtNone, kExtNone, false, false);
         return 0u;
     }},
    {kBje, kCommand, "EVENT",
     [](const CExtCall& c) {
         AddGameBase(c, c.U(1), kExtNone, false, false);
         return 0u;
     }},
    {kBje, kCommand, "SUBEVENT",
     [](const CExtCall& c) {
         AddGameBase(c, c.U(1), c.U(2), false, false);
         return 0u;
     }},
    {kBje, kCommand, "OPTION",
     [](const CExtCall& c) {
         // Shares the fight flag with FIGHT below; the sub value, kExtNone there, tells the two
         // apart.
         AddGameBase(c, c.U(1), c.U(2), true, false);
         return 0u;
     }},
    // The second value is a participant's combat id; the engine finds the fight of the current
    // area that lists it.
    {kBje, kCommand, "FIGHT",
     [](const CExtCall& c) {
         AddGameBase(c, c.U(1), kExtNone, true, false);
         return 0u;
     }},
    {kBje, kCommand, "CTR",
     [](const CExtCall& c) {
         AddGameBase(c, c.U(1), kExtNone, false, true);
         return 0u;
     }},

    {kFig, kExpression, "RUNNING",
     [](const CExtCall& c) { return Flag(c.engine.IsCombatRunning(c.U(0))); }},
};

} // namespace

std::span<const CExtHandler> EventHandlers() {
    static const std::vector<CExtHandler> rows = [] {
        // Static like the rows, since their name pointers must stay valid for as long as the
        // returned span is used.
        static std::deque<std::string> names;
        std::vector<CExtHandler> all(std::begin(kFixed), std::end(kFixed));
        AddDialogRows(all, names);
        return all;
    }();
    return rows;
}
