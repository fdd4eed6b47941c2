#pragma once

#include "frontend/db_screen.h"
#include "shell/game_links.h"

class CMusicTask;

// The documentation base: an encyclopaedia in themes, with a contents fiche, an alphabetical
// index fiche and under each theme a main fiche and the theme's others. It runs modally over the
// game with its own music; its fiches open as the story goes on. Saved as section "BDoc".
class CIntBaseDoc : public CIntBD, public CDocBaseLink {
public:
    static constexpr int kIndexButton = 100104;
    static constexpr int kUnlockAll = 100111;

    CIntBaseDoc(const char* dataFolder, int side, const char* fontName, int fontSize,
                bool transitions, bool allOpen);
    ~CIntBaseDoc() override;

    int OnStep() override;
    bool Save() override;
    bool Restore(CArchiveReader& reader) override;
    void SetFicheActive(int fiche, bool on) override { CIntBD::SetFicheActive(fiche, on); }

    // The game process's screen operations.
    CProcess& GetScreenProcess() override { return *this; }
    void ShowScreen() override { CWidgetInterface::Show(); }
    void HideScreen() override { CWidgetInterface::Hide(); }
    unsigned char RunScreenModal() override { return RunModal(); }
    void OnOpen() override;
    void ShowFiche(int fiche, int page, bool record) override;
    void GoUp() override { HierarchyUp(); }
    int NextFiche(int fiche) override;
    int PrevFiche(int fiche) override;
    bool OnExtraEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void OnClose() override;

    void AddFiche(int number, int theme, bool active, bool underline, bool main);
    void AddTheme(int theme, int mainFiche);
    void ShowTheme(int theme);
    int GetCurrentTheme(int fiche = -1) const;
    bool IsThemeMainFiche(int fiche = -1) const;
    // The theme's index in the list, after (before) the given theme, whose main fiche is
    // active; -1 for none.
    int NextActiveTheme(int theme) const;
    int PrevActiveTheme(int theme) const;
    void HierarchyUp();
    const char* GetMusicName() const;
    int GetIndexFiche() const { return m_IndexFiche; }
    const CObjectList& GetThemes() const { return m_Themes; }

private:
    CBDFicheBaseDoc* GetDocFiche(int fiche) const;
    const Theme* FindTheme(int theme) const;

    CObjectList m_Themes;
    int m_IndexFiche = -1;
    CWidgetObjet* m_pIndexButton = nullptr;
    CMusicTask* m_pMusic = nullptr;
    int m_MusicId = 0;
};
