/*
 * Plugs the GDI functions into the text device interface. Constructing an object makes it the
 * current device and destroying it puts back the one before, so nested devices must be destroyed
 * in reverse order. The methods forward to the functions in platform/gdi.h, converting rectangles,
 * sizes and characters where the two sides differ.
 */
#include "platform/gdi_text_device.h"

#include "platform/code_page.h"
#include "platform/gdi.h"

// The previous device is read in the initialiser, before the body replaces it.
CGdiTextDevice::CGdiTextDevice() : m_pPrevious(GetTextDevice()) {
    SetTextDevice(this);
}

CGdiTextDevice::~CGdiTextDevice() {
    SetTextDevice(m_pPrevious);
}

HFONT CGdiTextDevice::LoadFont(const char* name, uint32_t height, bool fromFile, bool bold,
                               bool italic, bool underline, bool strikeOut, bool smooth,
                               bool quiet) {
    // The leading :: picks the global function; without it the method would call itself.
    return ::LoadFont(name, height, fromFile, bold, italic, underline, strikeOut, smooth, quiet);
}

void CGdiTextDevice::UnloadFont(HFONT font, const char* name, bool fromFile) {
    ::UnloadFont(font, name, fromFile);
}

HDC CGdiTextDevice::CreateDisplayIC() {
    return GdiCreateDisplayIC();
}

void CGdiTextDevice::DeleteDC(HDC dc) {
    GdiDeleteDC(dc);
}

HFONT CGdiTextDevice::SelectObject(HDC dc, HFONT font) {
    return GdiSelectObject(dc, font);
}

bool CGdiTextDevice::SetTextColor(HDC dc, uint32_t colour) {
    return GdiSetTextColor(dc, colour);
}

bool CGdiTextDevice::SetBkColor(HDC dc, uint32_t colour) {
    return GdiSetBkColor(dc, colour);
}

bool CGdiTextDevice::SetBkMode(HDC dc, bool transparent) {
    return GdiSetBkMode(dc, transparent);
}

bool CGdiTextDevice::SetRightToLeft(HDC dc, bool on) {
    return GdiSetRightToLeft(dc, on);
}

bool CGdiTextDevice::TextOut(HDC dc, int32_t x, int32_t y, const char16_t* text) {
    return GdiTextOutW(dc, x, y, text);
}

bool CGdiTextDevice::ExtTextOut(HDC dc, int32_t x, int32_t y, const CTextRect& clip,
                                const char16_t* text) {
    RECT rect;
    rect.left = clip.left;
    rect.top = clip.top;
    rect.right = clip.right;
    rect.bottom = clip.bottom;
    return GdiExtTextOutW(dc, x, y, &rect, text);
}

bool CGdiTextDevice::GetTextExtent(HDC dc, const char16_t* text, CTextSize& size) {
    SIZE extent;
    // On failure size keeps its old value, as the local extent is copied only after success.
    if (!GdiGetTextExtentW(dc, text, &extent)) return false;
    size.cx = extent.cx;
    size.cy = extent.cy;
    return true;
}

bool CGdiTextDevice::GetCharABCWidths(HDC dc, char16_t character, int32_t& a, uint32_t& b,
                                      int32_t& c) {
    const char16_t text[2] = {character, 0};
    char narrow[2] = {};
    // The width function takes one byte of the code page, so the character is narrowed first. Any
    // result but 2 ends in failure with a, b and c unwritten.
    if (WideToNarrow(narrow, text, 2) != 2) return false;
    // The cast through uint8_t keeps codes above 0x7F positive where char is signed.
    return GdiGetCharABCWidths(dc, static_cast<uint8_t>(narrow[0]), &a, &b, &c);
}
