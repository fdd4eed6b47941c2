#pragma once

#include "adventure/action_events.h"
#include "adventure/event_server.h"
#include "adventure/link.h"
#include "foundation/random.h"

#include <memory>
#include <vector>

class CAudioServices;
class CSoundBankPort;
class CWorldServices;
class EvtDial;
class SubDial;

// The four place words of an event block: TRIGGER, DIST, ENTITE, ORIENT.
struct TriggerDef {
    unsigned m_Trigger = kAdvNone;
    unsigned m_Dist = kAdvNone;
    unsigned m_Entity = kAdvNone;
    unsigned m_Orient = 0;
};

// The event server: owns the player-action and dialog events of the game, filed per area and
// scope; updates those of the player's area every frame and hands their messages to the engine.
class SrvEvt : public CEventServer {
public:
    SrvEvt(CWorldServices& world, CAudioServices* audio, const char* soundFolder);
    ~SrvEvt() override;

    // The start draw's generator: the game process seeds it, tests script it.
    CRandom& GetRandom() { return m_Random; }
    CSoundBankPort* GetBank() const { return m_pBank.get(); }

    // Registration; each answers the filing's result (a refused event is deleted).
    bool RegisterPick(EventDef def, const TriggerDef& trigger, unsigned object,
                      std::vector<CItemRef> items, int height);
    bool RegisterPickCad(EventDef def, const TriggerDef& trigger, unsigned object,
                         std::vector<CItemRef> items);
    bool RegisterExplore(EventDef def, const TriggerDef& trigger, unsigned object,
                         std::vector<CItemRef> items, int height);
    bool RegisterComment(EventDef def, const TriggerDef& trigger, std::vector<CItemRef> items);
    bool RegisterUse(EventDef def, const TriggerDef& trigger, const UseDef& use);
    bool RegisterUseM(EventDef def, const TriggerDef& trigger);
    bool RegisterGiveM(EventDef def, const TriggerDef& trigger, int height);
    bool RegisterGive(EventDef def, const TriggerDef& trigger, CItemRef item, int height);
    bool RegisterSound(EventDef def, const TriggerDef& trigger);
    bool RegisterAction(EventDef def, const TriggerDef& trigger, int animEvent, const char* state,
                        bool pause);
    bool RegisterSave(EventDef def, const TriggerDef& trigger);
    // The talk trigger is {TRIGGER2 or else DIST2, ENTITE, ORIENT2}.
    bool RegisterDialog(EventDef def, const TriggerDef& trigger, unsigned speaker,
                        unsigned trigger2, unsigned dist2, unsigned orient2);
    // The children are made with the multi's area, no camera, and filed in no container.
    bool AddUseToMulti(unsigned scope, unsigned multi, EventDef def, const UseDef& use);
    bool AddGiveToMulti(unsigned scope, unsigned multi, EventDef def, CItemRef item);
    bool FileEvent(Event* event, const TriggerDef& trigger);
    // Attaches a topic to its dialog event; false leaves the topic with the caller.
    bool AddSubDial(unsigned scope, unsigned dialog, unsigned area, SubDial* topic);

    bool ForceEvent(unsigned a, unsigned b);
    bool DeactivateOthers(unsigned kept, int area);
    Event* FindEvent(unsigned id) const;
    Event* FindEventInArea(unsigned id, unsigned area) const;
    Event* FindEventAtLevel(unsigned scope, unsigned id) const;
    bool TestDialogOf(unsigned dialog, unsigned area, int test, unsigned topic, unsigned& value);
    bool TestDialog(unsigned dialog, int test, unsigned topic, unsigned& value);
    bool DialogCommandOf(unsigned dialog, unsigned area, int command, int index, int value);
    bool DialogCommandFor(unsigned dialog, int command, int index, int value);
    unsigned GetQuest() const { return m_Quest; }
    unsigned GetChapter() const { return m_Chapter; }
    unsigned GetArea() const { return m_Area; }
    Event* GetCurrentEvent() const { return m_pCurrent; }
    const CObjectList& Areas() const { return m_Areas; }

    // The engine's port.
    CObjectList& GetMessages() override { return m_Messages; }
    int Update(Perso* player, CDialLinesReader* lines, float elapsed, bool action, bool confirm,
               int itemId, int itemKind) override;
    bool HasForcedEvent() override { return m_pForced != nullptr; }
    void SetVoicePlaying(bool playing) override { m_VoicePlaying = playing; }
    unsigned GetCurrentEventId() override;
    bool DialogCommandById(int command, unsigned event) override;
    bool DialogCommand(int command, unsigned area, unsigned event, int index, int value) override;
    unsigned GetNamedFighter(unsigned event) override;
    bool SetEventActive(unsigned event, bool active) override;
    void SetQuest(unsigned quest) override { m_Quest = quest; }
    void SetChapter(unsigned chapter) override { m_Chapter = chapter; }
    void SetArea(unsigned area) override;
    void SetInventoryKinds(int first, int second, int third) override;
    void DropQuest() override;
    void DropChapter() override;
    bool RegisterAction(unsigned scope, unsigned id, unsigned area, unsigned distance,
                        unsigned entity, int orient) override;
    bool Save() override;
    bool Restore(CArchiveReader& reader) override;
    std::unique_ptr<CDialLinesReader> MakeDialLines(const char* path) override;

private:
    CEventServices Services();
    EvtDial* FindDialog(Event* event) const;
    void MoveMessages(Event& event) { m_Messages.Splice(event.Messages()); }
    void LeaveDialogDisplay();

    CWorldServices& m_World;
    CAudioServices* m_pAudio;
    CRandom m_Random;
    std::unique_ptr<CSoundBankPort> m_pBank;
    CObjectList m_Areas;
    CObjectList m_Messages;
    unsigned m_Quest = kAdvNone;
    unsigned m_Chapter = kAdvNone;
    unsigned m_Area = kAdvNone;
    Event* m_pCurrent = nullptr;
    int m_FirstKind = 0;
    int m_SecondKind = 1;
    int m_ThirdKind = 2;
    Event* m_pForced = nullptr;
    unsigned m_ForcedId = kAdvNone;
    unsigned m_ForcedArgument = kAdvNone;
    bool m_VoicePlaying = false;
};
