/*
 * Shows a picture, an icon and an optional text in one widget. The settings come either from a
 * block of words through ParseParams, with Create called afterwards, or from Setup, which calls
 * Create itself. Both fill the names from which Create loads the sprites. The Replace methods swap
 * one sprite later on, while SetBitmap and SetIcon do so only when the name differs.
 */
#include "widgets/widget_statique.h"

#include "foundation/string.h"

CWidgetStatique::CWidgetStatique(CSndBank* soundBank) : CWidgetObjet(soundBank) {}

CWidgetStatique::~CWidgetStatique() = default;

void CWidgetStatique::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    auto v = [&](int i) { return WordInt(words, count, i); };
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        const CString& word = words[i];
        if (IsSection(word, "TEXTE")) {
            // The tag and its 18 words are consumed together; word 17 is the multi-line flag and
            // word 18 the margin, in the order Setup passes them.
            SetTextParams(v(i + 1), v(i + 2), v(i + 3), v(i + 4), WordText(words, count, i + 5),
                          v(i + 6), v(i + 7) != 0, v(i + 8) != 0, v(i + 9) != 0, v(i + 10) != 0,
                          v(i + 11) != 0, v(i + 12) != 0, v(i + 13) != 0, v(i + 14) != 0,
                          v(i + 15) != 0, v(i + 16), v(i + 17) != 0, v(i + 18));
            i += 19;
        } else if (IsSection(word, "BITMAPS")) {
            m_PictureName = WordText(words, count, i + 1);
            i += 2;
        } else if (IsSection(word, "ICONES")) {
            m_IconName = WordText(words, count, i + 1);
            i += 2;
        } else if (IsSection(word, "PARAMS")) {
            // Only the low eight bits are kept: 257 is stored as 1.
            m_Params = static_cast<unsigned char>(v(i + 1));
            i += 2;
        } else {
            ++i;
        }
    }
}

void CWidgetStatique::Create() {
    m_pPicture = AddSprite(m_PictureName.c_str(), 1);
    m_pIcon = AddSprite(m_IconName.c_str(), 4, false, true);
    Layout();
}

void CWidgetStatique::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(m_pPicture, true);
    ShowSprite(m_pIcon, true);
}

void CWidgetStatique::ReplacePicture(const char* name, const char* path, const char* fallbackPath) {
    // Read before the sprite is replaced and put back last, so the rebuild leaves the widget
    // enabled or disabled as it was.
    const bool enabled = IsEnabled();
    RemoveSprite(m_pPicture);
    m_pPicture = AddSprite(name, 1, false, false, 0, path, fallbackPath);
    m_PictureName = name ? name : "";
    Layout();
    Invalidate();
    SetEnabled(enabled);
}

void CWidgetStatique::ReplaceIcon(const char* name, const char* path, const char* fallbackPath) {
    const bool enabled = IsEnabled();
    RemoveSprite(m_pIcon);
    // The icon keeps the sprite id it was created with, apart from the picture's.
    m_pIcon = AddSprite(name, 4, false, true, 0, path, fallbackPath);
    m_IconName = name ? name : "";
    Layout();
    Invalidate();
    SetEnabled(enabled);
}

void CWidgetStatique::SetBitmap(const char* name, const char* path, const char* fallbackPath) {
    // The comparison ignores case and looks at the name alone: the same name with another path
    // changes nothing. ReplacePicture reloads regardless.
    if (m_PictureName.CompareNoCase(name ? name : "") == 0) return;
    ReplacePicture(name, path, fallbackPath);
}

void CWidgetStatique::SetIcon(const char* name, const char* path, const char* fallbackPath) {
    if (m_IconName.CompareNoCase(name ? name : "") == 0) return;
    ReplaceIcon(name, path, fallbackPath);
}

void CWidgetStatique::Setup(bool hasText, const char16_t* text, int textId, int red, int green,
                            int blue, const char* fontName, int fontSize, bool fromFile, bool bold,
                            bool italic, bool underline, bool strikeout, bool smoothed, bool quiet,
                            bool shadow, bool outline, int alignment, const char* picture,
                            const char* icon, unsigned char params, bool multiLine, int margin) {
    if (hasText) {
        SetTextParams(textId, red, green, blue, fontName, fontSize, fromFile, bold, italic,
                      underline, strikeout, smoothed, quiet, shadow, outline, alignment, multiLine,
                      margin);
        // The text argument counts only when textId is 0; with another id it is not used here.
        if (textId == 0) SetText(text);
    }
    m_PictureName = picture ? picture : "";
    m_IconName = icon ? icon : "";
    m_Params = params;
    // Comes last, because Create loads the sprites from the names set above.
    Create();
}
