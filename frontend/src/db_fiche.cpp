/*
 * Turns a fiche's layout file into pages of text and picture blocks and draws them through a
 * canvas. LoadLayout creates pages as rows name them and lets blocks and pages claim saved states
 * waiting in two lists. ShowPage then calls the page's Load, which marks it seen and checks its
 * links against the fiche list. CBDPage hands over separate blocks, while CBDPageBaseJeu can also
 * join them into one text with hand buttons. Saving nests pages inside their fiche, and for the
 * game database text blocks inside their page.
 */
#include "frontend/db_fiche.h"

#include "adventure/bj_info.h"
#include "foundation/archive.h"
#include "foundation/catalog.h"
#include "foundation/errors.h"
#include "foundation/token_reader.h"
#include "frontend/db_files.h"

#include <climits>

CDbPageCanvas::~CDbPageCanvas() = default;

CBDPageBase::CBDPageBase(int page, bool underline, const CCatalog* catalog, const CString& fontName,
                         int fontSize, const CString& resolutionFolder)
    : CNamedObject("Page", page, 0), m_bUnderline(underline), m_pCatalog(catalog),
      m_FontName(fontName), m_FontSize(fontSize), m_ResolutionFolder(resolutionFolder) {}

CBDBlocTexte* CBDPageBase::FindBlocTexte(int number) const {
    return static_cast<CBDBlocTexte*>(m_BlocsTexte.FindById(number));
}

bool CBDPageBase::HasActiveBloc() const {
    for (CNamedObject* node : m_BlocsTexte)
        if (static_cast<CBDBlocTexte*>(node)->m_bActive) return true;
    return false;
}

void CBDPageBase::SetBlocTexteFlag(int number, bool value) {
    CBDBlocTexte* block = FindBlocTexte(number);
    if (!block) {
        WarningMessage("CBDPage::SetBlocTexteFlag - bloctexte : %d inexistant !", number);
        ThrowError("CBDPage::SetBlocTexteFlag - bloctexte : %d inexistant !", number);
    }
    block->m_bFlag = value;
}

bool CBDPageBase::GetBlocTexteFlag(int number) const {
    const CBDBlocTexte* block = FindBlocTexte(number);
    if (!block) {
        WarningMessage("CBDPage::GetBlocTexteFlag - bloctexte : %d inexistant !", number);
        ThrowError("CBDPage::GetBlocTexteFlag - bloctexte : %d inexistant !", number);
    }
    return block->m_bFlag;
}

// Without a catalogue the text is empty.
CWString CBDPageBase::GetBlocText(int number) const {
    CWString text;
    if (m_pCatalog) m_pCatalog->GetText(number, text);
    return text;
}

// Splits marked-up text into what is displayed and its links, then checks where each link leads.
// The two counts let Load tell a block without links from one whose links are all dead.
void CBDPageBase::ParseLinks(const CWString& text, const CObjectList& fiches, CWString& displayed,
                             std::vector<CBDLink>& links, int& linkCount,
                             int& activeLinkCount) const {
    links.clear();
    ParseLinkMarkup(text, displayed, links);
    linkCount = static_cast<int>(links.size());
    activeLinkCount = 0;
    for (CBDLink& link : links) {
        const auto* fiche = static_cast<const CBDFiche*>(fiches.FindById(link.fiche));
        // A link to an unknown fiche counts as inactive and unseen. A page whose layout has not
        // been loaded also counts as unseen.
        link.targetActive = fiche && fiche->IsActive();
        link.seen = fiche && fiche->IsPageSeen(link.page);
        if (link.targetActive) ++activeLinkCount;
    }
}

void CBDPage::Load(CDbPageCanvas& canvas, const CObjectList& fiches, int mode, bool) {
    const bool keepDeadBlocks = mode != 0;
    // Set before the links are parsed, so a link to this very page already shows as seen.
    m_bSeen = true;
    for (CNamedObject* node : m_BlocsTexte) {
        const auto* block = static_cast<const CBDBlocTexte*>(node);
        if (!block->m_bActive) continue;
        CDbPageCanvas::CTextBlock view;
        view.block = block;
        view.shadow = block->m_bShadow;
        // The word "Null" in a layout means that the block has no picture.
        if (!(block->m_Picture == "Null")) view.picture = block->m_Picture;
        view.underlineLinks = m_bUnderline;
        int links = 0;
        int active = 0;
        ParseLinks(GetBlocText(block->GetId()), fiches, view.text, view.links, links, active);
        // In mode 0 a block with three links and no active target is hidden, while a block with no
        // links at all stays visible.
        view.visible = keepDeadBlocks || links == 0 || active > 0;
        canvas.AddTextBlock(view);
    }
    const CString folder = m_ResolutionFolder + "Sprites\\";
    for (CNamedObject* node : m_BlocsImage)
        canvas.AddPicture(*static_cast<const CBDBlocImage*>(node), folder);
}

bool CBDPage::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "CBDPage") && ok;
    ok = CArchiveWriter::WriteUInt("ID   ", static_cast<unsigned>(GetId())) && ok;
    ok = CArchiveWriter::WriteBool("Vue  ", m_bSeen) && ok;
    // EndBlock comes before "&& ok" so that the block is closed even when an earlier write failed;
    // the result still reports the failure.
    return CArchiveWriter::EndBlock() && ok;
}

void CBDPageBaseJeu::Load(CDbPageCanvas& canvas, const CObjectList& fiches, int mode,
                          bool handsDisabled) {
    m_bSeen = true;
    // Mode 0 places each active block by itself and hides the shared text widget. Other modes
    // build one text for that widget.
    if (mode == 0) {
        canvas.ShowPageText(false);
        for (CNamedObject* node : m_BlocsTexte) {
            const auto* block = static_cast<const CBDBlocTexte*>(node);
            if (!block->m_bActive) continue;
            CDbPageCanvas::CTextBlock view;
            view.block = block;
            view.antialiased = false;
            view.underlineLinks = m_bUnderline;
            int links = 0;
            int active = 0;
            ParseLinks(GetBlocText(block->GetId()), fiches, view.text, view.links, links, active);
            view.visible = links == 0 || active > 0;
            canvas.AddTextBlock(view);
        }
        canvas.SetPageText(CWString());
    } else {
        canvas.ShowPageText(true);
        const CPoint origin = canvas.GetPageTextOrigin();
        // Follows the vertical position of the next block within the joined text, so that each
        // hand lines up with the first line of its block.
        int y = origin.y;
        canvas.ClearHands();
        CWString pageText;
        for (CNamedObject* node = m_BlocsTexte.GetHead(); node; node = node->GetNext()) {
            const auto* block = static_cast<const CBDBlocTexte*>(node);
            CWString text = GetBlocText(block->GetId());
            // The first block is the title, active or not. It goes to its own widget and adds
            // nothing to the position.
            if (node == m_BlocsTexte.GetHead()) {
                canvas.SetTitle(text);
                continue;
            }
            // Only active blocks in bold get a hand. Adding the block number to the base lets the
            // click handler find the block again.
            if (block->m_bActive && block->m_bBold)
                canvas.AddHand(kHandBase + block->GetId(), {origin.x, y}, !handsDisabled,
                               block->m_bFlag);
            int lines = 0;
            int height = 0;
            // Measured on the real text even for an inactive block, so that its dotted replacement
            // takes the same room and later hands stay in line.
            canvas.MeasureText(text, lines, height);
            y += lines * height;
            const bool more = node->GetNext() != nullptr;
            if (block->m_bActive) {
                if (more) text += u"\n\n";
            } else {
                text = CWString();
                // Three hidden lines become three dotted lines, each with its own line break, and
                // one more break leaves the blank line that "\n\n" gives after an active block.
                for (int i = 0; i < lines; ++i) text += u"..........\n";
                if (more) text += u"\n";
            }
            // Accounts for the blank line between blocks. From y 100, a block of 3 lines of 14
            // puts the next one at 100 + 42 + 14 = 156.
            y += height;
            pageText += text;
        }
        canvas.SetPageText(pageText);
    }
    for (CNamedObject* node : m_BlocsImage)
        canvas.AddPicture(*static_cast<const CBDBlocImage*>(node), CString());
}

bool CBDPageBaseJeu::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "CBDPageBaseJeu") && ok;
    ok = CArchiveWriter::WriteUInt("ID ", static_cast<unsigned>(GetId())) && ok;
    ok = CArchiveWriter::WriteBool("Vue", m_bSeen) && ok;
    // The blocks are nested inside the page, where CIntBaseJeu::RestorePageContent reads them
    // back.
    for (CNamedObject* node : m_BlocsTexte)
        ok = static_cast<const CBDBlocTexte*>(node)->Save() && ok;
    return CArchiveWriter::EndBlock() && ok;
}

CBDFiche::CBDFiche(int number, const CCatalog* catalog, const CString& resolutionFolder,
                   const CString& fontName, int fontSize, bool active, bool underline)
    : CNamedObject("Fiche", number, 0), m_FontName(fontName), m_FontSize(fontSize),
      m_bActive(active), m_bUnderline(underline), m_pCatalog(catalog),
      m_ResolutionFolder(resolutionFolder) {}

bool CBDFiche::ShowPage(int page, CDbPageCanvas& canvas, const CObjectList& fiches, int mode) {
    CBDPageBase* found = GetPage(page);
    if (!found) return false;
    found->Load(canvas, fiches, mode, m_bHandsDisabled);
    // The current page changes only after a successful lookup, so a failed call leaves paging
    // where it was.
    m_CurrentPage = page;
    return true;
}

CString CBDFiche::GetLayoutFileName(int number) const {
    CString name;
    name.Format("%s%s%d.txt", m_ResolutionFolder.c_str(), "fic_", number);
    return name;
}

CBDPageBase* CBDFiche::GetPage(int page) const {
    return static_cast<CBDPageBase*>(m_Pages.FindById(page));
}

// Tries page numbers up to 10 and passes over gaps: with pages 1, 2 and 4, page 2 is followed by
// 4. The result is -1 when there is none.
int CBDFiche::NextPageId() const {
    for (int page = m_CurrentPage + 1; page <= 10; ++page)
        if (GetPage(page)) return page;
    return -1;
}

int CBDFiche::PrevPageId() const {
    for (int page = m_CurrentPage - 1; page >= 1; --page)
        if (GetPage(page)) return page;
    return -1;
}

void CBDFiche::AddPage(CBDPageBase* page) {
    m_Pages.Insert(page);
    // Keeps the highest page number rather than the count, as numbers may have gaps and rows may
    // come in any order.
    if (page->GetId() > m_LastPage) m_LastPage = page->GetId();
}

void CBDFiche::AddBlocTexte(int page, CBDBlocTexte* block) {
    CBDPageBase* found = GetPage(page);
    // A page is created by the first row that names it, and NewPage lets the derived fiche choose
    // its kind.
    if (!found) AddPage(found = NewPage(page));
    found->AddBlocTexte(block);
}

void CBDFiche::AddBlocImage(int page, CBDBlocImage* picture) {
    CBDPageBase* found = GetPage(page);
    if (!found) AddPage(found = NewPage(page));
    found->AddBlocImage(picture);
}

void CBDFiche::AddTextRow(const CDbTextRow& row, CObjectList& blocStates) {
    auto* block = new CBDBlocTexte(row.number);
    block->m_FontName = m_FontName;
    // A wide size from the file stays within the int range instead of overflowing.
    const long long size = static_cast<long long>(m_FontSize) * row.size / 100;
    block->m_Size = size > INT_MAX ? INT_MAX : size < INT_MIN ? INT_MIN : static_cast<int>(size);
    block->m_bTransparent = row.transparent;
    block->m_bBold = row.bold;
    block->m_bItalic = row.italic;
    block->m_bUnderline = row.underline;
    block->m_bStrikeout = row.strikeout;
    block->m_bSpare = row.spare;
    block->m_bShadow = row.shadow;
    block->m_TextColour = DbColour(row.text);
    block->m_BackColour = DbColour(row.background);
    block->m_Left = row.left;
    block->m_Top = row.top;
    // The right and bottom edges are inclusive: left 10 and width 100 give right 109. The sum is
    // made in 64 bits so that it cannot overflow on the way.
    block->m_Right = static_cast<int>(static_cast<long long>(row.left) + row.width - 1);
    block->m_Bottom = static_cast<int>(static_cast<long long>(row.top) + row.height - 1);
    block->m_Alignment = row.alignment;
    block->m_bActive = row.active;
    block->m_Picture = row.picture;
    // A saved state overrides the row's active value. Several states may share one number, so each
    // block takes the first unused one, and the next block with that number takes the following
    // one.
    for (CNamedObject* node = blocStates.FindById(row.number); node;
         node = blocStates.FindById(row.number, node)) {
        auto* state = static_cast<CBlocTexteInfos*>(node);
        if (state->m_bUsed) continue;
        block->m_bActive = state->m_bActive;
        // Ownership of the situation passes from the state to the block. The emptied state stays
        // in the list, marked as used.
        block->SetSituation(state->ReleaseSituation());
        state->m_bUsed = true;
        break;
    }
    AddBlocTexte(row.page, block);
}

void CBDFiche::LoadLayout(CObjectList& pageStates, CObjectList& blocStates) {
    CTokenReader reader(GetLayoutFileName(GetId()).c_str());
    for (const CDbLayoutRow& any : ReadDbLayout(reader)) {
        if (const auto* text = std::get_if<CDbTextRow>(&any)) {
            AddTextRow(*text, blocStates);
        } else {
            // A row holds either a text or a picture, so whatever is not text is read as a
            // picture.
            const auto& row = std::get<CDbPictureRow>(any);
            auto* picture = new CBDBlocImage(row.name.c_str(), row.number);
            picture->m_X = row.x;
            picture->m_Y = row.y;
            picture->m_bIcon = row.icon;
            picture->m_Width = row.width;
            picture->m_Height = row.height;
            AddBlocImage(row.page, picture);
        }
    }
    // Page states can be matched only now, because the pages come into being while the rows are
    // read. A state fits by fiche and page number and is used once.
    for (CNamedObject* node : m_Pages) {
        auto* page = static_cast<CBDPageBase*>(node);
        for (CNamedObject* s : pageStates) {
            auto* state = static_cast<CPageInfos*>(s);
            if (state->m_bUsed || state->m_Fiche != GetId() || state->m_Page != page->GetId())
                continue;
            page->m_bSeen = state->m_bSeen;
            state->m_bUsed = true;
            break;
        }
    }
    m_bLoaded = true;
}

CBDBlocTexte* CBDFiche::FindBlocTexte(int number) const {
    for (CNamedObject* node : m_Pages)
        if (CBDBlocTexte* block = static_cast<CBDPageBase*>(node)->FindBlocTexte(number))
            return block;
    return nullptr;
}

bool CBDFiche::IsPageSeen(int page) const {
    const CBDPageBase* found = GetPage(page);
    return found && found->m_bSeen;
}

CBDFicheBaseDoc::CBDFicheBaseDoc(int number, int theme, bool main, const CCatalog* catalog,
                                 const CString& resolutionFolder, const CString& fontName,
                                 int fontSize, bool active, bool underline)
    : CBDFiche(number, catalog, resolutionFolder, fontName, fontSize, active, underline),
      m_Theme(theme), m_bMain(main) {}

bool CBDFicheBaseDoc::IsActive() const {
    if (!m_bMain) return m_bActive;
    // A main fiche is active when one of the fiches after it whose theme number is its own
    // number is active, or when there is none. Their active bytes are read, so a chain of main
    // fiches never recurses.
    bool any = false;
    for (CNamedObject* node = GetNext(); node; node = node->GetNext()) {
        const auto* fiche = static_cast<const CBDFicheBaseDoc*>(node);
        // The fiches of a theme must directly follow their main fiche, as the first one of another
        // theme ends the search. If 41 and 42 follow main fiche 40, one active is enough; if both
        // are inactive, so is 40.
        if (fiche->m_Theme != GetId()) break;
        if (fiche->m_bActive) return true;
        any = true;
    }
    return !any;
}

bool CBDFicheBaseDoc::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "CBDFicheBaseDoc") && ok;
    ok = CArchiveWriter::WriteInt("ID    ", GetId()) && ok;
    // Writes the computed result, which for a main fiche can differ from its own active byte.
    ok = CArchiveWriter::WriteBool("Active", IsActive()) && ok;
    for (CNamedObject* node : m_Pages) ok = static_cast<const CBDPageBase*>(node)->Save() && ok;
    return CArchiveWriter::EndBlock() && ok;
}

void CBDFicheBaseDoc::Restore(CArchiveReader& reader) {
    CKeywordArg values[1];
    int count = 0;
    // The key must be there with exactly one value, otherwise the restore is aborted. Only the
    // value 1 means active.
    if (!reader.FindKeyValues("Active", "b", values, count) || count != 1)
        ThrowError("CIntBaseDoc::Restore() : échec restauration clé 'Active'... (fiche %d)\n",
                   GetId());
    m_bActive = values[0].m_Int == 1;
}

CBDPageBase* CBDFicheBaseDoc::NewPage(int page) {
    return new CBDPage(page, m_bUnderline, m_pCatalog, m_FontName, m_FontSize, m_ResolutionFolder);
}

// Looks at the blocks alone and ignores m_bActive, so unlocking a single block opens the fiche,
// and one without loaded pages is inactive.
bool CBDFicheBaseJeu::IsActive() const {
    for (CNamedObject* node : m_Pages)
        if (static_cast<const CBDPageBase*>(node)->HasActiveBloc()) return true;
    return false;
}

bool CBDFicheBaseJeu::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class ", "CBDFicheBaseJeu") && ok;
    ok = CArchiveWriter::WriteInt("ID    ", GetId()) && ok;
    ok = CArchiveWriter::WriteBool("Active", IsActive()) && ok;
    for (CNamedObject* node : m_Pages) ok = static_cast<const CBDPageBase*>(node)->Save() && ok;
    return CArchiveWriter::EndBlock() && ok;
}

CBDPageBase* CBDFicheBaseJeu::NewPage(int page) {
    return new CBDPageBaseJeu(page, m_bUnderline, m_pCatalog, m_FontName, m_FontSize,
                              m_ResolutionFolder);
}
