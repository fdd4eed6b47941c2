/*
 * Builds catalog text: a header line, any extra lines, then one line per entry holding its number
 * and its quoted text. The text is put together in UTF-16 and leaves either as little-endian wide
 * text with a byte order mark or as single bytes. The code-page and lines-only builders cut their
 * results out of that same output.
 */
#include "testing/catalog_writer.h"

#include "testing/bigfile_writer.h"

#include <iconv.h>

#include <cstdio>

std::string ToWideFile(const std::u16string& text) {
    std::string out("\xFF\xFE", 2);
    for (char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

std::string BuildCatalog(const std::vector<CCatalogWriterEntry>& entries, bool wide,
                         const std::string& extraLines) {
    std::u16string text = u"DRAL_CATALOG\r\n";
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (char c : extraLines) text.push_back(static_cast<unsigned char>(c));
    for (const auto& entry : entries) {
        for (char c : std::to_string(entry.m_Number)) text.push_back(static_cast<char16_t>(c));
        text += u" \"";
        text += entry.m_Text;
        text += u"\"\r\n";
    }
    if (wide) return ToWideFile(text);
    std::string out;
    for (char16_t unit : text) out.push_back(static_cast<char>(unit & 0xFF));
    return out;
}

std::string BuildCatalogInCodePage(const std::vector<CCatalogWriterEntry>& entries, int codePage) {
    char name[32];
    std::snprintf(name, sizeof name, "CP%d", codePage);
    iconv_t converter = iconv_open(name, "UTF-16LE");
    if (converter == reinterpret_cast<iconv_t>(-1)) return {};
    // Drop the byte order mark, which iconv would convert as a character when the source is named
    // UTF-16LE.
    std::string in = BuildCatalog(entries, true).substr(2);
    std::string out(in.size() * 2, '\0');
    char* inPointer = in.data();
    size_t inLeft = in.size();
    char* outPointer = out.data();
    size_t outLeft = out.size();
    const bool converted =
        iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1);
    iconv_close(converter);
    if (!converted) return {};
    out.resize(out.size() - outLeft);
    return out;
}

std::string BuildCatalogLines(const std::vector<CCatalogWriterEntry>& entries, bool wide) {
    // An empty catalog is just the prefix, mark included when wide, so its length is where the
    // entries start.
    return BuildCatalog(entries, wide).substr(BuildCatalog({}, wide).size());
}

bool WriteCatalog(const std::string& hostPath, const std::vector<CCatalogWriterEntry>& entries,
                  bool wide) {
    return WriteHostFile(hostPath, BuildCatalog(entries, wide));
}
