#pragma once

#include "foundation/catalog.h"
#include "foundation/object_list.h"
#include "foundation/string.h"
#include "frontend/db_fiche.h"
#include "widgets/widget_interface.h"

#include <memory>
#include <vector>

class BJInfo;
class CArchiveReader;
class CMemoryImage;
class CScreenTransition;
class CSndVoice;
struct CHyperLink;

// The screen shared by the documentation base and the game base: the fiches of an index, the
// catalog of their texts, the states restored for fiches not read yet, one page shown at a time
// with page, fiche, up, back and forward navigation, and the cross-fade between the game's last
// frame and the page.
class CIntBD : public CWidgetInterface, public CDbPageCanvas {
public:
    static constexpr int kHistorySize = 20;
    static constexpr int kForward = 100109;
    static constexpr int kBack = 100108;
    static constexpr int kNextPage = 100106;
    static constexpr int kPrevPage = 100105;
    static constexpr int kClose = 100110;
    static constexpr int kUp = 100107;

    CIntBD(const char* dataFolder, const char* templateName, const char* catalogName, int side,
           const char* fontName, int fontSize, bool transitions);
    ~CIntBD() override;

    void OnCreate() override;
    bool Draw() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    virtual bool Save() = 0;
    // Reads the base's section of the save the reader holds.
    virtual bool Restore(CArchiveReader& reader) = 0;
    virtual void OnOpen() {}
    virtual void ShowFiche(int fiche, int page, bool record) = 0;
    virtual void GoUp();
    virtual int NextFiche(int fiche);
    virtual int PrevFiche(int fiche);
    virtual bool OnExtraEvent(CWidgetObjet* sender, int type, int a, int b);
    virtual void OnClose() {}

    // An unknown fiche is shown in a warning box and then fatal.
    void LoadFiche(int fiche);
    void SetFicheActive(int fiche, bool active);
    bool IsFicheActive(int fiche) const;
    CBDFiche* GetFiche(int fiche) const;
    CBDBlocTexte* FindBlocTexte(int number) const;
    // True when the state changed or was recorded to wait; the block or waiting state then owns
    // the situation. False when the block already had that state: the caller keeps it.
    bool SetBlocTexteState(int number, bool active, BJInfo* situation);
    BJInfo* GetBlocTexteBJInfo(int number) const;
    void SetPageSeen(int fiche, int page, bool seen);
    CString GetResolPath() const;
    void AddHistory(int fiche, int page);
    void Back();
    void Forward();
    void NextPage();
    void PrevPage();
    void Close();
    int NextActiveFiche(int fiche) const;
    int PrevActiveFiche(int fiche) const;
    void TakeSnapshot();
    void StartTransition();
    void FreeSnapshot();

    int GetCurrentFiche() const { return m_CurrentFiche; }
    int GetCurrentPage() const { return m_CurrentPage; }
    int GetStartFiche() const { return m_StartFiche; }
    const CObjectList& GetFiches() const { return m_Fiches; }
    const CObjectList& GetHistory() const { return m_History; }
    const HistNode* GetCurrentHistory() const { return m_pCurrentHistory; }
    const CObjectList& GetWaitingPages() const { return m_PageStates; }
    const CObjectList& GetWaitingBlocs() const { return m_BlocStates; }
    bool IsClosing() const { return m_bClosing; }
    bool IsCloseDone() const { return m_bCloseDone; }
    bool IsTransitionDone() const { return m_bTransitionDone; }
    CWidgetObjet* GetButton(int id) const;

    // The page canvas: widgets of the page content.
    void AddTextBlock(const CTextBlock& view) override;
    void AddPicture(const CBDBlocImage& picture, const CString& folder) override;
    void ShowPageText(bool) override {}
    void SetTitle(const CWString&) override {}
    CPoint GetPageTextOrigin() override { return {}; }
    void ClearHands() override {}
    void AddHand(int, CPoint, bool, bool) override {}
    void MeasureText(const CWString& text, int& lines, int& lineHeight) override;
    void SetPageText(const CWString&) override {}

protected:
    // The part of showing a fiche both bases share: read it, drop the previous page's widgets
    // and build the page (-1: the last page) in the mode.
    void ShowFichePage(int fiche, int& page, int mode);
    void DeletePageWidgets();
    void EnableButton(int id, bool on);
    // The first existing page of a fiche, or 1.
    int FirstPage(int fiche);
    void PlayPhoto();
    static void ShowPointer(bool visible);
    // The hypertext widget's records of a text's links.
    static std::vector<CHyperLink> HyperLinks(const std::vector<CBDLink>& links);
    // Opens the section and writes every fiche's block, then every waiting page state's.
    bool SaveFiches(const char* section) const;
    // The fiche or page state blocks of a save: the page of every block nested in the current
    // fiche block (read to the fiche's end), or the state of a "CPageInfos" block.
    void RestoreFichePages(CArchiveReader& reader, int fiche);
    void RestorePageInfos(CArchiveReader& reader);
    // What a page block holds after its keys, read to the page's end (nothing by default).
    virtual void RestorePageContent(CArchiveReader& reader);
    static bool ReadSavedUInt(CArchiveReader& reader, const char* key, unsigned& value);
    static bool ReadSavedBool(CArchiveReader& reader, const char* key);

    CString m_FontName;
    int m_FontSize;
    CObjectList m_Fiches;
    CObjectList m_History;
    HistNode* m_pCurrentHistory = nullptr;
    int m_CurrentFiche = -1;
    int m_CurrentPage = -1;
    CCatalog m_Catalog;
    int m_StartFiche = -1;
    int m_Side;
    CString m_DataFolder;
    bool m_bClosing = false;
    bool m_bCloseDone = false;
    CObjectList m_PageStates;
    CObjectList m_BlocStates;
    bool m_bTransitionDone = true;
    std::unique_ptr<CScreenTransition> m_pTransition;
    std::unique_ptr<CMemoryImage> m_pSnapshot;
    bool m_bTransitions;
    bool m_bFirstFrame = false;
    CSndVoice* m_pPhotoVoice = nullptr;
    std::vector<CWidgetObjet*> m_PageWidgets;
};
