/*
 * Builds the list of fiches and themes from an index file in the constructor, then moves the
 * reader through them. Paging, going up and the index button settle on a fiche number and hand it
 * to ShowFiche, which loads the layout, draws the page, sets the buttons and may record the move
 * in the history. Opening starts a looping music process that this class keeps and must delete
 * itself. Closing takes several steps: OnClose starts the endings, and OnStep ends the modal run
 * once they have finished. Restore puts back the state that Save wrote under the section "BDoc".
 */
#include "frontend/base_doc.h"

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/token_reader.h"
#include "frontend/db_files.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/primitives.h"
#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "shell/locale_presets.h"
#include "shell/music_task.h"
#include "shell/process_layer.h"
#include "widgets/toolkit.h"

#include <utility>

namespace {

// A width of 800 selects "c8bdc"; any other width falls back on "c6bdc".
const char* DocTemplate() {
    return GetWidgetToolkit().m_Width == 800 ? "c8bdc" : "c6bdc";
}

} // namespace

CIntBaseDoc::CIntBaseDoc(const char* dataFolder, int side, const char* fontName, int fontSize,
                         bool transitions, bool allOpen)
    : CIntBD(dataFolder, DocTemplate(), "bdoc.cat", side, fontName, fontSize, transitions) {
    // Side 0 reads its own index file and every other side value reads the second one.
    CTokenReader reader((m_DataFolder + (side == 0 ? "ind2xce.txt" : "ind2xch.txt")).c_str());
    // Fiches before the first THEME row belong to theme 0, under the contents fiche.
    int theme = 0;
    // A THEME row sets this and the next FICHE row uses it up, so the first fiche of a theme
    // becomes its main one. With THEME 40 followed by fiches 40 and 41, fiche 40 is main and 41 is
    // ordinary. The Theme object is also made at that first fiche, so a THEME row with no fiche
    // before the next THEME row leaves no entry.
    bool mainMark = false;
    for (const CDbIndexRow& row : ReadDbIndex(reader, true)) {
        switch (row.kind) {
        case CDbIndexKind::Sommaire:
            m_StartFiche = row.number;
            // The contents and the index are active whatever the row says, and count as main
            // fiches of theme 0. No Theme object is made for them, which is why later lookups of
            // theme 0 need a case of their own.
            AddFiche(row.number, 0, true, false, true);
            break;
        case CDbIndexKind::Index:
            m_IndexFiche = row.number;
            AddFiche(row.number, 0, true, false, true);
            break;
        case CDbIndexKind::Theme:
            theme = row.number;
            mainMark = true;
            break;
        case CDbIndexKind::Fiche:
            AddFiche(row.number, theme, row.active || allOpen, row.underline, mainMark);
            if (mainMark) AddTheme(theme, row.number);
            mainMark = false;
            break;
        }
    }
}

// The music is still held here if the screen is destroyed before OnStep has finished a close.
CIntBaseDoc::~CIntBaseDoc() {
    DeleteKeptProcess(m_pMusic, m_MusicId);
}

void CIntBaseDoc::AddFiche(int number, int theme, bool active, bool underline, bool main) {
    m_Fiches.Insert(new CBDFicheBaseDoc(number, theme, main, &m_Catalog, GetResolPath(), m_FontName,
                                        m_FontSize, active, underline));
}

void CIntBaseDoc::AddTheme(int theme, int mainFiche) {
    m_Themes.Insert(new Theme(theme, mainFiche));
}

// The number -1 stands for the current fiche, so a "none" result of a search must not be passed on
// to this method. The cast holds because AddFiche inserts only CBDFicheBaseDoc objects.
CBDFicheBaseDoc* CIntBaseDoc::GetDocFiche(int fiche) const {
    return static_cast<CBDFicheBaseDoc*>(GetFiche(fiche == -1 ? m_CurrentFiche : fiche));
}

const Theme* CIntBaseDoc::FindTheme(int theme) const {
    return static_cast<const Theme*>(m_Themes.FindById(theme));
}

const char* CIntBaseDoc::GetMusicName() const {
    return m_Side == 0 ? "BDCelti2" : "BDChret2";
}

int CIntBaseDoc::GetCurrentTheme(int number) const {
    const CBDFicheBaseDoc* fiche = GetDocFiche(number);
    if (!fiche) {
        WarningMessage("CIntBaseDoc::GetCurrentTheme - fiche inexistante : %d", number);
        // ThrowError has to leave the method, since the pointer is used just after this block.
        ThrowError("CIntBaseDoc::GetCurrentTheme - fiche inexistante : %d", number);
    }
    return fiche->m_Theme;
}

bool CIntBaseDoc::IsThemeMainFiche(int number) const {
    const CBDFicheBaseDoc* fiche = GetDocFiche(number);
    if (!fiche) {
        WarningMessage("CIntBaseDoc::IsThemeMainFiche - fiche inexistante : %d", number);
        ThrowError("CIntBaseDoc::IsThemeMainFiche - fiche inexistante : %d", number);
    }
    const Theme* theme = FindTheme(fiche->m_Theme);
    if (!theme) {
        // Theme 0 without a row of its own is the contents' theme.
        if (fiche->m_Theme == 0) return fiche->GetId() == m_StartFiche;
        WarningMessage("CIntBaseDoc::IsThemeMainFiche - thème inexistant : %d", fiche->m_Theme);
        ThrowError("CIntBaseDoc::IsThemeMainFiche - thème inexistant : %d", fiche->m_Theme);
    }
    return theme->m_MainFiche == fiche->GetId();
}

// Walks the themes after the given one and skips those whose main fiche is inactive. The result is
// a theme number, not a fiche number; -1 means that the theme is unknown or that no active one
// follows.
int CIntBaseDoc::NextActiveTheme(int number) const {
    const Theme* theme = FindTheme(number);
    if (!theme) return -1;
    for (CNamedObject* node = theme->GetNext(); node; node = node->GetNext())
        if (IsFicheActive(static_cast<Theme*>(node)->m_MainFiche)) return node->GetId();
    return -1;
}

int CIntBaseDoc::PrevActiveTheme(int number) const {
    const Theme* theme = FindTheme(number);
    if (!theme) return -1;
    for (CNamedObject* node = theme->GetPrev(); node; node = node->GetPrev())
        if (IsFicheActive(static_cast<Theme*>(node)->m_MainFiche)) return node->GetId();
    return -1;
}

void CIntBaseDoc::ShowTheme(int number) {
    const Theme* theme = FindTheme(number);
    // Theme 0 normally has no Theme object, so it leads to the contents fiche instead of being an
    // error.
    if (!theme && number == 0) {
        ShowFiche(m_StartFiche, 1, true);
        return;
    }
    if (!theme) {
        WarningMessage("CIntBaseDoc::ShowTheme - thème inexistant : %d", number);
        ThrowError("CIntBaseDoc::ShowTheme - thème inexistant : %d", number);
    }
    ShowFiche(theme->m_MainFiche, 1, true);
}

// Climbs one level at a time: from ordinary fiche 41 of theme 40 to that theme's main fiche, from
// there to the contents. The index also goes to the contents, and the contents stays where it is,
// on whichever page is open.
void CIntBaseDoc::HierarchyUp() {
    if (m_CurrentFiche == m_IndexFiche) {
        ShowFiche(m_StartFiche, 1, true);
        return;
    }
    if (m_CurrentFiche == m_StartFiche) return;
    if (IsThemeMainFiche()) {
        ShowFiche(m_StartFiche, 1, true);
        return;
    }
    const int theme = GetCurrentTheme();
    if (!FindTheme(theme) && theme != 0) {
        WarningMessage("CIntBaseDoc::HierarchyUp - thème inexistant : %d", theme);
        ThrowError("CIntBaseDoc::HierarchyUp - thème inexistant : %d", theme);
    }
    ShowTheme(theme);
}

int CIntBaseDoc::NextFiche(int number) {
    const CBDFicheBaseDoc* fiche = GetDocFiche(number);
    if (!fiche) return -1;
    // Ordinary fiches step to the next active fiche, while main fiches step from theme to theme.
    // The limits of a theme are not tested here: ShowFiche applies them when it enables the page
    // buttons.
    if (!fiche->m_bMain) return NextActiveFiche(fiche->GetId());
    const int theme = NextActiveTheme(fiche->m_Theme);
    return theme == -1 ? -1 : FindTheme(theme)->m_MainFiche;
}

int CIntBaseDoc::PrevFiche(int number) {
    const CBDFicheBaseDoc* fiche = GetDocFiche(number);
    if (!fiche) return -1;
    if (!fiche->m_bMain) return PrevActiveFiche(fiche->GetId());
    const int theme = PrevActiveTheme(fiche->m_Theme);
    return theme == -1 ? -1 : FindTheme(theme)->m_MainFiche;
}

void CIntBaseDoc::ShowFiche(int number, int page, bool record) {
    // Asking for the page already on screen does nothing, so it is neither redrawn nor added to
    // the history a second time.
    if (number == m_CurrentFiche && page == m_CurrentPage) return;
    // The layout must be loaded before GetLastPage is asked below, because the pages are created
    // from its rows.
    LoadFiche(number);
    const CBDFicheBaseDoc* fiche = GetDocFiche(number);
    // Main fiches are drawn in mode 0, which hides a text block when all its links lead to
    // inactive fiches. Ordinary fiches use mode 1 and keep such blocks as plain reading text.
    const bool keepDeadBlocks = !fiche->m_bMain;
    ShowFichePage(number, page, keepDeadBlocks ? 1 : 0);
    m_CurrentFiche = number;
    m_CurrentPage = page;
    const int last = fiche->GetLastPage();
    if (fiche->m_bMain) {
        EnableButton(kPrevPage, page != 1 || PrevActiveTheme(fiche->m_Theme) != -1);
        EnableButton(kNextPage, page != last || NextActiveTheme(fiche->m_Theme) != -1);
    } else {
        // -1 means none here, not the current fiche as it does for GetDocFiche.
        const int previousNumber = PrevActiveFiche(number);
        const int nextNumber = NextActiveFiche(number);
        const CBDFicheBaseDoc* previous =
            previousNumber == -1 ? nullptr : GetDocFiche(previousNumber);
        const CBDFicheBaseDoc* next = nextNumber == -1 ? nullptr : GetDocFiche(nextNumber);
        // Going back stops short of the theme's main fiche, which is reached with the Up button.
        // If theme 40 holds main fiche 40, then 41 and 42, the first page of 41 has no previous
        // page, while the first page of 42 leads to 41.
        EnableButton(kPrevPage, page != 1 || (previous && previous->m_Theme == fiche->m_Theme &&
                                              !previous->m_bMain));
        EnableButton(kNextPage, page != last || (next && next->m_Theme == fiche->m_Theme));
    }
    EnableButton(kUp, number != m_StartFiche);
    if (record) AddHistory(number, page);
    ReplayMouse();
}

bool CIntBaseDoc::OnExtraEvent(CWidgetObjet* sender, int type, int, int) {
    if (type != 1 || !sender) return true;
    if (sender->GetId() == kIndexButton) {
        ShowFiche(m_IndexFiche, 1, true);
    } else if (sender->GetId() == kUnlockAll && m_CurrentFiche == m_StartFiche &&
               m_History.GetCount() == 3) {
        for (CNamedObject* node : m_Fiches) static_cast<CBDFiche*>(node)->m_bActive = true;
    }
    return true;
}

void CIntBaseDoc::OnOpen() {
    m_pIndexButton = GetButton(kIndexButton);
    if (m_pIndexButton) {
        m_pIndexButton->SetRollover(true, 104);
        const int preset = GetCurrentPreset();
        // The index button is shown for locale presets 0, 1 and 8 only.
        m_pIndexButton->SetVisible(preset == 0 || preset == 1 || preset == 8);
    }
    if (IsSoundOn() && IsStreamingEnabled() && !m_pMusic) {
        m_pMusic = new CMusicTask((m_DataFolder + "Sounds\\").c_str(), GetMusicName(), 100);
        // The id is kept beside the pointer because DeleteKeptProcess needs both.
        m_MusicId = m_pMusic->GetId();
        // When the process is refused it still belongs to this class, so it is deleted here. The
        // null pointer then makes OnStep wait for the transition instead of the music.
        if (!AddProcess(m_pMusic, true, false, false)) {
            delete m_pMusic;
            m_pMusic = nullptr;
        }
    }
    if (m_bTransitions) {
        TakeSnapshot();
        StartTransition();
    }
}

void CIntBaseDoc::OnClose() {
    // The task is only told to stop and must not be deleted yet: OnStep still asks it whether it
    // has finished.
    if (m_pMusic) m_pMusic->Stop();
    if (m_bTransitions) {
        // The snapshot is filled with 0 so that the closing transition works with a blank picture
        // instead of the one taken at opening.
        if (m_pSnapshot) ClearImage(*m_pSnapshot, 0);
        StartTransition();
    }
}

int CIntBaseDoc::OnStep() {
    if (IsSoundOn() && IsStreamingEnabled()) UpdateSoundStreams();
    if (!m_bClosing) return 1;
    // With music, its end alone decides when the screen closes, and the transition is not looked
    // at. Without music the close waits for the transition, or completes at once when transitions
    // are off.
    const bool done = m_pMusic ? m_pMusic->IsFinished() : (!m_bTransitions || m_bTransitionDone);
    if (!done) return 1;
    m_bCloseDone = true;
    m_bClosing = false;
    // The member is nulled as the task is handed over, so the destructor cannot delete it again
    // and the next OnOpen starts a new one.
    DeleteKeptProcess(std::exchange(m_pMusic, nullptr), m_MusicId);
    SetDisabled(false); // the busy pointer goes, and the next opening takes input again
    HideBulle();
    EndModal(1);
    return 1;
}

bool CIntBaseDoc::Save() {
    return SaveFiches("BDoc");
}

bool CIntBaseDoc::Restore(CArchiveReader& archive) {
    CArchiveReader* reader = &archive;
    if (!reader->FindSection("BDoc"))
        ThrowError("CIntBaseDoc::Restore(): archive corrompue\n(section 'BDoc' introuvable)");
    CString className;
    unsigned unused = 0;
    // Fiche blocks carry their own state and their pages. "CPageInfos" blocks hold page states
    // apart from any fiche, and blocks of other classes are skipped.
    while (reader->NextObject(false, className, unused)) {
        unsigned id = 0;
        ReadSavedUInt(*reader, "ID", id);
        if (className == "CBDFicheBaseDoc") {
            const int number = static_cast<int>(id);
            CBDFiche* fiche = GetFiche(number);
            if (!fiche)
                ThrowError("CIntBaseDoc::Restore(): archive corrompue\n(fiche %d inexistante)",
                           number);
            // The fiche's "Active" key comes before its pages in the archive, so it has to be read
            // first.
            fiche->Restore(*reader);
            RestoreFichePages(*reader, number);
        } else {
            if (className == "CPageInfos") RestorePageInfos(*reader);
            reader->SkipBlock();
        }
    }
    return true;
}
