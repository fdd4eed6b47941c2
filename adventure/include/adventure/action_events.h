/*
 * Runs picking, exploring, commenting, giving, using and similar actions as small state machines
 * behind the common Event interface. An offered item enters through Step, animation states enter
 * through OnMarker, and the status kept between calls decides what the next call does. Replays
 * mostly go through the same Step, with the stored item taking the place of an offered one where
 * the action needs it. Composites keep child events in a list and splice the children's messages
 * into their own, so the outside deals with one event.
 */
#pragma once

#include "adventure/event.h"

#include <vector>

// The player's actions on the world, one class a kind of the EVENTS section. Status 0 is armed,
// 15 finished; the odd stages are reached by the watched animation states (OnMarker), the even
// ones by Step after its work.

// Height of the pick, give and examine animations: "HS" 0, "H0" 1, "H1" 2, "H2" 3, else 2.
int ParseEventHeight(const char* text);

// A kind with items it gives (PICK, PICK_CAD, EXPLORE, COMMENT).
class EvtWithItems : public Event {
public:
    EvtWithItems(const CEventServices& services, const EventDef& def, std::vector<CItemRef> items)
        : Event(services, def), m_Items(std::move(items)) {}

protected:
    bool OwnsAny(Perso* player) const;
    // Gives the items; bit 2 when there are any.
    int GiveItems();
    std::vector<CItemRef> m_Items;
};

class EvtPick : public EvtWithItems {
public:
    EvtPick(const CEventServices& services, const EventDef& def, unsigned object,
            std::vector<CItemRef> items, int height)
        : EvtWithItems(services, def, std::move(items)), m_Object(object), m_Height(height) {}
    bool OnMarker(int code) override;
    int Step(Perso* player, CItemRef offered) override;
    int ReplayBegin(Perso* player, unsigned sub) override;
    // Nobody offers an item during a replay, so Step gets a default reference; the sub-event and
    // the dialog flag make no difference here.
    int ReplayStep(Perso* player, unsigned, bool) override { return Step(player, {}); }

    unsigned m_Object;
    int m_Height;
};

class EvtPickCad : public EvtWithItems {
public:
    EvtPickCad(const CEventServices& services, const EventDef& def, unsigned object,
               std::vector<CItemRef> items)
        : EvtWithItems(services, def, std::move(items)), m_Object(object) {}
    bool OnMarker(int code) override;
    int Step(Perso* player, CItemRef offered) override;
    int ReplayBegin(Perso* player, unsigned sub) override;
    int ReplayStep(Perso* player, unsigned, bool) override { return Step(player, {}); }

    unsigned m_Object;
};

class EvtExplore : public EvtWithItems {
public:
    EvtExplore(const CEventServices& services, const EventDef& def, unsigned object,
               std::vector<CItemRef> items, int height)
        : EvtWithItems(services, def, std::move(items)), m_Object(object), m_Height(height) {}
    bool OnMarker(int code) override;
    int Step(Perso* player, CItemRef offered) override;
    // Unlike a pick, an explore has no separate opening for a replay: the first call and the later
    // ones are the same Step.
    int ReplayBegin(Perso* player, unsigned) override { return Step(player, {}); }
    int ReplayStep(Perso* player, unsigned, bool) override { return Step(player, {}); }

    unsigned m_Object;
    int m_Height;
};

// COMMENT, SOUND and SAVE cannot be replayed.
class EvtNoReplay : public EvtWithItems {
public:
    using EvtWithItems::EvtWithItems;
    // Accepts any animation state and changes nothing, so these kinds advance through Step alone.
    bool OnMarker(int) override { return true; }
    // Reports the end at once, so a replay never reaches Step.
    int ReplayBegin(Perso*, unsigned) override { return kReplayEnded; }
    int ReplayStep(Perso*, unsigned, bool) override { return kReplayEnded; }
};

class EvtComment : public EvtNoReplay {
public:
    using EvtNoReplay::EvtNoReplay;
    int Step(Perso* player, CItemRef offered) override;
};

class EvtSound : public EvtNoReplay {
public:
    EvtSound(const CEventServices& services, const EventDef& def)
        : EvtNoReplay(services, def, {}) {}
    int Step(Perso* player, CItemRef offered) override;
};

class EvtSave : public EvtNoReplay {
public:
    EvtSave(const CEventServices& services, const EventDef& def) : EvtNoReplay(services, def, {}) {}
    int Step(Perso* player, CItemRef offered) override;
};

class EvtAction : public Event {
public:
    // A null state name is stored as an empty one, so m_State can be read without a null check;
    // m_AnimEvent is kept exactly as passed.
    EvtAction(const CEventServices& services, const EventDef& def, int animEvent, const char* state,
              bool pause)
        : Event(services, def), m_AnimEvent(animEvent), m_State(state ? state : ""),
          m_Pause(pause) {}
    bool OnMarker(int code) override;
    int Step(Perso* player, CItemRef offered) override;
    int ReplayBegin(Perso* player, unsigned) override;
    // Every later replay call is ReplayBegin again, so that method has to bear repeated calls and
    // must not assume that it runs once per replay.
    int ReplayStep(Perso* player, unsigned sub, bool) override { return ReplayBegin(player, sub); }

    int m_AnimEvent;
    CString m_State;
    bool m_Pause;
};

class EvtGive : public Event {
public:
    EvtGive(const CEventServices& services, const EventDef& def, CItemRef item, int height)
        : Event(services, def), m_Item(item), m_Height(height) {}
    bool OnMarker(int code) override;
    int Step(Perso* player, CItemRef offered) override;
    // Offers the event's own item, as if the player had chosen it. The following calls offer none,
    // so Step must go on from the status it has reached and not from the argument.
    int ReplayBegin(Perso* player, unsigned) override { return Step(player, m_Item); }
    int ReplayStep(Perso* player, unsigned, bool) override { return Step(player, {}); }

    CItemRef m_Item;
    int m_Height;
};

// The USE block's own values.
struct UseDef {
    CItemRef m_Item;
    int m_AnimEvent = -1;
    // Borrowed text, like the other state names here: it has to last until the EvtUse constructor
    // has filled its own CString members.
    const char* m_State = "";
    unsigned m_Object = kAdvNone;
    const char* m_AttachState = "";
    const char* m_DetachState = "";
    bool m_OnObject = false;
    const char* m_FXStartState = "";
    const char* m_FXStopState = "";
    const char* m_VoiceState = "";
    bool m_CommentFirst = false;
    const char* m_FXFrame = "mainD";
};

class EvtUse : public Event {
public:
    EvtUse(const CEventServices& services, const EventDef& def, const UseDef& use);
    bool OnMarker(int code) override;
    int Step(Perso* player, CItemRef offered) override;
    // The stored item opens the replay; later steps pass a default one, the same pattern as in
    // EvtGive.
    int ReplayBegin(Perso* player, unsigned) override { return Step(player, m_Item); }
    int ReplayStep(Perso* player, unsigned, bool) override { return Step(player, {}); }

    CItemRef m_Item;
    int m_AnimEvent;
    CString m_State;
    unsigned m_Object;
    CString m_AttachState;
    CString m_DetachState;
    bool m_OnObject;
    CString m_FXStartState;
    CString m_FXStopState;
    CString m_VoiceState;
    bool m_CommentFirst;

private:
    unsigned m_Player = static_cast<unsigned>(-1);
};

// USEM and GIVEM: several uses or gives as one event, started by the composite's own test.
class EvtMulti : public Event {
public:
    using Event::Event;
    // Accepts the state without passing it to a child, so a child's own OnMarker is not reached
    // through this call.
    bool OnMarker(int) override { return true; }
    int Step(Perso* player, CItemRef offered) override;
    int ReplayBegin(Perso* player, unsigned sub) override;
    int ReplayStep(Perso* player, unsigned sub, bool notInDialog) override;
    // Tells callers which child counts as the last one. It is also 0 before one has been recorded,
    // so 0 alone does not prove that a child ran.
    unsigned GetSubSel() const override { return m_LastChild; }
    bool SetSubActive(unsigned child, bool on) override;
    // Virtual because EvtGiveM has its own way of taking a child in; code that holds a plain
    // EvtMulti must still reach that version.
    virtual void AddChild(Event* child);
    Event* FindChild(unsigned id) const;
    // Gives the list itself, open to changes: a child put in this way bypasses AddChild and
    // whatever a derived class does there.
    CObjectList& Children() { return m_Children; }

    unsigned m_LastChild = 0;

private:
    // Without this the child's messages would stay on the child's list, where code that reads only
    // the composite would not find them.
    void TakeMessages(Event& child) { m_Messages.Splice(child.Messages()); }

    CObjectList m_Children;
    // Owns nothing. A child removed from the list while this points at it would leave the pointer
    // dangling, so clear it first.
    Event* m_pCurrent = nullptr;
};

// Behaves exactly as EvtMulti: it has no height and leaves AddChild alone, unlike the give
// composite below.
class EvtUseM : public EvtMulti {
public:
    using EvtMulti::EvtMulti;
};

class EvtGiveM : public EvtMulti {
public:
    EvtGiveM(const CEventServices& services, const EventDef& def, int height)
        : EvtMulti(services, def), m_Height(height) {}
    void AddChild(Event* child) override;

    int m_Height;
};
