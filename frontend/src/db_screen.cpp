/*
 * Runs the browsing screen of the database: it loads fiches on demand, shows a page as a set of
 * widgets, and moves between pages, fiches and history entries. OnCreate opens the first page, and
 * OnEvent turns button presses and link jumps into ShowFiche calls. States for pages or blocks not
 * loaded yet wait in m_PageStates and m_BlocStates until LoadFiche hands them to a fiche. The
 * cross-fade needs TakeSnapshot, then StartTransition, then repeated Draw calls, with m_bClosing
 * choosing its direction.
 */
#include "frontend/db_screen.h"

#include "adventure/bj_info.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/screen_transition.h"
#include "gfx2d/text_draw.h"
#include "media/snd_bank.h"
#include "shell/install.h"
#include "shell/process_layer.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"
#include "widgets/toolkit.h"
#include "widgets/widget_statique.h"
#include "widgets/widget_statique_multi_hyper.h"

namespace {

constexpr int kPlainShape = 103;
constexpr int kActiveShape = 104;

} // namespace

CIntBD::CIntBD(const char* dataFolder, const char* templateName, const char* catalogName, int side,
               const char* fontName, int fontSize, bool transitions)
    : CWidgetInterface(templateName), m_FontName(fontName), m_FontSize(fontSize), m_Side(side),
      m_DataFolder(dataFolder), m_bTransitions(transitions) {
    // The settings name the folder without its closing backslash; the file names follow it.
    const int length = m_DataFolder.GetLength();
    if (length > 0 && m_DataFolder[length - 1] != '\\' && m_DataFolder[length - 1] != '/')
        m_DataFolder += '\\';
    const CString path = GetLocaleDir() + "Catalogs\\" + catalogName;
    m_Catalog.Load(path.c_str());
}

CIntBD::~CIntBD() {
    // The page widgets go first, while the base class and its widget tree still exist.
    DeletePageWidgets();
    if (m_pPhotoVoice && GetSoundBank()) GetSoundBank()->ReleaseVoice(m_pPhotoVoice);
}

// Picks the art folder by screen width, which must be 640 or 800. This relies on ThrowError not
// returning, since no value follows it.
CString CIntBD::GetResolPath() const {
    const int width = GetWidgetToolkit().m_Width;
    if (width == 640) return m_DataFolder + "640x480\\";
    if (width == 800) return m_DataFolder + "800x600\\";
    ThrowError("CIntBD::GetResolPath - résolution non gérée !");
}

CBDFiche* CIntBD::GetFiche(int fiche) const {
    return static_cast<CBDFiche*>(m_Fiches.FindById(fiche));
}

// Loads a fiche's layout once; later calls return at m_bLoaded. A missing fiche throws, which lets
// FirstPage and ShowFichePage use GetFiche afterwards without a null test.
void CIntBD::LoadFiche(int number) {
    CBDFiche* fiche = GetFiche(number);
    if (!fiche) {
        WarningMessage("CIntBD::LoadFiche - fiche inexistante : %d", number);
        ThrowError("CIntBD::LoadFiche - fiche inexistante : %d", number);
    }
    if (fiche->m_bLoaded) return;
    fiche->LoadLayout(m_PageStates, m_BlocStates);
    // States marked m_bUsed after LoadLayout are deleted; the others stay in their lists. The next
    // node is read first because the delete destroys the link.
    for (CObjectList* list : {&m_PageStates, &m_BlocStates}) {
        for (CNamedObject* node = list->GetHead(); node;) {
            CNamedObject* next = node->GetNext();
            const bool used = list == &m_PageStates ? static_cast<CPageInfos*>(node)->m_bUsed
                                                    : static_cast<CBlocTexteInfos*>(node)->m_bUsed;
            if (used) delete node;
            node = next;
        }
    }
}

void CIntBD::SetFicheActive(int number, bool active) {
    if (CBDFiche* fiche = GetFiche(number)) fiche->m_bActive = active;
}

bool CIntBD::IsFicheActive(int number) const {
    const CBDFiche* fiche = GetFiche(number);
    return fiche && fiche->IsActive();
}

CBDBlocTexte* CIntBD::FindBlocTexte(int number) const {
    for (CNamedObject* node : m_Fiches)
        if (CBDBlocTexte* block = static_cast<CBDFiche*>(node)->FindBlocTexte(number)) return block;
    return nullptr;
}

// Applies a block's state now or stores it for later, and returns false only when the block is
// present and already has that state. A block found in no fiche gets a waiting CBlocTexteInfos,
// which LoadFiche later passes to LoadLayout.
bool CIntBD::SetBlocTexteState(int number, bool active, BJInfo* situation) {
    if (CBDBlocTexte* block = FindBlocTexte(number)) {
        if (block->m_bActive == active) return false;
        block->m_bActive = active;
        block->SetSituation(situation);
        return true;
    }
    auto* state = static_cast<CBlocTexteInfos*>(m_BlocStates.FindById(number));
    if (!state) {
        m_BlocStates.Insert(new CBlocTexteInfos(number, active, situation));
    } else if (state->m_bActive != active) {
        state->m_bActive = active;
        state->SetSituation(situation);
    } else {
        // The waiting state keeps its first situation; the one handed over is ours to free.
        delete situation;
    }
    return true;
}

BJInfo* CIntBD::GetBlocTexteBJInfo(int number) const {
    const CBDBlocTexte* block = FindBlocTexte(number);
    return block ? block->GetSituation() : nullptr;
}

void CIntBD::SetPageSeen(int number, int page, bool seen) {
    const CBDFiche* fiche = GetFiche(number);
    // Only a loaded fiche is marked directly. Otherwise, or when the loaded fiche lacks the page,
    // the flag waits as a CPageInfos.
    if (fiche && fiche->m_bLoaded) {
        if (CBDPageBase* found = fiche->GetPage(page)) {
            found->m_bSeen = seen;
            return;
        }
    }
    m_PageStates.Insert(new CPageInfos(number, page, seen));
}

// Walks in list order, not by number, and skips inactive fiches: with 4, 9, 2 in the list and 9
// inactive, the successor of 4 is 2. Passing -1 starts from the current fiche, and a result of -1
// means there is none.
int CIntBD::NextActiveFiche(int number) const {
    const CNamedObject* from = GetFiche(number == -1 ? m_CurrentFiche : number);
    if (!from) return -1;
    for (CNamedObject* node = from->GetNext(); node; node = node->GetNext())
        if (static_cast<CBDFiche*>(node)->IsActive()) return node->GetId();
    return -1;
}

int CIntBD::PrevActiveFiche(int number) const {
    const CNamedObject* from = GetFiche(number == -1 ? m_CurrentFiche : number);
    if (!from) return -1;
    for (CNamedObject* node = from->GetPrev(); node; node = node->GetPrev())
        if (static_cast<CBDFiche*>(node)->IsActive()) return node->GetId();
    return -1;
}

void CIntBD::GoUp() {
    if (m_CurrentFiche != m_StartFiche) ShowFiche(m_StartFiche, 1, true);
}

int CIntBD::NextFiche(int number) {
    return NextActiveFiche(number);
}

int CIntBD::PrevFiche(int number) {
    return PrevActiveFiche(number);
}

bool CIntBD::OnExtraEvent(CWidgetObjet*, int, int, int) {
    return true;
}

CWidgetObjet* CIntBD::GetButton(int id) const {
    return GetRoot() ? FindWidget(id) : nullptr;
}

void CIntBD::EnableButton(int id, bool on) {
    if (CWidgetObjet* button = GetButton(id)) button->SetEnabled(on);
}

void CIntBD::ShowPointer(bool visible) {
    CShellServices& services = GetShellServices();
    if (!services.ShowMouseCursor) return;
    if (CProcess* mouse = FindProcess("Mouse")) services.ShowMouseCursor(mouse, visible);
}

// Records a visit as the newest entry. After A, B, C and two steps back to A, visiting D removes C
// and B and leaves A, D. Showing the current entry again changes nothing, so the forward entries
// survive.
void CIntBD::AddHistory(int fiche, int page) {
    if (m_pCurrentHistory && m_pCurrentHistory->m_Fiche == fiche &&
        m_pCurrentHistory->m_Page == page)
        return;
    // The loop relies on a node's destructor unlinking it from the list; otherwise GetTail would
    // never change.
    if (m_pCurrentHistory) {
        while (m_History.GetTail() != m_pCurrentHistory) delete m_History.GetTail();
    }
    if (m_History.GetCount() >= kHistorySize) delete m_History.GetHead();
    m_pCurrentHistory = new HistNode(fiche, page);
    m_History.Insert(m_pCurrentHistory);
    EnableButton(kBack, m_History.GetCount() > 1);
    EnableButton(kForward, false);
}

// Looks backwards for the nearest entry whose fiche is still active. It moves m_pCurrentHistory
// without deleting anything, so Forward can return. With no such entry, the page and buttons stay
// as they are.
void CIntBD::Back() {
    if (!m_pCurrentHistory) return;
    for (CNamedObject* node = m_pCurrentHistory->GetPrev(); node; node = node->GetPrev()) {
        auto* history = static_cast<HistNode*>(node);
        if (!IsFicheActive(history->m_Fiche)) continue;
        m_pCurrentHistory = history;
        EnableButton(kBack, node != m_History.GetHead());
        EnableButton(kForward, true);
        ShowFiche(history->m_Fiche, history->m_Page, false);
        return;
    }
}

void CIntBD::Forward() {
    if (!m_pCurrentHistory) return;
    for (CNamedObject* node = m_pCurrentHistory->GetNext(); node; node = node->GetNext()) {
        auto* history = static_cast<HistNode*>(node);
        if (!IsFicheActive(history->m_Fiche)) continue;
        m_pCurrentHistory = history;
        EnableButton(kForward, node != m_History.GetTail());
        EnableButton(kBack, true);
        ShowFiche(history->m_Fiche, history->m_Page, false);
        return;
    }
}

// Finds the lowest page the fiche has, trying 1 to 10, with 1 as the fallback. The fiche is loaded
// first so that its pages can be looked up.
int CIntBD::FirstPage(int number) {
    LoadFiche(number);
    const CBDFiche* fiche = GetFiche(number);
    for (int page = 1; page <= 10; ++page)
        if (fiche->GetPage(page)) return page;
    return 1;
}

// Goes to the next page of the fiche or, past its last one, to the first page of the next active
// fiche. With no such fiche nothing happens.
void CIntBD::NextPage() {
    const CBDFiche* fiche = GetFiche(m_CurrentFiche);
    if (!fiche) return;
    const int page = fiche->NextPageId();
    if (page != -1) {
        ShowFiche(m_CurrentFiche, page, true);
        return;
    }
    const int next = NextFiche(m_CurrentFiche);
    if (next != -1) ShowFiche(next, FirstPage(next), true);
}

void CIntBD::PrevPage() {
    const CBDFiche* fiche = GetFiche(m_CurrentFiche);
    if (!fiche) return;
    const int page = fiche->PrevPageId();
    if (page != -1) {
        ShowFiche(m_CurrentFiche, page, true);
        return;
    }
    const int previous = PrevFiche(m_CurrentFiche);
    // ShowFichePage turns -1 into the fiche's last page once the fiche is loaded.
    if (previous != -1) ShowFiche(previous, -1, true);
}

void CIntBD::Close() {
    // A second call, including one made from within OnClose, ends here.
    if (m_bClosing) return;
    HideBulle();
    EndRollover();
    SetDisabled(true); // also the busy pointer
    m_bClosing = true;
    OnClose();
}

void CIntBD::DeletePageWidgets() {
    // The parent destroys the widget; the vector only holds pointers, so it is cleared right after
    // to leave none dangling.
    for (CWidgetObjet* widget : m_PageWidgets)
        if (CWidgetObjet* parent = widget->GetParentWidget()) parent->DeleteChild(widget);
    m_PageWidgets.clear();
}

// Replaces the widgets of the shown page with those of another. The page is passed by reference so
// that a request for -1 comes back as the real number. Loading stands first because it may throw,
// and the old widgets are then still in place.
void CIntBD::ShowFichePage(int number, int& page, int mode) {
    LoadFiche(number);
    EndRollover();
    DeletePageWidgets();
    CBDFiche* fiche = GetFiche(number);
    if (page == -1) page = fiche->GetLastPage();
    fiche->ShowPage(page, *this, m_Fiches, mode);
}

void CIntBD::PlayPhoto() {
    if (m_pPhotoVoice) m_pPhotoVoice->Play(0);
}

void CIntBD::OnCreate() {
    m_bCloseDone = false;
    EnableButton(kBack, m_History.GetCount() > 1);
    EnableButton(kForward, false);
    for (int id : {kForward, kBack, kNextPage, kPrevPage, kClose, kUp})
        if (CWidgetObjet* button = GetButton(id)) button->SetRollover(true, kActiveShape);
    OnOpen();
    if (!m_pPhotoVoice && GetSoundBank()) {
        m_pPhotoVoice = GetSoundBank()->AddVoice("photo", -1, false);
        if (m_pPhotoVoice) m_pPhotoVoice->SetVolume(100);
    }
    ShowPointer(true);
    // The remembered fiche is read before the fields are reset to -1, so reopening returns to it,
    // at page 1.
    const int fiche = m_CurrentFiche != -1 ? m_CurrentFiche : m_StartFiche;
    m_CurrentFiche = -1;
    m_CurrentPage = -1;
    ShowFiche(fiche, 1, true);
}

// Type 0 sets the pointer shape, type 1 is a press on a navigation button, and type 12 is a jump
// to fiche a, page b, where -1 for the page means page 1. Every event then goes on to
// OnExtraEvent, whose result is returned.
bool CIntBD::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    if (type == 0) {
        if (b == 0)
            SetMouseCursor(kPlainShape);
        else if (a >= 100)
            SetMouseCursor(a);
    } else if (type == 1 && sender) {
        switch (sender->GetId()) {
        case kPrevPage:
            PrevPage();
            break;
        case kNextPage:
            NextPage();
            break;
        case kUp:
            GoUp();
            break;
        case kBack:
            Back();
            break;
        case kForward:
            Forward();
            break;
        case kClose:
            Close();
            break;
        default:
            break;
        }
    } else if (type == 12 && a != -1) {
        PlayPhoto();
        ShowFiche(a, b == -1 ? 1 : b, true);
    }
    return OnExtraEvent(sender, type, a, b);
}

// Keeps a copy of the screen, in the screen's own format, as the other side of the cross-fade. If
// Create fails no snapshot is left, and Draw then renders without a fade.
void CIntBD::TakeSnapshot() {
    CImage* screen = GetShellSystem().GetScreenImage();
    if (!screen) return;
    m_pSnapshot = std::make_unique<CMemoryImage>();
    if (!m_pSnapshot->Create(screen->m_Width, screen->m_Height, screen->m_Format, 0, 1)) {
        m_pSnapshot.reset();
        return;
    }
    CopyImage(*m_pSnapshot, *screen);
}

void CIntBD::FreeSnapshot() {
    m_pSnapshot.reset();
}

void CIntBD::StartTransition() {
    CImage* screen = GetShellSystem().GetScreenImage();
    const bool layout565 = !screen || screen->m_Format.GetCode() == CPixelFormat::CodeR5G6B5;
    m_pTransition = std::make_unique<CScreenTransition>(layout565);
    m_pTransition->StartCrossFade(500, false);
    m_bFirstFrame = true;
    m_bTransitionDone = false;
    // Draw takes this lock back and shows the pointer again when the fade ends.
    ++m_InputLock;
    ShowPointer(false);
}

// Either draws directly or advances the fade by one step. The direct path is taken when
// transitions are off, finished or not set up. During closing it keeps the snapshot on screen, so
// that the interface does not reappear after fading out.
bool CIntBD::Draw() {
    CImage* screen = GetShellSystem().GetScreenImage();
    if (!m_bTransitions || m_bTransitionDone || !m_pSnapshot || !m_pTransition) {
        if ((m_bClosing || m_bCloseDone) && m_bTransitions && m_pSnapshot) {
            if (screen) CopyImage(*screen, *m_pSnapshot);
        } else {
            Render(screen);
        }
        return true;
    }
    if (m_bFirstFrame) {
        // Renders once without the screen as target; the fade then blends the image from
        // GetSurface, so the page is not redrawn at each step.
        Render(nullptr);
        m_bFirstFrame = false;
    }
    bool running = false;
    if (screen && GetSurface()) {
        // The locks last until the end of this scope, so Step runs with all three images held. If
        // one is not ready, running stays false and the fade ends at once.
        CImageLock target(*screen, kImageLockWrite);
        CImageLock snapshot(*m_pSnapshot, kImageLockRead);
        CImageLock surface(*GetSurface(), kImageLockRead);
        if (target.IsReady() && snapshot.IsReady() && surface.IsReady()) {
            // Opening goes from the snapshot to the interface, closing from the interface to the
            // snapshot.
            running = m_bClosing
                          ? m_pTransition->Step(*screen, *GetSurface(), m_pSnapshot.get(), nullptr)
                          : m_pTransition->Step(*screen, *m_pSnapshot, GetSurface(), nullptr);
        }
    }
    if (!running) {
        m_bTransitionDone = true;
        m_pTransition.reset();
        ShowPointer(true);
        if (m_InputLock > 0) --m_InputLock;
    }
    return true;
}

std::vector<CHyperLink> CIntBD::HyperLinks(const std::vector<CBDLink>& links) {
    std::vector<CHyperLink> out;
    for (const CBDLink& link : links) {
        CHyperLink hyper;
        hyper.m_bActive = link.targetActive;
        hyper.m_bHighlighted = link.seen;
        hyper.m_TargetA = link.fiche;
        hyper.m_TargetB = link.page;
        hyper.m_Text = link.shown;
        hyper.m_Occurrence = link.occurrence;
        out.push_back(hyper);
    }
    return out;
}

// Builds the widget for one text block and lists it for DeletePageWidgets. The edges are
// inclusive, hence the + 1: left 10 and right 109 give a width of 100.
void CIntBD::AddTextBlock(const CTextBlock& view) {
    if (!GetRoot() || !view.block) return;
    const CBDBlocTexte& block = *view.block;
    const uint32_t colour = block.m_TextColour;
    // The colour is packed as 0xAARRGGBB: 0xFF204060 gives 32, 64 and 96, and the top byte is
    // dropped.
    const int red = (colour >> 16) & 255, green = (colour >> 8) & 255, blue = colour & 255;
    CWidgetStatiqueMultiHyper* widget = CreateStatiqueMultiHyper(
        "Bloc_Texte", 0, block.m_Left, block.m_Top, block.m_Right - block.m_Left + 1,
        block.m_Bottom - block.m_Top + 1, true, nullptr, -1, red, green, blue,
        block.m_FontName.c_str(), block.m_Size, false, block.m_bBold, block.m_bItalic,
        block.m_bUnderline, block.m_bStrikeout, view.antialiased, false, view.shadow, false,
        block.m_Alignment, view.picture.IsEmpty() ? nullptr : view.picture.c_str(), false, 2, true,
        red, green, blue, 191, 0, 34, 131, 52, 131, 255, 80, 80, view.underlineLinks);
    AddWidget(widget);
    if (!block.m_bTransparent) widget->SetTextBackground(block.m_BackColour);
    widget->SetHyperText(view.text.GetText(), HyperLinks(view.links));
    widget->SetVisible(view.visible);
    m_PageWidgets.push_back(widget);
}

void CIntBD::AddPicture(const CBDBlocImage& picture, const CString& folder) {
    CWidgetObjet* root = GetRoot();
    if (!root) return;
    auto* widget = new CWidgetStatique(GetSoundBank());
    root->AddChild(widget);
    // An icon is placed with its stored size, a bitmap with 0 by 0.
    widget->Place("Bloc_Image", picture.GetId(), picture.m_X, picture.m_Y,
                  picture.m_bIcon ? picture.m_Width : 0, picture.m_bIcon ? picture.m_Height : 0);
    const char* path = folder.IsEmpty() ? nullptr : folder.c_str();
    if (picture.m_bIcon)
        widget->SetIcon(picture.GetName(), path);
    else
        widget->SetBitmap(picture.GetName(), path);
    m_PageWidgets.push_back(widget);
}

void CIntBD::MeasureText(const CWString&, int& lines, int& lineHeight) {
    lines = 1;
    lineHeight = 0;
}

// Also writes the page states still waiting, so seen marks not yet handed to a fiche are kept. A
// failed write does not stop the later ones.
bool CIntBD::SaveFiches(const char* section) const {
    bool ok = CArchiveWriter::BeginSection(section);
    for (CNamedObject* node : m_Fiches) ok = static_cast<CBDFiche*>(node)->Save() && ok;
    for (CNamedObject* node : m_PageStates) ok = static_cast<CPageInfos*>(node)->Save() && ok;
    return ok;
}

// Leaves value untouched when the key is missing or does not hold exactly one number, so callers
// set a default first.
bool CIntBD::ReadSavedUInt(CArchiveReader& reader, const char* key, unsigned& value) {
    CKeywordArg values[1];
    int count = 0;
    if (!reader.FindKeyValues(key, "u", values, count) || count != 1) return false;
    value = values[0].m_UInt;
    return true;
}

bool CIntBD::ReadSavedBool(CArchiveReader& reader, const char* key) {
    CKeywordArg values[1];
    int count = 0;
    return reader.FindKeyValues(key, "b", values, count) && count == 1 && values[0].m_Int == 1;
}

// Reads the page objects nested in a fiche's record. A page's own keys are read before
// RestorePageContent, which skips the rest of the block.
void CIntBD::RestoreFichePages(CArchiveReader& reader, int fiche) {
    CString className;
    unsigned unused = 0;
    while (reader.NextObject(false, className, unused)) {
        unsigned page = 0;
        ReadSavedUInt(reader, "ID", page);
        SetPageSeen(fiche, static_cast<int>(page), ReadSavedBool(reader, "Vue"));
        RestorePageContent(reader);
    }
}

void CIntBD::RestorePageContent(CArchiveReader& reader) {
    reader.SkipBlock();
}

// Reads back a record written by CPageInfos::Save. It uses the separate fiche and page numbers, so
// the combined id need not be split; a missing number counts as 0.
void CIntBD::RestorePageInfos(CArchiveReader& reader) {
    unsigned fiche = 0;
    unsigned page = 0;
    ReadSavedUInt(reader, "Fiche", fiche);
    ReadSavedUInt(reader, "Page", page);
    SetPageSeen(static_cast<int>(fiche), static_cast<int>(page), ReadSavedBool(reader, "Vue"));
}
