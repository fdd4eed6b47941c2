#pragma once

#include "foundation/string.h"
#include "widgets/widget_interface.h"

class CWidgetBitmap;
class CWidgetBouton;
class CWidgetListBox;
class CWidgetStatique;

// The load-game screen: the ten slots of each side of the profile, one list a side, with the
// quest, chapter, date and time of every saved game and the thumbnail of the selected one. It
// opens on the side and slot of the most recent saved game. "Loa26" and "Loa28".
class CIntChargement : public CWidgetInterface {
public:
    CIntChargement(const char* templateName, int profile);
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    // Stamps of seven numbers (day of week, day, month, year, hour, minute, second): a is at
    // least as recent as b; the day of week is not compared.
    static bool IsNewerOrSame(const unsigned* a, const unsigned* b);
    // Side 1 the Christian slot, side 0 the Celtic one.
    void SetSlot(int side, int slot);
    int GetSlot(int side) const;
    void SelectSlot(int side, int slot);
    void SetSide(int side);
    void ShowSideList();
    void ShowSlot(int row);
    void Load();
    void Cancel();

    int m_Profile;
    unsigned char m_Side = 1;
    CWidgetStatique* m_pCrest = nullptr;
    CWidgetListBox* m_pChristianList = nullptr;
    CWidgetListBox* m_pCelticList = nullptr;
    CWidgetBouton* m_pChristianButton = nullptr;
    CWidgetBouton* m_pCelticButton = nullptr;
    CWidgetBitmap* m_pThumbnail = nullptr;
    int m_ChristianSlot = -1;
    int m_CelticSlot = -1;
    CString m_SavesDir;

private:
    // Fills a side's list; the newest readable stamp of the side and its slot (0 for none).
    int FillList(int side, unsigned* newest);
    CWidgetListBox* SideList(int side) const;
};
