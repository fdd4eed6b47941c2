/*
 * Parses an icon script into one dense table per section kind and answers lookups by item number.
 * Parsing runs in two passes: number lines are first gathered as records while the highest item of
 * each kind is tracked, then each table is sized once and filled. A script without the expected
 * header fails the load with the tables already emptied. Lookups outside a table yield kUnset, so
 * callers need no range check of their own.
 */
#include "shell/icons_database.h"

#include "shell/shell_system.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr const char* kTitle = "Icons Database";
constexpr const char* kSyntax = "Erreur de syntaxe.";
constexpr const char* kHeader = "SCRIPT_ICONS";
constexpr int kLineSize = 1024;
constexpr char kSectionNames[CIconsDatabase::kKinds][16] = {"Objets", "Indices", "Destinations"};

struct CRecord {
    uint32_t item;
    uint32_t value;
};

// The kind a section line selects, or -1 for a line that is no known section.
int SectionKind(const char* line) {
    // The bracket must stand in the first column, and a closing one must follow somewhere on the
    // line.
    if (line[0] != '[' || !std::strchr(line + 1, ']')) return -1;
    CString name;
    CTextReader::GetIdentifier(line + 1, name, true);
    for (int kind = 0; kind < CIconsDatabase::kKinds; ++kind)
        if (std::strcmp(name.c_str(), kSectionNames[kind]) == 0) return kind;
    return -1;
}

} // namespace

CIconsDatabase::~CIconsDatabase() = default;

bool CIconsDatabase::Load(const char* fileName) {
    std::string bytes;
    // When the read fails, the path and tables of the previous load are left as they were.
    if (!fileName || !GetShellSystem().ReadDataFile(fileName, bytes)) return false;
    m_Path = fileName;
    return LoadContent(bytes);
}

bool CIconsDatabase::LoadContent(std::string_view bytes) {
    SetContent(bytes);
    for (auto& table : m_Tables) table.clear();
    return ReadEntries();
}

bool CIconsDatabase::ReadEntries() {
    char line[kLineSize];
    // Just the prefix is compared, so the header line may carry more text.
    if (!ReadLine(line, sizeof line) || std::strncmp(line, kHeader, std::strlen(kHeader)) != 0)
        return false;

    std::vector<CRecord> records[kKinds];
    uint32_t counts[kKinds] = {0, 0, 0};
    // No kind until the first section: a number line there has nowhere to go.
    int kind = -1;
    while (ReadLine(line, sizeof line)) {
        const auto lineNumber = static_cast<unsigned>(GetLineNumber());
        uint32_t item = 0;
        if (!ParseUInt(line, item)) {
            kind = SectionKind(line);
            if (kind < 0) RaiseLineError(kTitle, lineNumber, kSyntax);
            continue;
        }
        uint32_t icon = 0;
        const char* next = NextToken(SkipBlanks(line));
        if (kind < 0 || !next || !ParseUInt(next, icon))
            RaiseLineError(kTitle, lineNumber, kSyntax);
        uint32_t value = icon;
        if (kind == 0) {
            uint32_t third = 0;
            next = NextToken(next);
            if (!next || !ParseUInt(next, third)) RaiseLineError(kTitle, lineNumber, kSyntax);
            // Kind 0 packs two numbers: "5 12 3" stores (3 << 16) | 12 = 0x0003000C for item 5,
            // and GetIconNumber later returns 12.
            value = (third << 16) | (icon & 0xFFFF);
        }
        // A table for this item would wrap its count or be unbounded.
        if (item >= kMaxItems) RaiseLineError(kTitle, lineNumber, kSyntax);
        records[kind].push_back({item, value});
        // The count is the highest item plus one: items 2 and 7 give 8 slots, and the gaps stay
        // kUnset.
        if (counts[kind] < item + 1) counts[kind] = item + 1;
    }

    for (int k = 0; k < kKinds; ++k) {
        if (counts[k] == 0) continue;
        m_Tables[k].assign(counts[k], kUnset);
        // Records are replayed in file order, so the last line naming an item wins.
        for (const CRecord& record : records[k]) m_Tables[k][record.item] = record.value;
    }
    return true;
}

uint32_t CIconsDatabase::GetCount(int kind) const {
    return kind >= 0 && kind < kKinds ? static_cast<uint32_t>(m_Tables[kind].size()) : 0;
}

uint32_t CIconsDatabase::GetEntry(int kind, uint32_t item) const {
    // Item numbers come from the scripts: one outside the table reads as never named.
    if (item >= GetCount(kind)) return kUnset;
    return m_Tables[kind][item];
}

uint16_t CIconsDatabase::GetIconNumber(int kind, uint32_t item) const {
    return static_cast<uint16_t>(GetEntry(kind, item) & 0xFFFF);
}
