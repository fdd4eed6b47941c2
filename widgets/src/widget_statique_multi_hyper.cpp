/*
 * Lays buttons over the places where link texts occur in a scrolling text, and sends event 12 with
 * a link's two targets when its button sends event 1. SetLinks stores the records, RebuildText and
 * SetLinkStyle make the buttons from them, and ScrollToBar moves the buttons and added bullets
 * with the text. The records in m_Links join these steps: each holds a link's text and targets,
 * its button if one was made, and the offset still owed to a hidden one. Links have to be given in
 * the order in which they stand in the text.
 */
#include "widgets/widget_statique_multi_hyper.h"

#include "gfx2d/text_box.h"
#include "widgets/widget_bouton.h"

namespace {

constexpr int kLinkPointer = 104;

int Red(uint32_t colour) {
    return static_cast<int>(colour >> 16 & 0xFF);
}
int Green(uint32_t colour) {
    return static_cast<int>(colour >> 8 & 0xFF);
}
int Blue(uint32_t colour) {
    return static_cast<int>(colour & 0xFF);
}

} // namespace

CWidgetStatiqueMultiHyper::CWidgetStatiqueMultiHyper(CSndBank* soundBank)
    : CWidgetStatiqueMulti(soundBank) {}

// The link buttons and bullets are children: they go with the widget.
CWidgetStatiqueMultiHyper::~CWidgetStatiqueMultiHyper() = default;

void CWidgetStatiqueMultiHyper::SetHyperText(const char16_t* text,
                                             const std::vector<CHyperLink>& links) {
    SetLinks(links);
    SetText(text);
}

void CWidgetStatiqueMultiHyper::SetLinks(const std::vector<CHyperLink>& links) {
    // Has to come before the records are cleared, as they hold the pointers by which the buttons
    // are deleted.
    DeleteLinkButtons();
    m_Links.clear();
    for (size_t i = 0; i < links.size(); ++i) {
        const CHyperLink& link = links[i];
        if (!link.m_bActive) continue;
        CLinkRecord record;
        // Keeps the place in the caller's list, since inactive links get no record: with links 0
        // and 2 active, the two records hold 0 and 2.
        record.m_LinkIndex = static_cast<int>(i);
        record.m_Text = link.m_Text;
        record.m_Occurrence = link.m_Occurrence;
        record.m_TargetA = link.m_TargetA;
        record.m_TargetB = link.m_TargetB;
        record.m_bHighlighted = link.m_bHighlighted;
        m_Links.push_back(record);
    }
}

void CWidgetStatiqueMultiHyper::SetLinkStyle(bool keepTextColour, int red, int green, int blue,
                                             int linkRed, int linkGreen, int linkBlue,
                                             int pressedRed, int pressedGreen, int pressedBlue,
                                             int highRed, int highGreen, int highBlue,
                                             bool underlineLinks) {
    m_LinkColour = WidgetColour(linkRed, linkGreen, linkBlue);
    m_PressedLinkColour = WidgetColour(pressedRed, pressedGreen, pressedBlue);
    m_HighlightedLinkColour = WidgetColour(highRed, highGreen, highBlue);
    m_bUnderlineLinks = underlineLinks;
    if (!keepTextColour) SetTextColor(WidgetColour(red, green, blue));
    // The old buttons go first; MakeLinkButtons writes a new pointer over the record's and would
    // leave them behind as children.
    DeleteLinkButtons();
    MakeLinkButtons();
}

void CWidgetStatiqueMultiHyper::Setup(bool hasText, const char16_t* text, int textId, int red,
                                      int green, int blue, const char* fontName, int fontSize,
                                      bool fromFile, bool bold, bool italic, bool underline,
                                      bool strikeout, bool smoothed, bool quiet, bool shadow,
                                      bool outline, int alignment, const char* picture,
                                      bool firstFlag, int margin, bool keepTextColour, int textRed,
                                      int textGreen, int textBlue, int linkRed, int linkGreen,
                                      int linkBlue, int pressedRed, int pressedGreen,
                                      int pressedBlue, int highRed, int highGreen, int highBlue,
                                      bool underlineLinks) {
    // Set before the base Setup, whose Create leads to RebuildText, where the buttons take these
    // colours.
    m_LinkColour = WidgetColour(linkRed, linkGreen, linkBlue);
    m_PressedLinkColour = WidgetColour(pressedRed, pressedGreen, pressedBlue);
    m_HighlightedLinkColour = WidgetColour(highRed, highGreen, highBlue);
    m_bUnderlineLinks = underlineLinks;
    CWidgetStatiqueMulti::Setup(hasText, text, textId, red, green, blue, fontName, fontSize,
                                fromFile, bold, italic, underline, strikeout, smoothed, quiet,
                                shadow, outline, alignment, picture, firstFlag, true, margin);
    // Comes after the base Setup, which hands its own colour to SetTextParams; this one has to
    // win.
    if (!keepTextColour) SetTextColor(WidgetColour(textRed, textGreen, textBlue));
}

void CWidgetStatiqueMultiHyper::SetLinkSound(const char* name) {
    m_bLinkSound = name && *name;
    m_LinkSoundName = name ? name : "";
}

void CWidgetStatiqueMultiHyper::RebuildText() {
    CWidgetStatiqueMulti::RebuildText();
    // Hard spaces on: the words of a link stay together and show blanks between them.
    if (auto* box = dynamic_cast<CTextDrawBox*>(GetTextDraw())) box->Wrap(nullptr, true);
    // False while MakeLinkButtons runs, so a rebuild set off from inside it does not delete and
    // remake the buttons it is working on.
    if (m_bRebuildLinks) {
        DeleteLinkButtons();
        MakeLinkButtons();
    }
}

void CWidgetStatiqueMultiHyper::DeleteLinkButtons() {
    for (CLinkRecord& record : m_Links) {
        if (record.m_pButton) DeleteChild(record.m_pButton);
        record.m_pButton = nullptr;
        record.m_PendingOffset = 0;
    }
}

bool CWidgetStatiqueMultiHyper::FitsInside(const CWidgetObjet* widget, int dy) const {
    const CRect& r = widget->GetRect();
    // Only the vertical fit is tested: the left edge at top and bottom, after a move by dy.
    return HitTest({r.left, r.top + dy}) && HitTest({r.left, r.bottom + dy});
}

void CWidgetStatiqueMultiHyper::MakeLinkButtons() {
    if (m_Links.empty()) return;
    m_bRebuildLinks = false;
    // The search runs on left-to-right lines; a right-to-left widget mirrors the places.
    const bool rightToLeft = m_bRightToLeft;
    if (rightToLeft) SetRightToLeft(false);
    auto* box = dynamic_cast<CTextDrawBox*>(GetTextDraw());
    struct CMatch {
        CTextRect m_Rect;
        bool m_bFound = false;
    };
    std::vector<CMatch> matches(m_Links.size());
    int32_t start = 0;
    // Each search starts where the last match ended, so a link is looked for only behind the one
    // found before it. Without a box nothing matches and no buttons are made.
    for (size_t i = 0; box && i < m_Links.size(); ++i) {
        int32_t end = 0;
        const CTextRect rect = box->FindText(nullptr, m_Links[i].m_Text.GetText(), end, start,
                                             m_Links[i].m_Occurrence);
        // Not found, or split over two lines: no button, and the next link searches on from
        // the same place.
        if (end == 0) continue;
        matches[i] = {rect, true};
        start = end;
    }
    if (rightToLeft) SetRightToLeft(true);
    const CRect& r = GetRect();
    for (size_t i = 0; i < m_Links.size(); ++i) {
        if (!matches[i].m_bFound) continue;
        CLinkRecord& record = m_Links[i];
        const CTextRect& m = matches[i].m_Rect;
        auto* button = new CWidgetBouton(GetSoundBank());
        // The mirrored place is measured from the other edge: in a widget from 100 to 300, a match
        // from 120 to 160 starts at 100 + 300 - 160 + 1 = 241.
        const int x = rightToLeft ? r.left + r.right - m.right + 1 : m.left;
        // The id carries the link's index, and OnEvent subtracts kFirstLinkId to get it back.
        button->Place("Bouton Link", kFirstLinkId + record.m_LinkIndex, x, m.top,
                      m.right - m.left + 2, m.bottom - m.top + 2);
        const uint32_t colour = record.m_bHighlighted ? m_HighlightedLinkColour : m_LinkColour;
        // The widget's own font settings are passed on, so that the button's text matches the
        // words beneath; colour and underline are the link's own.
        button->Setup(true, record.m_Text.GetText(), 0, Red(colour), Green(colour), Blue(colour),
                      "", m_FontSize, m_bFromFile, m_bBold, m_bItalic, m_bUnderlineLinks,
                      m_bStrikeout, m_bSmoothed, m_bQuiet, m_bShadow, m_bOutline, m_Alignment, "",
                      "", "", "", "", false, true, 0);
        button->SetRollover(true, kLinkPointer);
        if (m_bLinkSound) button->SetSound(m_LinkSoundName.c_str(), 100);
        button->m_bInParentBounds = false;
        button->SetPressedColor(m_PressedLinkColour);
        AddChild(button);
        record.m_pButton = button;
        record.m_PendingOffset = 0;
        if (!HitTest(button->GetPosition())) button->Hide();
    }
    m_bRebuildLinks = true;
}

void CWidgetStatiqueMultiHyper::ScrollToBar() {
    const int before = m_TextScroll;
    CWidgetStatiqueMulti::ScrollToBar();
    const int delta = before - m_TextScroll;
    if (delta == 0) return;
    auto follow = [&](CWidgetObjet* widget, int& pending) {
        // A widget that would leave the area is hidden and not moved, and the distance is owed in
        // pending. In a widget that starts at 0, scrolling from 0 to 60 gives a button at 50 an
        // offset of -60: it is hidden and owes -60. Scrolling back to 20 adds 40, so it moves by
        // -20 to 30 and shows.
        const int d = delta + pending;
        if (FitsInside(widget, d)) {
            if (!widget->IsVisible()) widget->Show();
            widget->MoveTreeBy({0, d});
            pending = 0;
        } else {
            if (widget->IsVisible()) widget->Hide();
            pending = d;
        }
    };
    for (CLinkRecord& record : m_Links) {
        if (record.m_pButton) follow(record.m_pButton, record.m_PendingOffset);
    }
    for (CPuceRecord& puce : m_Puces) follow(puce.m_pWidget, puce.m_PendingOffset);
}

// Takes the bullet as a child, to be deleted by ClearPuces or with this widget. Its place has to
// be set beforehand, as it is tested against the area here and moved from there by scrolling.
void CWidgetStatiqueMultiHyper::AddPuce(CWidgetObjet* widget) {
    if (!widget) return;
    m_Puces.push_back({widget, 0});
    widget->m_bInParentBounds = false;
    if (m_bPuceSound) {
        for (CPuceRecord& puce : m_Puces) {
            if (auto* button = dynamic_cast<CWidgetBouton*>(puce.m_pWidget))
                button->SetSound(m_PuceSoundName.c_str(), 100);
        }
    }
    if (!FitsInside(widget, 0)) widget->Hide();
    AddChild(widget);
}

void CWidgetStatiqueMultiHyper::ClearPuces() {
    for (CPuceRecord& puce : m_Puces) DeleteChild(puce.m_pWidget);
    m_Puces.clear();
}

void CWidgetStatiqueMultiHyper::SetPuceSound(const char* name, int volume) {
    m_bPuceSound = true;
    m_PuceSoundName = name ? name : "";
    for (CPuceRecord& puce : m_Puces) {
        if (auto* button = dynamic_cast<CWidgetBouton*>(puce.m_pWidget))
            button->SetSound(name, volume);
    }
}

// The index counts the kept records, not the caller's list: with links 0 and 2 active, index 1 is
// link 2. An index out of range gives two zeros.
std::pair<int, int> CWidgetStatiqueMultiHyper::GetLinkTarget(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Links.size())) return {0, 0};
    return {m_Links[static_cast<size_t>(index)].m_TargetA,
            m_Links[static_cast<size_t>(index)].m_TargetB};
}

// Null for an index out of range, and for a link that has no button because its text was not
// found.
CWidgetBouton* CWidgetStatiqueMultiHyper::GetLinkButton(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Links.size())) return nullptr;
    return m_Links[static_cast<size_t>(index)].m_pButton;
}

bool CWidgetStatiqueMultiHyper::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    CHandlerScope scope;
    // Other children that send event 1 need ids below kFirstLinkId, or they are taken for links.
    if (type == 1 && sender && sender->GetId() >= kFirstLinkId) {
        const int index = sender->GetId() - kFirstLinkId;
        for (const CLinkRecord& record : m_Links) {
            // The nested call arrives as type 12, so it skips this branch and goes on to the base
            // class.
            if (record.m_LinkIndex == index)
                return OnEvent(this, 12, record.m_TargetA, record.m_TargetB);
        }
        return true;
    }
    return CWidgetStatiqueMulti::OnEvent(sender, type, a, b);
}
