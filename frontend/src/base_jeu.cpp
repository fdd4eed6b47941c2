/*
 * Runs the game database, whose text blocks are unlocked one by one during play and may carry a
 * situation to replay. The constructor loads every indexed fiche at once, because a fiche counts
 * as active only through the blocks on its loaded pages. Fiches other than the contents show as
 * one running text with hand buttons beside the bold blocks. A click on a hand marks its block
 * read and holds the situation in m_pSelected, with input disabled, until ClearSelectedLink is
 * called. A finished close is likewise left as a flag, which the owner collects with
 * TakeCloseRequest.
 */
#include "frontend/base_jeu.h"

#include "adventure/bj_info.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/token_reader.h"
#include "frontend/db_files.h"
#include "gfx2d/text_box.h"
#include "widgets/toolkit.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique_multi_hyper.h"

#include <memory>

namespace {

const char* JeuTemplate() {
    return GetWidgetToolkit().m_Width == 800 ? "c8bje" : "c6bje";
}

// Hand buttons take the widget ids from here on: the base plus the number of their text block.
constexpr int kHandFirst = CBDPageBaseJeu::kHandBase;
constexpr int kHandLast = 600000;

// The situation nested in the current block, when there is one; either way the block is read
// to its end.
BJInfo* ReadNestedSituation(CArchiveReader& reader) {
    CString className;
    unsigned unused = 0;
    // Without a nested object this call has already reached the holder's end, so there is nothing
    // left to skip.
    if (!reader.NextObject(false, className, unused)) return nullptr;
    // Held by a unique_ptr so that it is freed if Restore throws; on success the caller becomes
    // the owner.
    auto situation = std::make_unique<BJInfo>();
    situation->Restore(reader);
    reader.SkipBlock(); // the situation's end
    reader.SkipBlock(); // the holder's end
    return situation.release();
}

} // namespace

CIntBaseJeu::CIntBaseJeu(const char* dataFolder, int side, const char* fontName, int fontSize,
                         bool transitions, bool allOpen)
    : CIntBD(dataFolder, JeuTemplate(), "bjeu2.cat", side, fontName, fontSize, transitions) {
    // No fiche exists yet, so these states wait in the list until the layouts loaded below claim
    // them. Doing this after the loop would not be the same path. The quest is -1 because i is
    // already a full block number.
    if (allOpen)
        for (int i = 0; i < kAllEntries; ++i) SetBlocTexteActive(i, -1, true, nullptr);
    CTokenReader reader((m_DataFolder + (side == 0 ? "indexce.txt" : "indexch.txt")).c_str());
    for (const CDbIndexRow& row : ReadDbIndex(reader, false)) {
        if (row.kind == CDbIndexKind::Sommaire) {
            m_StartFiche = row.number;
            AddFiche(row.number, true, false);
        } else {
            AddFiche(row.number, row.active || allOpen, row.underline);
        }
        // An unloaded fiche has no pages and would count as inactive, whatever its index row says,
        // so loading cannot be put off until it is shown.
        LoadFiche(row.number);
    }
}

CIntBaseJeu::~CIntBaseJeu() {
    ClearHands();
}

void CIntBaseJeu::AddFiche(int number, bool active, bool underline) {
    m_Fiches.Insert(new CBDFicheBaseJeu(number, &m_Catalog, GetResolPath(), m_FontName, m_FontSize,
                                        active, underline));
}

// Each quest has a range of 100 numbers, and side 0 is shifted by ten quests. Entry 7 of quest 5
// is block 1507 on side 0 and 507 on the other. Quest -1 means that the entry is already the full
// number.
int CIntBaseJeu::GetBlockNumber(int entry, int quest) const {
    if (quest == -1) return entry;
    // Wrapping arithmetic: numbers far out of range name no block instead of overflowing.
    const unsigned offset = static_cast<unsigned>(m_Side == 0 ? quest + 10 : quest) * 100u;
    return static_cast<int>(static_cast<unsigned>(entry) + offset);
}

// False means that the situation was not taken over, so the caller must delete it, as Restore
// does.
bool CIntBaseJeu::SetBlocTexteActive(int entry, int quest, bool active, BJInfo* situation) {
    return SetBlocTexteState(GetBlockNumber(entry, quest), active, situation);
}

// Applies the same shift of ten for side 0 as GetBlockNumber.
CBDFiche* CIntBaseJeu::GetSideFiche(int i) const {
    return GetFiche(m_Side != 0 ? i : i + 10);
}

// Leaves hands enabled on the chosen quest's fiche alone, among fiches 5 to 7, or 15 to 17 on side
// 0. Any other number disables them on all three. The flag is read when a page is loaded, so a
// page already on screen keeps its hands as they are.
void CIntBaseJeu::SelectQuestFiche(int quest) {
    for (int i = 5; i <= 7; ++i)
        if (CBDFiche* fiche = GetSideFiche(i)) fiche->m_bHandsDisabled = i != quest;
    m_CurrentQuest = quest;
}

void CIntBaseJeu::Show() {
    if (m_bTransitions) {
        // The snapshot has to be taken before the new page is drawn, so that the transition starts
        // from the old picture.
        TakeSnapshot();
        StartTransition();
    }
    SetActive(true);
    if (!m_bTransitions) ShowPointer(true);
    ShowFiche(m_CurrentFiche, m_CurrentPage, true);
}

void CIntBaseJeu::Hide() {
    SetActive(false);
}

// Reading the flag clears it, so each close is reported once.
bool CIntBaseJeu::TakeCloseRequest() {
    const bool done = m_bCloseDone;
    m_bCloseDone = false;
    return done;
}

// The situation stays with its block: the pointer is borrowed and ClearSelectedLink drops it
// without deleting. Input stays disabled in between, so no second hand can be clicked.
void CIntBaseJeu::SelectLink(BJInfo* situation) {
    m_bSelectionPending = true;
    m_pSelected = situation;
    SetDisabled(true);
}

void CIntBaseJeu::ClearSelectedLink() {
    m_bSelectionPending = false;
    m_pSelected = nullptr;
    SetDisabled(false);
    RefreshMouse();
}

void CIntBaseJeu::OnOpen() {
    for (int id : {100100, 100101})
        if (CWidgetObjet* widget = GetButton(id)) widget->SetRollover(true, 104);
    m_pText = GetButton(kTextWidget);
    if (auto* hyper = dynamic_cast<CWidgetStatiqueMultiHyper*>(m_pText)) {
        // The text keeps its own colour: the three after it are not used then.
        hyper->SetLinkStyle(true, 0, 0, 0, 191, 0, 34, 131, 52, 131, 255, 80, 80, true);
    }
    if (m_pText) m_pText->SetFontSize(m_FontSize);
    m_pTitle = GetButton(kTitleWidget);
    m_pView = GetButton(kViewWidget);
    if (m_bTransitions) TakeSnapshot();
}

void CIntBaseJeu::ShowFiche(int number, int page, bool record) {
    // Returns the text to its top, since the widget is shared by all pages and would otherwise
    // keep the scroll of the last one. The multi-line widget is set by line, starting at 1, and
    // other widgets by an offset of 0.
    if (auto* multi = dynamic_cast<CWidgetStatiqueMulti*>(m_pText))
        multi->SetScrollLine(1);
    else if (m_pText)
        m_pText->SetTextScroll(0);
    // The page is drawn even if it is already the current one; Show relies on this to bring back
    // the last page. The number must name an existing fiche.
    LoadFiche(number);
    const CBDFiche* fiche = GetFiche(number);
    // Mode 0 lays the contents out as separate blocks with links; mode 1 joins a fiche's blocks
    // into one running text.
    ShowFichePage(number, page, number == m_StartFiche ? 0 : 1);
    m_CurrentFiche = number;
    m_CurrentPage = page;
    EnableButton(kPrevPage, page != 1 || PrevActiveFiche(number) != -1);
    EnableButton(kNextPage, page != fiche->GetLastPage() || NextActiveFiche(number) != -1);
    EnableButton(kUp, number != m_StartFiche);
    if (record) AddHistory(number, page);
    ReplayMouse();
}

bool CIntBaseJeu::OnExtraEvent(CWidgetObjet* sender, int type, int, int) {
    if (type != 1 || !sender) return true;
    const int id = sender->GetId();
    if (id < kHandFirst || id > kHandLast) return true;
    PlayPhoto();
    // Undoes the sum made when the hand was added, giving back the block number.
    const int number = id - kHandFirst;
    const CBDFiche* fiche = GetFiche(m_CurrentFiche);
    CBDPageBase* page = fiche ? fiche->GetPage(m_CurrentPage) : nullptr;
    if (!page) return true;
    // This throws for an unknown block, so the lookup further down always finds one.
    page->SetBlocTexteFlag(number, true);
    // Changes the hand's pictures in place to those AddHand picks for a read block, which avoids
    // reloading the page.
    if (auto* button = dynamic_cast<CWidgetBouton*>(sender)) {
        button->SetBitmap(0, "maing");
        button->SetBitmap(1, "maing");
        button->SetBitmap(2, "maingg");
    }
    // A block unlocked without a situation is only marked read: there is nothing to replay.
    if (BJInfo* situation = page->FindBlocTexte(number)->GetSituation()) SelectLink(situation);
    return true;
}

void CIntBaseJeu::OnClose() {
    if (m_bTransitions) StartTransition();
}

int CIntBaseJeu::OnStep() {
    // Does not end a modal run: it raises m_bCloseDone for the owner to collect. Without
    // transitions this happens on the first step after the close was asked for.
    if (m_bClosing && !m_bCloseDone && (!m_bTransitions || m_bTransitionDone)) {
        m_bCloseDone = true;
        m_bClosing = false;
        SetDisabled(false);
        EndRollover();
        HideBulle();
    }
    return 1;
}

bool CIntBaseJeu::Save() {
    bool ok = SaveFiches("BJeu");
    // Save stands before "&& ok" so that the remaining states are still written after one has
    // failed.
    for (CNamedObject* node : m_BlocStates) ok = static_cast<CBlocTexteInfos*>(node)->Save() && ok;
    return ok;
}

bool CIntBaseJeu::Restore(CArchiveReader& archive) {
    CArchiveReader* reader = &archive;
    if (!reader->FindSection("BJeu"))
        ThrowError("CIntBaseJeu::Restore(): archive corrompue\n(section 'BJeu' introuvable)");
    CString className;
    unsigned unused = 0;
    while (reader->NextObject(false, className, unused)) {
        unsigned id = 0;
        ReadSavedUInt(*reader, "ID", id);
        if (className == "CBDFicheBaseJeu") {
            const int number = static_cast<int>(id);
            CBDFiche* fiche = GetFiche(number);
            if (!fiche)
                ThrowError("CIntBaseJeu::Restore(): archive corrompue\n(fiche %d inexistante)",
                           number);
            fiche->m_bActive = ReadSavedBool(*reader, "Active");
            RestoreFichePages(*reader, number);
        } else if (className == "CBlocTexteInfos") {
            const bool active = ReadSavedBool(*reader, "Active");
            BJInfo* situation = ReadNestedSituation(*reader);
            // The saved id is a full block number, hence quest -1. A situation that no state
            // accepts is deleted here.
            if (!SetBlocTexteActive(static_cast<int>(id), -1, active, situation)) delete situation;
        } else {
            if (className == "CPageInfos") RestorePageInfos(*reader);
            reader->SkipBlock();
        }
    }
    return true;
}

void CIntBaseJeu::RestorePageContent(CArchiveReader& reader) {
    // Each nested block is a text block, each possibly with its situation.
    CString className;
    unsigned unused = 0;
    while (reader.NextObject(false, className, unused)) {
        unsigned block = 0;
        ReadSavedUInt(reader, "ID", block);
        const bool active = ReadSavedBool(reader, "Active");
        // This also reads the end of the text block, so the loop can go straight on to the next
        // one.
        BJInfo* situation = ReadNestedSituation(reader);
        if (!SetBlocTexteActive(static_cast<int>(block), -1, active, situation)) delete situation;
    }
}

void CIntBaseJeu::ShowPageText(bool visible) {
    if (m_pText) m_pText->SetVisible(visible);
    if (m_pTitle) m_pTitle->SetVisible(visible);
}

void CIntBaseJeu::SetTitle(const CWString& text) {
    if (m_pTitle) m_pTitle->SetText(text.GetText());
}

CPoint CIntBaseJeu::GetPageTextOrigin() {
    return m_pText ? m_pText->GetPosition() : CPoint{};
}

void CIntBaseJeu::ClearHands() {
    // A hand is held in one of two places: as a bullet of the hyper text, or in m_Hands when the
    // text widget is of another kind. Both are emptied.
    if (auto* hyper = dynamic_cast<CWidgetStatiqueMultiHyper*>(m_pText)) hyper->ClearPuces();
    for (CWidgetObjet* hand : m_Hands)
        if (CWidgetObjet* parent = hand->GetParentWidget()) parent->DeleteChild(hand);
    m_Hands.clear();
}

void CIntBaseJeu::AddHand(int id, CPoint position, bool enabled, bool read) {
    if (!GetRoot()) return;
    // "maing" and "maingg" mark a block already read, "maind" and "maindg" an unread one.
    const char* normal = read ? "maing" : "maind";
    CWidgetBouton* hand =
        CreateBouton("Puce_bouton", id, position.x, position.y, 0, 0, false, nullptr, -1, 0, 0, 0,
                     "", 0, false, false, false, false, false, false, false, false, false, 0,
                     normal, normal, read ? "maingg" : "maindg", nullptr, nullptr, false, false, 0);
    hand->SetEnabled(enabled);
    hand->SetRollover(true, 104);
    // A bullet of the text scrolls with it and goes with ClearPuces.
    if (auto* hyper = dynamic_cast<CWidgetStatiqueMultiHyper*>(m_pText)) {
        hyper->AddPuce(hand);
        return;
    }
    AddWidget(hand);
    m_Hands.push_back(hand);
}

void CIntBaseJeu::MeasureText(const CWString& text, int& lines, int& lineHeight) {
    // These values stand when there is no text widget; the height of 0 then keeps the caller's
    // running position unchanged.
    lines = 1;
    lineHeight = 0;
    if (!m_pText) return;
    std::unique_ptr<CTextDraw> made(m_pText->MakeTextBlock(text));
    auto* block = static_cast<CTextDrawBox*>(made.get());
    lines = block->GetLineCount(nullptr);
    // The height of the first line serves for all lines, so callers can multiply it by the count.
    lineHeight = lines > 0 ? block->GetLineSize(0, nullptr).cy : 0;
}

void CIntBaseJeu::SetPageText(const CWString& text) {
    if (m_pText) m_pText->SetText(text.GetText());
}
