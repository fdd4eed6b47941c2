/*
 * Builds the slot rows, thumbnails and profile crests shown by the save screens. Both the row and
 * the thumbnail code read a save's header through a shared reader, use what it holds and then
 * release it, so the release has to come last. A slot that cannot be read is shown as empty and
 * not treated as an error.
 */
#include "startup_slots.h"

#include "foundation/archive.h"
#include "frontend/home_screen.h"
#include "frontend/save_thumbnail.h"
#include "startup_widgets.h"
#include "widgets/widget_bitmap.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_statique.h"

#include <string>

namespace {

CWString Number(unsigned value) {
    return CWString(std::to_string(value).c_str());
}

} // namespace

CSlotTexts CSlotTexts::Read() {
    return {CatalogText(150), CatalogText(151), CatalogText(152)};
}

// Adds one row for slot n and returns whether the slot holds a readable save; the save screen uses
// the result to find the first free slot. All cells of a row share the id 100 + n, so slot 3 gets
// 103.
bool AddSlotRow(CWidgetInterface& screen, CWidgetListBox& list, const CSlotRowLayout& layout,
                const CSlotTexts& texts, const char* savesDir, int profile, int n, char side) {
    const int row = list.AddLine();
    const int id = 100 + n;
    CWString number = Number(static_cast<unsigned>(n));
    number += u".";
    list.SetCell(row, 0,
                 MakeCellStatique(screen, id, layout.m_Widths[0], layout.m_Height, number,
                                  layout.m_FontSize));
    const bool readable = ReadSaveHeader(savesDir, static_cast<unsigned>(profile),
                                         static_cast<unsigned>(n), side, false);
    // An unreadable slot gets just its number and the empty text, and returns without a release
    // because no header was read.
    if (!readable) {
        list.SetCell(row, 1,
                     MakeCellStatique(screen, id, layout.m_Widths[1], layout.m_Height,
                                      texts.m_Empty, layout.m_FontSize, true));
        return false;
    }
    const CSaveHeader& header = GetSaveHeader();
    // "%s %d - %s %d": quest text, quest + 1, chapter text, chapter.
    CWString title(texts.m_Quest);
    title += u" ";
    // Quests are stored from 0 and chapters as displayed: a stored quest 0 with chapter 3 reads as
    // quest 1, chapter 3.
    title += Number(header.m_Quest + 1);
    title += u" - ";
    title += texts.m_Chapter;
    title += u" ";
    title += Number(header.m_Chapter);
    list.SetCell(row, 1,
                 MakeCellStatique(screen, id, layout.m_Widths[1], layout.m_Height, title,
                                  layout.m_FontSize));
    list.SetCell(row, 2,
                 MakeCellStatique(screen, id, layout.m_Widths[2], layout.m_Height,
                                  CWString(header.m_Date), layout.m_FontSize));
    list.SetCell(row, 3,
                 MakeCellStatique(screen, id, layout.m_Widths[3], layout.m_Height,
                                  CWString(header.m_Time), layout.m_FontSize));
    // The header fields are read from shared state, so the release waits until the title, date and
    // time cells are built.
    ReleaseSaveReader();
    return true;
}

void ShowSlotThumbnail(CWidgetBitmap& thumbnail, const char* savesDir, int profile, int slot,
                       char side) {
    // The slot test comes first, so a slot of -1 or 0 clears the picture without any file access.
    if (slot < 1 || !ReadSaveHeader(savesDir, static_cast<unsigned>(profile),
                                    static_cast<unsigned>(slot), side, false)) {
        thumbnail.ClearImage();
        return;
    }
    // LoadSaveThumbnail takes no slot and relies on the header read just before. A missing
    // picture, or one of another class, gives null and clears the widget.
    auto* picture = dynamic_cast<CSaveThumbnailImage*>(LoadSaveThumbnail());
    if (picture)
        thumbnail.SetImage(picture->m_Image);
    else
        thumbnail.ClearImage();
    ReleaseSaveReader();
}

void ShowCrest(CWidgetInterface& screen, int crestId, int profile) {
    auto* crest = NeedWidget<CWidgetStatique>(screen, crestId);
    // Crests exist for profiles 1 to 5; with another number the widget keeps what it already
    // shows.
    if (profile >= 1 && profile <= 5)
        crest->SetBitmap(CIntAccueil::GetBlasonSprite(profile).c_str());
}
