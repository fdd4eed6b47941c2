/*
 * Draws a text at a point with its own font, and supplies the measuring that text classes build
 * on. The constructor loads the font from the current text device and the destructor hands it back
 * if a device is still set. Measuring goes through a short-lived context, which uses the caller's
 * dc or creates one for the display. Drawing needs both a device and a dc and otherwise does
 * nothing.
 */
#include "gfx2d/text_draw.h"

#include "foundation/errors.h"

CMeasureContext::CMeasureContext(HDC dc, HFONT font) : m_Dc(dc) {
    CTextDevice* device = GetTextDevice();
    if (!device) return;
    if (!m_Dc) {
        m_Dc = device->CreateDisplayIC();
        // Marks the context as its own, so that the destructor deletes it and leaves a caller's dc
        // alone.
        m_Created = m_Dc != nullptr;
    }
    if (m_Dc && font) device->SelectObject(m_Dc, font);
}

CMeasureContext::~CMeasureContext() {
    if (m_Created && GetTextDevice()) GetTextDevice()->DeleteDC(m_Dc);
}

CTextDraw::CTextDraw(int id, const char16_t* text, CPoint position, const char* fontName,
                     uint32_t height, bool fromFile, bool bold, bool italic, bool underline,
                     bool strikeOut, bool smooth, bool quiet)
    : CNamedObject(id, 0), m_FontName(fontName ? fontName : ""), m_Text(text ? text : u""),
      m_FontFromFile(fromFile ? 1 : 0), m_FontHeight(int32_t(height)), m_X(position.x),
      m_Y(position.y) {
    if (CTextDevice* device = GetTextDevice()) {
        m_hFont = device->LoadFont(m_FontName.GetText(), height, fromFile, bold, italic, underline,
                                   strikeOut, smooth, quiet);
    }
    if (!m_hFont) ThrowError("CTextDraw::CTextDraw(): error creating font...");
}

CTextDraw::~CTextDraw() {
    // A device removed before its texts leaves their fonts to it.
    CTextDevice* device = GetTextDevice();
    if (m_hFont && device) device->UnloadFont(m_hFont, m_FontName.GetText(), m_FontFromFile != 0);
}

bool CTextDraw::Measure(HDC dc, const char16_t* text, CTextSize& size) {
    size = CTextSize();
    CTextDevice* device = GetTextDevice();
    if (!device || !dc) return false;
    if (device->GetTextExtent(dc, text, size)) return true;
    // The device may have written part of a size before failing; callers get a cleared one.
    size = CTextSize();
    return false;
}

bool CTextDraw::GetSize(CTextSize& size, HDC dc) {
    const CMeasureContext context(dc, m_hFont);
    const bool measured = Measure(context.Get(), m_Text.GetText(), size);
    // A shadow reaches one pixel further right and down, an outline one pixel on each side. A text
    // of 50 by 16 thus measures 51 by 17 or 52 by 18.
    const int32_t margin = m_Shadow ? 1 : m_Outline ? 2 : 0;
    size.cx += margin;
    size.cy += margin;
    return measured;
}

void CTextDraw::TrimLeft() {
    m_Text.TrimLeft();
}

void CTextDraw::TrimRight() {
    m_Text.TrimRight();
}

void CTextDraw::Reverse() {
    m_Text.Reverse(0, -1);
}

bool CTextDraw::HasClip() const {
    // A clip whose four edges are 0 stands for no clip.
    return m_Clip.left || m_Clip.top || m_Clip.right || m_Clip.bottom;
}

// Does not check for a device; Draw has done so before calling.
void CTextDraw::Out(HDC dc, int32_t x, int32_t y, const char16_t* text) {
    CTextDevice* device = GetTextDevice();
    if (HasClip()) {
        device->ExtTextOut(dc, x, y, m_Clip, text);
    } else {
        device->TextOut(dc, x, y, text);
    }
}

void CTextDraw::Draw(HDC dc) {
    CTextDevice* device = GetTextDevice();
    if (!device || !dc) return;
    if (m_hFont) device->SelectObject(dc, m_hFont);
    device->SetBkColor(dc, m_BkColor);
    device->SetBkMode(dc, m_Transparent);
    device->SetRightToLeft(dc, m_RightToLeft != 0);
    const char16_t* text = m_Text.GetText();
    if (m_Shadow) {
        device->SetTextColor(dc, m_ShadowColor);
        // The shadow or outline copies go first, so that the text in its own colour lies on top.
        Out(dc, m_X + 1, m_Y, text);
        Out(dc, m_X + 1, m_Y + 1, text);
    } else if (m_Outline) {
        device->SetTextColor(dc, m_ShadowColor);
        for (int i = -1; i <= 1; ++i) {
            for (int j = -1; j <= 1; ++j) Out(dc, m_X + i, m_Y + j, text);
        }
    }
    device->SetTextColor(dc, m_TextColor);
    Out(dc, m_X, m_Y, text);
}
