#pragma once

#include <cstdint>
#include <vector>

#include "gfx2d/text_draw.h"

// The DrawText format bits the box reads (DT_NOPREFIX and DT_WORD_ELLIPSIS are only carried).
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_NOPREFIX = 0x800;
// Lines not wholly inside the box are not drawn.
constexpr uint32_t DT_EDITCONTROL = 0x2000;
constexpr uint32_t DT_RTLREADING = 0x20000;
constexpr uint32_t DT_WORD_ELLIPSIS = 0x40000;

// The intersection of two inclusive rectangles; false, with result untouched, when they do not
// meet.
bool IntersectRect(CTextRect& result, const CTextRect& a, const CTextRect& b);

// A text laid out in a box: broken into lines at line feeds and, with DT_WORDBREAK, at word
// boundaries to fit the box width, then aligned as DrawText would. The lines are built lazily
// and only rebuilt by Place and Wrap, or while they are marked dirty.
class CTextDrawBox : public CTextDraw {
public:
    // box: {left, top, right, bottom}, right and bottom inclusive.
    CTextDrawBox(int id, const char16_t* text, CPoint position, const char* fontName,
                 uint32_t height, bool fromFile, bool bold, bool italic, bool underline,
                 bool strikeOut, bool smooth, bool quiet, const CTextRect& box);
    ~CTextDrawBox() override;

    // Sets the box's horizontal extent, rebuilds the lines and sets its vertical extent from
    // them: from top down, or from bottom up when top is -1 and bottom is not.
    void Place(int32_t left, int32_t width, HDC dc, int32_t top, int32_t bottom);
    int32_t GetLineCount(HDC dc);
    // {0, 0} for an index outside the lines.
    CTextSize GetLineSize(int32_t index, HDC dc);

    void TrimLeft() override;
    void TrimRight() override;
    void Reverse() override;
    void Draw(HDC dc) override;
    // Draws the text once, in the current text colour, laid out in rect.
    bool DrawInRect(HDC dc, const CTextRect& rect);

    void FreeLines();
    void Wrap(HDC dc, bool hardSpaces);
    // Replaces in the text and in every line; the number replaced in the text.
    int ReplaceChar(char16_t from, char16_t to);
    // The screen rectangle of the occurrence-th match (0: the first) of phrase in the lines,
    // searched from the search line and from position start (0 restarts at the first line);
    // end gets the position after the match. All zero, end 0, when there is none.
    CTextRect FindText(HDC dc, const char16_t* phrase, int32_t& end, int32_t start,
                       int32_t occurrence);

    const CWString& GetLine(int32_t index) const { return m_Lines[size_t(index)]; }

    CTextRect m_Box;
    uint32_t m_Format = DT_NOPREFIX | DT_SINGLELINE;
    std::vector<CWString> m_Lines;
    std::vector<CTextSize> m_LineSizes;
    int32_t m_LineCount = 0;
    int32_t m_LineHeight = 0;
    bool m_Dirty = true;
    int32_t m_SearchLine = 0;
    char16_t m_HardSpace = u'#';

private:
    void WrapParagraph(HDC dc, const CWString& paragraph, bool hardSpaces, int32_t spaceWidth);
    // First line's y for the vertical alignment of `total` pixels of lines in [top, bottom].
    int32_t FirstLineY(int32_t top, int32_t bottom, int32_t total) const;
    // C spacing of a character; 0 when unknown.
    static int32_t CSpacing(HDC dc, char16_t character);
};
