/*
 * Reads a settings text into sections of lines, answers and changes keys by name, and writes the
 * text back. Each line keeps its raw text beside the key and value parsed from it; Write uses only
 * the raw text, so whatever changes a value must rebuild that text too, as Set does. Lookups go
 * through Find, which takes the first section whose name matches without regard to case. Lines
 * before the first section go to the preamble, which is written back but not searched.
 */
#include "profile.h"

#include "foundation/string.h"

#include <cstddef>

// The result is a view into the caller's text, so it is valid only as long as that text is. Text
// of blanks alone gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Replaces whatever was held before. A last line without a newline is read like the others, and
// Write then ends it with one.
void CProfile::Parse(std::string_view text) {
    m_Preamble.clear();
    m_Sections.clear();
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The carriage return is dropped from the kept text, so a file with CRLF line ends is
        // written back with LF alone.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view line = TrimBlanks(raw);
        if (!line.empty() && line.front() == '[') {
            const size_t close = line.find(']');
            CSection section;
            section.header = std::string(raw);
            // For "[ Video ] x" the name is "Video", while the header keeps the whole line.
            // Without a closing bracket the rest of the line is the name.
            section.name = std::string(TrimBlanks(line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            m_Sections.push_back(std::move(section));
            continue;
        }
        CLine entry;
        entry.text = std::string(raw);
        const size_t equals = line.find('=');
        // The line is already trimmed, so an equals sign past position 0 means that the key cannot
        // be empty. A line such as "=5" has no key and is kept as text only.
        if (!line.empty() && line.front() != ';' && equals != std::string_view::npos &&
            equals > 0) {
            entry.key = std::string(TrimBlanks(line.substr(0, equals)));
            std::string_view value = TrimBlanks(line.substr(equals + 1));
            // Two characters are the least that can hold a pair of quotes: a lone quote stays as
            // the value, and "" gives an empty one. Blanks inside the quotes survive, since
            // trimming came before.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            entry.value = std::string(value);
        }
        (m_Sections.empty() ? m_Preamble : m_Sections.back().lines).push_back(std::move(entry));
    }
}

std::string CProfile::Write() const {
    std::string out;
    for (const CLine& line : m_Preamble) out += line.text + "\n";
    for (const CSection& section : m_Sections) {
        out += section.header + "\n";
        for (const CLine& line : section.lines) out += line.text + "\n";
    }
    return out;
}

CProfile::CSection* CProfile::Find(std::string_view section) {
    for (CSection& candidate : m_Sections)
        if (EqualNoCase(candidate.name, section)) return &candidate;
    return nullptr;
}

const CProfile::CSection* CProfile::Find(std::string_view section) const {
    for (const CSection& candidate : m_Sections)
        if (EqualNoCase(candidate.name, section)) return &candidate;
    return nullptr;
}

bool CProfile::Get(std::string_view section, std::string_view key, std::string& value) const {
    const CSection* found = Find(section);
    if (!found) return false;
    for (const CLine& line : found->lines) {
        // Blank and comment lines have an empty key and must not match, even when an empty key is
        // asked for.
        if (!line.key.empty() && EqualNoCase(line.key, key)) {
            value = line.value;
            return true;
        }
    }
    return false;
}

void CProfile::AddSection(std::string_view section) {
    if (Find(section)) return;
    CSection added;
    added.name = std::string(section);
    added.header = "[" + added.name + "]";
    m_Sections.push_back(std::move(added));
}

bool CProfile::HasSection(std::string_view section) const {
    return Find(section) != nullptr;
}

void CProfile::Set(std::string_view section, std::string_view key, std::string_view value) {
    AddSection(section);
    CSection* found = Find(section);
    CLine entry;
    entry.key = std::string(key);
    entry.value = std::string(value);
    entry.text = entry.key + "=" + entry.value;
    for (CLine& line : found->lines) {
        if (!line.key.empty() && EqualNoCase(line.key, key)) {
            // The key keeps the spelling it has in the file: setting "volume" to 7 over "Volume =
            // 3" writes "Volume=7". Blanks and quotes of the old line are not kept.
            entry.key = line.key;
            entry.text = entry.key + "=" + entry.value;
            line = std::move(entry);
            return;
        }
    }
    // After the last key, before any blank or comment lines that end the section.
    size_t at = found->lines.size();
    while (at > 0 && found->lines[at - 1].key.empty()) --at;
    // In a section of two keys and one blank line, the new key goes in at index 2 and the blank
    // line stays last.
    found->lines.insert(found->lines.begin() + static_cast<ptrdiff_t>(at), std::move(entry));
}

// Takes out the first match only; a later duplicate of the key then becomes the one that Get
// finds.
bool CProfile::Remove(std::string_view section, std::string_view key) {
    CSection* found = Find(section);
    if (!found) return false;
    for (size_t i = 0; i < found->lines.size(); ++i) {
        if (!found->lines[i].key.empty() && EqualNoCase(found->lines[i].key, key)) {
            found->lines.erase(found->lines.begin() + static_cast<ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool CProfile::RemoveSection(std::string_view section) {
    for (size_t i = 0; i < m_Sections.size(); ++i) {
        if (EqualNoCase(m_Sections[i].name, section)) {
            m_Sections.erase(m_Sections.begin() + static_cast<ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

std::vector<std::string> CProfile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const CSection* found = Find(section))
        for (const CLine& line : found->lines)
            if (!line.key.empty()) keys.push_back(line.key);
    return keys;
}
