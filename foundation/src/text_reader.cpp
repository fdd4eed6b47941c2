/*
 * Reads 8-bit or UTF-16 text line by line and picks it apart into tokens, quoted strings, numbers
 * and keyword arguments. Open loads a whole file and SetContent decides the width; ReadLine and
 * ReadLineW then share NextLine, which drops comments and blank lines and converts to the caller's
 * width. Position, line number and marks belong to the reader, while the parsing helpers work on
 * the text they are given. ParseKeyword joins those helpers to match a line against a table, and
 * its arguments must go back through FreeKeywordArgs.
 */
#include "foundation/text_reader.h"

#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "foundation/wstring.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A fixed set of characters, independent of locale, that works for char, char16_t and int alike.
template <typename Char> bool Blank(Char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename Char> std::size_t Length(const Char* text) {
    std::size_t length = 0;
    while (text[length]) ++length;
    return length;
}

template <typename Char> Char* TrimLeftOf(Char* text) {
    if (!text) return text;
    std::size_t skip = 0;
    while (text[skip] && Blank(text[skip])) ++skip;
    // Shifts the text within its own buffer, terminator included, so the caller's pointer stays
    // valid. memmove counts bytes, hence the sizeof.
    if (skip) std::memmove(text, text + skip, (Length(text + skip) + 1) * sizeof(Char));
    return text;
}

template <typename Char> Char* TrimRightOf(Char* text) {
    if (!text) return text;
    std::size_t length = Length(text);
    while (length > 0 && Blank(text[length - 1])) --length;
    text[length] = 0;
    return text;
}

// Null means no blank was found, which callers take as a token running to the end of the text.
template <typename Char> const Char* FindBlankIn(const Char* text) {
    if (!text) return nullptr;
    for (; *text; ++text) {
        if (Blank(*text)) return text;
    }
    return nullptr;
}

// Returns null, not a pointer to the terminator, when only blanks are left, so one null test tells
// callers there is nothing more.
template <typename Char> const Char* SkipBlanksIn(const Char* text) {
    if (!text) return nullptr;
    while (*text && Blank(*text)) ++text;
    return *text ? text : nullptr;
}

// Skips the rest of the current token first. If the text starts with a blank, the result is its
// first token.
template <typename Char> const Char* NextTokenIn(const Char* text) {
    if (!text) return nullptr;
    while (*text && !Blank(*text)) ++text;
    return SkipBlanksIn(text);
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Digits and underscores count in first place too, so "12ab" is an identifier of length 4 unless
// only letters are allowed.
bool IsIdentifierChar(char c, bool lettersOnly) {
    if (IsLetter(c)) return true;
    return !lettersOnly && ((c >= '0' && c <= '9') || c == '_');
}

std::size_t IdentifierLength(const char* text, bool lettersOnly) {
    std::size_t length = 0;
    while (text[length] && IsIdentifierChar(text[length], lettersOnly)) ++length;
    return length;
}

// The span between the first two double quotes of a text.
bool FindQuoted(const char* text, const char*& begin, const char*& end) {
    if (!text) return false;
    const char* open = std::strchr(text, '"');
    if (!open) return false;
    const char* close = std::strchr(open + 1, '"');
    if (!close) return false;
    // The span excludes both quotes: "ab" in quotes gives length 2, and an empty pair gives 0.
    // There is no escape for a quote inside.
    begin = open + 1;
    end = close;
    return true;
}

// One token converted as the scan format's letter would; false when nothing converts.
bool ConvertToken(char letter, const std::string& token, CKeywordArg& arg) {
    const char* start = token.c_str();
    char* end = nullptr;
    switch (letter) {
    case 'd':
        // Parsed in 64 bits and then cut to 32, so 4294967295 is stored as -1.
        arg.m_Int = static_cast<std::int32_t>(std::strtoll(start, &end, 10));
        break;
    case 'i':
        // Base 0 reads the prefix: 0x10 gives 16 and 010 gives 8.
        arg.m_Int = static_cast<std::int32_t>(std::strtoll(start, &end, 0));
        break;
    case 'u':
        arg.m_UInt = static_cast<std::uint32_t>(std::strtoull(start, &end, 10));
        break;
    case 'x':
    case 'X':
        arg.m_UInt = static_cast<std::uint32_t>(std::strtoull(start, &end, 16));
        break;
    case 'o':
        arg.m_UInt = static_cast<std::uint32_t>(std::strtoull(start, &end, 8));
        break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        arg.m_Float = std::strtof(start, &end);
        break;
    case 'c':
        arg.m_Int = static_cast<unsigned char>(token[0]);
        // Returns here because no strto call has set end for the test below.
        return true;
    default:
        return false;
    }
    // Only a token with no usable start fails; "12abc" converts to 12. The value is cleared so
    // that a failed argument reads as zero.
    if (end == start) {
        arg.m_Raw = 0;
        return false;
    }
    return true;
}

template <typename Unit, typename Char>
void CopyLine(const Unit* text, std::size_t count, std::basic_string<Char>& line) {
    // Three cases: same width is copied, 8-bit text is widened by AnsiToWide, and 16-bit text is
    // narrowed, so 0x00E9 becomes byte 0xE9 and 0x20AC becomes a question mark.
    if constexpr (std::is_same_v<Unit, Char>) {
        line.assign(text, count);
    } else if constexpr (std::is_same_v<Char, char16_t>) {
        line = AnsiToWide(std::string_view(text, count));
    } else {
        // 16-bit text asked for as 8-bit: characters beyond one byte cannot be shown.
        line.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            line[i] = text[i] < 256 ? static_cast<char>(text[i]) : '?';
        }
    }
}

} // namespace

CTextReader::CTextReader(const char* path) : m_Path(path ? path : "") {}

CTextReader::~CTextReader() = default;

// A null path opens the stored one again. The old content is replaced only after a complete read,
// so a failure leaves it readable, though a new path has already been stored.
bool CTextReader::Open(const char* path, bool forceDisk) {
    if (path) m_Path = path;
    CVirtualFile file;
    if (!file.Open(m_Path.c_str(), kVfRead | kVfShareRead, forceDisk)) return false;
    std::int64_t size = file.GetSize();
    // Keeps the size within 31 bits, so the cast to 32 bits for Read loses nothing.
    if (size < 0 || size > 0x7FFFFFFF) return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!file.Read(bytes.data(), static_cast<std::uint32_t>(size))) return false;
    SetContent(bytes);
    return true;
}

void CTextReader::SetContent(std::string_view bytes) {
    m_Buffer.clear();
    m_WideBuffer.clear();
    // The bytes FF FE are the little-endian UTF-16 mark; without them the content is taken as
    // 8-bit.
    m_Wide = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
             static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (m_Wide) {
        // Counts 16-bit units after the mark and drops an odd last byte: 7 bytes give 2 units.
        m_Size = (bytes.size() - 2) / 2;
        m_WideBuffer.resize(m_Size + 1, 0);
        for (std::size_t i = 0; i < m_Size; ++i) {
            // The low byte comes first, so 41 00 becomes 0x0041 on a host of either byte order.
            m_WideBuffer[i] =
                static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                      static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
        }
    } else {
        m_Size = bytes.size();
        m_Buffer.assign(bytes.begin(), bytes.end());
        // The terminator is not counted in m_Size, so NextLine never reads it as text.
        m_Buffer.push_back('\0');
    }
    m_Position = 0;
    m_LineNumber = 0;
    // Saved marks are offsets into the old content and mean nothing in the new one.
    m_Marks.clear();
}

// Delivers the next line that still has text once its comment and outer blanks are gone, so "  a =
// 1 // x" arrives as "a = 1". False means the end of the content or an unusable buffer.
template <typename Unit, typename Char>
bool CTextReader::NextLine(const Unit* text, Char* buffer, int size) {
    if (!buffer || size <= 0) return false;
    while (m_Position < m_Size) {
        std::size_t start = m_Position;
        std::size_t end = start;
        while (end < m_Size && text[end] != '\n') ++end;
        // Moves past the feed before any trimming; the last line may have none.
        m_Position = end < m_Size ? end + 1 : end;
        ++m_LineNumber;
        std::size_t last = end;
        if (last > start && text[last - 1] == '\r') --last;
        while (start < last && Blank(text[start])) ++start;
        // A comment runs from the first "//" to the end of the line, inside quotes too.
        for (std::size_t i = start; i + 1 < last; ++i) {
            if (text[i] == '/' && text[i + 1] == '/') {
                last = i;
                break;
            }
        }
        while (last > start && Blank(text[last - 1])) --last;
        // Skipped lines were already counted, so line numbers in messages match the file.
        if (last == start) continue;
        std::basic_string<Char> line;
        CopyLine(text + start, last - start, line);
        // One place is kept for the terminator, so a buffer of 80 holds 79 characters.
        std::size_t room = static_cast<std::size_t>(size) - 1;
        if (line.size() > room) {
            char message[96];
            std::snprintf(message, sizeof message,
                          "Ligne trop longue: %zu caracteres, coupee a %zu.", line.size(), room);
            WarnLineError(m_Path.c_str(), static_cast<unsigned>(m_LineNumber), message);
            // The cut part is lost, since m_Position already stands at the next line.
            line.resize(room);
        }
        std::copy(line.begin(), line.end(), buffer);
        buffer[line.size()] = 0;
        return true;
    }
    return false;
}

bool CTextReader::ReadLine(char* buffer, int size) {
    return m_Wide ? NextLine(m_WideBuffer.data(), buffer, size)
                  : NextLine(m_Buffer.data(), buffer, size);
}

bool CTextReader::ReadLineW(char16_t* buffer, int size) {
    return m_Wide ? NextLine(m_WideBuffer.data(), buffer, size)
                  : NextLine(m_Buffer.data(), buffer, size);
}

// Marks form a stack: PopMark returns to the latest one and removes it, so pairs can be nested to
// look ahead and come back. Popping with no mark changes nothing.
void CTextReader::PushMark() {
    m_Marks.emplace_back(m_LineNumber, m_Position);
}

void CTextReader::PopMark() {
    if (m_Marks.empty()) return;
    m_LineNumber = m_Marks.back().first;
    m_Position = m_Marks.back().second;
    m_Marks.pop_back();
}

bool CTextReader::IsBlank(int character) {
    return Blank(character);
}
char* CTextReader::TrimLeft(char* text) {
    return TrimLeftOf(text);
}
char* CTextReader::TrimRight(char* text) {
    return TrimRightOf(text);
}
const char* CTextReader::FindBlank(const char* text) {
    return FindBlankIn(text);
}
const char* CTextReader::SkipBlanks(const char* text) {
    return SkipBlanksIn(text);
}
const char* CTextReader::NextToken(const char* text) {
    return NextTokenIn(text);
}
char16_t* CTextReader::TrimLeft(char16_t* text) {
    return TrimLeftOf(text);
}
char16_t* CTextReader::TrimRight(char16_t* text) {
    return TrimRightOf(text);
}
const char16_t* CTextReader::FindBlank(const char16_t* text) {
    return FindBlankIn(text);
}
const char16_t* CTextReader::SkipBlanks(const char16_t* text) {
    return SkipBlanksIn(text);
}
const char16_t* CTextReader::NextToken(const char16_t* text) {
    return NextTokenIn(text);
}

// Returns the length copied, cut to size - 1, so a result of size - 1 may be only part of the
// identifier; GetIdentifier returns it whole.
int CTextReader::CopyIdentifier(const char* text, char* buffer, int size, bool lettersOnly) {
    if (!text || !buffer || size <= 0) return 0;
    std::size_t length =
        std::min(IdentifierLength(text, lettersOnly), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

int CTextReader::GetIdentifier(const char* text, CString& identifier, bool lettersOnly) {
    if (!text) {
        identifier = "";
        return 0;
    }
    std::size_t length = IdentifierLength(text, lettersOnly);
    identifier.Assign(text, static_cast<int>(length));
    return static_cast<int>(length);
}

// Reads leading digits and ignores what follows, so "12abc" gives 12. On false, value is
// unchanged.
bool CTextReader::ParseUInt(const char* text, std::uint32_t& value, bool allowMinus) {
    const char* cursor = SkipBlanks(text);
    if (!cursor) return false;
    bool negative = false;
    if (*cursor == '-' && allowMinus) {
        negative = true;
        ++cursor;
    }
    if (*cursor < '0' || *cursor > '9') return false;
    std::uint64_t number = 0;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
        number = number * 10 + static_cast<std::uint64_t>(*cursor - '0');
        // Tested after each digit, so number is at most 4294967295 before the next multiplication
        // and cannot overflow 64 bits. With a minus sign the limit is 2147483648.
        if (number > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
    }
    // A negative number is stored as its two's complement: "-1" gives 0xFFFFFFFF.
    value = static_cast<std::uint32_t>(negative ? (0 - number) : number);
    return true;
}

// Text too long for the buffer is cut and still returns true; GetQuotedLength gives the size
// needed beforehand, without the terminator.
bool CTextReader::GetQuoted(const char* text, char* buffer, int size) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!FindQuoted(text, begin, end) || !buffer || size <= 0) return false;
    std::size_t length =
        std::min(static_cast<std::size_t>(end - begin), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, begin, length);
    buffer[length] = 0;
    return true;
}

bool CTextReader::GetQuotedString(const char* text, CString& quoted) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!FindQuoted(text, begin, end)) return false;
    quoted.Assign(begin, static_cast<int>(end - begin));
    return true;
}

int CTextReader::GetQuotedLength(const char* text) {
    const char* begin = nullptr;
    const char* end = nullptr;
    // -1 means no pair of quotes, which 0 for an empty pair must not be confused with.
    return FindQuoted(text, begin, end) ? static_cast<int>(end - begin) : -1;
}

// Matches the first word of the line to a table row, ignoring case, then reads one argument per
// type letter. With types "ds", the line size 5 "big box" gives m_Int 5, the string big box and
// count 2. On failure row stays -1, args null and count 0. The caller frees args with the same
// count and types.
bool CTextReader::ParseKeyword(const CKeywordRow* table, int rows, const char* line, int& row,
                               CKeywordArg*& args, int& count, const CTextReader* source) {
    row = -1;
    args = nullptr;
    count = 0;
    if (!table || !line) return false;
    const char* blank = FindBlank(line);
    std::string_view word(line, blank ? static_cast<std::size_t>(blank - line) : Length(line));
    int found = -1;
    for (int i = 0; i < rows && found < 0; ++i) {
        // strnlen, because a keyword or type list may fill its array and leave no terminator.
        std::string_view keyword(table[i].m_Keyword,
                                 strnlen(table[i].m_Keyword, sizeof table[i].m_Keyword));
        if (keyword.size() == word.size() && EqualNoCase(keyword, word)) found = i;
    }
    if (found < 0) return false;
    const char* types = table[found].m_Types;
    int wanted = static_cast<int>(strnlen(types, sizeof table[found].m_Types));
    // A keyword without type letters succeeds with null args, whatever follows it on the line.
    if (wanted == 0) {
        row = found;
        return true;
    }
    auto* values = new CKeywordArg[static_cast<std::size_t>(wanted)];
    for (int i = 0; i < wanted; ++i) values[i].m_Raw = 0;
    const char* cursor = SkipBlanks(line + word.size());
    for (int i = 0; i < wanted; ++i) {
        if (!cursor) {
            // Only the first i values can hold strings so far, so only those are released, along
            // with the array.
            FreeKeywordArgs(i, values, types);
            return false;
        }
        if (types[i] == 's') {
            const char* begin = nullptr;
            const char* end = nullptr;
            // The search starts at the cursor, so text before the opening quote is passed over.
            if (!FindQuoted(cursor, begin, end)) {
                FreeKeywordArgs(i, values, types);
                return false;
            }
            std::size_t length = static_cast<std::size_t>(end - begin);
            values[i].m_pString = new char[length + 1];
            std::memcpy(values[i].m_pString, begin, length);
            values[i].m_pString[length] = 0;
            // Continues after the closing quote, since NextToken would stop at a blank inside the
            // string.
            cursor = SkipBlanks(end + 1);
            continue;
        }
        const char* tokenEnd = FindBlank(cursor);
        std::string token(cursor,
                          tokenEnd ? static_cast<std::size_t>(tokenEnd - cursor) : Length(cursor));
        // A bad value does not fail the line: the argument stays zero and a warning is given if
        // there is a source to name. A missing argument does fail it.
        if (!ConvertToken(types[i], token, values[i]) && source) {
            std::string message =
                "Valeur invalide pour le mot-cle " + std::string(word) + ": " + token;
            WarnLineError(source->GetPath(), static_cast<unsigned>(source->GetLineNumber()),
                          message.c_str());
        }
        cursor = NextToken(cursor);
    }
    row = found;
    args = values;
    count = wanted;
    return true;
}

// The letters say which values own a string; with null types only the array is freed.
void CTextReader::FreeKeywordArgs(int count, CKeywordArg* args, const char* types) {
    if (!args) return;
    // The count is tested before the letter is read, since a full type list may have no
    // terminator.
    for (int i = 0; i < count && types && types[i]; ++i) {
        if (types[i] == 's') delete[] args[i].m_pString;
    }
    delete[] args;
}

// Null texts become empty ones because %s needs a real string, here and in WarnLineError.
void RaiseLineError(const char* title, unsigned line, const char* message) {
    ThrowError("%s,\n\n[ligne %u]: %s", title ? title : "", line, message ? message : "");
}

void WarnLineError(const char* title, unsigned line, const char* message) {
    WarningMessage("%s,\n\n[ligne %u]: %s", title ? title : "", line, message ? message : "");
}
