#include "platform/code_page.h"

#include "foundation/wstring.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

struct CCodePageTable {
    int codePage = 0;
    std::array<char16_t, 256> toWide{};
    std::unique_ptr<int16_t[]> toNarrow; // 65536 entries, -1 where the code page has none
};

// Builds the table of a single-byte code page; null when iconv does not know it. Bytes the code
// page leaves undefined map to the control character of the same number, as on the original.
std::unique_ptr<CCodePageTable> BuildTable(int codePage) {
    char name[32];
    std::snprintf(name, sizeof name, "CP%d", codePage);
    iconv_t converter = iconv_open("UTF-16LE", name);
    if (converter == reinterpret_cast<iconv_t>(-1)) return nullptr;
    auto table = std::make_unique<CCodePageTable>();
    table->codePage = codePage;
    table->toNarrow = std::make_unique<int16_t[]>(65536);
    for (int i = 0; i < 65536; ++i) table->toNarrow[i] = -1;
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[8] = {};
        char* inPointer = &in;
        size_t inLeft = 1;
        char* outPointer = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char16_t wide = static_cast<char16_t>(byte);
        // Some code pages hold a base character back for combining: the flush gives it.
        const bool converted =
            iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) !=
                static_cast<size_t>(-1) &&
            iconv(converter, nullptr, nullptr, &outPointer, &outLeft) != static_cast<size_t>(-1);
        if (converted && sizeof out - outLeft == 2)
            wide = static_cast<char16_t>(out[0] | out[1] << 8);
        table->toWide[byte] = wide;
    }
    iconv_close(converter);
    for (int byte = 255; byte >= 0; --byte)
        table->toNarrow[table->toWide[byte]] = static_cast<int16_t>(byte);
    return table;
}

std::mutex& TableMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<CCodePageTable>& CurrentSlot() {
    static std::unique_ptr<CCodePageTable> table = BuildTable(1252);
    return table;
}

const CCodePageTable& Current() {
    std::lock_guard<std::mutex> lock(TableMutex());
    std::unique_ptr<CCodePageTable>& table = CurrentSlot();
    if (!table) {
        // No iconv table at all: Latin-1, which agrees with 1252 outside 0x80..0x9F.
        table = std::make_unique<CCodePageTable>();
        table->codePage = 1252;
        table->toNarrow = std::make_unique<int16_t[]>(65536);
        for (int i = 0; i < 65536; ++i) table->toNarrow[i] = i < 256 ? static_cast<int16_t>(i) : -1;
        for (int byte = 0; byte < 256; ++byte) table->toWide[byte] = static_cast<char16_t>(byte);
    }
    return *table;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

char NarrowOf(const CCodePageTable& table, char16_t c) {
    const int byte = table.toNarrow[c];
    return byte < 0 ? '?' : static_cast<char>(byte);
}

} // namespace

bool SetCodePage(int codePage) {
    if (codePage <= 0) return false;
    std::unique_ptr<CCodePageTable> table = BuildTable(codePage);
    if (!table) return false;
    {
        std::lock_guard<std::mutex> lock(TableMutex());
        CurrentSlot() = std::move(table);
    }
    // The foundation's 8-bit texts (catalogs, scripts) follow the code page from here on.
    SetAnsiToWideHook(AnsiToWideString);
    return true;
}

int GetCodePage() {
    return Current().codePage;
}

int WideToNarrow(char* dest, const char16_t* src, int destSize) {
    if (!dest || !src || destSize <= 0) return 0;
    const CCodePageTable& table = Current();
    int written = 0;
    for (const char16_t* p = src;; ++p) {
        if (written >= destSize) return 0;
        if (*p == 0) {
            dest[written++] = 0;
            return written;
        }
        if (IsHighSurrogate(*p) && IsLowSurrogate(p[1])) ++p;
        dest[written++] = NarrowOf(table, *p);
    }
}

int NarrowToWide(char16_t* dest, const char* src, int destSize) {
    if (!dest || !src || destSize <= 0) return 0;
    const CCodePageTable& table = Current();
    int written = 0;
    for (const char* p = src;; ++p) {
        if (written >= destSize) return 0;
        if (*p == 0) {
            dest[written++] = 0;
            return written;
        }
        dest[written++] = table.toWide[static_cast<unsigned char>(*p)];
    }
}

std::u16string AnsiToWideString(std::string_view text) {
    const CCodePageTable& table = Current();
    std::u16string result;
    result.reserve(text.size());
    for (char c : text) result.push_back(table.toWide[static_cast<unsigned char>(c)]);
    return result;
}

std::string WideToAnsiString(std::u16string_view text) {
    const CCodePageTable& table = Current();
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
        result.push_back(NarrowOf(table, text[i]));
    }
    return result;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | c >> 6));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | c >> 12));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | c >> 18));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

std::string AnsiToUtf8(std::string_view text) {
    return WideToUtf8(AnsiToWideString(text));
}

int Utf8ToAnsiCharacter(const char* text) {
    if (!text || !*text) return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    uint32_t c;
    if (p[0] < 0x80) {
        c = p[0];
    } else if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
        c = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    } else if ((p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        c = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    } else {
        return -1;
    }
    const int byte = Current().toNarrow[c];
    return byte;
}
