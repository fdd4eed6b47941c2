#pragma once

#include "frontend/db_screen.h"
#include "shell/game_links.h"

class BJInfo;

// The game base: the player's journal. Its text blocks stay locked, shown as rows of dots, until
// the adventure engine reports the entry; an unlocked block keeps the situation of its unlock,
// and the hand beside it asks the game process to play that situation again. Created once per
// game, shown and hidden, polled for its one-shot requests; saved as section "BJeu".
class CIntBaseJeu : public CIntBD, public CGameBaseLink {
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
    bool Restore(CArchiveReader& reader) override;
    void OnOpen() override;
    void ShowFiche(int fiche, int page, bool record) override;
    bool OnExtraEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void OnClose() override;

    // Entry a of quest q (q = -1: a is the block number). True when the block or its waiting
    // state took the situation; false when it already had that state (the caller keeps it).
    bool SetBlocTexteActive(int entry, int quest, bool active, BJInfo* situation);
    void SelectQuestFiche(int quest);
    void Show() override;
    void Hide() override;
    bool TakeCloseRequest() override;
    const BJInfo* GetSelectedLink() override { return m_bSelectionPending ? m_pSelected : nullptr; }
    void ClearSelectedLink() override;

    // The game process's operations, with its unsigned entry and quest numbers.
    void SelectQuestFiche(unsigned quest) override { SelectQuestFiche(static_cast<int>(quest)); }
    bool SetBlocTexteActive(unsigned entry, unsigned quest, bool active,
                            BJInfo* situation) override {
        return SetBlocTexteActive(static_cast<int>(entry), static_cast<int>(quest), active,
                                  situation);
    }
    CRect GetReplayRect() override { return m_pView ? m_pView->GetRect() : CRect(); }
    CProcess& GetScreenProcess() override { return *this; }
    void ShowScreen() override { CWidgetInterface::Show(); }
    void HideScreen() override { CWidgetInterface::Hide(); }
    unsigned char RunScreenModal() override { return RunModal(); }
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
