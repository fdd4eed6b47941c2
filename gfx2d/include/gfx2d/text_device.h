#pragma once

#include <cstdint>

// Fonts and device contexts belong to the platform layer, which installs its text device at
// start-up; this library only holds their handles.
struct CFont;
struct CDeviceContext;
using HFONT = CFont*;
using HDC = CDeviceContext*;

// {left, top, right, bottom} as the text calls take it.
struct CTextRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const CTextRect&) const = default;
};

struct CTextSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const CTextSize&) const = default;
};

// The font and text calls that the text drawers are built on. Colours are 0xAARRGGBB (alpha is
// ignored); every call reports failure in its result and never throws.
class CTextDevice {
public:
    virtual ~CTextDevice() = default;

    // Null when the font cannot be created.
    virtual HFONT LoadFont(const char* name, uint32_t height, bool fromFile, bool bold, bool italic,
                           bool underline, bool strikeOut, bool smooth, bool quiet) = 0;
    virtual void UnloadFont(HFONT font, const char* name, bool fromFile) = 0;

    // A context that measures but does not draw.
    virtual HDC CreateDisplayIC() = 0;
    virtual void DeleteDC(HDC dc) = 0;
    // Returns the font selected before.
    virtual HFONT SelectObject(HDC dc, HFONT font) = 0;
    virtual bool SetTextColor(HDC dc, uint32_t colour) = 0;
    virtual bool SetBkColor(HDC dc, uint32_t colour) = 0;
    virtual bool SetBkMode(HDC dc, bool transparent) = 0;
    // On: x names the right end of the text.
    virtual bool SetRightToLeft(HDC dc, bool on) = 0;
    virtual bool TextOut(HDC dc, int32_t x, int32_t y, const char16_t* text) = 0;
    virtual bool ExtTextOut(HDC dc, int32_t x, int32_t y, const CTextRect& clip,
                            const char16_t* text) = 0;
    virtual bool GetTextExtent(HDC dc, const char16_t* text, CTextSize& size) = 0;
    // The spacing of one character after conversion to the ANSI code page.
    virtual bool GetCharABCWidths(HDC dc, char16_t character, int32_t& a, uint32_t& b,
                                  int32_t& c) = 0;
};

// Not owned; null removes it (fonts can then not be created).
void SetTextDevice(CTextDevice* device);
CTextDevice* GetTextDevice();
