#pragma once

#include "foundation/text_reader.h"
#include "foundation/wstring.h"

#include <map>
#include <string_view>

// A text catalog: a "DRAL_CATALOG" file of numbered lines, each number followed by a text in
// double quotes ('|' stands for a line break), loaded whole and queried by number. 8-bit files are
// converted through the system code page.
class CCatalog : public CTextReader {
public:
    explicit CCatalog(const char* path = nullptr);
    ~CCatalog() override;

    // False when the file cannot be opened or its header is wrong; a numbered line without a
    // quoted text throws "Catalog <path>,\n\n[ligne <n>]: Erreur de syntaxe.".
    bool Load(const char* path = nullptr);
    bool LoadW(const char* path = nullptr);
    // The same from a file's bytes.
    bool LoadContent(std::string_view bytes);
    // The entry's text; for a number not read, the empty text and false. The first of two
    // entries with one number wins.
    bool GetText(int number, CWString& text) const;
    int GetHighest() const { return m_Highest; }
    int GetCount() const { return static_cast<int>(m_Entries.size()); }

private:
    bool CheckHeader();
    bool ReadEntries();

    std::map<int, CWString> m_Entries;
    int m_Highest = 0;
};
