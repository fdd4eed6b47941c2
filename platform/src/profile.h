#pragma once

#include <string>
#include <string_view>
#include <vector>

// A settings file with the profile rules of the original system: "[section]" lines, "key=value"
// lines, case-insensitive section and key names, blanks around names and values dropped, a value
// wholly in matching quotes taken without them, ';' comment lines, the first of duplicates found.
// Lines the rules do not read are kept as they are when the file is written back.
class CProfile {
public:
    void Parse(std::string_view text);
    std::string Write() const;

    // The value of a key; false when the section or the key is missing.
    bool Get(std::string_view section, std::string_view key, std::string& value) const;
    // Sets a key (adding the section and the key at its end when missing).
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes a key; false when it was not there.
    bool Remove(std::string_view section, std::string_view key);
    // Removes a whole section; false when it was not there.
    bool RemoveSection(std::string_view section);
    bool HasSection(std::string_view section) const;
    void AddSection(std::string_view section);
    // The keys of a section in file order.
    std::vector<std::string> Keys(std::string_view section) const;

private:
    struct CLine {
        std::string text; // as read, for lines written back unchanged
        std::string key;  // empty for lines that hold no key
        std::string value;
    };
    struct CSection {
        std::string name;
        std::string header;
        std::vector<CLine> lines;
    };
    CSection* Find(std::string_view section);
    const CSection* Find(std::string_view section) const;

    std::vector<CLine> m_Preamble;
    std::vector<CSection> m_Sections;
};

std::string_view TrimBlanks(std::string_view text);
