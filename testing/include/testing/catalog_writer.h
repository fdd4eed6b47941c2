#pragma once

#include <string>
#include <vector>

struct CCatalogWriterEntry {
    int m_Number;
    std::u16string m_Text; // '|' stands for a line break, as in the files
};

// A catalog file: the header line, then one numbered line per entry, lines ending in CR LF.
// Wide: FF FE then 16-bit little-endian text; otherwise 8-bit text (characters up to 255 only).
std::string BuildCatalog(const std::vector<CCatalogWriterEntry>& entries, bool wide,
                         const std::string& extraLines = std::string());
// An 8-bit catalog in a Windows code page (CP<n> of the system's iconv), two bytes a character
// where the code page has them; empty when iconv cannot write every character in it.
std::string BuildCatalogInCodePage(const std::vector<CCatalogWriterEntry>& entries, int codePage);
// The entries' lines alone, without the header: appended to a catalog file already written.
std::string BuildCatalogLines(const std::vector<CCatalogWriterEntry>& entries, bool wide);
bool WriteCatalog(const std::string& hostPath, const std::vector<CCatalogWriterEntry>& entries,
                  bool wide);
// 8-bit text as a 16-bit little-endian file's bytes, with its byte-order mark.
std::string ToWideFile(const std::u16string& text);
