/*
 * Builds the text of an icons file in memory: a SCRIPT_ICONS line, then objects, clues and
 * destinations as bracketed sections of space-separated numbers, with CRLF line ends.
 */
#include "testing/icons_writer.h"

namespace {

void AddSection(std::string& out, const char* name, const std::vector<CIconsWriterItem>& items,
                bool third) {
    // An empty list leaves out its heading too, so three empty lists give just the SCRIPT_ICONS
    // line.
    if (items.empty()) return;
    out += "[";
    out += name;
    out += "]\r\n";
    for (const CIconsWriterItem& item : items) {
        out += std::to_string(item.m_Item) + " " + std::to_string(item.m_Icon);
        if (third) out += " " + std::to_string(item.m_Third);
        out += "\r\n";
    }
}

} // namespace

std::string BuildIconsFile(const std::vector<CIconsWriterItem>& objects,
                           const std::vector<CIconsWriterItem>& clues,
                           const std::vector<CIconsWriterItem>& destinations) {
    std::string out = "SCRIPT_ICONS\r\n";
    AddSection(out, "Objets", objects, true);
    AddSection(out, "Indices", clues, false);
    AddSection(out, "Destinations", destinations, false);
    return out;
}
