/*
 * Lets the player pick one of ten save slots and confirms before an existing save is overwritten.
 * OnCreate fills the list and preselects a slot, and selection events keep m_Slot and the
 * thumbnail in step with the list. The dialog writes no save itself: it ends with true when saving
 * is confirmed, and the owner reads the slot from m_Slot.
 */
#include "frontend/save_screen.h"

#include "foundation/archive.h"
#include "startup_slots.h"
#include "startup_widgets.h"
#include "widgets/message_box.h"
#include "widgets/toolkit.h"
#include "widgets/widget_bitmap.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_statique.h"

#include <memory>

namespace {

enum : int {
    kSaveCrest = 100101,
    kSaveButton = 100102,
    kSaveCancel = 100103,
    kSaveList = 100112,
    kSaveThumbnail = 100117
};

// The letter is passed with the profile and slot number when a save is looked up, so it must match
// the one used when the save was written.
char SideLetter(unsigned char side) {
    return side == 0 ? 'c' : 'p';
}

} // namespace

CIntSauvegarde::CIntSauvegarde(const char* templateName, int profile, unsigned char side)
    : CWidgetInterface(templateName), m_Profile(profile), m_Side(side),
      m_SavesDir(GetSavedGamesDir()) {}

void CIntSauvegarde::OnCreate() {
    m_pCrest = NeedWidget<CWidgetStatique>(*this, kSaveCrest);
    m_pThumbnail = NeedWidget<CWidgetBitmap>(*this, kSaveThumbnail);
    m_pList = NeedWidget<CWidgetListBox>(*this, kSaveList);
    NeedWidget<CWidgetBouton>(*this, kSaveButton);
    NeedWidget<CWidgetBouton>(*this, kSaveCancel);
    for (int id : {kSaveList, kSaveButton, kSaveCancel}) SetActivePointer(*this, id);
    SetActivePointer(*this, "IDHAUT");
    SetActivePointer(*this, "IDBAS");
    FindWidget(kSaveButton)->ForceFocus();
    ShowCrest(*this, kSaveCrest, m_Profile);
    const CSlotTexts texts = CSlotTexts::Read();
    const int width = GetWidgetToolkit().m_Width;
    // Row layouts exist for these two widths only, so another width stops here before a layout is
    // picked.
    if (width != 640 && width != 800) ThrowError("Résolution inconnue !");
    const CSlotRowLayout& layout = width == 640 ? kSlotRows640 : kSlotRows800;
    int firstFree = 0;
    for (int n = 1; n <= 10; ++n) {
        const bool used = AddSlotRow(*this, *m_pList, layout, texts, m_SavesDir.c_str(), m_Profile,
                                     n, SideLetter(m_Side));
        if (!used && firstFree == 0) firstFree = n;
    }
    // Slots count from 1 and rows from 0. If slots 1 and 2 are used, firstFree is 3 and row 2 is
    // selected; with all ten used, firstFree stays 0 and the first row is taken.
    const int row = firstFree == 0 ? 0 : firstFree - 1;
    m_pList->Select(row, true);
    ShowSlot(row);
}

// Row -1, no selection, gives slot 0 and clears the thumbnail.
void CIntSauvegarde::ShowSlot(int row) {
    m_Slot = row + 1;
    ShowSlotThumbnail(*m_pThumbnail, m_SavesDir.c_str(), m_Profile, row == -1 ? -1 : m_Slot,
                      SideLetter(m_Side));
}

// Asks only when the chosen slot already holds a save; a free slot is confirmed without a
// question. A refusal leaves the dialog open, with the focus back on the save button.
bool CIntSauvegarde::ConfirmOverwrite() {
    if (m_Slot < 1 || !SaveExists(m_SavesDir.c_str(), static_cast<unsigned>(m_Profile),
                                  static_cast<unsigned>(m_Slot), SideLetter(m_Side), false))
        return true;
    auto box = std::make_unique<CWidgetMessageBox>("c8msb", 505, 0x42);
    const bool answer = box->RunModal();
    box.reset();
    FindWidget(kSaveButton)->ForceFocus();
    return answer;
}

void CIntSauvegarde::Save() {
    if (ConfirmOverwrite()) EndModal(true);
}

void CIntSauvegarde::Cancel() {
    EndModal(false);
}

bool CIntSauvegarde::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    const int id = sender ? sender->GetId() : 0;
    switch (type) {
    case 0:
        OnRolloverEvent(a, b);
        break;
    case 1:
        if (id == kSaveButton)
            Save();
        else if (id == kSaveCancel)
            Cancel();
        break;
    case 2:
        Cancel();
        break;
    case 3:
        Save();
        break;
    case 9:
        ShowSlot(a);
        break;
    default:
        break;
    }
    return true;
}
