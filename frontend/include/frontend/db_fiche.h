#pragma once

#include "foundation/object_list.h"
#include "foundation/string.h"
#include "foundation/wstring.h"
#include "frontend/db_records.h"
#include "frontend/link_markup.h"
#include "gfx2d/rect.h"

#include <vector>

class CCatalog;
struct CDbTextRow;

// What a page load builds on the database screen. The screen makes the widgets from it (and
// marks them as page content); the page decides what is shown and where.
class CDbPageCanvas {
public:
    // A "Bloc_Texte" hypertext widget at the block's rectangle.
    struct CTextBlock {
        const CBDBlocTexte* block = nullptr;
        bool antialiased = true;
        bool shadow = false;
        CString picture; // background bitmap; empty for none
        bool underlineLinks = false;
        CWString text; // the displayed text, links already taken out
        std::vector<CBDLink> links;
        bool visible = true;
    };

    virtual ~CDbPageCanvas();
    virtual void AddTextBlock(const CTextBlock& view) = 0;
    // A "Bloc_Image" static with the picture number as id: an icon in its box or a bitmap at
    // its own size, its sprite looked up in the folder (empty: the toolkit's sprite folder).
    virtual void AddPicture(const CBDBlocImage& picture, const CString& folder) = 0;

    // The game base's text widget (100103) and title widget (100111).
    virtual void ShowPageText(bool visible) = 0;
    virtual void SetTitle(const CWString& text) = 0;
    virtual CPoint GetPageTextOrigin() = 0;
    virtual void ClearHands() = 0;
    // A hand bullet "Puce_bouton" of the text widget; read gives the hand of a block read.
    virtual void AddHand(int id, CPoint position, bool enabled, bool read) = 0;
    // Lines and line height of a text in the text widget's font and width.
    virtual void MeasureText(const CWString& text, int& lines, int& lineHeight) = 0;
    virtual void SetPageText(const CWString& text) = 0;
};

// One page of a fiche: its text blocks and pictures, in layout order.
class CBDPageBase : public CNamedObject {
public:
    CBDPageBase(int page, bool underline, const CCatalog* catalog, const CString& fontName,
                int fontSize, const CString& resolutionFolder);

    // Builds the page on the canvas; the fiches are the base's, for the links' targets.
    virtual void Load(CDbPageCanvas& canvas, const CObjectList& fiches, int mode,
                      bool handsDisabled) = 0;
    virtual bool Save() const = 0;

    void AddBlocTexte(CBDBlocTexte* block) { m_BlocsTexte.Insert(block); }
    void AddBlocImage(CBDBlocImage* picture) { m_BlocsImage.Insert(picture); }
    CBDBlocTexte* FindBlocTexte(int number) const;
    bool HasActiveBloc() const;
    // Unknown blocks are shown in a warning box and then fatal.
    void SetBlocTexteFlag(int number, bool value);
    bool GetBlocTexteFlag(int number) const;
    // The block's catalog text with its links taken out; each link gets its target's state.
    void ParseLinks(const CWString& text, const CObjectList& fiches, CWString& displayed,
                    std::vector<CBDLink>& links, int& linkCount, int& activeLinkCount) const;
    CWString GetBlocText(int number) const;

    const CObjectList& GetBlocsTexte() const { return m_BlocsTexte; }
    const CObjectList& GetBlocsImage() const { return m_BlocsImage; }

    bool m_bUnderline;
    bool m_bSeen = false;

protected:
    CObjectList m_BlocsTexte;
    CObjectList m_BlocsImage;
    const CCatalog* m_pCatalog;
    CString m_FontName;
    int m_FontSize;
    CString m_ResolutionFolder;
};

// A page of the documentation base; the mode of Load keeps blocks whose links all lead to
// inactive fiches.
class CBDPage : public CBDPageBase {
public:
    using CBDPageBase::CBDPageBase;
    void Load(CDbPageCanvas& canvas, const CObjectList& fiches, int mode,
              bool handsDisabled) override;
    bool Save() const override;
};

// A page of the game base: mode 0 for the contents fiche (blocks as widgets), 1 for the others
// (title, hands and one text).
class CBDPageBaseJeu : public CBDPageBase {
public:
    using CBDPageBase::CBDPageBase;
    static constexpr int kHandBase = 500000;
    void Load(CDbPageCanvas& canvas, const CObjectList& fiches, int mode,
              bool handsDisabled) override;
    bool Save() const override;
};

// A fiche (entry) of a database: pages numbered from 1, read from its layout file once.
class CBDFiche : public CNamedObject {
public:
    CBDFiche(int number, const CCatalog* catalog, const CString& resolutionFolder,
             const CString& fontName, int fontSize, bool active, bool underline);

    bool ShowPage(int page, CDbPageCanvas& canvas, const CObjectList& fiches, int mode);
    virtual bool IsActive() const { return m_bActive; }
    virtual bool Save() const = 0;
    // Reads the fiche's keys of the current save block.
    virtual void Restore(class CArchiveReader& reader) = 0;
    virtual CString GetLayoutFileName(int number) const;
    virtual CBDPageBase* NewPage(int page) = 0;

    int NextPageId() const;
    int PrevPageId() const;
    void AddPage(CBDPageBase* page);
    int GetLastPage() const { return m_LastPage; }
    CBDPageBase* GetPage(int page) const;
    void AddBlocTexte(int page, CBDBlocTexte* block);
    void AddBlocImage(int page, CBDBlocImage* picture);
    // Reads the layout file, applying and marking the waiting states it meets.
    void LoadLayout(CObjectList& pageStates, CObjectList& blocStates);
    // Applies one layout row (for the reader and for tests).
    void AddTextRow(const CDbTextRow& row, CObjectList& blocStates);
    CBDBlocTexte* FindBlocTexte(int number) const;
    bool IsPageSeen(int page) const;
    const CObjectList& GetPages() const { return m_Pages; }

    CString m_FontName;
    int m_FontSize;
    int m_CurrentPage = -1;
    bool m_bActive;
    bool m_bUnderline;
    bool m_bLoaded = false;
    bool m_bHandsDisabled = false;

protected:
    CObjectList m_Pages;
    const CCatalog* m_pCatalog;
    CString m_ResolutionFolder;
    int m_LastPage = -1;
};

class CBDFicheBaseDoc : public CBDFiche {
public:
    CBDFicheBaseDoc(int number, int theme, bool main, const CCatalog* catalog,
                    const CString& resolutionFolder, const CString& fontName, int fontSize,
                    bool active, bool underline);
    bool IsActive() const override;
    bool Save() const override;
    void Restore(CArchiveReader& reader) override;
    CBDPageBase* NewPage(int page) override;
    int m_Theme;
    bool m_bMain;
};

class CBDFicheBaseJeu : public CBDFiche {
public:
    using CBDFiche::CBDFiche;
    bool IsActive() const override;
    bool Save() const override;
    void Restore(CArchiveReader&) override {}
    CBDPageBase* NewPage(int page) override;
};
