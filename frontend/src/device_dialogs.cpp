/*
 * Runs two modal dialogs, one choosing a display device and one choosing a sound driver. In each,
 * OnCreate fills a list from the startup devices and selects the choice given to the constructor,
 * and OnEvent writes the selected row back to m_Choice before ending the modal loop. Display rows
 * equal device indexes, while the sound list opens with an extra row for choice -1, so its rows
 * sit one above the driver index. m_InitialChoice keeps its constructor value so that event type 2
 * can go back to it.
 */
#include "frontend/device_dialogs.h"

#include "frontend/startup_devices.h"
#include "media/sound_setup.h"
#include "startup_widgets.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_statique.h"

namespace {

constexpr int kList = 100104;
constexpr int kConfirm = 100106;
constexpr int kFontSize = 15;
constexpr int kRowHeight = 30;
// The sound list's extra row takes id 199, and entry i of either list takes 200 + i.
constexpr int kFirstCellId = 200;

// The list and the confirm button with their pointers; the button holds the keyboard.
CWidgetListBox* SetUpDialog(CWidgetInterface& dialog) {
    auto* list = NeedWidget<CWidgetListBox>(dialog, kList);
    auto* confirm = NeedWidget<CWidgetBouton>(dialog, kConfirm);
    list->SetRollover(true, kPointerActive);
    confirm->SetRollover(true, kPointerActive);
    confirm->ForceFocus();
    return list;
}

// Type 1 counts only when it comes from the confirm button, whereas type 3 confirms whatever the
// sender, even null.
bool IsConfirm(CWidgetObjet* sender, int type) {
    return (type == 1 && sender && sender->GetId() == kConfirm) || type == 3;
}

} // namespace

CIntCarteGraphique::CIntCarteGraphique(const char* templateName, int device)
    : CWidgetInterface(templateName), m_Choice(device), m_InitialChoice(device) {}

void CIntCarteGraphique::OnCreate() {
    m_pList = SetUpDialog(*this);
    CStartupDevices& devices = GetStartupDevices();
    CStartupDevices::CDisplayEntry entry;
    for (int i = 0; devices.GetDisplayDevice(i, entry); ++i) {
        const int row = m_pList->AddLine();
        m_pList->SetCell(row, 0,
                         MakeCellStatique(*this, kFirstCellId + i, 380, kRowHeight,
                                          CWString(entry.m_Description), kFontSize));
    }
    SelectDevice(m_Choice);
}

// An index past the last row falls back to row 0, which covers a stored device that is no longer
// listed.
void CIntCarteGraphique::SelectDevice(int i) {
    if (i >= m_pList->GetRowCount()) i = 0;
    m_Choice = i;
    m_pList->Select(i, true);
}

bool CIntCarteGraphique::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    if (IsConfirm(sender, type)) {
        m_Choice = m_pList->GetSelected();
        EndModal(true);
    } else if (type == 2) {
        // Drops the highlighted row and goes back through SelectDevice, so the initial index gets
        // the same fallback. EndModal receives true here as on confirm, so the outcome is told by
        // m_Choice and not by that value.
        SelectDevice(m_InitialChoice);
        EndModal(true);
    } else if (type == 0) {
        OnRolloverEvent(a, b);
    }
    return true;
}

CIntCarteSon::CIntCarteSon(const char* templateName, int driver)
    : CWidgetInterface(templateName), m_Choice(driver), m_InitialChoice(driver) {}

void CIntCarteSon::OnCreate() {
    m_pList = SetUpDialog(*this);
    const int none = m_pList->AddLine();
    m_pList->SetCell(
        none, 0,
        MakeCellStatique(*this, kFirstCellId - 1, 285, kRowHeight, CatalogText(142), kFontSize));
    CStartupDevices& devices = GetStartupDevices();
    for (int i = 0; i < devices.GetSoundDriverCount(); ++i) {
        const SoundDriver* driver = devices.GetSoundDriver(i);
        if (!driver) continue;
        const int row = m_pList->AddLine();
        // The cells of one driver share this id, whichever columns it fills.
        const int id = kFirstCellId + i;
        m_pList->SetCell(
            row, 0,
            MakeCellStatique(*this, id, 285, kRowHeight, CWString(driver->description), kFontSize));
        if (driver->hardware3D)
            m_pList->SetCell(
                row, 1, MakeCellStatique(*this, id, 35, kRowHeight, CWString(u"3D"), kFontSize));
        if (driver->certified)
            m_pList->SetCell(
                row, 2,
                MakeCellStatique(*this, id, 70, kRowHeight, CWString(u"Certified"), kFontSize));
    }
    SelectDriver(m_Choice);
}

// Choice -1 selects row 0. With three rows, choice 2 would need row 3, so it falls back to driver
// 0 on row 1; when only the extra row exists, the fallback is -1 on row 0.
void CIntCarteSon::SelectDriver(int i) {
    const int row = i + 1;
    const int rows = m_pList->GetRowCount();
    if (row >= 0 && row < rows) {
        m_Choice = i;
        m_pList->Select(row, true);
    } else if (rows < 2) {
        m_Choice = -1;
        m_pList->Select(0, true);
    } else {
        m_Choice = 0;
        m_pList->Select(1, true);
    }
}

bool CIntCarteSon::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    if (IsConfirm(sender, type)) {
        // Inverse of the shift in SelectDriver: row 0 gives -1 and row 1 gives driver 0.
        m_Choice = m_pList->GetSelected() - 1;
        EndModal(true);
    } else if (type == 2) {
        SelectDriver(m_InitialChoice);
        EndModal(true);
    } else if (type == 0) {
        OnRolloverEvent(a, b);
    }
    return true;
}
