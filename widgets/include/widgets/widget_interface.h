#pragma once

#include "foundation/process.h"
#include "foundation/string.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/rect.h"
#include "widgets/widget.h"

#include <memory>

class CImage;
class CSndBank;
class CTokenReader;
class CWidgetBouton;
class CWidgetStatique;
class CWidgetStatiqueMultiHyper;

// Kind numbers of the template keywords.
enum : int {
    kWidgetMain = 0,
    kWidgetBouton = 1,
    kWidgetStatique = 2,
    kWidgetCommutateur = 3,
    kWidgetEdit = 4,
    kWidgetSlider = 5,
    kWidgetStatiqueMulti = 6,
    kWidgetGroupeCommutateurs = 7,
    kWidgetListBox = 8,
    kWidgetTab = 9,
    kWidgetStatiqueMultiHyper = 10,
    kWidgetBitmap = 11,
};

// The parser makes each widget kind through this table; a kind registers its maker here. A
// template keyword whose kind has no maker builds nothing (one warning a kind).
using CWidgetMaker = CWidgetObjet* (*)(CSndBank* soundBank);
void RegisterWidgetKind(int kind, CWidgetMaker maker);
CWidgetMaker GetWidgetMaker(int kind);

// A screen: a process that owns a widget tree built from a template, draws it into an offscreen
// surface blitted onto the screen with magenta as the transparent colour, routes its input to
// the tree and receives the tree's events in OnEvent.
class CWidgetInterface : public CProcess {
public:
    static constexpr int kRunPriority = 105;
    static constexpr int kDrawLayer = 150;
    static constexpr uint32_t kKeyColour = 0xFFFF00FF;

    CWidgetInterface(const char* templateName, int forcedResolution = -1);
    ~CWidgetInterface() override;
    bool Begin() override;
    int Run() override;
    bool Draw() override;
    bool OnKeyUp(int key, int character, int modifiers) override;
    bool OnKeyDown(int key, int character, int modifiers) override;
    bool OnLButtonDown(int x, int y, int modifiers) override;
    bool OnMButtonDown(int x, int y, int modifiers) override;
    bool OnRButtonDown(int x, int y, int modifiers) override;
    bool OnLButtonUp(int x, int y, int modifiers) override;
    bool OnMButtonUp(int x, int y, int modifiers) override;
    bool OnRButtonUp(int x, int y, int modifiers) override;
    bool OnMouseMove(int x, int y, int modifiers) override;
    virtual void OnCreate() {}
    // 0 stop stepping this frame, 1 go on, -1 quit, 2 remove and delete.
    virtual int OnStep() { return 1; }
    virtual bool Render(CImage* target);
    // The listener: the tree's events end here. True by default.
    virtual bool OnEvent(CWidgetObjet* sender, int type, int a, int b);

    bool Parse(const char* templateName);
    void Show();
    void Hide();
    unsigned char RunModal();
    CWidgetObjet* FindWidget(int id) const;
    CWidgetObjet* FindWidgetByName(const char* name) const;
    void AddWidget(CWidgetObjet* widget);
    // A widget of the kind on the screen's sound bank, placed at an absolute rectangle and set
    // up with the remaining arguments; not yet in the tree (AddWidget adds it).
    CWidgetStatique* CreateStatique(const char* name, int id, int x, int y, int width, int height,
                                    bool hasText, const char16_t* text, int textId, int red,
                                    int green, int blue, const char* fontName, int fontSize,
                                    bool fromFile, bool bold, bool italic, bool underline,
                                    bool strikeout, bool smoothed, bool quiet, bool shadow,
                                    bool outline, int alignment, const char* picture,
                                    const char* icon, unsigned char params, bool multiLine,
                                    int margin);
    CWidgetBouton* CreateBouton(const char* name, int id, int x, int y, int width, int height,
                                bool hasText, const char16_t* text, int textId, int red, int green,
                                int blue, const char* fontName, int fontSize, bool fromFile,
                                bool bold, bool italic, bool underline, bool strikeout,
                                bool smoothed, bool quiet, bool shadow, bool outline, int alignment,
                                const char* normal, const char* pressed, const char* disabled,
                                const char* icon, const char* disabledIcon, bool autoRepeat,
                                bool multiLine, int margin);
    CWidgetStatiqueMultiHyper* CreateStatiqueMultiHyper(
        const char* name, int id, int x, int y, int width, int height, bool hasText,
        const char16_t* text, int textId, int red, int green, int blue, const char* fontName,
        int fontSize, bool fromFile, bool bold, bool italic, bool underline, bool strikeout,
        bool smoothed, bool quiet, bool shadow, bool outline, int alignment, const char* picture,
        bool firstFlag, int margin, bool keepTextColour, int textRed, int textGreen, int textBlue,
        int linkRed, int linkGreen, int linkBlue, int pressedRed, int pressedGreen, int pressedBlue,
        int highRed, int highGreen, int highBlue, bool underlineLinks);

    CWidgetObjet* GetRoot() const { return m_pRoot.get(); }
    CRect GetRect() const;
    int GetWidth() const;
    int GetHeight() const;
    CPoint GetPosition() const;
    void SetSize(int width, int height);
    void MoveTo(CPoint point, bool centred);
    void SetBitmap(const char* name);
    int GetTileSize() const;
    CObjectList* GetWidgets() const;
    void SetPosition(CPoint point) { m_Position = point; }

    void Invalidate();
    void SetDisabled(bool on);
    bool IsDisabled() const { return m_bDisabled; }
    void SetActive(bool active);
    void ReplayMouse();
    void LeaveMouse();
    void RefreshMouse();
    static void EndRollover();
    static void HideBulle();
    void SetRightToLeft(bool on);
    bool IsVirtual() const { return m_bVirtual; }
    bool IsModalScreen() const { return m_bModalScreen; }
    CImage* GetSurface() const { return m_pSurface.get(); }
    CSndBank* GetSoundBank() const { return m_bBorrowsBank ? m_pBorrowedBank : m_pSoundBank.get(); }
    // Builds the widgets on another screen's bank (a tab's page screens), which it never
    // deletes; its own bank goes.
    void BorrowSoundBank(CSndBank* bank);
    const CString& GetTemplateName() const { return m_TemplateName; }

protected:
    void StepWidgets();
    // Builds the tree from a template's words: the body of Parse, open to readers of any source.
    void ParseWords(CTokenReader& reader);
    // Ends a modal run with a result.
    void EndModal(unsigned char result);

    // The root's parent handler; hands the events to OnEvent while the screen lives.
    class CListener : public CEventHandler {
    public:
        explicit CListener(CWidgetInterface* screen) : m_pScreen(screen) {}
        bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
        CWidgetInterface* m_pScreen;
    };

    CListener m_Listener;
    std::unique_ptr<CWidgetObjet> m_pRoot;
    CString m_TemplateName;
    std::unique_ptr<CMemoryImage> m_pSurface;
    bool m_bDisabled = false;
    bool m_bModalScreen = false;
    bool m_bVirtual = false;
    CPoint m_Position;
    std::unique_ptr<CSndBank> m_pSoundBank;
    bool m_bBorrowsBank = false;
    CSndBank* m_pBorrowedBank = nullptr;
    CString m_SoundDir;
    bool m_bBegun = false;
    int m_ForcedResolution;
    bool m_bRightToLeft = false;
    // Set while RunModal runs: the destructor marks it.
    bool* m_pDestroyedDuringRun = nullptr;
};
