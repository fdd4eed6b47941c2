#pragma once

#include "foundation/wstring.h"
#include "widgets/widget_interface.h"

class CWidgetBouton;
class CWidgetStatique;

// The modal question or notice: a text with an icon and one or two buttons, sized around the
// text and centred on the screen. RunModal gives 1 for the first button or Enter, 0 for the
// second button or Escape.
class CWidgetMessageBox : public CWidgetInterface {
public:
    enum : int {
        kInformation = 0x1,
        kQuestion = 0x2,
        kError = 0x4,
        kWarning = 0x8,
        kOneButton501 = 0x10,
        kOneButton502 = 0x20,
        kButtons503And504 = 0x40,
        kButtons501And502 = 0x80,
        kButtons503And502 = 0x100,
    };

    // A text id missing from the catalog is warned about, then fatal.
    CWidgetMessageBox(const char* templateName, int textId, int flags);
    CWidgetMessageBox(const char* templateName, const CWString& text, int flags);
    ~CWidgetMessageBox() override;
    void OnCreate() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;

    CWidgetStatique* GetIcon() const { return m_pIcon; }
    CWidgetStatique* GetTextWidget() const { return m_pText; }
    CWidgetBouton* GetButton(int index) const { return index == 0 ? m_pFirst : m_pSecond; }
    bool HasTwoButtons() const { return m_bTwoButtons; }

private:
    void FitText();

    CWidgetStatique* m_pIcon = nullptr;
    CWidgetStatique* m_pText = nullptr;
    CWidgetBouton* m_pFirst = nullptr;
    CWidgetBouton* m_pSecond = nullptr;
    int m_Flags;
    bool m_bTwoButtons = false;
    CWString m_Text;
};
