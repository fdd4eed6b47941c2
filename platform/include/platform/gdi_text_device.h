/*
 * Puts the platform's font and text calls behind the CTextDevice interface, so that drawing code
 * can measure and draw text knowing only that interface.
 */
#pragma once

#include "gfx2d/text_device.h"

// The text device over the platform's font and text calls (FreeType), installed while it lives.
class CGdiTextDevice : public CTextDevice {
public:
    CGdiTextDevice();
    ~CGdiTextDevice() override;

    HFONT LoadFont(const char* name, uint32_t height, bool fromFile, bool bold, bool italic,
                   bool underline, bool strikeOut, bool smooth, bool quiet) override;
    void UnloadFont(HFONT font, const char* name, bool fromFile) override;
    HDC CreateDisplayIC() override;
    void DeleteDC(HDC dc) override;
    HFONT SelectObject(HDC dc, HFONT font) override;
    bool SetTextColor(HDC dc, uint32_t colour) override;
    bool SetBkColor(HDC dc, uint32_t colour) override;
    bool SetBkMode(HDC dc, bool transparent) override;
    bool SetRightToLeft(HDC dc, bool on) override;
    bool TextOut(HDC dc, int32_t x, int32_t y, const char16_t* text) override;
    // The clip is a reference, so a rectangle is required here; unclipped text goes through
    // TextOut.
    bool ExtTextOut(HDC dc, int32_t x, int32_t y, const CTextRect& clip,
                    const char16_t* text) override;
    bool GetTextExtent(HDC dc, const char16_t* text, CTextSize& size) override;
    // The character has 16 bits here but GdiGetCharABCWidths takes a byte: 0x0416 would narrow to
    // 0x16. a and c are signed because a glyph may overhang its cell.
    bool GetCharABCWidths(HDC dc, char16_t character, int32_t& a, uint32_t& b, int32_t& c) override;

private:
    CTextDevice* m_pPrevious;
};
