#pragma once

#include "foundation/wstring.h"
#include "widgets/widget_statique_multi.h"

#include <utility>
#include <vector>

class CWidgetBouton;

// One entry of a screen's link list, in the order of use.
struct CHyperLink {
    bool m_bActive = true;
    bool m_bHighlighted = false;
    int m_TargetA = 0;
    int m_TargetB = 0;
    CWString m_Text;
    // 0: the first occurrence.
    int m_Occurrence = 0;
};

// The hypertext of the template keyword STATIQUEMULTIHYPER: a multi-line text whose given words
// or phrases carry transparent link buttons; a click on one sends event 12 with the link's two
// target numbers. Bullets supplied by the screen scroll with the text.
class CWidgetStatiqueMultiHyper : public CWidgetStatiqueMulti {
public:
    static constexpr int kFirstLinkId = 900000;

    explicit CWidgetStatiqueMultiHyper(CSndBank* soundBank);
    ~CWidgetStatiqueMultiHyper() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    void RebuildText() override;
    void ScrollToBar() override;

    void SetHyperText(const char16_t* text, const std::vector<CHyperLink>& links);
    void SetLinks(const std::vector<CHyperLink>& links);
    void SetLinkStyle(bool keepTextColour, int red, int green, int blue, int linkRed, int linkGreen,
                      int linkBlue, int pressedRed, int pressedGreen, int pressedBlue, int highRed,
                      int highGreen, int highBlue, bool underlineLinks);
    void Setup(bool hasText, const char16_t* text, int textId, int red, int green, int blue,
               const char* fontName, int fontSize, bool fromFile, bool bold, bool italic,
               bool underline, bool strikeout, bool smoothed, bool quiet, bool shadow, bool outline,
               int alignment, const char* picture, bool firstFlag, int margin, bool keepTextColour,
               int textRed, int textGreen, int textBlue, int linkRed, int linkGreen, int linkBlue,
               int pressedRed, int pressedGreen, int pressedBlue, int highRed, int highGreen,
               int highBlue, bool underlineLinks);
    void AddPuce(CWidgetObjet* widget);
    void ClearPuces();
    void SetPuceSound(const char* name, int volume);
    void SetLinkRebuild(bool on) { m_bRebuildLinks = on; }
    void SetLinkSound(const char* name);
    // Targets a and b of a link record; (0, 0) for none.
    std::pair<int, int> GetLinkTarget(int index) const;
    int GetLinkCount() const { return static_cast<int>(m_Links.size()); }
    // The button of a link record; null when its text was not found.
    CWidgetBouton* GetLinkButton(int index) const;
    int GetPuceCount() const { return static_cast<int>(m_Puces.size()); }

private:
    struct CLinkRecord {
        int m_LinkIndex = 0;
        CWidgetBouton* m_pButton = nullptr;
        CWString m_Text;
        int m_Occurrence = 0;
        int m_TargetA = 0;
        int m_TargetB = 0;
        bool m_bHighlighted = false;
        int m_PendingOffset = 0;
    };
    struct CPuceRecord {
        CWidgetObjet* m_pWidget = nullptr;
        int m_PendingOffset = 0;
    };
    void DeleteLinkButtons();
    void MakeLinkButtons();
    // Whether a widget's top-left and bottom-left, moved down by dy, lie inside this widget.
    bool FitsInside(const CWidgetObjet* widget, int dy) const;

    std::vector<CLinkRecord> m_Links;
    uint32_t m_LinkColour = 0xFF0000FF;
    uint32_t m_PressedLinkColour = 0xFFFF0000;
    uint32_t m_HighlightedLinkColour = 0xFF00FF00;
    std::vector<CPuceRecord> m_Puces;
    bool m_bLinkSound = false;
    CString m_LinkSoundName;
    bool m_bPuceSound = false;
    CString m_PuceSoundName;
    bool m_bUnderlineLinks = true;
    bool m_bRebuildLinks = true;
};
