/*
 * Builds the index and layout texts of a fiche database from rows given by a test, and writes such
 * a text to disk. Rows come out one per line in the order given, with no check that they belong
 * together. The builders put CR LF at the line ends themselves, which is why WriteDbFile opens its
 * file in binary mode.
 */
#include "testing/fiche_writer.h"

#include <fstream>
#include <sstream>

namespace {

const char* Bool(bool value) {
    return value ? "1" : "0";
}

// The tens of the code choose the height and the units the side, but the units count differently
// in the top row, where 0 is left. So 0 gives Haut and Gauche, 2 gives Haut and Droite, 11 gives
// Centre and Gauche, and 20 gives Bas and Centre.
void AlignmentWords(int code, const char*& horizontal, const char*& vertical) {
    vertical = code < 10 ? "Haut" : code < 20 ? "Centre" : "Bas";
    const int column = code % 10;
    if (code < 10)
        horizontal = column == 0 ? "Gauche" : column == 2 ? "Droite" : "Centre";
    else
        horizontal = column == 1 ? "Gauche" : column == 2 ? "Droite" : "Centre";
}

} // namespace

std::string BuildDbIndex(const std::vector<CDbIndexRow>& rows) {
    std::ostringstream out;
    out << "// index\r\n";
    for (const CDbIndexRow& row : rows) {
        switch (row.kind) {
        case CDbIndexKind::Sommaire:
            out << "SOMMAIRE " << row.number;
            break;
        case CDbIndexKind::Index:
            out << "INDEX " << row.number;
            break;
        case CDbIndexKind::Theme:
            out << "THEME " << row.number;
            break;
        case CDbIndexKind::Fiche:
            // Fiche lines are the ones that carry the two flags; the other kinds end after their
            // number.
            out << "FICHE " << row.number << ' ' << Bool(row.active) << ' ' << Bool(row.underline);
            break;
        }
        out << "\r\n";
    }
    return out.str();
}

std::string BuildDbLayout(const std::vector<CDbLayoutRow>& rows) {
    std::ostringstream out;
    for (const CDbLayoutRow& any : rows) {
        if (const auto* row = std::get_if<CDbTextRow>(&any)) {
            const char* horizontal = nullptr;
            const char* vertical = nullptr;
            AlignmentWords(row->alignment, horizontal, vertical);
            out << "BLOC_TEXTE " << row->number << " Page " << row->page << " Transp "
                << Bool(row->transparent) << " Taille " << row->size << " Gras " << Bool(row->bold)
                << " Ital " << Bool(row->italic) << " Soul " << Bool(row->underline) << " Barre "
                << Bool(row->strikeout) << " Res " << Bool(row->spare) << " Ombre "
                << Bool(row->shadow);
            // The tag is repeated for each colour part, so a white background reads F 255 F 255 F
            // 255.
            for (int c : row->text) out << " C " << c;
            for (int c : row->background) out << " F " << c;
            // An empty picture name is written as the word Null, so the last field is not left
            // blank.
            out << " X " << row->left << " Y " << row->top << " L " << row->width << " H "
                << row->height << " AlH " << horizontal << " AlV " << vertical << " Actif "
                << Bool(row->active) << " Image "
                << (row->picture.IsEmpty() ? "Null" : row->picture.c_str());
        } else {
            // std::get throws if the row holds another type, so a new kind of row needs a branch
            // of its own before this one.
            const auto& picture = std::get<CDbPictureRow>(any);
            out << "IMAGE " << picture.number << " Page " << picture.page << " Nom "
                << picture.name.c_str() << " X " << picture.x << " Y " << picture.y << " Icone "
                << Bool(picture.icon) << " L " << picture.width << " H " << picture.height;
        }
        out << "\r\n";
    }
    return out.str();
}

// Gives an active, opaque-looking base row that a test can adjust: 200 by 40 at (10, 10), size
// 100, on white. Fields not set here keep the defaults of CDbTextRow.
CDbTextRow MakeDbTextRow(int number, int page) {
    CDbTextRow row;
    row.number = number;
    row.page = page;
    row.size = 100;
    row.background[0] = row.background[1] = row.background[2] = 255;
    row.left = 10;
    row.top = 10;
    row.width = 200;
    row.height = 40;
    row.active = true;
    row.picture = "Null";
    return row;
}

bool WriteDbFile(const std::string& hostPath, const std::string& text) {
    std::ofstream file(hostPath, std::ios::binary);
    file << text;
    // The stream buffers its output, so it is flushed before the state is read; a failed open,
    // write or flush all give false. An existing file is replaced, but a missing folder is not
    // created.
    return static_cast<bool>(file.flush());
}
