#pragma once

#include "foundation/string.h"

#include <cstdint>
#include <variant>
#include <vector>

class CTokenReader;

// The word files of the two in-game databases: the index that lists the fiches and the layout
// file of one fiche that places its text blocks and pictures on its pages. Both are read with
// the token reader; words that open no row are skipped, and a row cut short by the end of the
// file reads its missing values as 0 and false.

enum class CDbIndexKind { Sommaire, Index, Theme, Fiche };

struct CDbIndexRow {
    CDbIndexKind kind = CDbIndexKind::Fiche;
    int number = 0;
    bool active = false;    // FICHE rows only
    bool underline = false; // FICHE rows only
};

// The documentation index knows all four keywords; the game index only "SOMMAIRE" and "FICHE",
// the others being words to skip there.
std::vector<CDbIndexRow> ReadDbIndex(CTokenReader& reader, bool documentation);

// A "BLOC_TEXTE" row, values in file order (the size in percent, the colours as read).
struct CDbTextRow {
    int number = 0;
    int page = 0;
    bool transparent = false;
    int size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool spare = false;
    bool shadow = false;
    int text[3] = {};
    int background[3] = {};
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int alignment = 0; // the toolkit's code from the two alignment words
    bool active = false;
    CString picture;
};

// Any other row: a picture.
struct CDbPictureRow {
    int number = 0;
    int page = 0;
    CString name;
    int x = 0;
    int y = 0;
    bool icon = false;
    int width = 0;
    int height = 0;
};

using CDbLayoutRow = std::variant<CDbTextRow, CDbPictureRow>;

std::vector<CDbLayoutRow> ReadDbLayout(CTokenReader& reader);

// The toolkit's alignment code of a horizontal word ("Gauche", "Droite", else centred) and a
// vertical one ("Haut", "Bas", else centred).
int DbAlignment(const CString& horizontal, const CString& vertical);

// An ARGB colour from three components, alpha 255; components above 255 (negative ones taken as
// unsigned) count as 255.
uint32_t DbColour(const int rgb[3]);
