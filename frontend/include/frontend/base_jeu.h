#pragma once

#include "frontend/db_screen.h"

class BJInfo;

// The game base: the player's journal. Its text blocks stay locked, shown as rows of dots, until
// the adventure engine reports the entry; an unlocked block keeps the situation of its unlock,
// and the hand beside it asks the game process to play that situation again. Created once per
// game, shown and hidden, polled for its one-shot requests; saved as section "BJeu".
class CIntBaseJeu : public CIntBD {
public:
    static constexpr int kTextWidget = 100103;
    static constexpr int kTitleWidget = 100111;
    static constexpr int kViewWidget = 100112;
    static constexpr int kAllEntries = 12000;

    CIntBaseJeu(const char* dataFolder, int side, const char* fontName, int fontSize,
                bool transitions, bool allOpen);
    ~CIntBaseJeu() override;

    int OnStep() override;
    bool Save() override;
    bool Restore() override;
    void OnOpen() override;
    void ShowFiche(int fiche, int page, bool record) override;
    bool OnExtraEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void OnClose() override;

    // Entry a of quest q (q = -1: a is the block number). True when the block or its waiting
    // state took the situation; false when it already had that state (the caller keeps it).
    bool SetBlocTexteActive(int entry, int quest, bool active, BJInfo* situation);
    void SelectQuestFiche(int quest);
    void Show();
    void Hide();
    bool TakeCloseRequest();
    BJInfo* GetSelectedLink() const { return m_bSelectionPending ? m_pSelected : nullptr; }
    void ClearSelectedLink();
    CBDFiche* GetSideFiche(int i) const;
    BJInfo* GetBlocTexteBJInfo(int number) const { return CIntBD::GetBlocTexteBJInfo(number); }
    int GetBlockNumber(int entry, int quest) const;
    CWidgetObjet* GetViewWidget() const { return m_pView; }
    int GetCurrentQuest() const { return m_CurrentQuest; }

    // The page canvas of the text and title widgets.
    void ShowPageText(bool visible) override;
    void SetTitle(const CWString& text) override;
    CPoint GetPageTextOrigin() override;
    void ClearHands() override;
    void AddHand(int id, CPoint position, bool enabled, bool read) override;
    void MeasureText(const CWString& text, int& lines, int& lineHeight) override;
    void SetPageText(const CWString& text) override;

protected:
    void RestorePageContent(CArchiveReader& reader) override;

private:
    void AddFiche(int number, bool active, bool underline);
    void SelectLink(BJInfo* situation);

    CWidgetObjet* m_pText = nullptr;
    CWidgetObjet* m_pTitle = nullptr;
    CWidgetObjet* m_pView = nullptr;
    bool m_bSelectionPending = false;
    BJInfo* m_pSelected = nullptr;
    int m_CurrentQuest = -1;
    std::vector<CWidgetObjet*> m_Hands;
};
