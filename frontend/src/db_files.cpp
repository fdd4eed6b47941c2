/*
 * Turns the token stream of the database files into plain rows. ReadDbIndex yields the numbered
 * entries of the index, ReadDbLayout the text and picture blocks placed on pages. Both take tokens
 * strictly in file order, so a field skipped or read twice shifts all that follows. DbAlignment
 * and DbColour pack the words and colour components of a row into single integers.
 */
#include "frontend/db_files.h"

#include "foundation/token_reader.h"

std::vector<CDbIndexRow> ReadDbIndex(CTokenReader& reader, bool documentation) {
    std::vector<CDbIndexRow> rows;
    while (!reader.IsEOF()) {
        const CString word = reader.NextWord();
        // A word that reaches the end of the file has no number behind it, so it yields no row.
        if (reader.IsEOF()) break;
        CDbIndexRow row;
        if (word == "SOMMAIRE") {
            row.kind = CDbIndexKind::Sommaire;
        } else if (word == "FICHE") {
            row.kind = CDbIndexKind::Fiche;
        } else if (documentation && word == "INDEX") {
            row.kind = CDbIndexKind::Index;
        } else if (documentation && word == "THEME") {
            row.kind = CDbIndexKind::Theme;
        } else {
            // Skipping goes one word at a time: without documentation, INDEX 5 is dropped as two
            // unknown words.
            continue;
        }
        row.number = reader.ReadInt();
        // Only a fiche entry carries these flags; reading them for other kinds would eat the next
        // keyword.
        if (row.kind == CDbIndexKind::Fiche) {
            row.active = reader.ReadBool();
            row.underline = reader.ReadBool();
        }
        rows.push_back(row);
    }
    return rows;
}

// Unknown words fall back to centre and to the middle row. Droite with Bas gives 20 + 2 = 22,
// Droite with Haut gives 2.
int DbAlignment(const CString& horizontal, const CString& vertical) {
    // Top rows count left, centre, right; the other rows count centre, left, right.
    const bool left = horizontal == "Gauche";
    const bool right = horizontal == "Droite";
    if (vertical == "Haut") return left ? 0 : right ? 2 : 1;
    const int base = vertical == "Bas" ? 20 : 10;
    return base + (left ? 1 : right ? 2 : 0);
}

uint32_t DbColour(const int rgb[3]) {
    uint32_t colour = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const unsigned value = static_cast<unsigned>(rgb[i]);
        // The unsigned cast makes a negative component huge, so it clamps to 255 too: {300, -1,
        // 16} gives 0xFFFFFF10.
        colour |= (value > 255u ? 255u : value) << (16 - 8 * i);
    }
    return colour;
}

namespace {

CDbTextRow ReadTextRow(CTokenReader& reader, int number, int page) {
    CDbTextRow row;
    row.number = number;
    row.page = page;
    row.transparent = reader.ReadBool(true);
    row.size = reader.ReadInt(true);
    row.bold = reader.ReadBool(true);
    row.italic = reader.ReadBool(true);
    row.underline = reader.ReadBool(true);
    row.strikeout = reader.ReadBool(true);
    row.spare = reader.ReadBool(true);
    row.shadow = reader.ReadBool(true);
    for (int& component : row.text) component = reader.ReadInt(true);
    for (int& component : row.background) component = reader.ReadInt(true);
    row.left = reader.ReadInt(true);
    row.top = reader.ReadInt(true);
    row.width = reader.ReadInt(true);
    row.height = reader.ReadInt(true);
    // Both words go into locals first because C++ does not fix the order in which call arguments
    // are evaluated.
    const CString horizontal = reader.ReadWord(true);
    const CString vertical = reader.ReadWord(true);
    row.alignment = DbAlignment(horizontal, vertical);
    row.active = reader.ReadBool(true);
    row.picture = reader.ReadWord(true);
    return row;
}

CDbPictureRow ReadPictureRow(CTokenReader& reader, int number, int page) {
    CDbPictureRow row;
    row.number = number;
    row.page = page;
    row.name = reader.ReadWord(true);
    row.x = reader.ReadInt(true);
    row.y = reader.ReadInt(true);
    row.icon = reader.ReadBool(true);
    row.width = reader.ReadInt(true);
    row.height = reader.ReadInt(true);
    return row;
}

} // namespace

std::vector<CDbLayoutRow> ReadDbLayout(CTokenReader& reader) {
    std::vector<CDbLayoutRow> rows;
    while (!reader.IsEOF()) {
        const CString kind = reader.NextWord();
        // Also ends the loop at the end of the file, whose word is empty.
        if (kind.GetLength() < 2) continue;
        const int number = reader.ReadInt();
        const int page = reader.ReadInt(true);
        // Any other word of two or more characters starts a picture row.
        if (kind == "BLOC_TEXTE")
            rows.emplace_back(ReadTextRow(reader, number, page));
        else
            rows.emplace_back(ReadPictureRow(reader, number, page));
    }
    return rows;
}
