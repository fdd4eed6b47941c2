#include "platform/code_page.h"

#include "foundation/wstring.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// A code page's conversions both ways. Code pages of two bytes a character (932, 936, 949, 950)
// mark their lead bytes: a lead byte and the trail byte after it make one character.
struct CCodePageTable {
    int codePage = 0;
    std::array<char16_t, 256> toWide{};
    std::array<bool, 256> lead{};
    std::unique_ptr<char16_t[]> pairs; // lead << 8 | trail, 0 where the pair is no character
    // 65536 entries: -1 where the code page has none, a byte, or lead << 8 | trail above 0xFF.
    std::unique_ptr<int32_t[]> toNarrow;
};

enum class EConverted { Character, Incomplete, Invalid };

// One character of the code page through iconv; Incomplete when the bytes only begin one.
EConverted ConvertOne(iconv_t converter, const char* bytes, size_t count, char16_t& wide) {
    char in[2] = {bytes[0], count > 1 ? bytes[1] : '\0'};
    unsigned char out[8] = {};
    char* inPointer = in;
    size_t inLeft = count;
    char* outPointer = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1))
        return errno == EINVAL ? EConverted::Incomplete : EConverted::Invalid;
    // Some code pages hold a base character back for combining: the flush gives it.
    if (iconv(converter, nullptr, nullptr, &outPointer, &outLeft) == static_cast<size_t>(-1) ||
        sizeof out - outLeft != 2)
        return EConverted::Invalid;
    wide = static_cast<char16_t>(out[0] | out[1] << 8);
    return EConverted::Character;
}

// Builds the tables of a code page; null when iconv does not know it. Single bytes the code page
// leaves undefined map to the control character of the same number, as on the original; a lead
// byte without its trail is '?'.
std::unique_ptr<CCodePageTable> BuildTable(int codePage) {
    char name[32];
    std::snprintf(name, sizeof name, "CP%d", codePage);
    iconv_t converter = iconv_open("UTF-16LE", name);
    if (converter == reinterpret_cast<iconv_t>(-1)) return nullptr;
    auto table = std::make_unique<CCodePageTable>();
    table->codePage = codePage;
    table->toNarrow = std::make_unique<int32_t[]>(65536);
    for (int i = 0; i < 65536; ++i) table->toNarrow[i] = -1;
    std::array<bool, 256> defined{};
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        char16_t wide = static_cast<char16_t>(byte);
        const EConverted converted = ConvertOne(converter, &in, 1, wide);
        if (converted == EConverted::Incomplete) {
            table->lead[byte] = true;
            wide = u'?';
        }
        defined[byte] = converted == EConverted::Character;
        table->toWide[byte] = wide;
    }
    for (int lead = 0; lead < 256; ++lead) {
        if (!table->lead[lead]) continue;
        if (!table->pairs) table->pairs = std::make_unique<char16_t[]>(65536);
        for (int trail = 1; trail < 256; ++trail) {
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char16_t wide = 0;
            if (ConvertOne(converter, in, 2, wide) == EConverted::Character)
                table->pairs[lead << 8 | trail] = wide;
        }
    }
    iconv_close(converter);
    // The lowest code wins where several give one character; a single byte before any pair. An
    // undefined byte read as its own number never takes the place of a pair: 949's 0xFE is no
    // 'þ', which is A9 AD there.
    if (table->pairs)
        for (int pair = 65535; pair > 0xFF; --pair)
            if (table->pairs[pair]) table->toNarrow[table->pairs[pair]] = pair;
    for (int byte = 255; byte >= 0; --byte) {
        int32_t& code = table->toNarrow[table->toWide[byte]];
        if (!table->lead[byte] && (defined[byte] || code < 0)) code = byte;
    }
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
        table->toNarrow = std::make_unique<int32_t[]>(65536);
        for (int i = 0; i < 65536; ++i) table->toNarrow[i] = i < 256 ? i : -1;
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

// The character that starts at text[0], of `left` bytes at most; `used` gets its byte count.
char16_t WideOf(const CCodePageTable& table, const char* text, size_t left, size_t& used) {
    const auto byte = static_cast<unsigned char>(text[0]);
    used = 1;
    if (table.lead[byte] && left > 1) {
        const char16_t wide = table.pairs[byte << 8 | static_cast<unsigned char>(text[1])];
        if (wide) {
            used = 2;
            return wide;
        }
    }
    return table.toWide[byte];
}

// The code page's bytes of one character: one, or two for a lead byte and its trail; '?' when the
// code page lacks it. Returns the byte count.
int NarrowOf(const CCodePageTable& table, char16_t c, char bytes[2]) {
    const int32_t code = table.toNarrow[c];
    if (code < 0) {
        bytes[0] = '?';
        return 1;
    }
    if (code <= 0xFF) {
        bytes[0] = static_cast<char>(code);
        return 1;
    }
    bytes[0] = static_cast<char>(code >> 8);
    bytes[1] = static_cast<char>(code & 0xFF);
    return 2;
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
        char bytes[2];
        const int count = NarrowOf(table, *p, bytes);
        // Sizes count bytes: a character of two bytes needs room for both.
        if (written + count > destSize) return 0;
        for (int i = 0; i < count; ++i) dest[written++] = bytes[i];
    }
}

int NarrowToWide(char16_t* dest, const char* src, int destSize) {
    if (!dest || !src || destSize <= 0) return 0;
    const CCodePageTable& table = Current();
    int written = 0;
    for (const char* p = src;;) {
        if (written >= destSize) return 0;
        if (*p == 0) {
            dest[written++] = 0;
            return written;
        }
        // The text is terminated, so the byte after a lead byte is there to read.
        size_t used = 1;
        dest[written++] = WideOf(table, p, 2, used);
        p += used;
    }
}

std::u16string AnsiToWideString(std::string_view text) {
    const CCodePageTable& table = Current();
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t used = 1;
        result.push_back(WideOf(table, text.data() + i, text.size() - i, used));
        i += used;
    }
    return result;
}

std::string WideToAnsiString(std::u16string_view text) {
    const CCodePageTable& table = Current();
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
        char bytes[2];
        result.append(bytes, static_cast<size_t>(NarrowOf(table, text[i], bytes)));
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
    // A typed letter is one byte: a character of two bytes has none.
    const int32_t code = Current().toNarrow[c];
    return code <= 0xFF ? code : -1;
}
