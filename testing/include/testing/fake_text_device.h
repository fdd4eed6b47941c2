#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx2d/image.h"
#include "gfx2d/text_device.h"

// One text call seen by the fake device, with the context's state at that moment.
struct CFakeTextCall {
    int32_t x = 0;
    int32_t y = 0;
    std::u16string text;
    bool clipped = false;
    CTextRect clip;
    uint32_t colour = 0;
    bool rightToLeft = false;
    bool transparent = false;
};

// A text device with fixed metrics that installs itself while it lives. A character cell is the
// font height high; widths: space 4, 'i' 2, 'W' and 'M' 10, anything else 6. Italic fonts have a
// C spacing of -2 on every character. A glyph's ink is its cell less the last column (plus two
// columns of overhang in italic); a space has none. Contexts made by CreateImageDC draw into an
// image (16 or 32 bits a pixel), clipped to it and, for ExtTextOut, to the rectangle with right
// and bottom excluded as GDI does.
class CFakeTextDevice : public CTextDevice {
public:
    CFakeTextDevice();
    ~CFakeTextDevice() override;

    static int32_t CharWidth(char16_t character);
    HDC CreateImageDC(CImage* image);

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
    bool ExtTextOut(HDC dc, int32_t x, int32_t y, const CTextRect& clip,
                    const char16_t* text) override;
    bool GetTextExtent(HDC dc, const char16_t* text, CTextSize& size) override;
    bool GetCharABCWidths(HDC dc, char16_t character, int32_t& a, uint32_t& b, int32_t& c) override;

    std::vector<CFakeTextCall> m_Calls;
    // Fonts of these names cannot be created.
    std::vector<std::string> m_RefusedFonts;
    int m_FontsLoaded = 0;
    int m_FontsUnloaded = 0;
    int m_ContextsAlive = 0;
    std::string m_LastFontName;
    uint32_t m_LastFontHeight = 0;

private:
    bool Draw(HDC dc, int32_t x, int32_t y, const CTextRect* clip, const char16_t* text);
    CTextDevice* m_pPrevious;
};
