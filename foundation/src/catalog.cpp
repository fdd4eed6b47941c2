/*
 * Loads numbered texts from a file or from memory and looks them up by number. Both ways of
 * loading empty the map first, then require the header on the first line and parse the remaining
 * lines through the inherited reader. Lines that do not start with a digit are skipped.
 */
#include "foundation/catalog.h"

#include <string>
#include <vector>

namespace {

constexpr int kCatalogLineSize = 12288;
constexpr char16_t kHeader[] = u"DRAL_CATALOG";

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

CCatalog::CCatalog(const char* path) : CTextReader(path) {}

CCatalog::~CCatalog() = default;

bool CCatalog::Load(const char* path) {
    m_Entries.clear();
    m_Highest = 0;
    return Open(path) && ReadEntries();
}

bool CCatalog::LoadW(const char* path) {
    return Load(path);
}

bool CCatalog::LoadContent(std::string_view bytes) {
    m_Entries.clear();
    m_Highest = 0;
    SetContent(bytes);
    return ReadEntries();
}

// Consumes the first line, so it must run before any entry is read. Only the start is compared;
// text after the header is accepted.
bool CCatalog::CheckHeader() {
    std::vector<char16_t> line(kCatalogLineSize);
    if (!ReadLineW(line.data(), kCatalogLineSize)) return false;
    return std::u16string_view(line.data()).starts_with(kHeader);
}

bool CCatalog::ReadEntries() {
    if (!CheckHeader()) return false;
    std::vector<char16_t> buffer(kCatalogLineSize);
    std::string title = std::string("Catalog ") + GetPath();
    while (ReadLineW(buffer.data(), kCatalogLineSize)) {
        std::u16string_view line(buffer.data());
        if (!IsDigit(line.front())) continue;
        long long number = 0;
        std::size_t cursor = 0;
        // Stops as soon as the value leaves the int range, so a long run of digits cannot
        // overflow: 2147483648 ends the loop and is reported below.
        while (cursor < line.size() && IsDigit(line[cursor]) && number <= 0x7FFFFFFF) {
            number = number * 10 + (line[cursor++] - u'0');
        }
        std::size_t open = line.find(u'"', cursor);
        std::size_t close = open == std::u16string_view::npos ? open : line.find(u'"', open + 1);
        if (number > 0x7FFFFFFF || close == std::u16string_view::npos) {
            RaiseLineError(title.c_str(), static_cast<unsigned>(GetLineNumber()),
                           "Erreur de syntaxe.");
        }
        std::u16string text(line.substr(open + 1, close - open - 1));
        for (char16_t& c : text) {
            if (c == u'|') c = u'\n';
        }
        int key = static_cast<int>(number);
        // The first entry with a number wins; later duplicates are ignored.
        m_Entries.try_emplace(key, CWString(std::u16string_view(text)));
        if (key > m_Highest) m_Highest = key;
    }
    return true;
}

// On a miss the output is emptied, so no text from an earlier call remains in it.
bool CCatalog::GetText(int number, CWString& text) const {
    auto found = m_Entries.find(number);
    if (number < 0 || found == m_Entries.end()) {
        text = CWString();
        return false;
    }
    text = found->second;
    return true;
}
