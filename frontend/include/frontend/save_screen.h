#pragma once

#include "foundation/string.h"
#include "widgets/widget_interface.h"

class CWidgetBitmap;
class CWidgetListBox;
class CWidgetStatique;

// The save-game screen: the ten slots of the player's side, opened on the first free one, with
// a question before a used slot is overwritten. It writes nothing: the caller saves into the
// chosen slot. "Sav26" and "Sav28".
class CIntSauvegarde : public CWidgetInterface {
public:
    CIntSauvegarde(const char* templateName, int profile, unsigned char side);
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    void ShowSlot(int row);
    // True at once for a free slot; else the answer to the overwrite question.
    bool ConfirmOverwrite();
    void Save();
    void Cancel();

    CWidgetStatique* m_pCrest = nullptr;
    CWidgetListBox* m_pList = nullptr;
    CWidgetBitmap* m_pThumbnail = nullptr;
    int m_Profile;
    unsigned char m_Side;
    int m_Slot = -1;
    CString m_SavesDir;
};
