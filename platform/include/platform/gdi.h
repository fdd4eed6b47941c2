#pragma once

#include <cstdint>

class CImage;
struct CFont;
struct CDeviceContext;
using HFONT = CFont*;
using HDC = CDeviceContext*;

// A GDI rectangle: right and bottom are one past the last pixel.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};

// Fonts come from FreeType: a name is looked up among the font files added with fromFile (by the
// name they were added with or their family), then as the system finds it through fontconfig,
// whose aliases give the Windows names their metric twins ("arial" Liberation Sans, "Times"
// Liberation Serif) and whose substitute stands for a face it does not know; the styles asked
// for come from the family's own faces where it has them. Without fontconfig, the system's font
// folder is searched by family and file name. height is the character cell height in pixels.
HFONT LoadFont(const char* name, uint32_t height, bool fromFile, bool bold, bool italic,
               bool underline, bool strikeOut, bool smooth, bool quiet);
void UnloadFont(HFONT font, const char* name, bool fromFile);
// Adds the fonts of a file; returns how many were added (0 when it holds none).
int AddFontResource(const char* file);
bool RemoveFontResource(const char* file);
// How many font-change notices were sent (each added or removed font file sends one).
int GetFontChangeCount();

// A context that measures text without a target.
HDC GdiCreateDisplayIC();
// A context that draws into an image (the image must stay addressable while it draws).
HDC GdiCreateImageDC(CImage* image);
void GdiDeleteDC(HDC dc);
HFONT GdiSelectObject(HDC dc, HFONT font);
HDC GetScreenDC();
void ReleaseScreenDC(HDC dc);

// 0xAARRGGBB to the GDI colour 0x00BBGGRR.
constexpr uint32_t ToColorRef(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

bool GdiSetTextColor(HDC dc, uint32_t colour);
bool GdiSetBkColor(HDC dc, uint32_t colour);
// Transparent leaves the cells' background as it is; opaque fills it with the background colour.
bool GdiSetBkMode(HDC dc, bool transparent);
// Right to left: x names the right end of the text, and the characters run leftwards.
bool GdiSetRightToLeft(HDC dc, bool on);
// (x, y) is the top left of the first character cell.
bool GdiTextOutW(HDC dc, int32_t x, int32_t y, const char16_t* text);
bool GdiExtTextOutW(HDC dc, int32_t x, int32_t y, const RECT* clip, const char16_t* text);
bool GdiGetTextExtentW(HDC dc, const char16_t* text, SIZE* size);
bool GdiGetCharABCWidths(HDC dc, uint8_t character, int32_t* a, uint32_t* b, int32_t* c);

// What a context holds (tests).
uint32_t GdiGetTextColor(HDC dc);
uint32_t GdiGetBkColor(HDC dc);
int GdiGetBkMode(HDC dc); // 1 transparent, 2 opaque
// The cell height and ascent of a font in pixels.
int32_t GetFontCellHeight(HFONT font);
int32_t GetFontAscent(HFONT font);
// The family and style of the face a font was made from ("" without a font).
const char* GetFontFamilyName(HFONT font);
const char* GetFontStyleName(HFONT font);
