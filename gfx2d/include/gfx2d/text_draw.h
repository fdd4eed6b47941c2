#pragma once

#include <cstdint>

#include "foundation/named_object.h"
#include "foundation/string.h"
#include "foundation/wstring.h"
#include "gfx2d/rect.h"
#include "gfx2d/text_device.h"

// One 16-bit text in a system font, drawn into a device context at a position, with an optional
// one-pixel shadow or outline in the shadow colour. Never locks pixels itself: the caller hands
// it the context of a surface it has prepared.
class CTextDraw : public CNamedObject {
public:
    // Throws "CTextDraw::CTextDraw(): error creating font..." when the font cannot be created.
    CTextDraw(int id, const char16_t* text, CPoint position, const char* fontName, uint32_t height,
              bool fromFile, bool bold, bool italic, bool underline, bool strikeOut, bool smooth,
              bool quiet);
    ~CTextDraw() override;

    // Width and height of the text in the font, plus 1 with the shadow or 2 with the outline;
    // false when it could not be measured. Without a context a display context is used.
    bool GetSize(CTextSize& size, HDC dc = nullptr);

    virtual void TrimLeft();
    virtual void TrimRight();
    // Reverses the characters of the whole text (right-to-left texts are stored reversed).
    virtual void Reverse();
    virtual void Draw(HDC dc);

    // Any value non-zero: text is clipped to m_Clip.
    bool HasClip() const;

    HFONT m_hFont = nullptr;
    CString m_FontName;
    CWString m_Text;
    int32_t m_FontFromFile = 0;
    int32_t m_FontHeight = 0;
    CTextRect m_Clip;
    uint32_t m_TextColor = 0xFFFFFFFF;
    uint32_t m_BkColor = 0xFF000000;
    // Used by both the shadow and the outline.
    uint32_t m_ShadowColor = 0xFF000000;
    bool m_Transparent = true;
    bool m_Shadow = false;
    // Ignored while the shadow is on.
    bool m_Outline = false;
    int32_t m_X = 0;
    int32_t m_Y = 0;
    // (m_X, m_Y) names the right end of the text.
    int32_t m_RightToLeft = 0;

protected:
    // The text call of every draw: clipped when a clip is set.
    void Out(HDC dc, int32_t x, int32_t y, const char16_t* text);
    // Width and height of a text in the font, without any margin; {0, 0} when it fails.
    static bool Measure(HDC dc, const char16_t* text, CTextSize& size);
};

// A context to measure in: the caller's, or a display context made here (and deleted with this
// object), with the font selected either way.
class CMeasureContext {
public:
    CMeasureContext(HDC dc, HFONT font);
    CMeasureContext(const CMeasureContext&) = delete;
    CMeasureContext& operator=(const CMeasureContext&) = delete;
    ~CMeasureContext();
    HDC Get() const { return m_Dc; }

private:
    HDC m_Dc = nullptr;
    bool m_Created = false;
};
