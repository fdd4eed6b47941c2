#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One item line of an icons file: the icon number, and for objects a third number.
struct CIconsWriterItem {
    uint32_t m_Item;
    uint32_t m_Icon;
    uint32_t m_Third = 0;
};

// An icons file: the "SCRIPT_ICONS" header, then the sections "Objets" (three numbers a line),
// "Indices" and "Destinations" (two), each only when it has items, lines ending in CR LF.
std::string BuildIconsFile(const std::vector<CIconsWriterItem>& objects,
                           const std::vector<CIconsWriterItem>& clues,
                           const std::vector<CIconsWriterItem>& destinations);
