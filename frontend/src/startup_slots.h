#pragma once

#include "foundation/wstring.h"

class CWidgetBitmap;
class CWidgetInterface;
class CWidgetListBox;

// The slot rows of the load and save screens and their thumbnails.

// Cell sizes of a slot row: number, quest and chapter, date, time; their height and font size.
struct CSlotRowLayout {
    int m_Widths[4];
    int m_Height;
    int m_FontSize;
};
constexpr CSlotRowLayout kSlotRows800 = {{30, 240, 90, 90}, 30, 20};
constexpr CSlotRowLayout kSlotRows640 = {{40, 200, 60, 60}, 20, 16};

// The catalog texts of the rows, read once a screen.
struct CSlotTexts {
    CWString m_Quest;   // 150
    CWString m_Chapter; // 151
    CWString m_Empty;   // 152
    static CSlotTexts Read();
};

// Adds the row of slot n (1 to 10) to the list: its cells from the saved game's header, or the
// empty text in italic when the header cannot be read. With a readable header the header stays
// in GetSaveHeader() (its reader released) and true is returned.
bool AddSlotRow(CWidgetInterface& screen, CWidgetListBox& list, const CSlotRowLayout& layout,
                const CSlotTexts& texts, const char* savesDir, int profile, int n, char side);

// The thumbnail of a slot, or none when its header cannot be read or it has no picture.
void ShowSlotThumbnail(CWidgetBitmap& thumbnail, const char* savesDir, int profile, int slot,
                       char side);

// The crest of profiles 1 to 5 on a static; any other profile leaves the template's picture.
void ShowCrest(CWidgetInterface& screen, int crestId, int profile);
