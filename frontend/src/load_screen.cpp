/*
 * Lets the player choose a saved game from two lists, one per side, of which one is shown at a
 * time. OnCreate fills both lists, selects the newest save in each and opens the side whose newest
 * save is more recent. Row events pass through ShowSlot, which stores the slot for the current
 * side and updates the thumbnail. Load and Cancel close the dialog with different modal results.
 */
#include "frontend/load_screen.h"

#include "foundation/archive.h"
#include "startup_slots.h"
#include "startup_widgets.h"
#include "widgets/widget_bitmap.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_statique.h"

#include <algorithm>

namespace {

enum : int {
    kLoadCrest = 100101,
    kLoadButton = 100102,
    kLoadCancel = 100103,
    kCelticButton = 100105,
    kChristianButton = 100106,
    kChristianList = 100112,
    kCelticList = 100116,
    kLoadThumbnail = 100117,
};
constexpr int kCeltic = 0;
constexpr int kChristian = 1;
constexpr int kSideAnimSpeed = 30;

char SideLetter(int side) {
    return side == kCeltic ? 'c' : 'p';
}

} // namespace

CIntChargement::CIntChargement(const char* templateName, int profile)
    : CWidgetInterface(templateName), m_Profile(profile), m_SavesDir(GetSavedGamesDir()) {}

// Compares fields 3, 2 and 1 in that order, then the time in seconds; field 0 is not used. On
// equal dates 10:00:00 gives 36000 and beats 9:59:59 with 35999. Equal stamps count as true, so
// the later slot wins in FillList and the Celtic side in OnCreate.
bool CIntChargement::IsNewerOrSame(const unsigned* a, const unsigned* b) {
    if (a[3] != b[3]) return a[3] > b[3];
    if (a[2] != b[2]) return a[2] > b[2];
    if (a[1] != b[1]) return a[1] > b[1];
    return a[4] * 3600 + a[5] * 60 + a[6] >= b[4] * 3600 + b[5] * 60 + b[6];
}

void CIntChargement::OnCreate() {
    m_pCrest = NeedWidget<CWidgetStatique>(*this, kLoadCrest);
    m_pChristianList = NeedWidget<CWidgetListBox>(*this, kChristianList);
    m_pCelticList = NeedWidget<CWidgetListBox>(*this, kCelticList);
    m_pChristianButton = NeedWidget<CWidgetBouton>(*this, kChristianButton);
    m_pCelticButton = NeedWidget<CWidgetBouton>(*this, kCelticButton);
    m_pThumbnail = NeedWidget<CWidgetBitmap>(*this, kLoadThumbnail);
    NeedWidget<CWidgetBouton>(*this, kLoadButton);
    NeedWidget<CWidgetBouton>(*this, kLoadCancel);
    for (int id :
         {kChristianButton, kCelticButton, kLoadButton, kLoadCancel, kChristianList, kCelticList})
        SetActivePointer(*this, id);
    for (const char* name : {"IDHAUTCH", "IDBASCH", "IDHAUTCE", "IDBASCE"})
        SetActivePointer(*this, name);
    FindWidget(kLoadButton)->ForceFocus();
    ShowCrest(*this, kLoadCrest, m_Profile);
    // The stamps start at zero so that the first save read replaces them. A side without saves
    // keeps zeros, and when both do, the Celtic side opens.
    unsigned celtic[7] = {};
    unsigned christian[7] = {};
    // FillList returns 0 without saves; the minimum of 1 then selects the first row instead of row
    // -1.
    SelectSlot(kCeltic, std::max(FillList(kCeltic, celtic), 1));
    SelectSlot(kChristian, std::max(FillList(kChristian, christian), 1));
    SetSide(IsNewerOrSame(celtic, christian) ? kCeltic : kChristian);
}

int CIntChargement::FillList(int side, unsigned* newest) {
    const CSlotTexts texts = CSlotTexts::Read();
    CWidgetListBox* list = SideList(side);
    int newestSlot = 0;
    for (int n = 1; n <= 10; ++n) {
        if (!AddSlotRow(*this, *list, kSlotRows800, texts, m_SavesDir.c_str(), m_Profile, n,
                        SideLetter(side)))
            continue;
        // The header is shared and belongs to the slot AddSlotRow has just read, so the stamp must
        // be copied before the next slot.
        const unsigned* stamp = GetSaveHeader().m_Utc;
        if (IsNewerOrSame(stamp, newest)) {
            std::copy(stamp, stamp + 7, newest);
            newestSlot = n;
        }
    }
    return newestSlot;
}

CWidgetListBox* CIntChargement::SideList(int side) const {
    return side == kChristian ? m_pChristianList : m_pCelticList;
}

void CIntChargement::SetSlot(int side, int slot) {
    (side == kChristian ? m_ChristianSlot : m_CelticSlot) = slot;
}

int CIntChargement::GetSlot(int side) const {
    return side == kChristian ? m_ChristianSlot : m_CelticSlot;
}

void CIntChargement::SelectSlot(int side, int slot) {
    // Slots count from 1 and rows from 0, so slot 3 is row 2.
    SideList(side)->Select(slot - 1, true);
}

// Gives the chosen side's button its animated bitmap and the other a still one, then swaps the
// lists. m_Side must be set first, as ShowSideList reads it.
void CIntChargement::SetSide(int side) {
    m_Side = static_cast<unsigned char>(side);
    CWidgetBouton* shown = side == kChristian ? m_pChristianButton : m_pCelticButton;
    CWidgetBouton* other = side == kChristian ? m_pCelticButton : m_pChristianButton;
    shown->SetBitmap(0, side == kChristian ? "mp" : "mc");
    shown->PlayAnims(true);
    shown->SetAnimSpeed(kSideAnimSpeed);
    other->SetBitmap(0, side == kChristian ? "MM402" : "MM401");
    other->PlayAnims(false);
    ShowSideList();
}

void CIntChargement::ShowSideList() {
    CWidgetListBox* list = SideList(m_Side);
    SideList(1 - m_Side)->Hide();
    list->Show();
    list->LayoutLines();
    // Each list keeps its own selection, so the slot and thumbnail are brought back in line with
    // the list now shown.
    if (list->HasSelection()) ShowSlot(list->GetSelected());
}

// Row -1, no selection, stores slot 0, which Load refuses, and passes -1 on to the thumbnail.
void CIntChargement::ShowSlot(int row) {
    SetSlot(m_Side, row + 1);
    ShowSlotThumbnail(*m_pThumbnail, m_SavesDir.c_str(), m_Profile, row == -1 ? -1 : row + 1,
                      SideLetter(m_Side));
}

// Closes with false only when the slot's file exists; otherwise the dialog stays open. Cancel
// closes with true, so the caller can tell the two apart.
void CIntChargement::Load() {
    const int slot = GetSlot(m_Side);
    if (slot >= 1 && SaveExists(m_SavesDir.c_str(), static_cast<unsigned>(m_Profile),
                                static_cast<unsigned>(slot), SideLetter(m_Side), false))
        EndModal(false);
}

void CIntChargement::Cancel() {
    EndModal(true);
}

bool CIntChargement::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    const int id = sender ? sender->GetId() : 0;
    switch (type) {
    case 0:
        OnRolloverEvent(a, b);
        break;
    case 1:
        if (id == kLoadButton)
            Load();
        else if (id == kLoadCancel)
            Cancel();
        else if (id == kCelticButton)
            SetSide(kCeltic);
        else if (id == kChristianButton)
            SetSide(kChristian);
        break;
    case 2:
        Cancel();
        break;
    case 3:
        Load();
        break;
    case 9:
        ShowSlot(a);
        break;
    default:
        break;
    }
    return true;
}
