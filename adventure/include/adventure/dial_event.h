#pragma once

#include "adventure/dial_topic.h"
#include "adventure/event.h"

// The conversation with one character: its topics in fourteen lists by type, opened when the
// hero comes near, a topic chosen on the action key or by an offered item, run until it ends,
// closed when the hero walks away. Status 0 closed, 2 the character turns to the hero, 1 open,
// 5 a topic runs, 3 closing (waiting for the engine), 4 waiting for an "aauto" state, 15 a
// replay has ended.
class EvtDial : public Event {
public:
    EvtDial(const CEventServices& services, const EventDef& def, unsigned speaker);

    bool SetActive(bool on) override;
    bool IsDialog() const override { return true; }
    int Update(Perso* player, CDialLinesReader* lines, float dt, bool action, bool confirm,
               CItemRef offered) override;
    int Replay(Perso* player, CDialLinesReader* lines, float dt, unsigned sub,
               bool notInDialog) override;
    bool OnMarker(int) override { return true; }
    int Step(Perso*, CItemRef) override { return 0; }
    int ReplayBegin(Perso*, unsigned) override { return kReplayEnded; }
    int ReplayStep(Perso*, unsigned, bool) override { return kReplayEnded; }
    bool SaveExtra() override;
    bool RestoreExtra(CArchiveReader& reader) override;

    bool Command(int code, int index, int value);
    bool Test(int code, unsigned id, unsigned& out);

    // The character: the start trigger's reference entity.
    unsigned GetCharacter() const;
    void SetTalkTrigger(std::unique_ptr<EventTrigger> trigger) { m_pTalk = std::move(trigger); }
    const EventTrigger* GetTalkTrigger() const { return m_pTalk.get(); }
    CObjectList& Topics(unsigned type) { return m_Topics[type < SubDial::kTypes ? type : 0]; }
    SubDial* FindTopic(unsigned type, unsigned id) const;

    unsigned m_Speaker;
    unsigned m_Mode = 0;
    unsigned m_Sub = kAdvNone;
    bool m_StandPlayed = false;
    bool m_StandBreak = false;
    unsigned m_Test = kAdvNone;
    bool m_TestRetPositive = false;
    unsigned m_TestRet = kAdvNone;
    unsigned m_Action = kAdvNone;
    unsigned m_ActObj = kAdvNone;
    bool m_Gone = true;
    bool m_Once = false;
    unsigned m_ObjectKind = 0;
    unsigned m_SubjectKind = 1;
    bool m_EndAcknowledged = false;
    bool m_DialogDeactivatePending = false;

private:
    int DialogStep(Perso* player, CDialLinesReader* lines, bool action, bool confirm,
                   CItemRef offered);
    void StartTopic(Perso* player, CDialLinesReader* lines);
    void OfferItem(Perso* player, CDialLinesReader* lines, CItemRef offered);
    void BeginTopic(Perso* player, CDialLinesReader* lines, SubDial* topic);
    bool RunTopic(Perso* player, CDialLinesReader* lines, bool advance);
    void ShowSubjects(bool show);
    SubDial* FirstOwned(unsigned type, Perso* player) const;
    SubDial* FirstActive(unsigned type, unsigned id = kAdvNone) const;
    bool Abort();
    void ReplayDialog(Perso* player, CDialLinesReader* lines, unsigned sub);
    void TalkAnimations(CDialLinesReader* lines, SubDial& topic, bool objectException);
    void CloseRunning();
    bool Switch(unsigned type, int index, bool on);
    void TakeTopicMessages(SubDial& topic, bool announceSubjects);
    bool Talks(int player);

    std::unique_ptr<EventTrigger> m_pTalk;
    CObjectList m_Topics[SubDial::kTypes];
};
