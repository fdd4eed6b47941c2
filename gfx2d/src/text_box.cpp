/*
 * Lays out a text inside a rectangle, draws it there and finds phrases in it. Wrap splits the text
 * at line feeds, breaks paragraphs that are too wide, and stores the lines with their sizes and
 * one common line height. Drawing and the line queries run it when the dirty flag is set, and
 * Place runs it outright because the width has changed. Drawing then picks between the stored
 * lines and the whole text in one piece. FindText works on the stored lines alone and remembers
 * the line of its last match, so a wrap has to come first.
 */
#include "gfx2d/text_box.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>

namespace {

bool IsSpace(char16_t c) {
    return std::iswspace(wint_t(c)) != 0;
}

// Halves rounding down, negative differences included: text larger than its rectangle is
// centred on it rather than sent off the surface.
int32_t Half(int64_t value) {
    // Plain division rounds towards zero, so negative values need their own branch: -5 gives -3
    // here and 5 gives 2.
    return int32_t(value >= 0 ? value / 2 : -((-value + 1) / 2));
}

CWString Piece(std::u16string_view text) {
    return CWString(text);
}

CWString TrimmedLeft(std::u16string_view text) {
    CWString line(text);
    line.TrimLeft();
    return line;
}

int32_t Width(HDC dc, std::u16string_view text) {
    // The device takes a terminated string, which a view into the middle of a paragraph is not,
    // hence the copy.
    const std::u16string terminated(text);
    CTextSize size;
    GetTextDevice()->GetTextExtent(dc, terminated.c_str(), size);
    return size.cx;
}

} // namespace

bool IntersectRect(CTextRect& result, const CTextRect& a, const CTextRect& b) {
    CTextRect r;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    // Rectangles that merely share an edge still intersect. On false the result keeps its old
    // value; the local copy also lets the result be one of the two inputs.
    if (r.left > r.right || r.top > r.bottom) return false;
    result = r;
    return true;
}

CTextDrawBox::CTextDrawBox(int id, const char16_t* text, CPoint position, const char* fontName,
                           uint32_t height, bool fromFile, bool bold, bool italic, bool underline,
                           bool strikeOut, bool smooth, bool quiet, const CTextRect& box)
    : CTextDraw(id, text, position, fontName, height, fromFile, bold, italic, underline, strikeOut,
                smooth, quiet),
      m_Box(box) {}

CTextDrawBox::~CTextDrawBox() {
    FreeLines();
}

void CTextDrawBox::FreeLines() {
    m_Lines.clear();
    m_LineSizes.clear();
    m_LineCount = 0;
}

// Sets the box's sides and derives its height from the wrapped text. A value of -1 means not
// given: with a bottom alone the text is stacked upwards from it, otherwise it hangs from top, or
// from 0 when neither is given. With three lines of 16 and bottom 200, top becomes 152.
void CTextDrawBox::Place(int32_t left, int32_t width, HDC dc, int32_t top, int32_t bottom) {
    m_Box.left = left;
    m_Box.right = left + width;
    // Wrapping reads the box's left and right, so they are set first; the line count it leaves
    // gives the height below.
    Wrap(dc, false);
    const int32_t total = m_LineHeight * m_LineCount;
    if (top == -1 && bottom != -1) {
        m_Box.bottom = bottom;
        m_Box.top = bottom - total;
    } else {
        m_Box.top = top == -1 ? 0 : top;
        m_Box.bottom = m_Box.top + total;
    }
}

int32_t CTextDrawBox::GetLineCount(HDC dc) {
    if (m_Format & DT_SINGLELINE) return 1;
    if (m_Dirty) Wrap(dc, false);
    return m_LineCount;
}

CTextSize CTextDrawBox::GetLineSize(int32_t index, HDC dc) {
    if (m_Format & DT_SINGLELINE) {
        CTextSize size;
        GetSize(size, dc);
        return size;
    }
    if (m_Dirty) Wrap(dc, false);
    // An index outside the lines gives a default size rather than an error.
    if (index < 0 || index >= m_LineCount) return CTextSize();
    return m_LineSizes[size_t(index)];
}

// Trims the stored lines, not the text itself, so the next Wrap builds them from the untrimmed
// text again. The lines are measured anew because alignment and drawing use the stored widths.
void CTextDrawBox::TrimLeft() {
    for (CWString& line : m_Lines) line.TrimLeft();
    const CMeasureContext context(nullptr, m_hFont);
    for (size_t i = 0; i < m_Lines.size(); ++i)
        Measure(context.Get(), m_Lines[i].GetText(), m_LineSizes[i]);
}

void CTextDrawBox::TrimRight() {
    for (CWString& line : m_Lines) line.TrimRight();
    const CMeasureContext context(nullptr, m_hFont);
    for (size_t i = 0; i < m_Lines.size(); ++i)
        Measure(context.Get(), m_Lines[i].GetText(), m_LineSizes[i]);
}

void CTextDrawBox::Reverse() {
    for (CWString& line : m_Lines) line.Reverse(0, -1);
}

// Changes the text and the stored lines alike, so that they agree without a new wrap. The count
// returned covers the text alone; otherwise a character present in both would count twice.
int CTextDrawBox::ReplaceChar(char16_t from, char16_t to) {
    int replaced = 0;
    for (int i = 0; i < m_Text.GetLength(); ++i) {
        if (m_Text[i] == from) {
            m_Text[i] = to;
            ++replaced;
        }
    }
    for (CWString& line : m_Lines) {
        for (int i = 0; i < line.GetLength(); ++i) {
            if (line[i] == from) line[i] = to;
        }
    }
    return replaced;
}

// Returns the space to the right of the glyph, which is negative when the glyph overhangs its
// cell, or 0 when the device cannot tell. There must be a text device; the callers check for one.
int32_t CTextDrawBox::CSpacing(HDC dc, char16_t character) {
    int32_t a = 0, c = 0;
    uint32_t b = 0;
    if (!GetTextDevice()->GetCharABCWidths(dc, character, a, b, c)) return 0;
    return c;
}

// Rebuilds the lines from the text for the present box width, format and font. With hardSpaces,
// the m_HardSpace character is measured as a space but does not end a word, and is turned into a
// real space in both text and lines once the breaks are settled.
void CTextDrawBox::Wrap(HDC dc, bool hardSpaces) {
    const CMeasureContext context(dc, m_hFont);
    FreeLines();
    // Without a context to measure in, every paragraph is one line of size 0.
    const HDC use = GetTextDevice() ? context.Get() : nullptr;
    CTextSize space;
    Measure(use, u" ", space);
    // The height of a space serves for each line, so empty lines take up the same room as full
    // ones.
    m_LineHeight = space.cy;

    // Paragraphs at line feeds; a final line feed starts none when there are two or more.
    std::vector<CWString> paragraphs;
    const std::u16string_view text = m_Text.View();
    size_t begin = 0;
    for (;;) {
        // An empty text gives one empty paragraph, "a\n\nb" gives three with an empty one between,
        // and "a\n" gives just "a".
        const size_t feed = text.find(u'\n', begin);
        if (feed == std::u16string_view::npos) {
            paragraphs.push_back(Piece(text.substr(begin)));
            break;
        }
        paragraphs.push_back(Piece(text.substr(begin, feed - begin)));
        begin = feed + 1;
    }
    if (paragraphs.size() >= 2 && paragraphs.back().IsEmpty()) paragraphs.pop_back();
    // Spaces at the ends would count towards the width and push centred text to one side.
    if (m_Format & DT_CENTER) {
        for (CWString& paragraph : paragraphs) {
            paragraph.TrimLeft();
            paragraph.TrimRight();
        }
    }

    if ((m_Format & DT_NOCLIP) || !(m_Format & DT_WORDBREAK) || !use) {
        m_Lines = std::move(paragraphs);
    } else {
        for (const CWString& paragraph : paragraphs)
            WrapParagraph(use, paragraph, hardSpaces, space.cx);
    }

    // This has to wait until the words are found, or hard spaces would have become break points,
    // and has to come before the measuring below, so that the sizes are those of the final
    // characters.
    if (hardSpaces) ReplaceChar(m_HardSpace, u' ');

    m_LineCount = int32_t(m_Lines.size());
    m_LineSizes.assign(m_Lines.size(), CTextSize());
    const bool rightEdge = (m_Format & DT_RIGHT) && !(m_Format & DT_RTLREADING);
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        Measure(use, m_Lines[i].GetText(), m_LineSizes[i]);
        // Right-aligned glyphs end on the box's edge, overhang included.
        if (rightEdge && !m_Lines[i].IsEmpty() && use) {
            // With an overhang of 2 the spacing is -2, so the stored width grows by 2 and the line
            // starts 2 pixels further left.
            m_LineSizes[i].cx -= CSpacing(use, m_Lines[i][m_Lines[i].GetLength() - 1]);
        }
    }
    m_Dirty = false;
}

// Appends the lines of one paragraph to m_Lines. It keeps a running count of the room left on the
// current line and cuts the text when the next spaces or word do not fit. The context must not be
// null.
void CTextDrawBox::WrapParagraph(HDC dc, const CWString& paragraph, bool hardSpaces,
                                 int32_t spaceWidth) {
    const std::u16string_view text = paragraph.View();
    // What is measured: hard spaces count as spaces there, but words are found in the text.
    std::u16string measured(text);
    if (hardSpaces) std::replace(measured.begin(), measured.end(), m_HardSpace, u' ');
    const std::u16string_view view(measured);
    // Both edges belong to the box: left 10 and right 109 give 100 pixels.
    const int32_t boxWidth = m_Box.right - m_Box.left + 1;
    if (Width(dc, view) <= boxWidth) {
        m_Lines.push_back(paragraph);
        return;
    }

    struct CWord {
        // The spaces before a word run from searchStart, the end of the word before it, up to
        // start.
        size_t searchStart, start, end;
        int32_t width;
    };
    std::vector<CWord> words;
    for (size_t i = 0, searchStart = 0; i < text.size();) {
        if (IsSpace(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        words.push_back({searchStart, i, end, Width(dc, view.substr(i, end - i))});
        searchStart = end;
        i = end;
    }
    // Nothing but spaces, and too many for the box: they become one line with its leading spaces
    // trimmed.
    if (words.empty()) {
        m_Lines.push_back(TrimmedLeft(text));
        return;
    }

    const size_t firstLine = m_Lines.size();
    // A space of no width still takes one character of room, so that runs of spaces end.
    const int32_t spaceStep = std::max(spaceWidth, 1);
    int32_t room = boxWidth;
    size_t lineStart = 0;
    // Ends the current line before position and starts the next one there with the full width
    // free. Leading spaces are dropped from the stored line, while those at its end stay.
    auto emit = [&](size_t position) {
        m_Lines.push_back(TrimmedLeft(text.substr(lineStart, position - lineStart)));
        room = boxWidth;
        lineStart = position;
    };
    for (const CWord& word : words) {
        size_t position = word.searchStart;
        size_t spaces = word.start - word.searchStart;
        // Uses up the spaces before the word, breaking the line among them if need be. With 12
        // pixels of room, spaces 4 wide and five of them, three fit and end the line; in a box of
        // 100 the other two leave 92 for the word.
        while (spaces > 0) {
            const size_t fit = room > 0 ? size_t(room / spaceStep) : 0;
            if (fit >= spaces) {
                room -= int32_t(spaces) * spaceWidth;
                position += spaces;
                break;
            }
            // Not even one space fits on a fresh line. Giving it a line of its own uses it up,
            // without which the loop would never end.
            if (fit == 0 && position == lineStart) {
                position += 1;
                spaces -= 1;
                m_Lines.push_back(CWString(u" "));
                room = boxWidth;
                lineStart = position;
                continue;
            }
            position += fit;
            spaces -= fit;
            emit(position);
        }

        // A word that fits is not stored yet; it becomes part of the line when the next cut, or
        // the tail after the loop, takes the text from lineStart.
        if (word.width <= room) {
            room -= word.width;
            continue;
        }
        // The line is cut before the word, unless the word already starts it; an empty line would
        // be stored otherwise. Either way the word is then tried against the full box width.
        if (position > lineStart) emit(position);
        if (word.width <= room) {
            room -= word.width;
            continue;
        }
        // Wider than the box: break it, at least one character a line.
        size_t rest = word.start;
        for (;;) {
            size_t length = 1;
            int32_t width = Width(dc, view.substr(rest, 1));
            while (rest + length < word.end) {
                // Each longer piece is measured as a whole, because character widths need not add
                // up to the width of the string. A word of 25 characters, each adding 10 pixels,
                // in a box of 100 becomes pieces of 10, 10 and 5.
                const int32_t longer = Width(dc, view.substr(rest, length + 1));
                if (longer > room) break;
                ++length;
                width = longer;
            }
            if (rest + length == word.end) {
                // The last piece is left open like any fitting word, so the next word can follow
                // it on the same line.
                room -= width;
                break;
            }
            position = rest + length;
            emit(position);
            rest = position;
        }
    }
    // Lines were cut, so the text after the last cut is still to be stored, unless nothing but
    // spaces is left of it.
    if (m_Lines.size() > firstLine) {
        const CWString last = TrimmedLeft(text.substr(lineStart));
        if (!last.IsEmpty()) m_Lines.push_back(last);
        if (m_Format & DT_CENTER) {
            for (size_t i = firstLine; i < m_Lines.size(); ++i) {
                m_Lines[i].TrimLeft();
                m_Lines[i].TrimRight();
            }
        }
    } else {
        // No cut was made although the whole was too wide, which can happen when the pieces
        // measured one by one add up to less. The paragraph is kept as it is.
        m_Lines.push_back(paragraph);
    }
}

int32_t CTextDrawBox::FirstLineY(int32_t top, int32_t bottom, int32_t total) const {
    // For top 0, bottom 99 and a total of 40 the first line is at 30, leaving 30 rows free above
    // and below. The sum is made in 64 bits so that extreme edges cannot overflow.
    if (m_Format & DT_VCENTER) return top + Half(int64_t(bottom) - top - total + 1);
    if (m_Format & DT_BOTTOM) return bottom - total;
    return top;
}

void CTextDrawBox::Draw(HDC dc) {
    CTextDevice* device = GetTextDevice();
    if (!device || !dc) return;
    if (m_hFont) device->SelectObject(dc, m_hFont);
    device->SetBkColor(dc, m_BkColor);
    device->SetBkMode(dc, m_Transparent);
    const CTextRect& b = m_Box;
    if (m_Shadow) {
        device->SetTextColor(dc, m_ShadowColor);
        // The shadow is two copies, one moved right and one moved right and down. They go first so
        // that the text proper covers them, and the rectangle moves along because it is also the
        // clip.
        DrawInRect(dc, {b.left + 1, b.top, b.right + 1, b.bottom + 1});
        DrawInRect(dc, {b.left + 1, b.top + 1, b.right + 1, b.bottom + 1});
    } else if (m_Outline) {
        device->SetTextColor(dc, m_ShadowColor);
        // Nine copies, each up to one pixel off in both directions, form the outline; the middle
        // one is covered by the text drawn last.
        for (int i = -1; i <= 1; ++i) {
            for (int j = -1; j <= 1; ++j)
                DrawInRect(dc, {b.left + j, b.top + i, b.right + j, b.bottom + i});
        }
    }
    device->SetTextColor(dc, m_TextColor);
    DrawInRect(dc, m_Box);
}

bool CTextDrawBox::DrawInRect(HDC dc, const CTextRect& rect) {
    CTextDevice* device = GetTextDevice();
    if (!device || !dc) return true;
    CTextSize whole;
    GetSize(whole, dc);
    const bool rtl = m_RightToLeft != 0;
    device->SetRightToLeft(dc, rtl);
    // The format flag is brought into line with m_RightToLeft before any wrapping, since Wrap
    // reads it to decide on the overhang of right-aligned lines.
    if (rtl) {
        m_Format |= DT_RTLREADING;
    } else {
        m_Format &= ~DT_RTLREADING;
    }

    // The stored lines are used when the text holds a line feed or is wider than the rectangle,
    // any shadow or outline margin included. Otherwise the text goes out in one piece below.
    const bool multiLine =
        !(m_Format & DT_SINGLELINE) && (rect.right - rect.left + 1 < whole.cx ||
                                        m_Text.View().find(u'\n') != std::u16string_view::npos);
    if (multiLine) {
        if (m_Dirty) Wrap(dc, false);
        int32_t y = FirstLineY(rect.top, rect.bottom, m_LineCount * m_LineHeight);
        CTextRect clip = rect;
        // A rectangle wholly outside the clip leaves nothing to draw, which counts as success.
        if (HasClip() && !IntersectRect(clip, rect, m_Clip)) return true;
        for (int32_t i = 0; i < m_LineCount; ++i, y += m_LineHeight) {
            const int32_t w = m_LineSizes[size_t(i)].cx;
            int32_t x = rect.left;
            if (m_Format & DT_CENTER) {
                x = rect.left + Half(int64_t(rect.right) - rect.left - w + 1) + (rtl ? w : 0);
            } else if (m_Format & DT_RIGHT) {
                x = rtl ? rect.right : rect.right - w;
            } else if (rtl) {
                x += w;
            }
            // Edit-control style leaves out a line that would be cut at the top or bottom of the
            // box. In a box from 0 to 99 with a height of 16, a line at 80 is drawn and one at 96
            // is not.
            if ((m_Format & DT_EDITCONTROL) && (y < m_Box.top || y + whole.cy > m_Box.bottom))
                continue;
            device->ExtTextOut(dc, x, y, clip, m_Lines[size_t(i)].GetText());
        }
        return true;
    }

    const int32_t W = whole.cx, H = whole.cy;
    int32_t x = rect.left + (rtl ? W : 0);
    if (m_Format & DT_CENTER) {
        x = rect.left + Half(int64_t(rect.right) - rect.left - W + 1) + (rtl ? W : 0);
    } else if (m_Format & DT_RIGHT) {
        x = rtl ? rect.right : rect.right - W;
        // Adding a negative spacing moves the text left, so that an overhanging last glyph ends at
        // the edge, as in Wrap.
        if (!rtl && !m_Text.IsEmpty()) x += CSpacing(dc, m_Text[m_Text.GetLength() - 1]);
    }
    int32_t y = rect.top;
    if (m_Format & DT_VCENTER) {
        y = rect.top + Half(int64_t(rect.bottom) - rect.top - H + 1);
    } else if (m_Format & DT_BOTTOM) {
        y = rect.bottom - H;
    }
    if (!(m_Format & DT_NOCLIP)) {
        CTextRect clip = rect;
        if (HasClip() && !IntersectRect(clip, rect, m_Clip)) return true;
        device->ExtTextOut(dc, x, y, clip, m_Text.GetText());
    } else if (HasClip()) {
        // DT_NOCLIP lifts the clipping to the rectangle, but a clip set on the text still holds.
        device->ExtTextOut(dc, x, y, m_Clip, m_Text.GetText());
    } else {
        device->TextOut(dc, x, y, m_Text.GetText());
    }
    return true;
}

// Returns the rectangle around a phrase, edges included, or a default one with end at 0 when it is
// not found. The occurrence counts from 0, and a match has to lie within one line. To go on
// searching, pass the returned end as start: a start of 0 begins again at the first line, another
// value resumes on the line of the last match.
CTextRect CTextDrawBox::FindText(HDC dc, const char16_t* phrase, int32_t& end, int32_t start,
                                 int32_t occurrence) {
    end = 0;
    const std::u16string_view wanted(phrase ? phrase : u"");
    if (m_LineCount == 0 || wanted.empty()) return CTextRect();
    if (start == 0) m_SearchLine = 0;
    size_t from = size_t(std::max(start, 0));
    int32_t seen = 0;
    int32_t line = m_SearchLine;
    size_t found = std::u16string_view::npos;
    // The start offset belongs to the first line searched; later lines are read from their
    // beginning.
    for (; line < m_LineCount; ++line, from = 0) {
        const std::u16string_view text = m_Lines[size_t(line)].View();
        while (from < text.size()) {
            const size_t at = text.find(wanted, from);
            if (at == std::u16string_view::npos) break;
            if (seen == occurrence) {
                found = at;
                break;
            }
            ++seen;
            // Matches do not overlap. In "abcabc", occurrence 1 of "abc" skips the match at 0,
            // goes on from 3, and leaves end at 6.
            from = at + wanted.size();
        }
        if (found != std::u16string_view::npos) break;
    }
    if (found == std::u16string_view::npos) return CTextRect();
    m_SearchLine = line;

    const CMeasureContext context(dc, m_hFont);
    const CWString& text = m_Lines[size_t(line)];
    const int32_t w = m_LineSizes[size_t(line)].cx;
    const int32_t y =
        FirstLineY(m_Box.top, m_Box.bottom, m_LineCount * m_LineHeight) + line * m_LineHeight;
    int32_t x = m_Box.left;
    if (m_Format & DT_CENTER) {
        x = m_Box.left + Half(int64_t(m_Box.right) - m_Box.left - w + 1);
    } else if (m_Format & DT_RIGHT) {
        x = m_Box.right - w;
    }
    CTextSize size;
    if (found > 0) {
        // The text left of the match is measured to find how far into the line the phrase starts.
        Measure(context.Get(), text.Left(int(found)).GetText(), size);
        x += size.cx;
    }
    Measure(context.Get(), std::u16string(wanted).c_str(), size);
    end = int32_t(found + wanted.size());
    return {x, y, x + size.cx - 1, y + size.cy - 1};
}
