/*
 * Gives widgets their look: template parsing, text, pictures, tooltip, rollover and animation.
 * Parsing stores names and settings, and Create then loads the pictures and sizes the frame. Text
 * settings are kept in fields, from which RebuildText makes a fresh line or box drawer, while
 * PlaceText and MoveText only shift the existing one. OnMouseMove arms the tooltip, and the ticks
 * called from Update open it and send enter and leave events. The tooltip and rollover owner are
 * shared, so at most one widget holds each.
 */
#include "foundation/errors.h"
#include "foundation/task.h"
#include "gfx2d/sprite.h"
#include "gfx2d/sprite_file.h"
#include "gfx2d/sprite_list.h"
#include "gfx2d/text_box.h"
#include "media/snd_bank.h"
#include "shell/mouse.h"
#include "shell/process_layer.h"
#include "shell/toolkit_link.h"
#include "widgets/toolkit.h"
#include "widgets/widget.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Compared with differences of GetClockTime in BulleTick.
constexpr double kBulleDelay = 0.5;

// Text rectangles take the widget's edges as they are, without the extra pixel added to sprite
// clips.
CTextRect ToTextRect(const CRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Turns an alignment code into Win32 DT_ flags. Codes 0, 1, 2 are left, centre, right at the top;
// 10, 11, 12 are centre, left, right in the middle; 20, 21, 22 are the same three at the bottom.
// Unknown codes stay left and top.
uint32_t BoxFormat(int alignment, bool rightToLeft) {
    uint32_t format = DT_WORDBREAK | DT_WORD_ELLIPSIS | DT_NOPREFIX;
    switch (alignment) {
    case 1:
        format |= DT_CENTER;
        break;
    case 2:
        format |= DT_RIGHT;
        break;
    case 10:
        format |= DT_CENTER | DT_VCENTER;
        break;
    case 11:
        format |= DT_VCENTER;
        break;
    case 12:
        format |= DT_VCENTER | DT_RIGHT;
        break;
    case 20:
        format |= DT_BOTTOM | DT_CENTER;
        break;
    case 21:
        format |= DT_BOTTOM;
        break;
    case 22:
        format |= DT_BOTTOM | DT_RIGHT;
        break;
    default:
        break;
    }
    // The code has been mirrored by now, so a paragraph written as left aligned (11) arrives here
    // as 12 and gets right-to-left reading order.
    if (rightToLeft && (alignment == 2 || alignment == 12 || alignment == 22))
        format |= DT_RTLREADING;
    return format;
}

// The height of the pointer's current picture: tooltips open below it.
int PointerHeight() {
    auto* mouse = dynamic_cast<CMouse*>(FindProcess("Mouse"));
    // With no mouse process the height counts as 0 and the tooltip opens level with the pointer.
    if (!mouse) return 0;
    int width = 0, height = 0;
    mouse->GetPictureSize(width, height);
    return height;
}

} // namespace

// Reads a number tolerantly: a missing word or one that doesn't start with a number gives 0, so a
// short block parses without errors. "99999999" is cut to 16777216.
int CWidgetObjet::WordInt(const CString* words, int count, int i) {
    if (!words || i < 0 || i >= count) return 0;
    // Values are runs of up to 255 digits. Beyond 2^24 no position, size, colour or id means
    // anything more, and the geometry built on them stays far from overflowing.
    constexpr long long kLimit = 1 << 24;
    const long long value = std::strtoll(words[i].c_str(), nullptr, 10);
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// Template sections.

const char* CWidgetObjet::WordText(const CString* words, int count, int i) {
    // The result points into words, so it must not outlive that array.
    return words && i >= 0 && i < count ? words[i].c_str() : "";
}

// Reads words 0 to 5 as name, id, x, y, width and height.
void CWidgetObjet::PlaceFromBlock(const CString* words, int count) {
    Place(WordText(words, count, 0), WordInt(words, count, 1), WordInt(words, count, 2),
          WordInt(words, count, 3), WordInt(words, count, 4), WordInt(words, count, 5));
}

bool CWidgetObjet::IsSection(const CString& word, const char* keyword) {
    return word.CompareNoCase(keyword) == 0;
}

// Expects i on a keyword inside the array. A known section is applied and i moves past it;
// otherwise i stays put and false lets the caller try its own keywords. Missing values read as 0
// and i may end beyond count, so loops must test i < count.
bool CWidgetObjet::ParseCommonSection(const CString* words, int count, int& i) {
    const CString& word = words[i];
    auto v = [&](int k) { return WordInt(words, count, i + k); };
    if (IsSection(word, "BORDER")) {
        SetBorder(true, WidgetColour(v(1), v(2), v(3)), v(4));
        // The keyword plus its four values: a section starting at 7 leaves i at 12.
        i += 5;
        return true;
    }
    if (IsSection(word, "BULLE")) {
        // Template tooltips carry a text id and no literal text, hence the null.
        SetBulle(v(1), nullptr, v(2), v(3), v(4), v(5) != 0, v(6) != 0, v(7) != 0, v(8) != 0,
                 v(9) != 0, v(10) != 0, v(11) != 0, v(12) != 0, v(13) != 0, v(14) != 0, v(15) != 0,
                 v(16), v(17), v(18), v(19), v(20), v(21));
        i += 22;
        return true;
    }
    if (IsSection(word, "ROLLOVER")) {
        // A shape of 0 or less keeps the current pointer shape.
        SetRollover(true, v(1));
        i += 2;
        return true;
    }
    if (IsSection(word, "ANIMS")) {
        // Starting animation and setting its speed act on sprites already in the list, so the
        // pictures must be loaded before this section is applied.
        PlayAnims(v(1) != 0);
        SetAnimsOnRollover(v(2) != 0);
        SetAnimSpeed(v(3));
        i += 4;
        return true;
    }
    return false;
}

void CWidgetObjet::ParseParams(const CString* words, int count) {
    // The MAIN block: the root's name and absolute rectangle, then its pictures.
    Place(count > 0 ? words[0].c_str() : "", 0, WordInt(words, count, 1), WordInt(words, count, 2),
          WordInt(words, count, 3), WordInt(words, count, 4));
    for (int i = 5; i < count;) {
        // Only names are kept here; Create does the loading.
        if (IsSection(words[i], "BITMAPS")) {
            if (i + 1 < count) m_BitmapName = words[i + 1];
            i += 2;
        } else if (IsSection(words[i], "PATTERNS")) {
            m_bPatterns = true;
            // A list cut short leaves the remaining names empty, and AddSprite then yields no tile
            // for them.
            for (int k = 0; k < 9; ++k)
                m_PatternNames[k] = i + 1 + k < count ? words[i + 1 + k] : CString();
            i += 10;
        } else {
            // Skips an unknown word one at a time until the next keyword turns up.
            ++i;
        }
    }
}

// Loads what ParseParams recorded: one picture with id 0, or nine frame tiles with ids 1 to 9.
void CWidgetObjet::Create() {
    if (!m_bPatterns) {
        SetBitmap(m_BitmapName.c_str());
        return;
    }
    for (int k = 0; k < 9; ++k) m_pPatterns[k] = AddSprite(m_PatternNames[k].c_str(), k + 1);
    // The tiles are hidden in the list because DrawPatternFrame places and draws them itself, one
    // tile many times over.
    ShowAllSprites(false);
    // Runs after loading, since SetSize takes the tile size from the first tile. The size given so
    // far becomes the inner area and the frame is added around it.
    if (GetWidth() >= 1 && GetHeight() >= 1) SetSize(GetWidth(), GetHeight());
}

// Text.

void CWidgetObjet::SetTextParams(int textId, int red, int green, int blue, const char*, int size,
                                 bool fromFile, bool bold, bool italic, bool underline,
                                 bool strikeout, bool smoothed, bool quiet, bool shadow,
                                 bool outline, int alignment, bool multiLine, int margin) {
    // Stores the text settings and builds the drawer last, when the fields it reads are set. The
    // font name argument is unused: the toolkit's font applies to the text of each widget.
    m_TextMargin = margin;
    m_bHasText = true;
    m_bMultiLine = multiLine;
    m_Alignment = alignment;
    // Kept as written in the template, so that MirrorAlignment can bring it back when
    // right-to-left is switched off.
    m_UnmirroredAlignment = alignment;
    if (GetWidgetToolkit().m_bRightToLeft) {
        m_bRightToLeft = true;
        MirrorAlignment();
    }
    // An unknown id empties the text and leaves id -1. An id of 0 or less keeps the text already
    // there.
    if (textId > 0) {
        CWString text;
        if (GetWidgetText(textId, text)) {
            m_Text = text;
            m_TextId = textId;
        } else {
            m_Text = CWString();
            m_TextId = -1;
        }
    } else {
        m_TextId = textId;
    }
    m_TextColour = WidgetColour(red, green, blue);
    m_FontSize = size;
    m_bFromFile = fromFile;
    m_bBold = bold;
    m_bItalic = italic;
    m_bUnderline = underline;
    m_bStrikeout = strikeout;
    m_bSmoothed = smoothed;
    m_bQuiet = quiet;
    m_bShadow = shadow;
    m_bOutline = outline;
    m_TextScroll = 0;
    RebuildText();
}

void CWidgetObjet::SetText(const char16_t* text) {
    m_bHasText = true;
    m_Text = CWString(text ? text : u"");
    // Direct text belongs to no text id. Null is taken as empty text.
    m_TextId = -1;
    m_TextScroll = 0;
    RebuildText();
}

bool CWidgetObjet::SetTextId(int id) {
    CWString text;
    if (id <= 0 || !GetWidgetText(id, text)) return false;
    SetText(text.GetText());
    // Set after SetText, which resets the id to -1.
    m_TextId = id;
    return true;
}

// Leaves m_bHasText alone, so on a widget without text the number is stored but no drawer is
// built.
void CWidgetObjet::SetTextNumber(int number) {
    CWString text;
    text.Format(u"%d", number);
    m_Text = text;
    m_TextId = -1;
    RebuildText();
}

// Reads the leading number of the text: "12abc" gives 12 and empty text 0. Characters beyond 255
// become '?', which ends the number, and 20 characters are plenty for an int.
int CWidgetObjet::GetTextNumber() const {
    std::string narrow;
    for (int i = 0; i < m_Text.GetLength() && narrow.size() < 20; ++i) {
        const char16_t c = m_Text[i];
        narrow.push_back(c < 256 ? static_cast<char>(c) : '?');
    }
    return std::atoi(narrow.c_str());
}

bool CWidgetObjet::SetTextColor(uint32_t colour) {
    if (colour == m_TextColour) return false;
    m_TextColour = colour;
    // Colour doesn't affect the measurements, so the drawer is changed in place instead of being
    // rebuilt.
    if (m_pTextDraw) m_pTextDraw->m_TextColor = colour;
    Invalidate();
    return true;
}

bool CWidgetObjet::SetTextBackground(uint32_t colour) {
    m_bTransparentText = false;
    if (colour == m_TextBackground) {
        // The flag changed even when the colour did not: the drawer follows it.
        if (m_pTextDraw && m_pTextDraw->m_Transparent) {
            m_pTextDraw->m_Transparent = false;
            m_pTextDraw->m_BkColor = colour;
            Invalidate();
        }
        return false;
    }
    m_TextBackground = colour;
    if (m_pTextDraw) {
        m_pTextDraw->m_Transparent = false;
        m_pTextDraw->m_BkColor = colour;
    }
    Invalidate();
    return true;
}

bool CWidgetObjet::SetFontSize(int size) {
    if (size == m_FontSize) return false;
    m_FontSize = size;
    // A new size changes the text's width, height and line breaks, so the drawer has to be made
    // and measured again.
    RebuildText();
    return true;
}

// Positive values move the text up. This affects multi-line text; the position of a single line
// ignores the scroll.
void CWidgetObjet::SetTextScroll(int pixels) {
    m_TextScroll = pixels;
    PlaceText();
    Invalidate();
}

// Replaces the drawer from the stored fields. PlaceText and MoveText cast the drawer by
// m_bMultiLine, so whoever changes that flag must rebuild before either runs.
void CWidgetObjet::RebuildText() {
    if (!m_bHasText) return;
    m_pTextDraw.reset();
    if (m_bMultiLine) {
        BuildTextBox();
    } else {
        BuildTextLine();
    }
    Invalidate();
}

// The caller owns the result and still has to set its colour, clip and direction.
CTextDraw* CWidgetObjet::MakeTextLine(const CWString& text) const {
    return new CTextDraw(0, text.GetText(), {m_Rect.left, m_Rect.top},
                         GetWidgetToolkit().m_FontName.c_str(), static_cast<uint32_t>(m_FontSize),
                         m_bFromFile, m_bBold, m_bItalic, m_bUnderline, m_bStrikeout, m_bSmoothed,
                         m_bQuiet);
}

CTextDraw* CWidgetObjet::MakeTextBlock(const CWString& text) const {
    // Scrolling lifts the box but not the clip below, so lines scrolled past the widget's top edge
    // are cut off. The margin applies to the left side alone.
    const CTextRect box{m_Rect.left + m_TextMargin, m_Rect.top - m_TextScroll, m_Rect.right,
                        m_Rect.bottom};
    auto* block = new CTextDrawBox(
        0, text.GetText(), {box.left, box.top}, GetWidgetToolkit().m_FontName.c_str(),
        static_cast<uint32_t>(m_FontSize), m_bFromFile, m_bBold, m_bItalic, m_bUnderline,
        m_bStrikeout, m_bSmoothed, m_bQuiet, box);
    block->m_Clip = {m_Rect.left + m_TextMargin, m_Rect.top, m_Rect.right, m_Rect.bottom};
    block->m_Format = DT_WORDBREAK | DT_WORD_ELLIPSIS | DT_NOPREFIX;
    return block;
}

// Finds where a single line starts, centred vertically. Right-to-left text is positioned by its
// right end, so its width is added: left 100, width 200 and text 60 wide with alignment 1 gives
// 170, or 230 right to left. Codes other than 0, 1 and 2 use the top-left corner.
CPoint CWidgetObjet::TextLinePosition() const {
    const int w = GetWidth(), h = GetHeight();
    const int r = m_bRightToLeft ? m_TextWidth : 0;
    const int y = m_Rect.top + (h - m_TextHeight) / 2;
    switch (m_Alignment) {
    case 0:
        return {m_Rect.left + m_TextMargin + r, y};
    case 1:
        return {m_Rect.left + (w - m_TextWidth) / 2 + r, y};
    case 2:
        return {m_Rect.left + w - m_TextMargin - m_TextWidth + r, y};
    default:
        return {m_Rect.left, m_Rect.top};
    }
}

void CWidgetObjet::BuildTextLine() {
    std::unique_ptr<CTextDraw> line(MakeTextLine(m_Text));
    CTextSize size;
    // Measured before positioning, because TextLinePosition reads m_TextWidth and m_TextHeight.
    line->GetSize(size, nullptr);
    m_TextWidth = size.cx;
    m_TextHeight = size.cy;
    const CPoint position = TextLinePosition();
    line->m_X = position.x;
    line->m_Y = position.y;
    line->m_RightToLeft = m_bRightToLeft ? 1 : 0;
    line->m_TextColor = m_TextColour;
    if (!m_bTransparentText) {
        line->m_Transparent = false;
        line->m_BkColor = m_TextBackground;
    }
    line->m_Clip = ToTextRect(m_Rect);
    line->m_Shadow = m_bShadow;
    // Shadow wins when both are asked for.
    line->m_Outline = !m_bShadow && m_bOutline;
    m_pTextDraw = std::move(line);
}

void CWidgetObjet::BuildTextBox() {
    std::unique_ptr<CTextDraw> made(MakeTextBlock(m_Text));
    auto* box = static_cast<CTextDrawBox*>(made.get());
    // Format and direction go in before the measuring, and the dirty mark makes the box lay out
    // its lines again with them.
    box->m_Format = BoxFormat(m_Alignment, m_bRightToLeft);
    box->m_RightToLeft = m_bRightToLeft ? 1 : 0;
    box->m_Dirty = true;
    CTextSize size;
    box->GetSize(size, nullptr);
    m_TextWidth = size.cx;
    m_TextHeight = size.cy;
    if (m_bCustomTextClip) box->m_Clip = m_CustomTextClip;
    box->m_TextColor = m_TextColour;
    if (!m_bTransparentText) {
        box->m_Transparent = false;
        box->m_BkColor = m_TextBackground;
    }
    box->m_Shadow = m_bShadow;
    box->m_Outline = !m_bShadow && m_bOutline;
    m_pTextDraw = std::move(made);
}

// Multi-line text keeps this clip through rebuilds and PlaceText. A single line returns to the
// widget's rectangle at the next of either.
void CWidgetObjet::SetCustomTextClip(const CTextRect& clip) {
    m_bCustomTextClip = true;
    m_CustomTextClip = clip;
    if (m_pTextDraw) m_pTextDraw->m_Clip = clip;
}

// Fits the existing drawer to the current rectangle, margin and scroll without making a new one.
void CWidgetObjet::PlaceText() {
    if (!m_pTextDraw) return;
    if (!m_bMultiLine) {
        const CPoint position = TextLinePosition();
        m_pTextDraw->m_X = position.x;
        m_pTextDraw->m_Y = position.y;
        m_pTextDraw->m_Clip = ToTextRect(m_Rect);
        return;
    }
    auto* box = static_cast<CTextDrawBox*>(m_pTextDraw.get());
    const CTextRect placed{m_Rect.left + m_TextMargin, m_Rect.top - m_TextScroll, m_Rect.right,
                           m_Rect.bottom};
    // Line breaks depend on the width alone, so a box that just moved or scrolled keeps its
    // layout.
    if (placed.right - placed.left != box->m_Box.right - box->m_Box.left) box->m_Dirty = true;
    box->m_Box = placed;
    box->m_X = placed.left;
    box->m_Y = placed.top;
    box->m_Clip = m_bCustomTextClip ? m_CustomTextClip
                                    : CTextRect{m_Rect.left + m_TextMargin, m_Rect.top,
                                                m_Rect.right, m_Rect.bottom};
}

// Shifts position, clip and box by the same amount, so nothing is measured or wrapped again.
void CWidgetObjet::MoveText(CPoint delta) {
    if (!m_pTextDraw) return;
    m_pTextDraw->m_X += delta.x;
    m_pTextDraw->m_Y += delta.y;
    CTextRect& clip = m_pTextDraw->m_Clip;
    clip = {clip.left + delta.x, clip.top + delta.y, clip.right + delta.x, clip.bottom + delta.y};
    // Saved back so that the next PlaceText doesn't restore the clip from before the move.
    if (m_bCustomTextClip) m_CustomTextClip = clip;
    if (m_bMultiLine) {
        CTextRect& box = static_cast<CTextDrawBox*>(m_pTextDraw.get())->m_Box;
        box = {box.left + delta.x, box.top + delta.y, box.right + delta.x, box.bottom + delta.y};
    }
}

// Swaps left and right codes, such as 11 and 12, and leaves centred ones as they are. Set
// m_bRightToLeft first. With it on, each call swaps again, so call this once per change of
// direction or after a fresh alignment.
void CWidgetObjet::MirrorAlignment() {
    if (!m_bRightToLeft) {
        m_Alignment = m_UnmirroredAlignment;
        return;
    }
    m_UnmirroredAlignment = m_Alignment;
    switch (m_Alignment) {
    case 0:
        m_Alignment = 2;
        break;
    case 2:
        m_Alignment = 0;
        break;
    case 11:
        m_Alignment = 12;
        break;
    case 12:
        m_Alignment = 11;
        break;
    case 21:
        m_Alignment = 22;
        break;
    case 22:
        m_Alignment = 21;
        break;
    default:
        break;
    }
}

void CWidgetObjet::SetRightToLeft(bool on) {
    // Besides saving work, this prevents a second swap of the alignment. The children aren't
    // visited in that case either.
    if (m_bRightToLeft == on) return;
    m_bRightToLeft = on;
    MirrorAlignment();
    RebuildText();
    for (CNamedObject* node : m_Children) static_cast<CWidgetObjet*>(node)->SetRightToLeft(on);
}

// Pictures.

CSprite* CWidgetObjet::AddSprite(const char* name, int id, bool pingPong, bool centred, int step,
                                 const char* path, const char* fallbackPath) {
    // A template writes a single character where it wants no picture.
    if (!name || std::char_traits<char>::length(name) <= 1) return nullptr;
    // Tries the given path first, then the fallback. A picture found in neither raises an error
    // naming the widget and sprite ids.
    CSprite* sprite = m_pSprites->Add(name, id, path);
    if (!sprite && fallbackPath) sprite = m_pSprites->Add(name, id, fallbackPath);
    if (!sprite) {
        ThrowError("CWidgetObjet::AddSprite : Sprite non trouvé (nom:%s;id_widget:%d;id:%d) !",
                   name, GetId(), id);
    }
    // Toolkit sprites are placed by their top-left, never centred by the library.
    sprite->m_Unplaced = false;
    if (sprite->GetFile()->GetCount() >= 1) {
        // Playing back and forth takes priority over a requested step.
        if (pingPong) {
            sprite->m_PingPong = true;
            sprite->m_Step = 1;
        } else if (step > 0) {
            sprite->m_Step = step;
        }
    }
    const CPoint size = GetSpriteSize(sprite);
    // The first picture gives its size to a widget that has none. This must precede placing, as
    // the centre and the clip come from m_Rect.
    if (GetWidth() <= 0) SetWidth(size.x);
    if (GetHeight() <= 0) SetHeight(size.y);
    if (centred) {
        const CPoint centre = GetCentre();
        PlaceSprite(sprite, centre.x, centre.y, true);
    } else {
        PlaceSprite(sprite, m_Rect.left, m_Rect.top, false);
    }
    ShowSprite(sprite, true);
    return sprite;
}

// Swaps the background picture. An empty or one-character name leaves the widget without one.
void CWidgetObjet::SetBitmap(const char* name) {
    if (m_pBitmap) {
        RemoveSprite(m_pBitmap);
        m_pBitmap = nullptr;
    }
    m_BitmapName = name ? name : "";
    m_pBitmap = AddSprite(m_BitmapName.c_str(), 0);
}

// Returns false for a null sprite only, not to tell whether anything changed; a repaint is asked
// for just when the visibility differs.
bool CWidgetObjet::ShowSprite(CSprite* sprite, bool visible) {
    if (!sprite) return false;
    if (sprite->IsVisible() != visible) Invalidate();
    sprite->SetVisible(visible);
    return true;
}

void CWidgetObjet::ShowAllSprites(bool visible) {
    // First and Next share a position kept by the list, so code inside such a loop must not start
    // another walk over the same list.
    for (CSprite* sprite = m_pSprites->First(); sprite; sprite = m_pSprites->Next())
        sprite->SetVisible(visible);
}

bool CWidgetObjet::PlaceSprite(CSprite* sprite, int x, int y, bool centred) {
    if (!sprite) return false;
    // A sprite already at these coordinates is left alone, clip included. The comparison uses the
    // point as passed in, before any centring.
    if (sprite->m_X == x && sprite->m_Y == y) return true;
    if (centred) {
        const CPoint size = GetSpriteSize(sprite);
        // Turns a centre into a top-left corner: x 50 for a picture 33 wide gives 50 - 16 = 34.
        x -= static_cast<int>(static_cast<unsigned>(size.x) / 2);
        y -= static_cast<int>(static_cast<unsigned>(size.y) / 2);
    }
    sprite->m_X = x;
    sprite->m_Y = y;
    sprite->m_Unplaced = false;
    sprite->m_Clip = CRect(m_Rect.left, m_Rect.top, m_Rect.right + 1, m_Rect.bottom + 1);
    Invalidate();
    return true;
}

// Expects m_Rect to have moved already, as MoveBy does, because the new clip is taken from it.
void CWidgetObjet::MoveSprites(CPoint delta) {
    for (CSprite* sprite = m_pSprites->First(); sprite; sprite = m_pSprites->Next()) {
        // Not through PlaceSprite's early return: a sprite at the target already still moves.
        sprite->m_X += delta.x;
        sprite->m_Y += delta.y;
        sprite->m_Unplaced = false;
        sprite->m_Clip = CRect(m_Rect.left, m_Rect.top, m_Rect.right + 1, m_Rect.bottom + 1);
    }
    Invalidate();
}

// Gives the size of the frame now showing, or 0 by 0 when there is no sprite or file.
CPoint CWidgetObjet::GetSpriteSize(const CSprite* sprite) {
    if (!sprite || !sprite->GetFile()) return {0, 0};
    int32_t size[2] = {0, 0};
    sprite->GetFile()->GetSize(sprite->m_Current, size);
    return {size[0], size[1]};
}

void CWidgetObjet::RemoveSprite(CSprite* sprite) {
    if (!sprite) return;
    // The tile and bitmap pointers are cleared before the list drops the sprite, so later drawing
    // can't follow a stale pointer.
    for (CSprite*& pattern : m_pPatterns) {
        if (pattern == sprite) pattern = nullptr;
    }
    if (m_pBitmap == sprite) m_pBitmap = nullptr;
    m_pSprites->RemoveSprite(sprite);
}

void CWidgetObjet::DrawSprites(CImage& image) {
    m_pSprites->Draw(image);
}

// Resizes the widget. For a pattern frame the size means the inner area, rounded up to whole
// tiles, with one tile added on each side.
void CWidgetObjet::SetSize(int width, int height) {
    const CPoint tileSize = GetSpriteSize(m_bPatterns ? m_pPatterns[0] : nullptr);
    // A pattern frame needs a top-left picture of some height; without one the area is sized
    // as a plain widget and no frame is drawn.
    if (m_bPatterns && tileSize.y > 0) {
        const int tile = tileSize.y;
        int x = m_Rect.left, y = m_Rect.top;
        int rows = height / tile;
        if (height % tile) {
            ++rows;
            y -= (tile * rows - height) / 2;
        }
        int columns = width / tile;
        if (width % tile) {
            ++columns;
            // Shares the rounding between both sides. Tile 16, width 40, left 100: three columns
            // make 48, so x moves back 4 to 96, and with the edge tiles the rectangle runs from 80
            // to 159.
            x -= (tile * columns - width) / 2;
        }
        m_TileSize = tile;
        m_PatternColumns = columns;
        m_PatternRows = rows;
        m_Rect = CRect(x - tile, y - tile, x + tile * (columns + 1) - 1, y + tile * (rows + 1) - 1);
        Invalidate();
        return;
    }
    // Zeroing the tile size makes DrawPatternFrame return at once.
    if (m_bPatterns) m_TileSize = m_PatternColumns = m_PatternRows = 0;
    m_Rect = CRect(m_Rect.left, m_Rect.top, m_Rect.left + width - 1, m_Rect.top + height - 1);
    const CRect clip(m_Rect.left, m_Rect.top, m_Rect.right + 1, m_Rect.bottom + 1);
    for (CSprite* sprite = m_pSprites->First(); sprite; sprite = m_pSprites->Next())
        sprite->m_Clip = clip;
    Invalidate();
}

void CWidgetObjet::SetBorder(bool on, uint32_t colour, int width) {
    m_bBorder = on;
    m_BorderColour = colour;
    m_BorderWidth = width;
    Invalidate();
}

// Tooltip.

void CWidgetObjet::SetBulle(int textId, const char16_t* text, int red, int green, int blue,
                            bool fromFile, bool bold, bool italic, bool underline, bool strikeout,
                            bool smoothed, bool quiet, bool shadow, bool outline, bool border,
                            bool noBackground, int bgRed, int bgGreen, int bgBlue, int borderRed,
                            int borderGreen, int borderBlue) {
    m_bBulle = true;
    m_BulleTextId = textId;
    m_BulleText = CWString(text ? text : u"");
    // Without a background the requested text colour is ignored and opaque white is used; the
    // stored background and border colours stay as they were.
    m_BulleTextColour = noBackground ? 0xFFFFFFFFu : WidgetColour(red, green, blue);
    m_bBulleFromFile = fromFile;
    m_bBulleBold = bold;
    m_bBulleItalic = italic;
    m_bBulleUnderline = underline;
    m_bBulleStrikeout = strikeout;
    m_bBulleSmoothed = smoothed;
    m_bBulleQuiet = quiet;
    m_bBulleShadow = shadow;
    m_bBulleOutline = outline;
    m_bBulleBorder = border;
    m_bBulleNoBackground = noBackground;
    if (!noBackground) {
        m_BulleBackground = WidgetColour(bgRed, bgGreen, bgBlue);
        if (border) m_BulleBorderColour = WidgetColour(borderRed, borderGreen, borderBlue);
    }
}

void CWidgetObjet::SetBulleText(int textId, const char16_t* text) {
    m_BulleTextId = textId;
    m_BulleText = CWString(text ? text : u"");
    // Cancels a pending tooltip and closes one showing the old text. The next mouse move over the
    // widget starts the wait again.
    GetWidgetState().m_bBulleArmed = false;
    if (GetWidgetState().m_pBulleOwner == this) EndBulle();
}

// Opens the box beside the pointer first, as its size is known only once it is laid out, and then
// moves it back onto the screen.
void CWidgetObjet::ShowBulleNow() {
    if (!m_bBulle) return;
    int x = m_LastPointer.x + 3;
    int y = m_LastPointer.y + PointerHeight();
    ShowBulleBox(m_BulleTextId, m_BulleText, m_BulleTextColour, m_bBulleFromFile, m_bBulleBold,
                 m_bBulleItalic, m_bBulleUnderline, m_bBulleStrikeout, m_bBulleSmoothed,
                 m_bBulleQuiet, m_bBulleShadow, m_bBulleOutline, m_bBulleBorder,
                 m_bBulleNoBackground, m_BulleBackground, m_BulleBorderColour, {x, y});
    const CBulleBox& box = GetBulleBox();
    if (!box.m_bShown) return;
    const CWidgetToolkit& toolkit = GetWidgetToolkit();
    const int boxW = box.m_Box.right - box.m_Box.left + 1;
    const int boxH = box.m_Box.bottom - box.m_Box.top + 1;
    // Flips the box above the pointer. On a screen 600 high with the pointer at 580 and 20 tall, a
    // box of 30 would end at 630, so it goes to 580 - 30 - 5 = 545.
    if (y + boxH >= toolkit.m_Height) {
        y = m_LastPointer.y - boxH - 5;
        MoveBulleBox({x, y});
    }
    // Slides the box left until it ends at the screen edge: 120 wide on a width of 800 gives x
    // 680.
    if (x + boxW >= toolkit.m_Width) MoveBulleBox({toolkit.m_Width - boxW, y});
    // Ownership is recorded only for a box that really opened; the return above leaves the owner
    // untouched.
    GetWidgetState().m_pBulleOwner = this;
}

void CWidgetObjet::EndBulle() {
    CWidgetState& state = GetWidgetState();
    state.m_pBulleOwner = nullptr;
    state.m_bBulleArmed = false;
    HideBulleBox();
}

// Closes the tooltip whichever widget owns it.
void CWidgetObjet::EndBulleIfShown() {
    if (GetWidgetState().m_pBulleOwner) EndBulle();
}

// Opens the tooltip once the pointer has rested long enough, provided no other tooltip is open.
void CWidgetObjet::BulleTick() {
    CWidgetState& state = GetWidgetState();
    if (!m_bHovered || !m_bBulle || !m_bVisible || !(m_bEnabled || m_bBulleWhenDisabled) ||
        !state.m_bBulleArmed || state.m_pBulleOwner)
        return;
    if (GetClockTime() - state.m_BulleStart < kBulleDelay) return;
    ShowBulleNow();
    // Disarmed even if no box appeared, so the attempt isn't repeated on each tick; another mouse
    // move arms it again.
    state.m_bBulleArmed = false;
}

// Rollover.

void CWidgetObjet::SetRollover(bool on, int shape) {
    m_bRollover = on;
    const int old = m_PointerShape;
    if (shape > 0) m_PointerShape = shape;
    if (GetWidgetState().m_pRollover != this) return;
    if (!on) {
        RolloverLeave();
    } else if (m_PointerShape != old) {
        // Entering again sends the event with the new shape, so a handler can update the pointer
        // while it rests on the widget.
        RolloverEnter();
    }
}

void CWidgetObjet::RolloverEnter() {
    // Recorded before the event, so a handler already sees this widget as the current one.
    GetWidgetState().m_pRollover = this;
    // Event type 0 reports rollover: a is the pointer shape, b is 1 on entering and 0 on leaving.
    OnEvent(this, 0, m_PointerShape, 1);
    if (m_bAnimsOnRollover && !m_bPlayAnims) RunAnims(true);
}

void CWidgetObjet::RolloverLeave() {
    // Cleared before the event, so a handler that hides or deletes this widget doesn't trigger a
    // second leave.
    GetWidgetState().m_pRollover = nullptr;
    OnEvent(this, 0, m_PointerShape, 0);
    // Animations that PlayAnims keeps running aren't stopped by the pointer leaving.
    if (m_bAnimsOnRollover && !m_bPlayAnims) RunAnims(false);
}

// Works from Update rather than from mouse moves, so a widget disabled under a resting pointer
// also gets its leave event.
void CWidgetObjet::RolloverTick() {
    const bool current = GetWidgetState().m_pRollover == this;
    if (m_bHovered) {
        if (IsRoot() || !m_bRollover) return;
        if (current) {
            if (!m_bVisible || !m_bEnabled) RolloverLeave();
        } else if (m_bVisible && m_bEnabled) {
            RolloverEnter();
        }
    } else if (current) {
        RolloverLeave();
    }
}

// Animation.

void CWidgetObjet::PlayAnims(bool on) {
    m_bPlayAnims = on;
    RunAnims(on);
}

// Applies to the sprites loaded so far and restarts them from position 0. A speed of 0 also resets
// their timing fields.
void CWidgetObjet::SetAnimSpeed(int speed) {
    for (CSprite* sprite = m_pSprites->First(); sprite; sprite = m_pSprites->Next()) {
        sprite->m_Speed = static_cast<float>(speed);
        sprite->m_Position = 0;
        if (speed == 0) {
            sprite->m_StartTime = 0;
            sprite->m_LastTime = -1.0;
        }
    }
}

// Starts or stops sprites through their step. With no usable sprite m_bAnimating stays false, so
// Update requests no repaints and a later call can try again once pictures are loaded.
void CWidgetObjet::RunAnims(bool on) {
    if (on == m_bAnimating) return;
    bool any = false;
    for (CSprite* sprite = m_pSprites->First(); sprite; sprite = m_pSprites->Next()) {
        if (sprite->GetFile()->GetCount() < 1) continue;
        sprite->m_Step = on ? 1 : 0;
        any = true;
    }
    m_bAnimating = any && on;
}

// Sounds.

CSndVoice* CWidgetObjet::LoadSound(const char* name, int volume) {
    // A widget made without a sound bank is silent: callers get null and must allow for it.
    if (!m_pSoundBank) return nullptr;
    CSndVoice* voice = m_pSoundBank->AddVoice(name, -1, false);
    if (voice) voice->SetVolume(volume);
    return voice;
}

// Hands the voice back to the bank that made it. A null voice or a missing bank is ignored.
void CWidgetObjet::FreeSound(CSndVoice* voice) {
    if (m_pSoundBank && voice) m_pSoundBank->ReleaseVoice(voice);
}
